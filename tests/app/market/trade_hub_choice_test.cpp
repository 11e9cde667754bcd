/*
 * Checks how the chosen trade hub is stored, read back and acted on. Reading is lenient: a setting
 * that doesn't name a hub station gives Jita. Writing is strict: another station is refused and
 * the stored choice stays. A change of hub also calls the installed worker starter, which is
 * shared by the process, so tests that replace it put the old one back.
 */
#include "app/market/trade_hub_choice.hpp"

#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <variant>
#include <string>

namespace vantrel::app {
namespace {

TEST(MarketHubSetting, OnlyAStoredHubStationChoosesOtherThanJita) {
    test::TempHome home;
    EXPECT_EQ(current_trade_hub(), domain::kDefaultTradeHub) << "no setting";
    EXPECT_EQ(current_trade_hub().region_id, 10000002);

    struct Case {
        std::string stored;
        std::string_view want;
    };
    // Numbers must be JSON integers, so 60008494.0 is refused though equal in value. Text may hold
    // digits with an optional plus, but no spaces, minus or exponent. 18446744073709551615 fits no
    // signed 64-bit number, and 60000001 is a proper number that is no hub.
    const Case cases[] = {
        {R"({"station_id":60008494})", "Amarr"},
        {R"({"station_id":60004588,"name":"ignored"})", "Rens"},
        {R"({"station_id":"60004588"})", "Rens"},
        {R"({"station_id":"+60004588"})", "Rens"},
        {R"({"station_id":" 60004588"})", "Jita"},
        {R"({"station_id":"60004588 "})", "Jita"},
        {R"({"station_id":"-60004588"})", "Jita"},
        {R"({"station_id":"+"})", "Jita"},
        {R"({"station_id":""})", "Jita"},
        {R"({"station_id":"99999999999999999999"})", "Jita"},
        {R"({"station_id":"6.0e7"})", "Jita"},
        {R"({"station_id":60008494.0})", "Jita"},
        {R"({"station_id":6.0008494e7})", "Jita"},
        {R"({"station_id":-60008494})", "Jita"},
        {R"({"station_id":18446744073709551615})", "Jita"},
        {R"({"station_id":60000001})", "Jita"},
        {R"({"station_id":true})", "Jita"},
        {R"({"station_id":null})", "Jita"},
        {R"({"station_id":[60008494]})", "Jita"},
        {R"({"station_id":{"id":60008494}})", "Jita"},
        {R"({"station":60008494})", "Jita"},
        {R"([60008494])", "Jita"},
        {R"(60008494)", "Jita"},
        {R"("60008494")", "Jita"},
        {R"({"station_id":60008494)", "Jita"},   // not JSON
        {"", "Jita"},
    };
    for (const Case& c : cases) {
        // Written as raw text, since the cases include an empty string and an unclosed object that
        // are not JSON.
        test::put_raw_setting("market_hub", c.stored);
        EXPECT_EQ(current_trade_hub().name, c.want) << c.stored;
    }

    // Stores a hub other than Jita first, so that getting Jita below can come only from the failed
    // read.
    test::put_raw_setting("market_hub", R"({"station_id":60011866})");
    EXPECT_EQ(current_trade_hub().name, "Dodixie");
    test::BrokenSettingsTable broken;
    EXPECT_EQ(current_trade_hub(), domain::kDefaultTradeHub) << "a setting that can't be read";
}

TEST(MarketHubSetting, ReadsTheDatabaseItIsGiven) {
    test::TempHome home;
    const auto other = home.root() / "other.db";
    ASSERT_TRUE(core::setting_set(other, "market_hub", boost::json::parse(R"({"station_id":60005686})")));
    EXPECT_EQ(market_hub_setting(other).name, "Hek");
    // The program's own database was given no setting, so the choice written to the other file
    // must not show here.
    EXPECT_EQ(market_hub_setting(core::db_path()).name, "Jita");
}


// Counts the starts of the market worker for the life of the test.
class CountedWorkerStarts {
public:
    // The starter holds a pointer to this object, so the count is valid only while the object
    // lives. The call hands back the starter it replaces.
    CountedWorkerStarts() : previous_(set_market_worker_starter([this] { ++starts; })) {}
    // Puts the earlier starter back, which also drops the one that points here.
    ~CountedWorkerStarts() { set_market_worker_starter(std::move(previous_)); }
    int starts = 0;

private:
    MarketWorkerStarter previous_;
};

TEST(SetTradeHub, StoresAHubAsItsStationNumberAndRefusesAnyOtherStation) {
    test::TempHome home;
    auto amarr = set_trade_hub(60008494);
    ASSERT_TRUE(amarr);
    EXPECT_EQ(amarr->name, "Amarr");
    EXPECT_EQ(test::raw_setting("market_hub"), R"({"station_id":60008494})");

    // The refused numbers are a station that is no hub, zero, the negative of Jita's station and
    // Jita's solar system, which is not a station.
    for (int64_t station : {int64_t{60000001}, int64_t{0}, int64_t{-60003760}, int64_t{30000142}}) {
        auto refused = set_trade_hub(station);
        ASSERT_FALSE(refused) << station;
        EXPECT_EQ(refused.error(), "That isn't one of the five trade hubs.") << station;
        // A refusal must leave the earlier choice as it was.
        EXPECT_EQ(test::raw_setting("market_hub"), R"({"station_id":60008494})") << station;
    }
    EXPECT_EQ(current_trade_hub().name, "Amarr");

    test::BrokenSettingsTable broken;
    auto unwritable = set_trade_hub(60011866);
    ASSERT_FALSE(unwritable);
    EXPECT_FALSE(unwritable.error().empty());
}

TEST(SetTradeHub, TheFlipScanStartsOnlyWhenTheHubChanged) {
    test::TempHome home;
    CountedWorkerStarts worker;
    // A bool in want is the expected "changed" answer, a text the expected error. The starts are a
    // running total and not a count for the step.
    struct Step { int64_t station; std::variant<bool, std::string_view> want; int starts; };
    // Steps run on one store, so a row depends on those before it: Amarr chosen twice starts the
    // worker once, and the refused station leaves the total at 1.
    const Step steps[] = {
        {60003760, false, 0},                                      // Jita over no setting: still Jita
        {60008494, true, 1},
        {60008494, false, 1},
        {60000001, "That isn't one of the five trade hubs.", 1},
        {60004588, true, 2},
        {60005686, true, 3},                                       // same faction as Rens, other hub
    };
    for (const Step& s : steps) {
        auto got = set_trade_hub_and_rescan(s.station);
        if (auto* changed = std::get_if<bool>(&s.want)) {
            ASSERT_TRUE(got) << s.station;
            EXPECT_EQ(*got, *changed) << s.station;
        } else {
            ASSERT_FALSE(got) << s.station;
            EXPECT_EQ(got.error(), std::get<std::string_view>(s.want)) << s.station;
        }
        EXPECT_EQ(worker.starts, s.starts) << s.station;
    }
    EXPECT_EQ(current_trade_hub().name, "Hek");
}

TEST(SetTradeHub, WithoutAWorkerInstalledAChangeStillStores) {
    test::TempHome home;
    // An empty starter means there is nothing to call; the change must still be stored and
    // reported.
    auto previous = set_market_worker_starter(nullptr);
    auto got = set_trade_hub_and_rescan(60011866);
    // Restored before the assertions, because a failing ASSERT would leave the test and keep the
    // starter empty for later ones.
    set_market_worker_starter(std::move(previous));
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got);
    EXPECT_EQ(current_trade_hub().name, "Dodixie");
}

TEST(HubStationRegions, HoldsTheFiveHubStationsWithTheirRegions) {
    const std::map<int64_t, int64_t> want = {{60003760, 10000002}, {60008494, 10000043}, {60011866, 10000032},
                                             {60004588, 10000030}, {60005686, 10000042}};
    // Compares the whole map, so an extra station fails as surely as a missing one.
    EXPECT_EQ(hub_station_regions(), want);
}

}  // namespace
}  // namespace vantrel::app
