#include "app/industry/industry_settings.hpp"

#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;

TEST(IndustrySettings, EachFigureTakesItsDefaultWhenMissingOrNegative) {
    const IndustrySettings defaults{{1'100'000, 18'000, 1'500'000'000}, 0.1};
    struct Case {
        std::string_view setting;
        IndustrySettings want;
    };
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
        {R"({"share_pct":12.5,"home":30000142})", {defaults.courier, 0.125}},
    };
    for (const Case& c : cases) EXPECT_EQ(industry_settings_from_json(json::parse(c.setting)), c.want) << c.setting;
}

TEST(IndustrySettings, TheStoredSettingIsReadFromTheUserDatabase) {
    test::TempHome home;
    EXPECT_EQ(load_industry_settings(), IndustrySettings{}) << "no database yet";
    ASSERT_TRUE(core::open_db(core::db_path()));
    ASSERT_TRUE(core::setting_set(core::db_path(), "industry", json::parse(R"({"per_jump":250000,"load_m3":-1})")));
    EXPECT_EQ(load_industry_settings(), (IndustrySettings{{250000, 18'000, 1'500'000'000}, 0.1}));
}

}  // namespace
}  // namespace vantrel::app
