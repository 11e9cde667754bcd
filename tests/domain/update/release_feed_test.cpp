/*
 * Checks the way from a parsed release feed to an offered update, and the text formats that go
 * with a release. release_from_feed reads the tag as a version, compares it with the current build
 * and looks for the zip and checksum assets under names made from that version. The format tests
 * pin those names, the message to be signed and the reading of a checksum file.
 */
#include "domain/update/release_feed.hpp"
#include "domain/update/release_format.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

constexpr std::string_view kBuild = "0.7.23";

// A comma follows members, so it must hold at least one JSON member; with an empty string the text
// would not parse.
std::string feed_with(std::string_view members) {
    return std::string("{") + std::string(members) +
           R"(,"assets":[{"name":"Vantrel-0.8.0.zip","browser_download_url":"https://r.example/z"},)"
           R"({"name":"Vantrel-0.8.0.zip.sha256","browser_download_url":"https://r.example/s"}]})";
}

TEST(ReleaseFeed, OffersOnlyAPublishedNewerReleaseWithBothAssets) {
    struct Case {
        std::string feed;
        bool offered;
    };
    // The tag is brought to three numbers before the asset names are built: v0.8 becomes 0.8.0, so
    // a Vantrel-0.8.zip is not found. A suffix such as -rc1 is dropped and does not itself make a
    // prerelease; the flag does, if it is a JSON boolean. 0.7.9 is older than 0.7.23 because 9 <
    // 23, though as text it sorts later.
    const Case cases[] = {
        {feed_with(R"("tag_name":"v0.8")"), true},
        {feed_with(R"("tag_name":"v0.8","draft":true)"), false},
        {feed_with(R"("tag_name":"v0.8","prerelease":true)"), false},
        {feed_with(R"("tag_name":"v0.8","draft":"true","prerelease":1)"), true},   // not booleans
        {feed_with(R"("tag_name":"0.7.23")"), false},
        {feed_with(R"("tag_name":"0.7.9")"), false},
        {feed_with(R"("tag_name":"v0.8-rc1")"), true},
        {feed_with(R"("tag_name":"latest")"), false},
        {feed_with(R"("tag_name":8)"), false},
        {R"({"tag_name":"v0.8","assets":[{"name":"Vantrel-0.8.zip","browser_download_url":"https://r.example/z"},)"
         R"({"name":"Vantrel-0.8.zip.sha256","browser_download_url":"https://r.example/s"}]})",
         false},
        {R"({"tag_name":"v0.8","assets":[{"name":"Vantrel-0.8.0.zip","browser_download_url":"https://r.example/z"}]})",
         false},
        {R"({"tag_name":"v0.8","assets":{}})", false},
        {R"([{"tag_name":"v0.8"}])", false},
    };
    for (const auto& c : cases) {
        auto r = release_from_feed(boost::json::parse(c.feed), kBuild);
        EXPECT_EQ(r.has_value(), c.offered) << c.feed;
    }
}

TEST(ReleaseFeed, TakesTheReleaseAsTheFeedDescribesIt) {
    // Assets with the right name but no URL, or one that is not a string, are passed over, as is
    // an entry that is no object. The first usable one wins, so second beats third.
    const auto feed = boost::json::parse(
        R"({"tag_name":" V0.8 ","body":"Faster <b>scans</b>","signature":" AB12 ",)"
        R"("assets":[{"name":"Vantrel-0.8.0.zip"},)"
        R"({"name":"Vantrel-0.8.0.zip","browser_download_url":7},)"
        R"({"name":"Vantrel-0.8.0.zip","browser_download_url":"https://r.example/second"},)"
        R"({"name":"Vantrel-0.8.0.zip","browser_download_url":"https://r.example/third"},)"
        R"("junk",{"name":"Vantrel-0.8.0.zip.sha256","browser_download_url":"https://r.example/sum"}]})");
    auto r = release_from_feed(feed, kBuild);
    ASSERT_TRUE(r);
    // The tag loses its blanks and its V, while notes and signature come through untouched, blanks
    // included.
    EXPECT_EQ(*r, (Release{"0.8.0", "Faster <b>scans</b>", "https://r.example/second", "https://r.example/sum", " AB12 "}));

    // Notes and signature are optional: null or a number reads as empty and does not withhold the
    // release.
    auto bare = release_from_feed(boost::json::parse(feed_with(R"("tag_name":"0.8","body":null,"signature":5)")), kBuild);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->version, "0.8.0");
    EXPECT_EQ(bare->notes, "");
    EXPECT_EQ(bare->signature, "");
}

TEST(ReleaseFormat, TheSignedMessageIsFourLinesWithTheDigestLowerCased) {
    // A signature covers exact bytes, so the line order, the closing newline and the letter case
    // of the digest all matter.
    EXPECT_EQ(release_signed_message("1.2.3", "Vantrel-1.2.3.zip", std::string(32, 'A') + std::string(32, 'f')),
              "vantrel-release-v1\n1.2.3\nVantrel-1.2.3.zip\n" + std::string(32, 'a') + std::string(32, 'f') + "\n");
    EXPECT_EQ(release_zip_name("0.8.0"), "Vantrel-0.8.0.zip");
    EXPECT_EQ(release_checksum_name("0.8.0"), "Vantrel-0.8.0.zip.sha256");
}

TEST(ReleaseFormat, TheChecksumFileGivesItsFirst64DigitWord) {
    const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    std::string upper = digest;
    // toupper is undefined for a negative char, hence the step through unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string with_g = digest;
    // The word is still 64 characters long, so its length alone does not rule it out.
    with_g[10] = 'g';
    struct Case {
        std::string text;
        std::optional<std::string> want;
    };
    // A word counts when the whole of it is 64 hex digits: the 65 digits in the fifth row are not
    // cut to fit, and a bad word is skipped to reach a good one after it. The result is in lower
    // case whatever the file had.
    const Case cases[] = {
        {digest + "  Vantrel-0.8.0.zip\n", digest},
        {upper, digest},
        {"sha256:\t" + digest + "\r\n", digest},
        {"Vantrel-0.8.0.zip " + with_g + " " + digest, digest},
        {digest + "0", std::nullopt},
        {with_g + "  Vantrel-0.8.0.zip", std::nullopt},
        {"\xC2\xA0" + digest + "\xE2\x80\x83name", digest},   // Unicode white space separates words too
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_sha256_file(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vantrel::domain
