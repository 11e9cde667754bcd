// The shared fragment builders: name fallbacks, the shell's pilot tabs and
// fleet groups, the scan-age note, the character projections, the fleet line and
// the clean-up of typed amounts.
#include "app/shell/account_label.hpp"
#include "app/pagekit/fragments.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// Ids 35 and -7 are missing from the table, so the first two helpers give their digits and the
// third gives "?". INT64_MIN has no positive counterpart in 64 bits, so its row fails if the
// digits are made by negating the id first.
TEST(NameOrId, FallsBackToDigitsOrAQuestionMark) {
    const NameTable names = {{34, "Tritanium"}, {-5, "Negative <ok>"}, {0, ""}};
    struct Case {
        int64_t id;
        std::string name, question;
    };
    const Case cases[] = {
        {34, "Tritanium", "Tritanium"},
        {35, "35", "?"},
        {-5, "Negative <ok>", "Negative <ok>"},
        {-7, "-7", "?"},
        {0, "", ""},   // an empty stored name is still a stored name
        {INT64_MIN, "-9223372036854775808", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_or_id(names, c.id), c.name) << c.id;
        EXPECT_EQ(type_name_or_digits(names, c.id), c.name) << c.id;
        EXPECT_EQ(name_or_question_mark(names, c.id), c.question) << c.id;
    }
}

// The results line up with the ids by index: the repeated 2 gives "Beta" twice, and the unknown 9
// keeps its place as "9".
TEST(NameOrId, ListsKeepOrderLengthAndEscapeOnlyWhenAsked) {
    const NameTable names = {{1, "A&B <Corp>"}, {2, "Beta"}};
    const std::vector<int64_t> ids = {2, 9, 1, 2};
    EXPECT_EQ(pilot_names_list(names, ids), (std::vector<std::string>{"Beta", "9", "A&B <Corp>", "Beta"}));
    // Compared with the pilot list rather than with a literal, so a change to either function
    // alone fails here.
    EXPECT_EQ(settings_names_list(names, ids), pilot_names_list(names, ids));
    EXPECT_EQ(escaped_names_list(names, ids),
              (std::vector<std::string>{"Beta", "9", "A&amp;B &lt;Corp&gt;", "Beta"}));
    // Only the first half of a pair is looked up. The 2.5 and the 0 leave no trace in the result,
    // and a pair with 0 is still listed.
    const std::vector<std::pair<int64_t, double>> pairs = {{1, 2.5}, {3, 0}};
    EXPECT_EQ(type_names_list(names, pairs), (std::vector<std::string>{"A&B <Corp>", "3"}));
    EXPECT_TRUE(escaped_names_list(names, {}).empty());
}

// No value and an empty value differ: nullopt turns on the first tab, while "" is a key that no
// tab has and turns on none. Keys are matched by exact case, so "Skills", which is a label here,
// selects nothing either.
TEST(ShellTabValues, MarksExactlyTheChosenTab) {
    const std::vector<TabDef> tabs = {{"overview", "Overview"}, {"skills", "Skills"}, {"wallet", "Wallet"}};
    struct Case {
        std::optional<std::string_view> current;
        std::vector<bool> on;
    };
    const Case cases[] = {
        {std::nullopt, {true, false, false}},
        {"skills", {false, true, false}},
        {"wallet", {false, false, true}},
        {"nope", {false, false, false}},
        {"", {false, false, false}},
        {"Skills", {false, false, false}},
    };
    for (const auto& c : cases) {
        auto values = shell_tab_values(tabs, c.current);
        // Stops the test before the loop below indexes past the end of a shorter list.
        ASSERT_EQ(values.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(values[i].on, c.on[i]) << c.current.value_or("(none)") << " " << i;
            EXPECT_EQ(values[i].id, tabs[i].key);
            EXPECT_EQ(values[i].label, tabs[i].label);
        }
    }
    // Comparing the serialized text fixes the order of the members as well as their values.
    EXPECT_EQ(json::serialize(shell_tabs_json(shell_tab_values(tabs, "wallet"))),
              R"([{"id":"overview","label":"Overview","on":false},{"id":"skills","label":"Skills","on":false},)"
              R"({"id":"wallet","label":"Wallet","on":true}])");
}

TEST(ShellFleetGroups, KeepsGroupsAndPilotsInOrder) {
    const std::vector<std::pair<std::string, std::vector<FleetPilot>>> groups = {
        {"Main", {{90000001, "Alpha", true, "Trader", ""}, {90000002, "Beta", false, "", "needs login"}}},
        {"Unassigned", {{90000003, "Gamma", false, "", ""}}},
    };
    // The members of a pilot come out in alphabetical order, not in the order of the initialisers
    // above, where the fourth text is the role and the fifth the login note.
    EXPECT_EQ(json::serialize(fleet_groups_json(shell_fleet_groups(groups))),
              R"([{"account":"Main","pilots":[)"
              R"({"id":90000001,"login":"","main":true,"name":"Alpha","role":"Trader"},)"
              R"({"id":90000002,"login":"needs login","main":false,"name":"Beta","role":""}]},)"
              R"({"account":"Unassigned","pilots":[{"id":90000003,"login":"","main":false,"name":"Gamma","role":""}]}])");
    EXPECT_TRUE(shell_fleet_groups({}).empty());
}

