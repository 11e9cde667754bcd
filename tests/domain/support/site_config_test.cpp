// The site configuration's strict forms: the Discord invite link, the support
// character's members, and the name check that drops a character ESI knows by
// another name.
#include "domain/support/site_config.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

// Outer blanks are trimmed before the prefix is compared, and the comparison is exact: http, an
// upper-case host or a longer host that starts with discord.gg gives no link. The code after the
// prefix may hold letters, digits and "-", but no dot or slash, and may not be empty.
TEST(DiscordInviteLink, OnlyTheTwoPrefixesWithAShortPlainCode) {
    // The two codes sit on either side of the length limit: 32 characters pass, 33 do not.
    const std::string code32(32, 'a'), code33(33, 'a');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://discord.gg/vantrel", "https://discord.gg/vantrel"},
        {"  https://discord.com/invite/Ab-9\n", "https://discord.com/invite/Ab-9"},
        {"https://discord.gg/" + code32, "https://discord.gg/" + code32},
        {"https://discord.gg/" + code33, std::nullopt},
        {"https://discord.gg/", std::nullopt},
        {"https://discord.gg/van.trel", std::nullopt},
        {"https://discord.gg/van/trel", std::nullopt},
        {"http://discord.gg/vantrel", std::nullopt},
        {"https://DISCORD.GG/vantrel", std::nullopt},
        {"https://discord.com/vantrel", std::nullopt},
        {"https://discord.gg.evil.example/vantrel", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(discord_invite_link(text), want) << text;
}

TEST(ReadSiteConfig, TheSupportCharacterNeedsAWholePositiveIdAndAName) {
    const std::optional<SupportCharacter> none;
    const std::pair<std::string, std::optional<SupportCharacter>> cases[] = {
        {R"({"support":{"character_name":" Vantrel Fund ","character_id":12345}})", SupportCharacter{"Vantrel Fund", 12345}},
        {R"({"support":{"character_name":"A","character_id":9223372036854775807}})",
         SupportCharacter{"A", 9223372036854775807}},
        {R"({"support":{"character_name":"A","character_id":9223372036854775808}})", none},
        {R"({"support":{"character_name":"A","character_id":12345.0}})", none},
        {R"({"support":{"character_name":"A","character_id":1e5}})", none},
        {R"({"support":{"character_name":"A","character_id":0}})", none},
        {R"({"support":{"character_name":"A","character_id":-5}})", none},
        {R"({"support":{"character_name":"A","character_id":"12345"}})", none},
        {R"({"support":{"character_name":"   ","character_id":12345}})", none},
        {R"({"support":{"character_name":7,"character_id":12345}})", none},
        {R"({"support":{"character_id":12345}})", none},
        {R"({"support":[]})", none},
        {R"([1,2])", none},
        {R"("text")", none},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(read_site_config(json::parse(text)).support, want) << text;
}

// A valid link is kept when there is no character beside it, and a bad one leaves the
// configuration empty. The link is read only inside "support"; the same key at the top level is
// ignored.
TEST(ReadSiteConfig, TheDiscordLinkStandsApartFromTheCharacter) {
    EXPECT_EQ(read_site_config(json::parse(R"({"support":{"discord":" https://discord.gg/abc "}})")),
              (SiteConfig{std::nullopt, "https://discord.gg/abc"}));
    EXPECT_EQ(read_site_config(json::parse(R"({"support":{"discord":"https://discord.gg/a.b"}})")), SiteConfig{});
    EXPECT_EQ(read_site_config(json::parse(R"({"discord":"https://discord.gg/abc"})")), SiteConfig{});
}

// The stored value keeps the configuration beside the last ESI answer. The character is dropped
// only if esi_id is the integer configured and esi_name is non-blank text that still differs once
// case and outer blanks are ignored. An answer about id 99, a blank name, nulls or an id written
// 12345.0 proves nothing, so the character stays.
TEST(VerifiedSupportCharacter, ADifferentNameFromEsiForTheSameIdDropsIt) {
    // This is a bare member without braces, so that each row can append its own ESI fields before
    // closing the object.
    const std::string config = R"("config":{"support":{"character_name":"Vantrel Fund","character_id":12345}})";
    const SupportCharacter fund{"Vantrel Fund", 12345};
    const std::pair<std::string, std::optional<SupportCharacter>> cases[] = {
        {"{" + config + "}", fund},
        {"{" + config + R"(,"esi_id":12345,"esi_name":"Vantrel Fund","esi_at":1})", fund},
        {"{" + config + R"(,"esi_id":12345,"esi_name":"  vantrel FUND ","esi_at":1})", fund},
        {"{" + config + R"(,"esi_id":12345,"esi_name":"Someone Else","esi_at":1})", std::nullopt},
        {"{" + config + R"(,"esi_id":99,"esi_name":"Someone Else","esi_at":1})", fund},
        {"{" + config + R"(,"esi_id":12345,"esi_name":"   ","esi_at":1})", fund},
        {"{" + config + R"(,"esi_id":null,"esi_name":null,"esi_at":null})", fund},
        {"{" + config + R"(,"esi_id":12345.0,"esi_name":"Someone Else"})", fund},
        {R"({"config":[]})", std::nullopt},
        {R"("not an object")", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(verified_support_character(json::parse(text)), want) << text;
    // A stored value that is not an object reads as an empty configuration instead of failing.
    EXPECT_EQ(stored_site_config(json::parse("[]")), SiteConfig{});
}

// The target always receives the three ESI keys, so a check that lacks esi_at is stored with null
// there. Keys outside the three, such as "other", are not carried over.
TEST(CopyEsiCheck, MissingKeysBecomeNull) {
    json::object next;
    copy_esi_check(json::parse(R"({"esi_id":5,"esi_name":"A","other":1})"), next);
    EXPECT_EQ(json::value(next), json::parse(R"({"esi_id":5,"esi_name":"A","esi_at":null})"));
}

}  // namespace
}  // namespace vantrel::domain
