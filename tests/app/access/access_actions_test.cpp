// The EVE access forms that touch the user's own data: the pilot actions with
// every message and their effect on the characters file, the clean-up after a
// removal, and the backups folder's listing, saving and restoring.
#include "app/access/access_actions.hpp"

#include "app/pagekit/page_cache.hpp"
#include "core/db/backup.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// 2026-03-04 07:15:09 UTC.
constexpr double kNow = 1'772'608'509.0;
// The name a save gives at kNow: the clock's UTC date and time, without colons.
constexpr std::string_view kBackupName = "Vantrel 2026-03-04 071509.db";
constexpr std::string_view kPassword = "correct horse battery";

// The owner hash follows from the id, so no two test pilots share an owner.
core::Character pilot(int64_t id, std::string name, bool main = false, std::string role = {}, std::string account = {}) {
    return core::Character{.character_id = id,
                           .name = std::move(name),
                           .owner_hash = "o" + std::to_string(id),
                           .account = std::move(account),
                           .main = main,
                           .role = std::move(role)};
}

// What a test reads of each pilot: "name main role account".
std::vector<std::string> pilots_on_file() {
    // Reads the saved file again rather than any state in memory, so the tests see what was really
    // written.
    auto pilots = core::read_characters_file(core::config()->characters_file);
    EXPECT_TRUE(pilots) << pilots.error().text();
    std::vector<std::string> out;
    // EXPECT_TRUE doesn't end the function, so an unreadable file has to leave here before the
    // result is used.
    if (!pilots) return out;
    for (const auto& [id, c] : *pilots)
        out.push_back(c.name + (c.main ? " main" : " -") + " [" + c.role + "] [" + c.account + "]");
    return out;
}

// These stores belong to the process, not to a test, so what one test put in them would show up in
// the next.
void forget_stores() {
    core::close_reply_store_for_tests();
    core::reply_memory().clear();
    reset_page_cache_for_tests();
}

// Gives each test a home folder of its own with three pilots on file. The home is a member, so it
// exists before SetUp and is removed only after TearDown, when the reply store has been closed.
class PilotActions : public ::testing::Test {
protected:
    test::TempHome home;

    void SetUp() override {
        forget_stores();
        write_three_pilots();
    }
    // Ana is the main and the trader, Bo has no role, Cy has no account label. The table test
    // calls this again before each case.
    void write_three_pilots() {
        write_pilots({pilot(1, "Ana", true, "trader", "Main"), pilot(2, "Bo", false, "", "Alts"),
                      pilot(3, "Cy", false, "missions")});
    }
    void TearDown() override {
        // The steps stay registered for the whole process, and the ones a test sets refer to its
        // local variables. Left in place, a removal in a later test would call them after those
        // are gone.
        for (auto step : {PilotRemovalStep::ProblemReports, PilotRemovalStep::Mail, PilotRemovalStep::PlanetaryIndustry})
            set_pilot_removal_step(step, {});
        forget_stores();
    }
    // A failed ASSERT ends only this function, not the test that called it. Pilots are keyed by
    // id, so a repeated id would keep the last one given.
    void write_pilots(const std::vector<core::Character>& list) {
        core::CharacterMap map;
        for (const auto& c : list) map[c.character_id] = c;
        fs::create_directories(core::config()->characters_file.parent_path());
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, map));
    }
};