// Minutes are rounded but hours are cut down: 90 s is 1.5 min and gives 2, 59.6 min rounds to 60
// and becomes 1 h, yet 119 min is still 1 h. Hours are the largest unit, so three days read as 72
// h.
TEST(ScanAgeNote, RoundsMinutesAndSkipsUnfinishedScans) {
    const double now = 1'800'000'000.0;
    struct Case {
        // Empty means the scan has no finish time and gets no note, unlike 0, which finished at
        // this very moment.
        std::optional<double> seconds_ago;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0, "Flips just now"},
        {29, "Flips just now"},
        {30, "Flips 1 min ago"},        // half a minute rounds up
        {90, "Flips 2 min ago"},
        {59.4 * 60, "Flips 59 min ago"},
        {59.6 * 60, "Flips 1 h ago"},
        {119 * 60, "Flips 1 h ago"},
        {120 * 60, "Flips 2 h ago"},
        {-600, "Flips just now"},       // a scan time in the future counts as now
        {3 * 86400.0, "Flips 72 h ago"},
    };
    for (const auto& c : cases) {
        ScanSource src{"Flips", std::nullopt};
        // The age is subtracted from now, so the -600 row puts the finish 600 s ahead of the
        // clock.
        if (c.seconds_ago) src.finished_at = now - *c.seconds_ago;
        EXPECT_EQ(scan_age_note(src, now), c.want) << c.seconds_ago.value_or(-1);
    }
    // Industry has no finish time and drops out together with its separator, leaving one dot
    // between the other two.
    EXPECT_EQ(scan_ages_text({{"Flips", now - 90}, {"Industry", std::nullopt}, {"Planets", now - 7200}}, now),
              "Flips 2 min ago · Planets 2 h ago");
    EXPECT_EQ(scan_ages_text({{"Flips", std::nullopt}}, now), "");
    EXPECT_EQ(scan_ages_text({}, now), "");
}

// The ids run 3, 1, 2 so that sorting by id or by name would show. An empty account and one
// literally named "Unassigned" look alike in the first list, while account_list keeps them apart.
// The spaces around " Main " survive in all three projections.
TEST(CharacterProjections, KeepStoredOrderAndTexts) {
    std::vector<core::Character> cs(3);
    cs[0].character_id = 3;
    cs[0].name = "Gamma";
    cs[0].account = "";
    cs[0].scopes = {"esi-skills.read_skills.v1"};
    // Set so that the brief is built from a character that has a token; the expected rows below
    // hold just name, account, scopes and id.
    cs[0].refresh_token = "secret";
    cs[1].character_id = 1;
    cs[1].name = "Alpha";
    cs[1].account = " Main ";
    cs[2].character_id = 2;
    cs[2].name = "Beta";
    cs[2].account = "Unassigned";
    EXPECT_EQ(account_or_unassigned(cs), (std::vector<std::string>{"Unassigned", " Main ", "Unassigned"}));
    EXPECT_EQ(account_list(cs), (std::vector<std::string>{"", " Main ", "Unassigned"}));
    EXPECT_EQ(character_brief_list(cs),
              (std::vector<CharacterBrief>{{"Gamma", "", {"esi-skills.read_skills.v1"}, 3},
                                           {"Alpha", " Main ", {}, 1},
                                           {"Beta", "Unassigned", {}, 2}}));
    EXPECT_TRUE(character_brief_list({}).empty());
}

// The label is empty when there are no pilots at all, but once there is one, an account without
// pilots counts too: A with one pilot and B with none make "2 accounts · 1 pilot". Account names
// differ by case, so "Main" and "main" are two.
TEST(ShellAccountLabel, CountsAccountsAndPilots) {
    struct Case {
        std::string groups, want;
    };
    const Case cases[] = {
        {"[]", ""},
        {R"([{"account":"Main","pilots":[]}])", ""},
        {R"([{"account":"Main","pilots":[{}]}])", "1 account · 1 pilot"},
        {R"([{"account":"Unassigned","pilots":[{},{}]}])", "0 accounts · 2 pilots"},
        {R"([{"account":"Main","pilots":[{},{}]},{"account":"main","pilots":[{}]},{"account":"Unassigned","pilots":[{}]}])",
         "2 accounts · 4 pilots"},
        {R"([{"account":"unassigned","pilots":[{}]}])", "1 account · 1 pilot"},   // only the exact name is no account
        {R"([{"account":"A","pilots":[{}]},{"account":"B","pilots":[]}])", "2 accounts · 1 pilot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell_account_label(json::parse(c.groups).as_array()), c.want) << c.groups;
}

TEST(StripSpacesAndCommas, RemovesUnicodeWhiteSpaceAndCommasOnly) {
    struct Case {
        std::string in, want;
    };
    // Multi-byte spaces must go as whole characters. The last row ends in E2 80, the first two
    // bytes of characters such as U+200A, and that cut-off start has to stay. Its expected text is
    // split into two literals because "\xffb" would be read as one long hex escape.
    const Case cases[] = {
        {" 12,5 0 0\t", "12500"},
        {"-3.5", "-3.5"},
        {"1,234 567", "1234567"},
        {"\n\v\f\r1", "1"},
        {"1\u00a0234\u202f567\u3000", "1234567"},          // no-break, narrow no-break, ideographic
        {"\u2000\u2005\u200a\u2028\u2029\u205f\u1680\u0085x", "x"},
        {"\u200b1", "\u200b1"},                            // zero width space is not white space
        {"Ærø 1·2", "Ærø1·2"},
        {"", ""},
        {"a\xff b\xe2\x80", "a\xff" "b\xe2\x80"},   // broken bytes stay
    };
    for (const auto& c : cases) EXPECT_EQ(strip_spaces_and_commas(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vantrel::app
