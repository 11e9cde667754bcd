/*
 * Checks staples from the stored JSON up to the web form. The plain test parses setting text into
 * sorted entries and tries the comparison alone. The fixture tests post forms through a Router and
 * then read the store back, so the redirect and the saved state are checked together. What one
 * post saves is still there for the next post in the same test, so the order of posts and table
 * rows matters.
 */
#include "app/market/staples.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

TEST(StaplesFromSetting, WholeNumberKeysNamedAndSortedWithoutCase) {
    // The stored text must be valid JSON even in the odd cases, because boost::json::parse throws
    // on anything else.
    struct Case { std::string stored; std::vector<StapleEntry> want; };
    // Keys are read as whole numbers: "+36" becomes 36, while "abc" and the twenty-digit key are
    // dropped. A missing name, or one that is no string, falls back to the number, so "-5" and
    // "40" sort as text.
    const Case cases[] = {
        {R"({"35":{"name":"pyerite"},"34":{"name":"Tritanium"},"abc":{"name":"A"},"+36":{"name":"Mexallon"}})",
         {{36, "Mexallon"}, {35, "pyerite"}, {34, "Tritanium"}}},
        {R"({"40":{"name":7},"-5":{},"99999999999999999999":{"name":"Big"}})", {{-5, "-5"}, {40, "40"}}},
        // Full Unicode lower case: "É" sorts as "é", after every ASCII letter.
        {R"({"1":{"name":"Élan"},"2":{"name":"zeta"},"3":{"name":"éa"}})", {{2, "zeta"}, {3, "éa"}, {1, "Élan"}}},
        // Equal names keep the object's order.
        {R"({"7":{"name":"same"},"6":{"name":"SAME"}})", {{7, "same"}, {6, "SAME"}}},
        {"[1,2]", {}},
        {"null", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(staples_from_setting(boost::json::parse(c.stored)), c.want) << c.stored;
    // Folded to lower case the first three characters differ at the last one, c before d, so the
    // capital has no say.
    EXPECT_TRUE(cmp_staples_by_name({1, "ábc"}, {2, "Ábd"}));
    // Names equal without case compare as not less although 1 is below 2: the id breaks no tie,
    // which is what lets equal names keep their order.
    EXPECT_FALSE(cmp_staples_by_name({1, "ABC"}, {2, "abc"}));
}

class StapleRoutes : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so the temp home is in place when the
    // universe is written.
    test::TempHome home;
    Router router;

    StapleRoutes() {
        test::write_market_universe();
        router.set_state(std::make_shared<ServerState>());
        add_staple_routes(router);
    }
    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }
    static std::vector<StapleEntry> staples() { return stored_staples(); }
};

TEST_F(StapleRoutes, AddingNotesTheOutcomeAndSavesOnlyRealItems) {
    struct Case {
        std::string body, location;
        std::vector<StapleEntry> after;
    };
    const std::string nonesuch =
        "/flips?tab=staples&note=No%20market%20item%20called%20%22Nonesuch%22.%20Pick%20one%20from%20the%20list%20as%20you%20type.&bad=1";
    // The rows build on each other. Adding Tritanium twice leaves one entry, a bare 35 is saved
    // under its number, and the last row's type_id wins over item and replaces the name "35" with
    // "Pyerite".
    const Case cases[] = {
        {"", "/flips?tab=staples&note=Type%20an%20item%20name.&bad=1", {}},
        {"item=%20%20", "/flips?tab=staples&note=Type%20an%20item%20name.&bad=1", {}},
        {"item=Nonesuch", nonesuch, {}},
        {"item=-5",
         "/flips?tab=staples&note=No%20market%20item%20called%20%22-5%22.%20Pick%20one%20from%20the%20list%20as%20you%20type.&bad=1",
         {}},
        {"item=0",
         "/flips?tab=staples&note=No%20market%20item%20called%20%220%22.%20Pick%20one%20from%20the%20list%20as%20you%20type.&bad=1",
         {}},
        {"item=tritanium", "/flips?tab=staples&note=Tritanium%20added%20to%20your%20staples.", {{34, "Tritanium"}}},
        {"item=%20Tritanium%20", "/flips?tab=staples&note=Tritanium%20added%20to%20your%20staples.",
         {{34, "Tritanium"}}},
        {"item=35", "/flips?tab=staples&note=35%20added%20to%20your%20staples.", {{35, "35"}, {34, "Tritanium"}}},
        {"type_id=35&name=Pyerite&item=ignored", "/flips?tab=staples&note=Pyerite%20added%20to%20your%20staples.",
         {{35, "Pyerite"}, {34, "Tritanium"}}},
    };
    for (const Case& c : cases) {
        const Response r = post("/staples/add", c.body);
        EXPECT_EQ(r.status, 303u) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
        EXPECT_EQ(staples(), c.after) << c.body;
    }
    // Adding a known staple by its number alone keeps the stored name "Tritanium" and does not
    // turn it into "34".
    EXPECT_EQ(post("/staples/add", "item=34").status, 303u);
    EXPECT_EQ(staples(), (std::vector<StapleEntry>{{35, "Pyerite"}, {34, "Tritanium"}}));
    // A malformed number field is answered with a status, unlike an unknown item, which redirects
    // with a note.
    EXPECT_EQ(post("/staples/add", "type_id=x").status, 422u) << "a number field that is no number";
}

TEST_F(StapleRoutes, AnUnreadableStoreIsNeverOverwritten) {
    test::put_raw_setting("staples", "[1, 2]");
    const Response r = post("/staples/add", "item=Tritanium");
    // The refusal still arrives as a redirect, so the bad flag in the address is what tells it
    // from a success.
    EXPECT_TRUE(location(r).ends_with("&bad=1")) << location(r);
    EXPECT_EQ(test::raw_setting("staples"), "[1, 2]");
}

TEST_F(StapleRoutes, RemovingGoesBackToTheTabAndAStoreFailureIs400) {
    ASSERT_EQ(post("/staples/add", "item=34").status, 303u);
    // The second 34 and the never-added 99 have nothing to remove, yet answer just like the first
    // removal.
    for (const char* body : {"type_id=34", "type_id=34", "type_id=99"}) {
        const Response r = post("/staples/remove", body);
        EXPECT_EQ(r.status, 303u) << body;
        EXPECT_EQ(location(r), "/flips?tab=staples") << body;
        EXPECT_TRUE(staples().empty()) << body;
    }
    // Breaks the settings table until the end of the test, so it has to come after the posts that
    // need a working store.
    test::BrokenSettingsTable broken;
    const Response r = post("/staples/remove", "type_id=34");
    EXPECT_EQ(r.status, 400u);
    EXPECT_FALSE(r.body.empty());
}

TEST_F(StapleRoutes, NamesMatchInAnyCase) {
    EXPECT_EQ(market_type_id_by_name("TRITANIUM"), 34);
    EXPECT_EQ(market_type_id_by_name("Tritanium"), 34);
    // The whole name must match; a prefix finds nothing.
    EXPECT_EQ(market_type_id_by_name("Trit"), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app