TEST_F(PilotActions, EachActionSaysWhatItDidAndSavesIt) {
    const std::string forty(40, 'x');
    // Shows that the limit counts characters: a count of bytes would refuse this label.
    const std::string forty_wide = std::string(39, 'x') + "é";   // 41 bytes, 40 characters
    // `after` is the whole expected file as pilots_on_file gives it, so a change to a pilot the
    // action didn't name is caught too.
    struct Case {
        std::string name;
        int64_t id;
        std::string action, role, account;
        bool ok;
        std::string message;
        std::vector<std::string> after;
    };
    const std::vector<std::string> before = {"Ana main [trader] [Main]", "Bo - [] [Alts]", "Cy - [missions] []"};
    // The trader role has one holder, so giving it to Bo takes it from Ana, while missions can be
    // held by Bo and Cy at once. Role ids must match in case. Labels lose the white space at both
    // ends, the wide U+3000 included, before they are measured, and one that is blank after that
    // clears the label.
    const Case cases[] = {
        {"remove", 2, "remove", "", "", true, "Bo removed from Vantrel.",
         {"Ana main [trader] [Main]", "Cy - [missions] []"}},
        // list order: main first, then by account ("" before "Alts"), then by name.
        {"remove the main", 1, "remove", "", "", true, "Ana removed from Vantrel.",
         {"Bo - [] [Alts]", "Cy main [missions] []"}},
        {"main", 3, "main", "", "", true, "Cy is now your main.",
         {"Ana - [trader] [Main]", "Bo - [] [Alts]", "Cy main [missions] []"}},
        {"a second trader", 2, "role", "trader", "", true, "Bo: role Trader.",
         {"Ana main [] [Main]", "Bo - [trader] [Alts]", "Cy - [missions] []"}},
        {"the trader again", 1, "role", "trader", "", true, "Ana: role Trader.", before},
        {"no role", 3, "role", "", "", true, "Cy: role None.",
         {"Ana main [trader] [Main]", "Bo - [] [Alts]", "Cy - [] []"}},
        {"missions", 2, "role", "missions", "", true, "Bo: role Missions.",
         {"Ana main [trader] [Main]", "Bo - [missions] [Alts]", "Cy - [missions] []"}},
        {"a role in capitals", 2, "role", "Trader", "", false, "Unknown role.", before},
        {"a label", 3, "account", "", "\u3000 Fleet two\t", true, "Cy is on account Fleet two.",
         {"Ana main [trader] [Main]", "Bo - [] [Alts]", "Cy - [missions] [Fleet two]"}},
        {"40 characters", 3, "account", "", forty, true, "Cy is on account " + forty + ".",
         {"Ana main [trader] [Main]", "Bo - [] [Alts]", "Cy - [missions] [" + forty + "]"}},
        {"40 wide characters", 3, "account", "", " " + forty_wide + " ", true, "Cy is on account " + forty_wide + ".",
         {"Ana main [trader] [Main]", "Bo - [] [Alts]", "Cy - [missions] [" + forty_wide + "]"}},
        {"41 characters", 3, "account", "", forty + "y", false, "Keep the account label under 40 characters.", before},
        {"a blank label", 2, "account", "", "  ", true, "Bo: no account label. Play buttons need one.",
         {"Ana main [trader] [Main]", "Bo - [] []", "Cy - [missions] []"}},
        {"an unknown action", 2, "rename", "", "", false, "Unknown action.", before},
        {"a pilot not on file", 9, "main", "", "", false, "That pilot isn't in Vantrel any more.", before},
    };
    for (const auto& c : cases) {
        // Each case starts from the same three pilots, so the cases don't depend on their order.
        write_three_pilots();
        const std::string file_before = test::read_file(core::config()->characters_file);
        ActionOutcome out = pilot_action(c.id, c.action, c.role, c.account);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        EXPECT_EQ(pilots_on_file(), c.after) << c.name;
        if (!c.ok) {
            // Compares raw bytes, which is stricter than the pilots' fields: a refused action must
            // not even write the same pilots again.
            EXPECT_EQ(test::read_file(core::config()->characters_file), file_before) << c.name << ": untouched";
        }
    }
}

// The expected message comes from load_characters itself, so the action has to pass the loader's
// error on. The broken file must stay as it was, not be replaced by a fresh one.
TEST_F(PilotActions, AnUnreadableCharactersFileGivesItsOwnText) {
    test::write_file(core::config()->characters_file, "{ broken");
    auto expected = core::load_characters();
    ASSERT_FALSE(expected);
    ActionOutcome out = pilot_action(1, "main", "", "");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, expected.error().text());
    EXPECT_EQ(test::read_file(core::config()->characters_file), "{ broken");
}

