/*
 * Checks how the three stored planetary settings are read for editing and how a removed pilot's
 * colonies are taken out of two of them. Rows are written and read back as raw text, so the tests
 * see exactly what is saved. The key "pi" refuses unreadable content, while the two state records
 * start over from null. A storage failure is kept apart from both cases, and it must never lead to
 * a write.
 */
#include "app/planetary/pi_state.hpp"

#include "app/access/access_actions.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::BrokenSettingsTable;
using test::put_raw_setting;
using test::raw_setting;
using test::SettingReadsFail;

// Writing an empty form over a "pi" row that could not be read would wipe the user's settings, so
// only a missing row gives an empty object. The two state records give null for missing or
// unreadable text.
TEST(PiSettingForEdit, OnlyAMissingRowStartsFromTheEmptyForm) {
    test::TempHome home;
    struct Case {
        std::string_view key;
        std::optional<std::string> stored;   // nothing: no row
        std::optional<std::string> want;     // the value's JSON text; nothing: refused
    };
    // The case without a row must come first for its key, since later cases leave a row behind.
    // For the state records, a repeated key counts as unreadable at any depth, while valid JSON of
    // the wrong type, such as [] or 7, is returned as it stands.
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
        // A refusal must carry the text about unreadable settings, not a parser message.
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
    // Placed after the two writes, which need a working table. From here to the end of the test,
    // reading fails.
    BrokenSettingsTable broken;
    // Takes the expected message from a direct read, so the test does not depend on its wording.
    auto storage = core::setting_text(core::db_path(), "pi");
    ASSERT_FALSE(storage);
    ASSERT_FALSE(storage.error().text.empty());
    // The last key has no row at all, yet it too must give the error and not null: a failed read
    // says nothing about whether a row exists.
    for (std::string_view key : {"pi", "pi_restart_state", "pi_colony_state"}) {
        auto got = pi_setting_for_edit(key);
        ASSERT_FALSE(got) << key;
        EXPECT_EQ(got.error().text, storage.error().text) << key;
    }
}

// Keys are in the order, and numbers in the form (100.0, not 100), in which the record is saved
// again, because the tests compare the text byte by byte. Ann's two colonies stand apart, so
// removal must look past the first match. The marks under "toasted" are keyed by pilot and planet,
// as in "1:10".
constexpr std::string_view kRestartText =
    R"({"colonies":[)"
    R"({"character_id":1,"extractors":2,"first_stop":100.0,"last_stop":null,"pilot":"Ann","planet":"A I","planet_id":10},)"
    R"({"character_id":2,"extractors":2,"first_stop":200.0,"last_stop":null,"pilot":"Bo","planet":"B I","planet_id":20},)"
    R"({"character_id":1,"extractors":2,"first_stop":300.0,"last_stop":null,"pilot":"Ann","planet":"A II","planet_id":11},)"
    R"({"character_id":3,"extractors":2,"first_stop":400.0,"last_stop":null,"pilot":"Cy","planet":"C I","planet_id":30}],)"
    R"("read_at":5.0,"toasted":{"1:10":{"first_stop":100.0,"stage":1},"2:20":{"first_stop":200.0,"stage":2}}})";
// The colonies stand in a different order here, with Bo ahead of Ann, so a correct result also
// shows that the order of the others is kept.
constexpr std::string_view kColonyText =
    R"({"colonies":[)"
    R"({"character_id":2,"factories":[],"heads":[],"per_day":1.0,"planet_id":20,"product":null,"running":true},)"
    R"({"character_id":1,"factories":[],"heads":[],"per_day":2.0,"planet_id":10,"product":null,"running":true},)"
    R"({"character_id":3,"factories":[],"heads":[],"per_day":3.0,"planet_id":30,"product":null,"running":false}],)"
    R"("read_at":5.0})";

// Goes through the real removal of a pilot instead of calling pi_forget_pilot_colonies directly,
// and so also checks that the step is hooked up.
TEST(PiForgetPilotColonies, DropsOnlyThePilotsColoniesAndKeepsTheMarks) {
    test::TempHome home;
    put_raw_setting("pi_restart_state", kRestartText);
    put_raw_setting("pi_colony_state", kColonyText);
    // The removal works on stored characters: the name in its message comes from this file.
    core::CharacterMap pilots;
    for (auto [id, name] : {std::pair{1, "Ann"}, std::pair{2, "Bo"}, std::pair{3, "Cy"}})
        pilots[id] = core::Character{.character_id = id, .name = name, .owner_hash = fmt::format("o{}", id)};
    std::filesystem::create_directories(core::config()->characters_file.parent_path());
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));

    // Must run before the action, which is what calls the step. Once the action is done, an empty
    // step replaces it.
    install_pi_state_removal();
    const ActionOutcome out = pilot_action(1, "remove", "", "");
    (void)set_pilot_removal_step(PilotRemovalStep::PlanetaryIndustry, {});
    EXPECT_EQ(out.message, "Ann removed from Vantrel.");
    // Both of Ann's colonies are gone, but her mark "1:10" stays, as do read_at and Bo's mark.
    EXPECT_EQ(raw_setting("pi_restart_state"),
              R"({"colonies":[)"
              R"({"character_id":2,"extractors":2,"first_stop":200.0,"last_stop":null,"pilot":"Bo","planet":"B I","planet_id":20},)"
              R"({"character_id":3,"extractors":2,"first_stop":400.0,"last_stop":null,"pilot":"Cy","planet":"C I","planet_id":30}],)"
              R"("read_at":5.0,"toasted":{"1:10":{"first_stop":100.0,"stage":1},"2:20":{"first_stop":200.0,"stage":2}}})");
    EXPECT_EQ(raw_setting("pi_colony_state"),
              R"({"colonies":[)"
              R"({"character_id":2,"factories":[],"heads":[],"per_day":1.0,"planet_id":20,"product":null,"running":true},)"
              R"({"character_id":3,"factories":[],"heads":[],"per_day":3.0,"planet_id":30,"product":null,"running":false}],)"
              R"("read_at":5.0})");
}

// With no rows to start from, the result is two empty records and not an absence of rows. They
// also show the default shape: read_at is 0.0, and only the restart record has marks.
TEST(PiForgetPilotColonies, SavesBothRecordsEvenWhenNothingWasStored) {
    test::TempHome home;
    pi_forget_pilot_colonies(1);
    EXPECT_EQ(raw_setting("pi_restart_state"), R"({"colonies":[],"read_at":0.0,"toasted":{}})");
    EXPECT_EQ(raw_setting("pi_colony_state"), R"({"colonies":[],"read_at":0.0})");
}

// If a failed read were taken for an empty record, saving it would erase the colonies of every
// pilot.
TEST(PiForgetPilotColonies, AFailedReadLeavesBothRecordsAsStored) {
    test::TempHome home;
    put_raw_setting("pi_restart_state", kRestartText);
    put_raw_setting("pi_colony_state", kColonyText);
    {
        // Lives only to the end of this block, because the checks after it have to read the
        // settings again.
        SettingReadsFail reads_fail;
        // The store itself still takes writes.
        put_raw_setting("probe", "1");
        pi_forget_pilot_colonies(1);
    }
    // The probe proves that writes went through during the failure. The unchanged records below
    // therefore mean that nothing was written, not that a write failed.
    EXPECT_EQ(raw_setting("probe"), "1");
    EXPECT_EQ(raw_setting("pi_restart_state"), kRestartText);
    EXPECT_EQ(raw_setting("pi_colony_state"), kColonyText);
}

}  // namespace
}  // namespace vantrel::app
