// The repairs before the server starts: what is set aside at once, what only
// after a Yes, and what a No leaves untouched.
#include "app/desktop/data_repair.hpp"

#include "app/server/server_state.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/app/desktop/fake_message_boxes.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using platform::BoxIcon;
using test::FakeMessageBoxes;
using test::LogCapture;
using test::TempHome;

// Bytes that lack a database header. They have to be non-empty, because an empty file passes as a
// new database, as page_cache.db does below.
const std::string kJunk(4096, 'j');
constexpr std::string_view kNotADatabase = "file is not a database";

// A directory iterator gives its entries in no fixed order, so they are sorted and the tests can
// index the result. A bare name sorts before the same name with "-shm" or "-wal" added.
std::vector<std::string> names_like(const fs::path& dir, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the log's own order, so a test can tell by position which warning came first.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view part) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

// Members are initialised from top to bottom, and the paths depend on that: `home` has to be in
// place before `home.data()` and `core::config()` are asked, and `db` is built from `data`.
struct Rig {
    TempHome home;
    LogCapture log;
    FakeMessageBoxes boxes;
    fs::path data = home.data();
    fs::path db = data / "vantrel.db";
    fs::path characters = core::config()->characters_file;
    Rig() {
        // A real user database with a setting, so a moved one is noticed.
        EXPECT_TRUE(core::setting_set(db, "marker", boost::json::value("mine")));
        // Nothing of this process holds the file when a test damages it, as at a real start.
        core::close_pooled_connections(db);
    }
};

TEST(DataRepair, UnreadableCachesAreSetAsideWithOneWarningEachAndNoBox) {
    Rig r;
    test::write_file(r.data / "static_cache.db", kJunk);
    test::write_file(r.data / "esi_cache.db", kJunk);
    test::write_file(r.data / "page_cache.db", "");   // empty: nothing wrong with it
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::CarryOn);
    EXPECT_TRUE(r.boxes.boxes.empty());

    // The bracket in the pattern matters: cache warnings read "can't be read (", while the one for
    // the user database reads "can't be read:".
    const auto lines = lines_with(r.log.lines(), "can't be read (");
    ASSERT_EQ(lines.size(), 2u);
    const auto aside = names_like(r.data, "static_cache.db.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    // The name of the moved file ends in a part the test can't know beforehand, so the expected
    // line is built from what was found in the folder.
    EXPECT_EQ(lines[0], "WARN vantrel::desktop: static_cache.db can't be read (file is not a database); starting a new "
                        "one (Ok(\"" + (r.data / aside[0]).string() + "\"))");
    EXPECT_TRUE(lines[1].starts_with("WARN vantrel::desktop: esi_cache.db can't be read (")) << lines[1];
    // The damaged file was moved and not copied, and the empty cache beside it stayed under its
    // own name.
    EXPECT_FALSE(fs::exists(r.data / "static_cache.db"));
    EXPECT_TRUE(fs::exists(r.data / "page_cache.db"));
}

TEST(DataRepair, AnUnreadableUserDatabaseAsksAndNoChangesNothing) {
    Rig r;
    test::write_file(r.db, kJunk);
    // The rig's real database may have left journal files. Without them the junk stands alone, and
    // what the check reports comes from the junk itself.
    fs::remove(r.db.string() + "-wal");
    fs::remove(r.db.string() + "-shm");
    // No answer was queued for the box, which here counts as a No and so ends in Quit.
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::Quit);
    ASSERT_EQ(r.boxes.boxes.size(), 1u);
    EXPECT_EQ(r.boxes.boxes[0], (FakeMessageBoxes::Box{BoxIcon::Warning,
                                                        "Vantrel can't read " + r.db.string() +
                                                            ".\nfile is not a database\n\nThat file holds your settings, "
                                                            "projects and wallet history. If you saved a backup (EVE "
                                                            "access), restore it after starting.\n\nSet it aside and "
                                                            "start with a new one? The old file is kept in the same "
                                                            "folder.\n\nNo closes Vantrel and changes nothing.",
                                                        true}));
    // The file must be the same byte for byte, and no copy of it may have been set aside either.
    EXPECT_EQ(test::read_file(r.db), kJunk);
    EXPECT_TRUE(names_like(r.data, "vantrel.db.unreadable-").empty());
    EXPECT_EQ(lines_with(r.log.lines(), "can't be read:"),
              std::vector<std::string>{"WARN vantrel::desktop: " + r.db.string() + " can't be read: " +
                                       std::string(kNotADatabase)});
    // Nothing after the question ran: no file was sealed or encrypted.
    EXPECT_TRUE(lines_with(r.log.lines(), "encrypted").empty());
}

TEST(DataRepair, YesSetsTheFileAsideAndStartsAfresh) {
    Rig r;
    test::write_file(r.db, kJunk);
    r.boxes.answers = {true};
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::CarryOn);
    // The check leaves the journal files beside the database; they go aside with it.
    const auto aside = names_like(r.data, "vantrel.db.unreadable-");
    ASSERT_EQ(aside.size(), 3u);
    EXPECT_TRUE(aside[1].ends_with("-shm") && aside[2].ends_with("-wal"));
    // Index 0 is the database itself, since its name is the shared start of the other two.
    EXPECT_EQ(test::read_file(r.data / aside[0]), kJunk);
    EXPECT_FALSE(fs::exists(r.db));
}