TEST_F(PilotActions, ARemovalCleansUpInOrderAndOnlyAfterTheSave) {
    // The key begins with the pilot's id, which is how a purge can take Ana's replies and leave
    // Bo's.
    const std::string ana_reply = "char:1|/characters/1/assets/?";
    const std::string bo_reply = "char:2|/characters/2/assets/?";
    core::reply_put(ana_reply, core::ReplyRow{std::nullopt, "[1]", std::nullopt});
    core::reply_put(bo_reply, core::ReplyRow{std::nullopt, "[2]", std::nullopt});
    save_page_snapshot("alts|0||", "<p>Ana and Bo</p>", 400);
    ASSERT_TRUE(snap_get("alts|0||"));

    // Each step notes what it found done already: the pilot gone from the file,
    // its replies purged, the snapshots forgotten.
    std::vector<std::string> seen;
    auto look = [&](std::string step) {
        // step is copied because look's parameter ends when look returns, while the rest outlives
        // the calls and can be referred to.
        return [&, step](int64_t id, std::string_view name) {
            seen.push_back(fmt::format("{} {} {}: file {}, replies {}, snapshots {}", step, id, name,
                                       pilots_on_file().size(), core::reply_get(ana_reply) ? "kept" : "purged",
                                       snap_get("alts|0||") ? "kept" : "forgotten"));
        };
    };
    set_pilot_removal_step(PilotRemovalStep::ProblemReports, look("report"));
    // Notes its visit first and then throws, so the test can tell that the step ran, that the next
    // one still runs and that the removal stands.
    set_pilot_removal_step(PilotRemovalStep::Mail, [&](int64_t id, std::string_view name) {
        look("mail")(id, name);
        throw std::runtime_error("mail state is locked");
    });
    set_pilot_removal_step(PilotRemovalStep::PlanetaryIndustry, look("pi"));

    // Neither a change of main nor a removal that finds no pilot may start the clean-up. This also
    // makes Bo the main, so Ana is an ordinary pilot when she is removed below.
    EXPECT_EQ(pilot_action(2, "main", "", "").message, "Bo is now your main.");
    EXPECT_EQ(pilot_action(9, "remove", "", "").message, "That pilot isn't in Vantrel any more.");
    EXPECT_TRUE(seen.empty()) << "only a saved removal cleans up";

    ActionOutcome out = pilot_action(1, "remove", "", "");
    EXPECT_TRUE(out.ok) << "a failing clean-up step doesn't undo the removal";
    EXPECT_EQ(out.message, "Ana removed from Vantrel.");
    // Two pilots in the file at the first step prove that the save came before any clean-up.
    // Replies go between the problem reports and the mail step, so only the first step still finds
    // them.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "report 1 Ana: file 2, replies kept, snapshots kept",
                        "mail 1 Ana: file 2, replies purged, snapshots kept",
                        "pi 1 Ana: file 2, replies purged, snapshots kept",
                    }));
    // All three steps still saw the snapshot, so it is forgotten only after the last of them, even
    // though one threw.
    EXPECT_FALSE(snap_get("alts|0||"));
    EXPECT_TRUE(core::reply_get(bo_reply)) << "the other pilot's replies stay";
}

// The clock stands still at kNow, so every save in a test aims at the same file name.
class Backups : public ::testing::Test {
protected:
    test::TempHome home{test::TempHome::Sealing::UserKey};
    test::FakePageClock clock{kNow};

    fs::path folder() const { return home.home() / "Backups"; }
    // The copy a restore puts beside the database. Its presence means that a restore is waiting
    // for the next start; a refused one must leave none.
    fs::path staged() const { return core::config()->data_dir / "vantrel.db.restore"; }
    // Looks at the folder directly rather than through list_backup_files, so leftovers of any name
    // show up. With the error code, a folder that doesn't exist yet gives an empty list instead of
    // an exception. The order of a directory listing isn't fixed, hence the sort.
    std::vector<std::string> files_in_folder() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder(), ec)) names.push_back(e.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
};

TEST_F(Backups, ASaveWritesTheNamedFileWhenThePasswordsMatch) {
    // Puts a setting into the database first, so there is something to save.
    ASSERT_TRUE(core::setting_set(core::db_path(), "marker", boost::json::value("mine")));
    struct Case {
        std::string name, password, again;
        bool ok;
        std::string message;
        std::vector<std::string> files;
    };
    // Unlike the pilot cases, these share one folder and depend on their order. The first three
    // must leave it empty, the fourth writes the file, and the fifth meets that file because the
    // clock hasn't moved; it must refuse and not overwrite.
    const Case cases[] = {
        {"differ in case", "Correct horse battery", std::string(kPassword), false,
         "The two passwords aren't the same. Nothing was saved.", {}},
        {"differ by a blank", std::string(kPassword), std::string(kPassword) + " ", false,
         "The two passwords aren't the same. Nothing was saved.", {}},
        {"too short", "ninechars", "ninechars", false, core::password_too_short_text(), {}},
        {"the same", std::string(kPassword), std::string(kPassword), true,
         fmt::format("Saved {} in {}.", kBackupName, folder().string()), {std::string(kBackupName)}},
        {"the same second again", std::string(kPassword), std::string(kPassword), false,
         (folder() / kBackupName).string() + " already exists.", {std::string(kBackupName)}},
    };
    for (const auto& c : cases) {
        ActionOutcome out = backups_action("save", "", c.password, c.again);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        // Checked after the refusals as well, so a half-written or temporary file left behind
        // would fail the case.
        EXPECT_EQ(files_in_folder(), c.files) << c.name;
    }
    EXPECT_EQ(list_backup_files(), std::vector<std::string>{std::string(kBackupName)});
}

