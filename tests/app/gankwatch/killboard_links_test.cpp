/*
 * Checks the link HTML built for kills and for entities, and the choice of the site those links
 * point to. The builders take the site as an argument, so their tests use a fixed address; only
 * the last test goes through killboard_site() and the environment it reads. Both builders keep the
 * input order, stop at a limit and escape the text they insert.
 */
#include "app/gankwatch/killboard_links.hpp"

#include "app/gankwatch/zkill_client.hpp"
#include "tests/support/gank_test_env.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using domain::Kind;
using domain::KillClass;
using domain::SystemKill;

constexpr std::string_view kSite = "https://kb.example";

// The third time is too short to hold an hour and minute. Its link is still made, with nothing
// before the space and the class, so a bad time never hides a kill.
TEST(KillboardLinks, KillsShowTheirHourMinuteAndClass) {
    const std::vector<SystemKill> kills = {
        {"2026-03-01T17:45:09Z", 101, KillClass::gank},
        {"2026-03-01T09:05:00Z", 102, KillClass::concord},
        {"2026-03-01T0", 103, KillClass::fight},
    };
    EXPECT_EQ(kill_time_links(kSite, kills, 5),
              (std::vector<std::string>{
                  "<a href=\"https://kb.example/kill/101/\" target=\"_blank\" title=\"Open this killmail on "
                  "zKillboard\">17:45 <span class=\"bad\">gank</span></a>",
                  "<a href=\"https://kb.example/kill/102/\" target=\"_blank\" title=\"Open this killmail on "
                  "zKillboard\">09:05 <span class=\"warnc\">CONCORD</span></a>",
                  "<a href=\"https://kb.example/kill/103/\" target=\"_blank\" title=\"Open this killmail on "
                  "zKillboard\"> <span class=\"muted\">fight</span></a>",
              }));
    EXPECT_TRUE(kill_time_links(kSite, kills, 0).empty());
    EXPECT_EQ(kill_time_links(kSite, kills, 2).size(), 2u);
}

// The cut takes bytes 11 to 15, counted from 0, and gives an empty text if there are fewer than 16
// bytes or if either end falls inside a character. The length is in bytes: "é:45" has four
// characters but fills all five.
TEST(KillboardLinks, TheHourMinuteIsCutOnlyOnCharacterBoundaries) {
    struct Case {
        std::string time, want;
    };
    const Case cases[] = {
        {"2026-03-01T17:45:09Z", "17:45"},
        {"2026-03-01T17:45", "17:45"},       // exactly 16 bytes
        {"2026-03-01T17:4", ""},             // 15 bytes
        {"", ""},
        {"2026-03-01é7:45:09Z", ""},         // byte 12 is the second half of "é"
        {"2026-03-01T17:4é", ""},            // the cut would end inside "é"
        {"2026-03-01Té:45:09", "é:45"},      // a whole character inside the cut
        {"2026-03-01T17:45é", "17:45"},      // a character right after the cut
        {"2026-03-01T<b>&\"", "&lt;b&gt;&amp;&quot;"},
    };
    for (const Case& c : cases) {
        const std::vector<SystemKill> kill = {{c.time, 1, KillClass::gank}};
        const std::string link = kill_time_links(kSite, kill, 1).front();
        // The wanted text is searched together with what stands on both sides of it, so a stray
        // byte before or after the cut fails, and an empty want still checks something.
        EXPECT_NE(link.find("zKillboard\">" + c.want + " <span"), std::string::npos) << c.time << ": " << link;
    }
    // The cut itself comes back unescaped; the link builder does the escaping. Code that puts this
    // result into HTML directly has to escape it.
    EXPECT_EQ(kill_hour_minute("2026-03-01T<b>&\""), "<b>&\"");
}

TEST(KillboardLinks, EntitiesLinkTheirPageWithTheEscapedNameOrTheId) {
    const std::vector<std::pair<Kind, int64_t>> entities = {
        {Kind::alliance, 99000001}, {Kind::corporation, 98000001}, {Kind::character, 91000001}};
    // 91000001 is left out on purpose, so its link falls back to the id as text.
    const NameTable names = {{99000001, "Tom & <Jerry> \"Inc\""}, {98000001, "Corp"}};
    EXPECT_EQ(killboard_entity_links(kSite, entities, names, 10),
              (std::vector<std::string>{
                  "<a href=\"https://kb.example/alliance/99000001/\" target=\"_blank\">Tom &amp; &lt;Jerry&gt; "
                  "&quot;Inc&quot;</a>",
                  "<a href=\"https://kb.example/corporation/98000001/\" target=\"_blank\">Corp</a>",
                  "<a href=\"https://kb.example/character/91000001/\" target=\"_blank\">91000001</a>",
              }));
    EXPECT_TRUE(killboard_entity_links(kSite, entities, names, 0).empty());
    EXPECT_EQ(killboard_entity_links(kSite, entities, names, 1).size(), 1u);
}

TEST(KillboardLinks, TheSiteIsTheOverrideOrTheProgramsOwn) {
    test::GankTestEnv env;
    // The test environment points the site at its fake server, whose address passes the check that
    // the plain http address below fails.
    EXPECT_EQ(killboard_site(), env.zkill.base_url() + "/zkb");
    // An address that may not be used (plain http off loopback) leaves the links on the real site.
    env.home.set_env(std::string(kZkillSiteBaseVar), "http://kb.example");
    EXPECT_EQ(killboard_site(), kZkillSiteBase);
}

}  // namespace
}  // namespace vantrel::app