TEST(DataRepair, BothUnreadableAskTheDatabaseFirstAndNoStopsThere) {
    Rig r;
    test::write_file(r.db, kJunk);
    test::write_file(r.characters, "{ this is not json");
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::Quit);
    // One box, although two files are bad: the No to the first question ends the run before the
    // characters file is asked about.
    ASSERT_EQ(r.boxes.boxes.size(), 1u);
    EXPECT_TRUE(r.boxes.boxes[0].text.starts_with("Vantrel can't read " + r.db.string() + ".\n"));

    // The first run changed nothing, so the same folder serves again. This time the Yes sets the
    // database aside and the run reaches the second question, where the No quits.
    FakeMessageBoxes yes_then_no;
    yes_then_no.answers = {true, false};
    EXPECT_EQ(repair_data_folder(yes_then_no).value(), RepairEnd::Quit);
    ASSERT_EQ(yes_then_no.boxes.size(), 2u);
    EXPECT_TRUE(yes_then_no.boxes[1].text.starts_with("Vantrel can't read " + r.characters.string() +
                                                      ".\ncharacter file is not valid JSON: "))
        << yes_then_no.boxes[1].text;
    EXPECT_NE(yes_then_no.boxes[1].text.find("That file holds the list of your pilots. Add them again on EVE access "
                                             "after starting.\n\n"),
              std::string::npos);
    // The No to the second question leaves the characters file in its place, even though the first
    // question was answered with Yes.
    EXPECT_TRUE(fs::exists(r.characters));
}

TEST(DataRepair, TheCharactersFileCountsOnlyWhenItIsThereButUnreadable) {
    struct Case {
        std::string name;
        std::optional<std::string> bytes;   // nothing: no file
        bool problem;
    };
    // The sealed empty store has no bytes here because sealing is done inside the loop, once that
    // case's home exists.
    const Case cases[] = {
        {"no file yet", std::nullopt, false},
        {"sealed for another user", std::string(core::kSealHeader) + "someone else's", true},
        {"not JSON", std::string("[1, 2"), true},
        {"a sealed empty store", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh home, so no file is carried over from the one before. The path is
        // asked for after the home is made, since it lies inside it.
        TempHome home;
        const fs::path file = core::config()->characters_file;
        if (c.bytes) test::write_file(file, *c.bytes);
        // The case is picked out by its name. If the row is renamed without this line, it turns
        // into a second "no file" case and still passes.
        if (c.name == "a sealed empty store") {
            ASSERT_TRUE(core::write_sealed_file(file, "{}"));
        }
        EXPECT_EQ(characters_file_problem(file).has_value(), c.problem) << c.name;
    }
}

TEST(DataRepair, AFailedRestoreIsShownAndTheStartGoesOn) {
    Rig r;
    // A restore is waiting, but its copy is junk. The ready file beside it is empty, so that it
    // exists is enough for the restore to be tried.
    test::write_file(r.data / "vantrel.db.restore", kJunk);
    test::write_file(r.data / "vantrel.db.restore.ready", "");
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::CarryOn);
    ASSERT_EQ(r.boxes.boxes.size(), 1u);
    const std::string lead = "The backup couldn't be restored, so your data is as it was.\n\n";
    ASSERT_TRUE(r.boxes.boxes[0].text.starts_with(lead)) << r.boxes.boxes[0].text;
    EXPECT_EQ(r.boxes.boxes[0].icon, BoxIcon::Warning);
    // The reason is cut from the box and then looked for in the log. This holds the two texts to
    // each other without fixing the wording of the reason.
    const std::string why = r.boxes.boxes[0].text.substr(lead.size());
    EXPECT_EQ(lines_with(r.log.lines(), "restore:"), std::vector<std::string>{"WARN vantrel::desktop: restore: " + why});
    // The marker written by the rig is still readable, so the failed restore did not replace the
    // database.
    EXPECT_EQ(core::setting_get(r.db, "marker").value(), boost::json::value("mine"));
}

TEST(DataRepair, PlainFilesAreSealedAndListed) {
    Rig r;
    // The list is shared by the whole process. With an entry in it beforehand, an empty list at
    // the end proves that the run wrote it anew.
    set_unencrypted_files({"stale"});
    test::write_file(r.home.home() / ".env", "EVE_CLIENT_ID=abc\n");
    EXPECT_EQ(repair_data_folder(r.boxes).value(), RepairEnd::CarryOn);
    EXPECT_TRUE(core::is_sealed_file(test::read_file(r.home.home() / ".env")));
    EXPECT_EQ(lines_with(r.log.lines(), "files encrypted").size(), 1u);
    // Every database the program keeps is encrypted by now, so none is listed.
    EXPECT_EQ(unencrypted_files(), std::vector<std::string>{});
}

TEST(OldCopies, WaitFirstAndStopWhenTheProgramStops) {
    Rig r;
    set_unencrypted_files({"stale"});
    // The wait is passed in as a function, so the test notes the length asked for and no real time
    // goes by. Returning false stands for the program stopping.
    std::vector<std::chrono::seconds> slept;
    seal_old_copies_later(r.data, [&](std::chrono::seconds d) {
        slept.push_back(d);
        return false;
    });
    EXPECT_EQ(slept, std::vector<std::chrono::seconds>{std::chrono::seconds(20)});
    EXPECT_EQ(unencrypted_files(), std::vector<std::string>{"stale"});   // nothing ran
    // With true the wait counts as completed, the work runs and the stale entry is replaced.
    seal_old_copies_later(r.data, [](std::chrono::seconds) { return true; });
    EXPECT_EQ(unencrypted_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantrel::app
