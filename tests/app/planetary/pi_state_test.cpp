#include "app/planetary/pi_state.hpp"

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

namespace json = boost::json;
using test::BrokenSettingsTable;
using test::put_raw_setting;

TEST(PiSettingForEdit, OnlyAMissingRowStartsFromTheEmptyForm) {
    test::TempHome home;
    struct Case {
        std::string_view key;
        std::optional<std::string> stored;   // nothing: no row
        std::optional<std::string> want;     // the value's JSON text; nothing: refused
    };
    const Case cases[] = {
        {"pi", std::nullopt, "{}"},
        {"pi", R"({"restart_lead_hours":4,"systems":["Jita"]})", R"({"restart_lead_hours":4,"systems":["Jita"]})"},
        {"pi", "{}", "{}"},
        {"pi", "{not json", std::nullopt},
        {"pi", "", std::nullopt},
        {"pi", "null", std::nullopt},
        {"pi", "[1,2]", std::nullopt},
        {"pi", "12", std::nullopt},
        {"pi_restart_state", std::nullopt, "null"},
        {"pi_restart_state", R"({"read_at":5.0})", R"({"read_at":5.0})"},
        {"pi_restart_state", "{not json", "null"},
        {"pi_restart_state", R"({"read_at":1,"read_at":2})", "null"},
        {"pi_restart_state", "[]", "[]"},
        {"pi_colony_state", std::nullopt, "null"},
        {"pi_colony_state", R"({"colonies":[{"planet_id":1,"planet_id":2}]})", "null"},
        {"pi_colony_state", "", "null"},
        {"pi_colony_state", "7", "7"},
    };
    for (const Case& c : cases) {
        const std::string key(c.key);
        if (c.stored) put_raw_setting(key, *c.stored);
        auto got = pi_setting_for_edit(key);
        const std::string label = key + " " + c.stored.value_or("(no row)");
        if (!c.want) {
            ASSERT_FALSE(got) << label;
            EXPECT_EQ(got.error().text, kPiSettingsUnreadableText) << label;
        } else {
            ASSERT_TRUE(got) << label << ": " << got.error().text;
            EXPECT_EQ(*got, json::parse(*c.want)) << label;
        }
        if (c.stored) put_raw_setting(key, "{}");
    }
}

TEST(PiSettingForEdit, AFailedReadGivesTheStorageErrorForEveryKey) {
    test::TempHome home;
    put_raw_setting("pi", R"({"restart_lead_hours":4})");
    put_raw_setting("pi_restart_state", R"({"read_at":1.0})");
    BrokenSettingsTable broken;
    auto storage = core::setting_text(core::db_path(), "pi");
    ASSERT_FALSE(storage);
    ASSERT_FALSE(storage.error().text.empty());
    for (std::string_view key : {"pi", "pi_restart_state", "pi_colony_state"}) {
        auto got = pi_setting_for_edit(key);
        ASSERT_FALSE(got) << key;
        EXPECT_EQ(got.error().text, storage.error().text) << key;
    }
}

}  // namespace
}  // namespace vantrel::app