TEST_F(Backups, ARestoreTakesOnlyANameTheFolderLists) {
    ASSERT_TRUE(backups_action("save", "", std::string(kPassword), std::string(kPassword)).ok);
    // These files really exist, so a refusal of their names comes from the listing and not from a
    // missing file. "../outside.db" would lead from the Backups folder to the second one.
    test::write_file(folder() / "notes.txt", "not a backup");
    test::write_file(home.home() / "outside.db", "elsewhere");
    struct Case {
        std::string name, file, password;
        bool ok;
        std::string message;
    };
    // The first four names aren't in the listing, and even the real backup is refused when given
    // by its full path. Only the last case gets past the name check, and it fails on the password
    // with a text of its own.
    const Case cases[] = {
        {"not .db", "notes.txt", std::string(kPassword), false, "That backup isn't in the folder any more."},
        {"a path out of the folder", "../outside.db", std::string(kPassword), false,
         "That backup isn't in the folder any more."},
        {"a full path", (folder() / kBackupName).string(), std::string(kPassword), false,
         "That backup isn't in the folder any more."},
        {"deleted meanwhile", "Vantrel 2026-03-03 000000.db", std::string(kPassword), false,
         "That backup isn't in the folder any more."},
        {"the wrong password", std::string(kBackupName), "wrong password!", false, std::string(core::kWrongPasswordText)},
    };
    for (const auto& c : cases) {
        ActionOutcome out = backups_action("restore", c.file, c.password, "");
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        EXPECT_FALSE(fs::exists(staged())) << c.name;
    }

    // The same backup restores after the refusals above, so a wrong password doesn't use it up.
    // The repeated password is empty here: only a save compares the two.
    ActionOutcome out = backups_action("restore", std::string(kBackupName), std::string(kPassword), "");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.message, std::string(kBackupName) +
                               " is ready. Close Vantrel and open it again to finish. The data you have now is kept "
                               "beside it.");
    EXPECT_TRUE(fs::exists(staged()));
}

TEST_F(Backups, TheListingKeepsDbEntriesInByteOrder) {
    // A folder whose name ends in .db is listed like a file, as the expected list shows with
    // "old.db".
    fs::create_directories(folder() / "old.db");
    fs::create_directories(folder() / "deeper");
    // Covers the edges of the rule: "x.DB" fails on case, "db" has no dot, and "deeper/inside.db"
    // lies a level down, where the listing doesn't look. ".db" alone is enough to be listed.
    for (const char* name : {"b.db", "a.db", "x.DB", "B.db", ".db", "db", "deeper/inside.db", "Vantrel é.db"})
        test::write_file(folder() / name, "x");
    // The byte 0xff never occurs in UTF-8, so this name can't be shown as text and is left out.
    test::write_file(folder() / std::string("bad\xff.db"), "x");
    // Byte order puts the dot (0x2e) first, then the capitals B (0x42) and V (0x56), then the
    // small letters from 0x61. An alphabetical order that ignores case would put "a.db" before
    // "B.db".
    EXPECT_EQ(list_backup_files(),
              (std::vector<std::string>{".db", "B.db", "Vantrel é.db", "a.db", "b.db", "old.db"}));
}

TEST_F(Backups, WithoutADocumentsFolderEveryActionSaysSo) {
    // With both variables gone there is nothing left to find the Documents folder by.
    home.set_env("VANTREL_HOME", std::nullopt);
    home.set_env("HOME", std::nullopt);
    // The unknown action "other" gets the same message, so the folder is looked for before the
    // action's name is checked. The file name and passwords are good ones, so they can't be the
    // cause.
    for (const char* action : {"save", "restore", "other"}) {
        ActionOutcome out = backups_action(action, std::string(kBackupName), std::string(kPassword), std::string(kPassword));
        EXPECT_FALSE(out.ok) << action;
        EXPECT_EQ(out.message, "The system doesn't say where your Documents folder is.") << action;
    }
    // The listing has no message to give, so it is simply empty.
    EXPECT_TRUE(list_backup_files().empty());
}

TEST_F(Backups, AnUnknownActionWritesNothing) {
    // Action names must match in case. The passwords are equal and long enough, so only the
    // capital S stops this save.
    ActionOutcome out = backups_action("Save", "", std::string(kPassword), std::string(kPassword));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Unknown action.");
    EXPECT_TRUE(files_in_folder().empty());
}

}  // namespace
}  // namespace vantrel::app
