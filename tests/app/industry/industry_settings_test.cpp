/*
 * Pins how industry settings travel from a posted form to stored JSON and back into typed values.
 * The plain tests feed JSON straight to the readers, which replace or clamp bad values; the
 * fixture tests save forms into a temporary database and compare the raw stored text. Saving is
 * looser than reading: an out-of-range number may be stored as typed and is only limited when
 * loaded. Saving the main settings also starts a scan, which the fixture replaces with a counter,
 * while the make bar and the hidden kinds start none.
 */
#include "app/industry/industry_settings.hpp"

#include "app/industry/industry_state.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

namespace vantrel::app {
namespace {

namespace json = boost::json;

TEST(IndustrySettings, EachFigureTakesItsDefaultWhenMissingOrNegative) {
    // The courier part is ISK per jump, load in m³ and collateral cap; the last figure is the
    // market share as a fraction, so 0.1 stands for a share_pct of 10.
    const IndustrySettings defaults{{1'100'000, 18'000, 1'500'000'000}, 0.1};
    struct Case {
        std::string_view setting;
        IndustrySettings want;
    };
    // A missing, negative or non-numeric figure falls back on its own, and a value that isn't an
    // object gives all the defaults. Too small a share is raised instead: 0.05 percent would be
    // 0.0005 but becomes 0.001, and 250 percent is cut to 1.
    const Case cases[] = {
        {"{}", defaults},
        {"null", defaults},
        {"[1,2]", defaults},
        {R"({"per_jump":500000,"load_m3":60000,"collateral_cap":3e9,"share_pct":25})", {{500000, 60000, 3e9}, 0.25}},
        {R"({"per_jump":-1,"load_m3":-5,"collateral_cap":-1,"share_pct":-3})", defaults},
        {R"({"per_jump":"900000","load_m3":true,"collateral_cap":null,"share_pct":"5"})", defaults},
        // Zero stands for the rate, but a contract carries at least one of each.
        {R"({"per_jump":0,"load_m3":0,"collateral_cap":0.5,"share_pct":0})", {{0, 1, 1}, 0.001}},
        {R"({"share_pct":250})", {defaults.courier, 1}},
        {R"({"share_pct":0.05})", {defaults.courier, 0.001}},
        {R"({"share_pct":12.5,"home":30000142})", [&] {
             // The home is set by name because it isn't among the leading fields of the braces.
             // 12.5 percent reads as 0.125.
             IndustrySettings s{defaults.courier, 0.125};
             s.home = 30000142;
             return s;
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(industry_settings_from_json(json::parse(c.setting)), c.want) << c.setting;
}

TEST(IndustrySettings, TheStoredSettingIsReadFromTheUserDatabase) {
    test::TempHome home;
    // Loading has to work before the database exists, so this check must come before open_db.
    EXPECT_EQ(load_industry_settings(), IndustrySettings{}) << "no database yet";
    ASSERT_TRUE(core::open_db(core::db_path()));
    ASSERT_TRUE(core::setting_set(core::db_path(), "industry", json::parse(R"({"per_jump":250000,"load_m3":-1})")));
    // Only the negative load returns to its default; the valid rate beside it is kept.
    EXPECT_EQ(load_industry_settings(), (IndustrySettings{{250000, 18'000, 1'500'000'000}, 0.1}));
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

TEST(IndustrySettingsRead, TheWiderFieldsAndTheOtherFormats) {
    // An unknown facility name passes through unchanged, but a rig that isn't a string becomes
    // "none". A fractional home counts as automatic, a zero hub as the default one, and a 60
    // percent tax is capped at 0.5.
    auto s = industry_settings_from_json(json::parse(
        R"({"facility":"Citadel","me_rig":"t2","te_rig":7,"home":1.5,"buy_hub":0,"own_per_m3":250,"structure_tax_pct":60})"));
    EXPECT_EQ(s.facility, "Citadel");
    EXPECT_EQ(s.me_rig, "t2");
    EXPECT_EQ(s.te_rig, "none");
    EXPECT_EQ(s.home, 0);
    EXPECT_EQ(s.buy_hub, kDefaultBuyHub);
    EXPECT_EQ(s.own_per_m3, 250);
    EXPECT_EQ(s.structure_tax, 0.5);
    EXPECT_EQ(industry_settings_from_json(json::parse(R"({"buy_hub":60003760,"home":1022734985679})")).buy_hub,
              60003760);

    struct ProjectCase { std::string_view setting; ProjectSettings want; };
    // Hours below 1 return to 24 while hours above 720 are cut to 720. Material efficiency is
    // clamped to 0 to 10 and loses its fraction, so 12.7 gives 10 and 3.7 gives 3. Rule names are
    // case-sensitive: "All" falls back to Owned.
    const ProjectCase projects[] = {
        {"{}", {}},
        {R"({"job_hours":0.5,"me_unowned":12.7,"make_rule":"All"})", {24, 10, MakeRule::Owned}},
        {R"({"job_hours":1000,"me_unowned":3.7,"make_rule":"all"})", {720, 3, MakeRule::All}},
        {R"({"job_hours":1,"me_unowned":-4,"make_rule":"none"})", {1, 0, MakeRule::None}},
        {R"({"job_hours":"30","me_unowned":"5","make_rule":2})", {}},
    };
    for (const auto& c : projects) EXPECT_EQ(project_settings_from_json(json::parse(c.setting)), c.want) << c.setting;

    struct MakeCase { std::string_view setting; MakeFilters want; };
    // The wanted values are margin as a fraction, daily minimum and rows shown. Rows are clamped
    // to 5 to 250 and cut to whole numbers, so 2 gives 5 and 33.9 gives 33. A negative margin or
    // daily minimum takes its default, but a daily minimum of zero is kept.
    const MakeCase makes[] = {
        {"[]", {}},
        {R"({"shown":1000,"min_margin_pct":250,"min_daily":0})", {1.0, 0, 250}},
        {R"({"shown":2,"min_margin_pct":-1,"min_daily":-1})", {0.08, 10, 5}},
        {R"({"shown":33.9,"min_margin_pct":12.5,"min_daily":"4"})", {0.125, 10, 33}},
    };
    for (const auto& c : makes) EXPECT_EQ(make_filters_from_json(json::parse(c.setting)), c.want) << c.setting;

    // Entries that aren't strings are dropped from the skip list without losing the rest, and a
    // missing bp_max means 50 million. A bp_max of zero is a real value and stays zero.
    EXPECT_EQ(slot_settings_from_json(json::parse(R"({"skip":[7,"Ann",null,"Bo"]})")),
              (SlotSettings{50'000'000, {"Ann", "Bo"}}));
    EXPECT_EQ(slot_settings_from_json(json::parse(R"({"bp_max":0,"skip":"Ann"})")), (SlotSettings{0, {}}));

    EXPECT_EQ(hidden_kinds_from_value(json::parse(R"(["Ships",3,"Rigs","Ships"])")),
              (std::set<std::string, std::less<>>{"Rigs", "Ships"}));
    EXPECT_TRUE(hidden_kinds_from_value(json::parse(R"({"Ships":true})")).empty());
}

// Gives each test its own database and a scan that only counts its runs. The counter is atomic
// because the scan work runs on a worker thread.
class IndustrySettingsSave : public ::testing::Test {
protected:
    test::TempHome home;
    std::atomic<int> scans = 0;
    IndustrySettingsSave() {
        MUST(core::open_db(core::db_path()));
        reset_industry_state_for_tests();
        // The work captures this fixture, so it must be removed before the fixture goes away.
        set_industry_scan_work([this] {
            ++scans;
            return std::expected<IndustryScan, std::string>(IndustryScan{});
        });
    }
    ~IndustrySettingsSave() override {
        // Workers are joined first: one still running would touch the counter of a destroyed
        // fixture. Only then is the work cleared and the shared state reset for the next test.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        set_industry_scan_work({});
        reset_industry_state_for_tests();
    }
    // Joins before reading, since a scan just started may not have counted itself yet, and sets
    // the counter back to zero so that the next call reports new scans only.
    int scans_started() {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        return scans.exchange(0);
    }
};

TEST_F(IndustrySettingsSave, EachFieldIsStoredByItsRuleOverTheStoredObject) {
    // The row is written once and the cases build on each other, so their order matters. "kept" is
    // no known field and shows that a save carries foreign keys along.
    test::put_raw_setting("industry", R"({"home":60003760,"buy_hub":60011866,"facility":"azbel","kept":[1],"per_jump":5})");
    struct Case { FormPairs form; std::string stored; };
    // The first of two values with one name wins, and spaces around a value are trimmed. An empty,
    // negative or unreadable entry leaves the stored field alone, except for the home, whose key
    // is removed. Numbers are stored unclamped, such as 60 for the tax, and 1e999 overflows and
    // ends up as null.
    const Case cases[] = {
        // Automatic, a word, a negative and nothing all mean no build station.
        {{{"home", "0"}}, R"({"buy_hub":60011866,"facility":"azbel","kept":[1],"per_jump":5})"},
        {{{"home", " 1022734985679 "}, {"home", "60003760"}, {"buy_hub", "x"}, {"facility", ""}},
         R"({"buy_hub":60011866,"facility":"azbel","home":1022734985679,"kept":[1],"per_jump":5})"},
        {{{"home", "abc"}, {"buy_hub", "0"}, {"facility", " Citadel "}, {"me_rig", "t1"}, {"make_rule", "all"}},
         R"({"buy_hub":0,"facility":"Citadel","kept":[1],"make_rule":"all","me_rig":"t1","per_jump":5})"},
        {{{"home", "-5"}, {"per_jump", "-1"}, {"load_m3", "0.5"}, {"share_pct", "1e1"}, {"own_per_m3", "abc"},
          {"structure_tax_pct", "60"}, {"job_hours", "1e999"}, {"me_unowned", "3.7"}, {"collateral_cap", "0"}},
         R"({"buy_hub":0,"collateral_cap":0,"facility":"Citadel","job_hours":null,"kept":[1],"load_m3":0.5,)"
         R"("make_rule":"all","me_rig":"t1","me_unowned":3.7,"per_jump":5,"share_pct":10,"structure_tax_pct":60})"},
    };
    for (const auto& c : cases) {
        auto saved = save_industry_settings(c.form);
        ASSERT_TRUE(saved.has_value()) << c.stored;
        EXPECT_EQ(*saved, kIndustrySavedText);
        EXPECT_EQ(test::raw_setting("industry"), c.stored);
        // Each successful save starts exactly one scan, even when the form changes little.
        EXPECT_EQ(scans_started(), 1) << c.stored;
    }
    // Reading back applies the limits that saving skipped: hub 0 becomes the default, a load of
    // 0.5 and a cap of 0 become 1, and 60 percent tax becomes 0.5. The null job hours read as 24.
    auto read = load_industry_settings();
    EXPECT_EQ(read.buy_hub, kDefaultBuyHub);
    EXPECT_EQ(read.courier.load_m3, 1);
    EXPECT_EQ(read.courier.collateral_cap, 1);
    EXPECT_EQ(read.structure_tax, 0.5);
    EXPECT_EQ(read.facility, "Citadel");
    EXPECT_EQ(read_project_settings(), (ProjectSettings{24, 3, MakeRule::All}));
}

TEST_F(IndustrySettingsSave, AStoreThatIsntAnObjectStartsEmpty) {
    // Neither unparsable text nor an array can take fields, so the save replaces it with a fresh
    // object instead of failing.
    for (std::string_view stored : {"not json", "[1,2]"}) {
        test::put_raw_setting("industry", stored);
        ASSERT_TRUE(save_industry_settings({{"facility", "npc"}}).has_value()) << stored;
        EXPECT_EQ(test::raw_setting("industry"), R"({"facility":"npc"})") << stored;
    }
}

TEST_F(IndustrySettingsSave, AFailedReadOrWriteStoresNothingAndStartsNoScan) {
    test::put_raw_setting("industry", R"({"facility":"azbel"})");
    {
        // The failure lasts only for this block, so the stored row can be read again afterwards.
        // The form asks for a different facility than the stored one, which would expose a write
        // that slipped through.
        test::SettingReadsFail reads_fail;
        auto saved = save_industry_settings({{"facility", "npc"}});
        ASSERT_FALSE(saved.has_value());
        EXPECT_TRUE(saved.error().starts_with("Couldn't read the saved industry settings: ")) << saved.error();
        EXPECT_TRUE(saved.error().ends_with(". Nothing was changed.")) << saved.error();
    }
    EXPECT_EQ(test::raw_setting("industry"), R"({"facility":"azbel"})");
    {
        // The three save functions must all report the failure rather than claim success.
        test::BrokenSettingsTable broken;
        EXPECT_FALSE(save_industry_settings({{"facility", "npc"}}).has_value());
        EXPECT_FALSE(save_make_bar({{"shown", "30"}}).has_value());
        EXPECT_FALSE(save_hidden_kinds({{"all", "Ships"}}).has_value());
    }
    EXPECT_EQ(test::raw_setting("industry"), R"({"facility":"azbel"})");
    EXPECT_EQ(test::raw_setting("industry_make"), std::nullopt);
    // Checked once at the end, so it covers the failed read and the failed writes together.
    EXPECT_EQ(scans_started(), 0);
}

TEST_F(IndustrySettingsSave, TheMakeBarRewritesTheFiltersAndEditsTheSlots) {
    test::put_raw_setting("industry_slots", R"({"bp_max":9,"other":"x","skip":["Ann"]})");
    struct Case { FormPairs form; std::string make, slots; };
    // The filters are rebuilt from the form alone, so a missing or bad field returns to its
    // default and not to the last saved value. Slots are edited in place: 2.5 in bp_max_m is
    // stored as 2500000, a bad number leaves it, and only all_pilots set to 1 removes the skip
    // list.
    const Case cases[] = {
        {{}, R"({"min_daily":10,"min_margin_pct":8,"shown":25})", R"({"bp_max":9,"other":"x","skip":["Ann"]})"},
        {{{"min_margin_pct", "150"}, {"min_margin_pct", "3"}, {"shown", "2"}, {"bp_max_m", "2.5"}, {"all_pilots", "0"}},
         R"({"min_daily":10,"min_margin_pct":100,"shown":5})", R"({"bp_max":2500000,"other":"x","skip":["Ann"]})"},
        {{{"min_margin_pct", "-3"}, {"min_daily", " 4.5 "}, {"shown", "1000"}, {"bp_max_m", "-1"}, {"all_pilots", " 1 "}},
         R"({"min_daily":4.5,"min_margin_pct":8,"shown":250})", R"({"bp_max":2500000,"other":"x"})"},
        {{{"min_margin_pct", "word"}, {"min_daily", ""}, {"bp_max_m", "word"}},
         R"({"min_daily":10,"min_margin_pct":8,"shown":25})", R"({"bp_max":2500000,"other":"x"})"},
    };
    for (const auto& c : cases) {
        auto saved = save_make_bar(c.form);
        ASSERT_TRUE(saved.has_value()) << c.make;
        EXPECT_EQ(*saved, kMakeBarSavedText);
        EXPECT_EQ(test::raw_setting("industry_make"), c.make);
        EXPECT_EQ(test::raw_setting("industry_slots"), c.slots);
    }
    EXPECT_EQ(load_make_filters(), (MakeFilters{0.08, 10, 25}));
    EXPECT_EQ(load_slot_settings(), (SlotSettings{2'500'000, {}}));

    {
        // The slots have to be read before anything is written; otherwise the filters would
        // already show 30 when the save fails.
        test::SettingReadsFail reads_fail;
        EXPECT_FALSE(save_make_bar({{"shown", "30"}}).has_value());
    }
    EXPECT_EQ(test::raw_setting("industry_make"), R"({"min_daily":10,"min_margin_pct":8,"shown":25})");
    EXPECT_EQ(scans_started(), 0);
}

TEST_F(IndustrySettingsSave, HiddenKindsAreTheOfferedKindsLeftUnticked) {
    struct Case { FormPairs form; std::string stored; };
    // Stored are the "all" names without a matching "show". Names are compared exactly and
    // untrimmed, so " Rigs" stays hidden although "Rigs" is ticked, and repeated names are stored
    // as often as they were sent.
    const Case cases[] = {
        {{{"all", "Ships"}, {"all", "Rigs"}, {"all", "Ships"}}, R"(["Ships","Rigs","Ships"])"},
        {{{"all", "Ships"}, {"show", "Ships"}, {"all", "Rigs"}, {"show", "Rigs"}}, "[]"},
        {{{"all", " Rigs"}, {"show", "Rigs"}, {"all", "Implants"}}, R"([" Rigs","Implants"])"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(save_hidden_kinds(c.form).has_value()) << c.stored;
        EXPECT_EQ(test::raw_setting("industry_hidden_kinds"), c.stored);
    }
    // Loading turns the stored array into a set, so order and repeats in the row have no effect on
    // readers.
    EXPECT_EQ(load_hidden_kinds(), (std::set<std::string, std::less<>>{" Rigs", "Implants"}));
}

}  // namespace
}  // namespace vantrel::app
