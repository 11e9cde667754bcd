/*
 * Checks how the zip reader turns archive members into lines and JSON values, and how it words its
 * errors. Small archives are written to a temporary home and opened again, then read whole through
 * read_zip_jsonl or line by line through for_each_zip_line.
 */
#include "core/sde/sde_zip.hpp"

#include "tests/support/sde_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using test::SdeZip;
using test::TempHome;

// Reuses one file name, so each call replaces the previous archive. A failed write is returned
// like a failed open.
Result<ZipArchive> open_fixture(const TempHome& home, const SdeZip& zip) {
    fs::path file = home.root() / "sde.zip";
    TRY_VOID(zip.write(file));
    return ZipArchive::open(file);
}

TEST(SdeZip, ReadsOneValuePerNonBlankLine) {
    TempHome home;
    struct Case {
        std::string content;
        std::vector<std::string> want;
    };
    // Values are compared after being serialized again, so spacing is lost: "[2, 3]" comes back as
    // "[2,3]".
    const Case cases[] = {
        {"", {}},
        {"{\"a\":1}", {R"({"a":1})"}},
        {"{\"a\":1}\r\n\r\n  \t \r\n[2, 3]\r\n", {R"({"a":1})", "[2,3]"}},
        {"\n\n1\n\"x\"\n\n", {"1", "\"x\""}},
        // Longer than the 8 KiB read buffer, so a line spans several reads.
        {"\"" + std::string(20000, 'q') + "\"\n{}", {"\"" + std::string(20000, 'q') + "\"", "{}"}},
    };
    for (const auto& c : cases) {
        auto zip = open_fixture(home, SdeZip().raw("m.jsonl", c.content));
        ASSERT_TRUE(zip) << zip.error().text;
        auto values = read_zip_jsonl(*zip, "m.jsonl");
        ASSERT_TRUE(values) << values.error().text;
        std::vector<std::string> got;
        for (const auto& v : *values) got.push_back(boost::json::serialize(v));
        // Prints at most 40 characters, as one case holds 20,000.
        EXPECT_EQ(got, c.want) << testing::PrintToString(c.content.substr(0, 40));
    }
}

TEST(SdeZip, FailuresNameTheMember) {
    TempHome home;
    struct Case {
        std::string content;
        std::string member;  // the member asked for
        std::string error;
    };
    const Case cases[] = {
        {"{}", "missing.jsonl", "missing.jsonl: No such file"},
        {"{}", "M.JSONL", "M.JSONL: No such file"},
        {"{}\n{\"a\":\n", "m.jsonl", "m.jsonl: line 2: incomplete JSON"},
        {"{}\n{} {}\n", "m.jsonl", "m.jsonl: line 2: extra data"},
        {"{}\n\n\"caf\xE9\"\n", "m.jsonl", "m.jsonl: line 3: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto zip = open_fixture(home, SdeZip().raw("m.jsonl", c.content));
        ASSERT_TRUE(zip) << zip.error().text;
        auto values = read_zip_jsonl(*zip, c.member);
        ASSERT_FALSE(values) << c.member;
        EXPECT_EQ(values.error().text, c.error);
    }
}

TEST(SdeZip, StreamedLinesSkipLinesBlankAfterTrimming) {
    TempHome home;
    // C2 A0 is a no-break space in UTF-8, so trimming covers more than ASCII white space. The
    // carriage returns are removed as well.
    auto zip = open_fixture(home, SdeZip().raw("m.jsonl", "a\r\n \xC2\xA0 \r\n\nb\n\r\nc"));
    ASSERT_TRUE(zip) << zip.error().text;
    std::vector<std::string> seen;
    auto done = for_each_zip_line(*zip, "m.jsonl", [&](std::string_view line) -> Status {
        seen.emplace_back(line);
        return ok();
    });
    ASSERT_TRUE(done) << done.error().text;
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));

    auto stopped = for_each_zip_line(*zip, "m.jsonl", [&](std::string_view line) -> Status {
        // A failure from the callback ends the walk and gains the member name and line. Here "b"
        // is the second line delivered but the fourth in the member.
        if (line == "b") return fail("no b here");
        return ok();
    });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text, "m.jsonl: line 4: no b here");
}

TEST(SdeZip, AnArchiveThatIsNoZipFailsToOpen) {
    TempHome home;
    fs::path file = home.root() / "not.zip";
    test::write_file(file, "this is not a zip archive");
    auto zip = ZipArchive::open(file);
    ASSERT_FALSE(zip);
    EXPECT_EQ(zip.error().text, "Not a zip archive");
    // A file that does not exist gets a different message from one with the wrong contents.
    auto missing = ZipArchive::open(home.root() / "absent.zip");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file");
}

}  // namespace
}  // namespace vantrel::core
