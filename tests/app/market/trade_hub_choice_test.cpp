#include "app/market/trade_hub_choice.hpp"

#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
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
        test::put_raw_setting("market_hub", c.stored);
        EXPECT_EQ(current_trade_hub().name, c.want) << c.stored;
    }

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
    EXPECT_EQ(market_hub_setting(core::db_path()).name, "Jita");
}

}  // namespace
}  // namespace vantrel::app
