/*
 * Follows a backup through its life: the database is saved as a copy under a password, staged in
 * the data folder under that folder's key, and put in place at the next start. A setting named
 * marker, written by set_marker and read back by marker_of, tells which data a file holds.
 * RestoreFixture brings a home to the point where a restore is pending, and the apply tests then
 * fail or end it at named points through the process-wide fault hook. The last tests tell damage
 * from other trouble, set unreadable databases aside and find the backups folder.
 */
#include "core/db/backup.hpp"

#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/db/fault_point.hpp"
#include "base/json_text.hpp"
#include "tests/core/db/plain_db.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace vantrel::core {
namespace {

namespace json = boost::json;
using test::first_bytes;
using test::in_child;
using test::kPlainHeader;
using test::make_plain_db;
using test::read_file;
using test::TempHome;
using test::write_file;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

// 21 characters, well over the minimum of 10 that save_backup asks for.
constexpr std::string_view kPassword = "correct horse battery";

// Through a connection of its own, closed at once, as the desktop holds none
// when it applies a restore at start.
void set_marker(const fs::path& db_file, std::string_view text) {
    auto db = open_db(db_file);
    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // goes on with the marker unset.
    ASSERT_TRUE(db) << db.error().text;
    auto st = db->prepare("INSERT OR REPLACE INTO settings VALUES ('marker', ?1)");
    ASSERT_TRUE(st);
    // The value is stored as JSON text, so the marker mine is held with its double quotes. That is
    // why the expected markers below carry escaped quotes.
    ASSERT_TRUE(st->bind(1, json_compact(json::value(text))).run());
}

// The marker setting of a database file, or why it couldn't be read.
std::string marker_of(const fs::path& db_file) {
    // This test must come first, as open_connection makes a file that isn't there. Without it,
    // looking at a missing database would create one and disturb the tests that check what a
    // restore left behind.
    if (!fs::exists(db_file)) return "<missing>";
    auto db = open_connection(db_file);
    // Failures come back as text instead of failing here, so a comparison in the caller prints the
    // reason next to the marker it wanted.
    if (!db) return "open: " + db.error().text;
    auto text = db->query_text("SELECT value FROM settings WHERE key = 'marker'");
    if (!text) return "read: " + text.error().text;
    return text->value_or("<no marker>");
}

// Sorted because a directory iterator gives names in no set order, and callers compare the whole
// list.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The databases that restores have moved aside, as full paths in name order.
std::vector<fs::path> before_restore_files(const fs::path& data) {
    std::vector<fs::path> out;
    for (const auto& name : names_in(data)) {
        // The -wal and -shm companions share the prefix of their database. Counted as databases,
        // they would turn one moved database into three.
        if (name.starts_with("vantrel.db.before-restore-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            out.push_back(data / name);
    }
    return out;
}

TEST(SaveBackup, TheCopyOpensOnlyWithItsPassword) {
    TempHome home(kUserKey);
    set_marker(db_path(), "mine");
    const fs::path backup = home.home() / "Backups" / "Vantrel 2025-03-07 130509.db";
    ASSERT_TRUE(save_backup(db_path(), backup, kPassword));
    // The copy is written under a .part name first; after a success nothing of that name may
    // remain.
    EXPECT_FALSE(fs::exists(fs::path(backup.string() + ".part")));
    EXPECT_NE(first_bytes(backup, 16), kPlainHeader);

    // The answer rests on the query, not on set_key, whose result is dropped: a wrong secret shows
    // when the first page has to be read. Each call opens a connection of its own, so no key
    // carries over from the one before.
    auto keyed = [&](std::string_view secret) {
        auto db = DbConn::open(backup, SQLITE_OPEN_READWRITE);
        (void)db->set_key(secret);
        auto v = db->query_text("SELECT value FROM settings WHERE key = 'marker'");
        return v ? v->value_or("<none>") : "error";
    };
    EXPECT_EQ(keyed(kPassword), "\"mine\"");
    // One trailing space makes it another password: nothing is trimmed.
    EXPECT_EQ(keyed("correct horse battery "), "error");
    // The data folder's own key must not open the backup either. The copy depends on its password
    // alone, so it can be restored where that key doesn't exist.
    EXPECT_EQ(keyed(raw_key_value(database_key(home.data()).value())), "error");
    EXPECT_EQ(keyed(""), "error");
    {
        auto db = DbConn::open(backup, SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(db->set_key(kPassword));
        // The schema version travels with the copy; stage_restore needs it to tell a backup of a
        // newer schema.
        EXPECT_EQ(user_version(*db).value_or(-1), 11);
    }

    // A second save to the same path is refused, so an earlier backup is never overwritten.
    auto again = save_backup(db_path(), backup, kPassword);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, backup.string() + " already exists.");
}

TEST(SaveBackup, BackupsAndRestoreCopiesAreForTheUserAlone) {
    TempHome home(kUserKey);
    // Under this umask new folders would get 0777 less 0022, which is 0755, and new files 0644.
    // The modes expected below therefore come about only if the code asks for them itself.
    test::ScopedUmask umask(0022);
    set_marker(db_path(), "mine");
    const fs::path folder = home.home() / "Backups" / "nested";
    const fs::path backup = folder / "b.db";
    ASSERT_TRUE(save_backup(db_path(), backup, kPassword));
    ASSERT_TRUE(stage_restore(backup, home.data(), kPassword));
    // The outer Backups folder is listed too: a parent made on the way to the nested one needs the
    // same mode as the last.
    const std::pair<fs::path, int> cases[] = {
        {home.home() / "Backups", 0700},
        {folder, 0700},
        {backup, 0600},
        {home.data() / "vantrel.db.restore", 0600},
    };
    for (const auto& [path, mode] : cases) EXPECT_EQ(test::mode_of(path), mode) << path;
    auto out = apply_pending_restore(home.data());
    ASSERT_EQ(out.kind, RestoreOutcome::Kind::Restored) << out.text;
    // The restored database was the staged copy before, so a wider mode given at staging or while
    // it is moved would show here.
    EXPECT_EQ(test::mode_of(db_path()), 0600);
}

TEST(SaveBackup, PasswordsAreCountedInCharacters) {
    TempHome home(kUserKey);
    // The same text is expected for each refused password, the empty one and the one with a zero
    // character included.
    const std::string too_short = "Pick a password of at least 10 characters.";
    struct Case {
        std::string password;
        bool saves;
    };
    // The limit is 10 characters of UTF-8, not bytes: nine é take 18 bytes and are refused, while
    // ten of the Chinese character take 30 and pass. In the zero case the literal is split because
    // \067 would be read as one octal escape, and the length 11 keeps the string from ending at
    // the zero. It is refused although it has 11 characters.
    const Case cases[] = {
        {"123456789", false},
        {"1234567890", true},
        {"éééééééé\xc3\xa9", false},   // 9 characters in 18 bytes
        {"ééééééééé\xc3\xa9", true},   // 10 characters
        {"火火火火火火火火火火", true},
        {std::string("12345\0"
                     "67890",
                     11),
         false},   // a character of code zero
        {"it's a 'quoted' one", true},
        {"", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case, since a path that already exists would be refused for that
        // reason and not for the password.
        const fs::path backup = home.home() / "Backups" / fmt::format("b{}.db", n++);
        auto r = save_backup(db_path(), backup, c.password);
        if (!c.saves) {
            ASSERT_FALSE(r) << c.password;
            EXPECT_EQ(r.error().text, too_short) << c.password;
            // A refused password leaves no file behind, not even an empty one.
            EXPECT_FALSE(fs::exists(backup));
            continue;
        }
        ASSERT_TRUE(r) << c.password << ": " << r.error().text;
        // Saving alone doesn't show that the password took effect as typed, quotes and multibyte
        // characters included, so the copy is opened again with it. No case removes the staged
        // copy of the one before, so staging must also succeed over an earlier one.
        auto staged = stage_restore(backup, home.data(), c.password);
        EXPECT_TRUE(staged) << c.password << ": " << (staged ? "" : staged.error().text);
    }
}

TEST(StageRestore, ChecksTheFileAndThePassword) {
    TempHome home(kUserKey);
    set_marker(db_path(), "saved");
    const fs::path dir = home.home() / "Backups";
    const fs::path good = dir / "good.db";
    ASSERT_TRUE(save_backup(db_path(), good, kPassword));

    // A backup of a newer schema.
    const fs::path newer = dir / "newer.db";
    auto saved = save_backup(db_path(), newer, kPassword);
    ASSERT_TRUE(saved) << saved.error().text;
    {
        // Closed with this block, so the raised version is in the file before stage_restore reads
        // it. 12 is one above the 11 this program knows.
        auto db = DbConn::open(newer, SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(db->set_key(kPassword));
        ASSERT_TRUE(db->exec("PRAGMA user_version = 12"));
    }
    // Plain copies from before backups had passwords, one without settings.
    const fs::path plain = dir / "plain.db";
    make_plain_db(plain,
                  "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL); "
                  "INSERT INTO settings VALUES ('marker', '\"plain\"'); PRAGMA user_version = 11;");
    // A sound SQLite file without a settings table: it opens, yet it must be refused as not being
    // a backup.
    const fs::path foreign = dir / "foreign.db";
    make_plain_db(foreign, "CREATE TABLE notes (x);");
    // A plain copy whose table page was overwritten.
    const fs::path damaged = dir / "damaged.db";
    make_plain_db(damaged,
                  "PRAGMA page_size = 4096; CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                  "CREATE TABLE filler (x); INSERT INTO filler VALUES (randomblob(3000));");
    {
        std::string bytes = read_file(damaged);
        // The overwrite below reaches into the third page, so the file needs at least 3 * 4096 =
        // 12288 bytes. In a shorter one it would run past the end of the string.
        ASSERT_GE(bytes.size(), 3u * 4096);
        // Pages count from 1, so offset 8192 is where page 3 begins. Page 1, with the file header
        // and the schema, stays whole, which lets the file open and leaves the damage for the
        // check to find.
        std::fill_n(bytes.begin() + 2 * 4096, 8, '\x0d');   // page 3: a leaf page header made nonsense
        write_file(damaged, bytes);
    }
    std::string damage_report;
    {
        auto db = DbConn::open(damaged, SQLITE_OPEN_READONLY);
        // SQLite words the damage itself, so the expected message is built from its report instead
        // of a fixed text. The argument 1 stops the check at the first problem.
        damage_report = db->query_text("PRAGMA quick_check(1)").value().value_or("");
        ASSERT_NE(damage_report, "ok");
    }

    struct Case {
        fs::path file;
        std::string password;
        std::string want;     // "" for success
        std::string marker;   // what the staged copy then holds
    };
    // A plain copy is accepted with or without a password, as it has none to check. For an
    // encrypted one, an empty password gives the same answer as a wrong one.
    const Case cases[] = {
        {good, std::string(kPassword), "", "\"saved\""},
        {good, "wrong password!", std::string(kWrongPasswordText), ""},
        {good, "", std::string(kWrongPasswordText), ""},
        {dir / "gone.db", std::string(kPassword), std::string(kBackupGoneText), ""},
        {newer, std::string(kPassword), std::string(kNewerBackupText), ""},
        {plain, "", "", "\"plain\""},
        {plain, "any password at all", "", "\"plain\""},
        {foreign, "", std::string(kNotABackupText), ""},
        {damaged, "", "That backup is damaged (" + damage_report + ").", ""},
    };
    const fs::path staged = home.data() / "vantrel.db.restore";
    for (const auto& c : cases) {
        std::error_code ec;
        // The copy staged by an earlier case goes first, so that what is found afterwards was
        // made, or rightly not made, by this case.
        fs::remove(staged, ec);
        auto r = stage_restore(c.file, home.data(), c.password);
        EXPECT_EQ(r ? std::string() : r.error().text, c.want) << c.file << " / " << c.password;
        if (c.want.empty()) {
            EXPECT_FALSE(is_plain_sqlite(staged)) << c.file;   // kept under the folder's key
            EXPECT_EQ(marker_of(staged), c.marker) << c.file;
        } else {
            // A refused file must leave nothing staged, or the next start would apply it.
            EXPECT_FALSE(fs::exists(staged)) << c.file;
        }
        EXPECT_FALSE(fs::exists(staged.string() + ".part")) << c.file;
    }
    // Staging never touches the user database.
    EXPECT_EQ(marker_of(db_path()), "\"saved\"");
}

// The user saves a backup, goes on working, then restores the backup.
struct RestoreFixture {
    // Members are initialised in the order they are declared: data is taken from home and db from
    // data, so home has to stay first. It is also destroyed last.
    TempHome home{kUserKey};
    fs::path data = home.data();
    fs::path db = data / "vantrel.db";

    // Leaves the database with the marker "now" and a staged copy with "in the backup", so the two
    // can't be mistaken for each other. EXPECT is used because ASSERT contains a return that a
    // constructor can't have.
    RestoreFixture() {
        set_marker(db, "in the backup");
        const fs::path backup = home.home() / "Backups" / "b.db";
        EXPECT_TRUE(save_backup(db, backup, kPassword));
        set_marker(db, "now");
        EXPECT_TRUE(stage_restore(backup, data, kPassword));
    }
};

TEST(ApplyPendingRestore, PutsTheCopyInPlaceAndKeepsThePreviousData) {
    RestoreFixture f;
    EXPECT_EQ(marker_of(f.db), "\"now\"");   // staged only, until the next start
    // The moved database is named after the Unix second of the move. The clock may tick during the
    // call, so the seconds from before to after are all accepted: with 100 and 101, either suffix
    // will do.
    const int64_t before = std::stoll(unix_time_text());
    auto out = apply_pending_restore(f.data);
    const int64_t after = std::stoll(unix_time_text());
    ASSERT_EQ(out.kind, RestoreOutcome::Kind::Restored) << out.text;
    bool named = false;
    for (int64_t t = before; t <= after; ++t)
        named |= out.text == (f.db.string() + ".before-restore-" + std::to_string(t));
    EXPECT_TRUE(named) << out.text;
    EXPECT_EQ(marker_of(f.db), "\"in the backup\"");
    // On success the outcome's text is the path of the data from before the restore, and that file
    // has to open and hold the old marker.
    EXPECT_EQ(marker_of(out.text), "\"now\"");
    EXPECT_FALSE(fs::exists(f.data / "vantrel.db.restore"));
    EXPECT_FALSE(fs::exists(f.data / "vantrel.db.restore.ready"));
    // A restore is applied once: with the staged copy gone, the next start has nothing to do and
    // leaves the database alone.
    EXPECT_EQ(apply_pending_restore(f.data).kind, RestoreOutcome::Kind::NothingPending);
    EXPECT_EQ(restore_done_log_text(out.text), "backup restored; the data before it is " + out.text);
}

TEST(ApplyPendingRestore, WithoutADatabaseTheCopyStillGoesInPlace) {
    RestoreFixture f;
    // With no database there is nothing to move aside. The outcome still names the path such a
    // file would have had, but no file is made there.
    fs::remove(f.db);
    auto out = apply_pending_restore(f.data);
    ASSERT_EQ(out.kind, RestoreOutcome::Kind::Restored) << out.text;
    EXPECT_TRUE(out.text.starts_with(f.db.string() + ".before-restore-")) << out.text;
    EXPECT_FALSE(fs::exists(out.text));
    EXPECT_EQ(marker_of(f.db), "\"in the backup\"");
}

TEST(ApplyPendingRestore, EveryFailedStepLeavesTheDataAsItWas) {
    for (std::string_view point : {"restore:open", "restore:verify", "restore:key", "restore:export", "restore:record",
                                   "restore:move-aside", "restore:move-companions", "restore:put-in-place"}) {
        // A new home for each point, as a failed apply uses up the staged copy.
        RestoreFixture f;
        {
            // A live WAL journal and its index travel with the database.
            auto db = open_db(f.db);
            ASSERT_TRUE(db);
            ASSERT_TRUE(fs::exists(f.data / "vantrel.db-wal"));
            // The hook is called with the name of each step and fails just the one under test. It
            // captures point by value, so it holds its own view of the name.
            set_fault_hook_for_tests(
                [point](std::string_view at) -> Status { return at == point ? fail("injected") : ok(); });
            auto out = apply_pending_restore(f.data);
            // The hook holds for the whole process, so it is cleared before the checks; the second
            // apply further down must run without it.
            set_fault_hook_for_tests({});
            EXPECT_EQ(out.kind, RestoreOutcome::Kind::Failed) << point;
            EXPECT_EQ(out.text, "injected") << point;
            // Looked at while the connection is still open, so the journal found here is the one
            // in use. The steps after move-aside have to bring it back along with the database.
            EXPECT_TRUE(fs::exists(f.data / "vantrel.db-wal")) << point;
            EXPECT_TRUE(fs::exists(f.data / "vantrel.db-shm")) << point;
        }
        EXPECT_EQ(marker_of(f.db), "\"now\"") << point;
        // The whole folder is compared, so no before-restore file, .ready copy or record may be
        // left. The staged copy is renamed to .failed, which is why the next apply finds nothing
        // pending and doesn't fail again at each start.
        EXPECT_EQ(names_in(f.data), (std::vector<std::string>{"db.key", "vantrel.db", "vantrel.db-shm", "vantrel.db-wal",
                                                             "vantrel.db.restore.failed"}))
            << point;
        EXPECT_EQ(apply_pending_restore(f.data).kind, RestoreOutcome::Kind::NothingPending) << point;
    }
    EXPECT_EQ(restore_failed_text("injected"),
              "The backup couldn't be restored, so your data is as it was.\n\ninjected");
    EXPECT_EQ(restore_failed_log_text("injected"), "restore: injected");
}

// The program ends at each step (power cut, kill): the user's data is readable
// in the meantime, and the next start finishes the restore and names the file
// that really holds the data from before it, also when the first run had
// already put the copy in place.
TEST(ApplyPendingRestore, AnApplyEndedAtAnyStepIsFinishedAtTheNextStart) {
    // restore:finish is added to the points of the test above: here the program can also end when
    // the copy is already in place.
    for (std::string_view point : {"restore:open", "restore:verify", "restore:key", "restore:export", "restore:record",
                                   "restore:move-aside", "restore:move-companions", "restore:put-in-place",
                                   "restore:finish"}) {
        RestoreFixture f;
        int status = in_child([&] {
            set_fault_hook_for_tests([point](std::string_view at) -> Status {
                // _exit runs no destructors and closes no connection in an orderly way, which
                // comes close to a kill. The code 42 differs from the 0 of a completed run, so a
                // point that is never reached fails the test.
                if (at == point) _exit(42);
                return ok();
            });
            apply_pending_restore(f.data);
            return 0;
        });
        ASSERT_EQ(status, 42) << point;

        // Readable meanwhile: the current data is in place or beside it.
        std::vector<std::string> markers = {marker_of(f.db)};
        for (const auto& p : before_restore_files(f.data)) markers.push_back(marker_of(p));
        EXPECT_NE(std::find(markers.begin(), markers.end(), "\"now\""), markers.end()) << point;

        auto out = apply_pending_restore(f.data);
        ASSERT_EQ(out.kind, RestoreOutcome::Kind::Restored) << point << ": " << out.text;
        EXPECT_EQ(marker_of(f.db), "\"in the backup\"") << point;
        EXPECT_EQ(marker_of(out.text), "\"now\"") << point;
        // Exactly one file may be left from before the restore. A second one would mean that the
        // next start had moved the already restored database aside as if it were the user's old
        // data.
        EXPECT_EQ(before_restore_files(f.data), std::vector<fs::path>{out.text}) << point;
        for (const char* left : {"vantrel.db.restore", "vantrel.db.restore.ready", "vantrel.db.restore.previous"})
            EXPECT_FALSE(fs::exists(f.data / left)) << point << ": " << left;
        EXPECT_EQ(apply_pending_restore(f.data).kind, RestoreOutcome::Kind::NothingPending) << point;
    }
}

// A restore ended between removing the staged copy and its record: nothing is
// pending, and the record left over goes.
TEST(ApplyPendingRestore, ARecordWithoutAStagedCopyIsOnlyLeftOver) {
    RestoreFixture f;
    auto out = apply_pending_restore(f.data);
    ASSERT_EQ(out.kind, RestoreOutcome::Kind::Restored) << out.text;
    // Puts back the record as a run ended at that moment would leave it: the bare file name of the
    // moved database, without its folder.
    write_file(f.data / "vantrel.db.restore.previous", fs::path(out.text).filename().string());
    EXPECT_EQ(apply_pending_restore(f.data).kind, RestoreOutcome::Kind::NothingPending);
    EXPECT_FALSE(fs::exists(f.data / "vantrel.db.restore.previous"));
    EXPECT_EQ(marker_of(f.db), "\"in the backup\"");
    // Clearing the record must touch neither the database nor the earlier data that the record
    // names.
    EXPECT_EQ(marker_of(out.text), "\"now\"");
}

TEST(CheckDatabaseReadable, NamesOnlyRealDamage) {
    TempHome home(kUserKey);
    const fs::path data = home.data();
    // SQLite takes a file of zero bytes for an empty database, so this one is no damage, unlike
    // the page of noise below.
    write_file(data / "empty.db", "");
    write_file(data / "noise.db", std::string(4096, '\x3c'));
    set_marker(db_path(), "fine");
    make_plain_db(data / "plain.db", "CREATE TABLE t (x);");

    // Another folder's database, made by another process so this one has no key cached for it.
    const fs::path other = home.root() / "other";
    ASSERT_EQ(in_child([&] {
                  auto db = open_connection(other / "cache.db");
                  return db && db->exec("CREATE TABLE t (x);") ? 0 : 1;
              }),
              0);
    // No value means nothing is wrong: missing, empty, encrypted and plain files all pass. Only
    // the noise gives a reason, in SQLite's own words.
    const std::pair<fs::path, std::optional<std::string>> cases[] = {
        {data / "missing.db", std::nullopt},
        {data / "empty.db", std::nullopt},
        {data / "noise.db", "file is not a database"},
        {db_path(), std::nullopt},
        {data / "plain.db", std::nullopt},
    };
    for (const auto& [file, want] : cases) EXPECT_EQ(check_database_readable(file), want) << file;

    // The database beside it is intact, so the reason must name the key. This process never read
    // that key while it was whole, so a remembered one can't hide the damage.
    write_file(other / "db.key", "damaged");
    EXPECT_EQ(check_database_readable(other / "cache.db"), std::string(kKeyDamaged));
}

TEST(CheckDatabaseReadable, ADatabaseInUseIsNotSetAside) {
    TempHome home(kUserKey);
    const fs::path file = home.data() / "busy.db";
    auto holder = open_connection(file);
    // Leaves a write transaction open, so the check meets a database that is locked and has
    // uncommitted rows.
    ASSERT_TRUE(holder->exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);"));
    // A lock passes and damage doesn't. If busy counted as unreadable, a good database would be
    // moved away under the program that is using it.
    EXPECT_EQ(check_database_readable(file), std::nullopt);
    ASSERT_TRUE(holder->exec("COMMIT"));
}

TEST(SetAsideUnreadable, MovesTheDatabaseWithTheCompanionsItHas) {
    TempHome home(kUserKey);
    const fs::path data = home.data();
    write_file(data / "static_cache.db", "x");
    write_file(data / "static_cache.db-wal", "w");
    write_file(data / "page_cache.db", "y");
    // The new name holds the Unix second, so the same window of accepted seconds is used as for a
    // restore.
    const int64_t before = std::stoll(unix_time_text());
    auto a = set_aside_unreadable(data / "static_cache.db");
    auto b = set_aside_unreadable(data / "page_cache.db");
    const int64_t after = std::stoll(unix_time_text());
    ASSERT_TRUE(a && b);
    bool named = false;
    for (int64_t t = before; t <= after; ++t) named |= *a == data / fmt::format("static_cache.db.unreadable-{}", t);
    EXPECT_TRUE(named) << *a;
    EXPECT_EQ(read_file(*a), "x");
    // SQLite looks for the journal under the database's name plus -wal, so the companion has to
    // take the new name too, or the commits in it would be lost to the moved file.
    EXPECT_EQ(read_file(a->string() + "-wal"), "w");
    // No -shm file existed, so none is made up and its absence is no error.
    EXPECT_FALSE(fs::exists(a->string() + "-shm"));
    EXPECT_FALSE(fs::exists(data / "static_cache.db"));
    EXPECT_FALSE(fs::exists(data / "static_cache.db-wal"));
    EXPECT_EQ(read_file(*b), "y");

    // A second database set aside within the same second keeps the first one's file.
    write_file(data / "static_cache.db", "z");
    // With the clock still at the same second, the plain name is already taken, and a rename onto
    // it would destroy the first file. The second one has to get another name.
    auto c = set_aside_unreadable(data / "static_cache.db");
    ASSERT_TRUE(c);
    EXPECT_NE(*c, *a);
    EXPECT_EQ(read_file(*a), "x");
    EXPECT_EQ(read_file(*c), "z");

    // With no database to move, the call reports an error instead of a path.
    EXPECT_FALSE(set_aside_unreadable(data / "missing.db"));
}

TEST(BackupsFolder, FollowsTheHomeOrTheDocumentsFolder) {
    TempHome home(kUserKey);
    EXPECT_EQ(backups_dir().value(), home.home() / "Backups");
    // 1741352709 is 47109 seconds after midnight UTC on that day: 13 hours, 5 minutes and 9
    // seconds. The time is written without colons.
    EXPECT_EQ(backup_file_name(1741352709), "Vantrel 2025-03-07 130509.db");
    EXPECT_EQ(backup_saved_text("Vantrel 2025-03-07 130509.db", home.home() / "Backups"),
              "Saved Vantrel 2025-03-07 130509.db in " + (home.home() / "Backups").string() + ".");
    EXPECT_EQ(restore_staged_text("b.db"),
              "b.db is ready. Close Vantrel and open it again to finish. The data you have now is kept beside it.");

    const fs::path user = home.root() / "user";
    const fs::path dirs = home.config_home() / "user-dirs.dirs";
    // Copied into a string at once, as the pointer from getenv may no longer hold after the setenv
    // below.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", user.c_str(), 1);
    struct Case {
        std::optional<std::string> file;
        fs::path want;
    };
    // The value must be quoted and, once $HOME is filled in, absolute; an unquoted or relative one
    // falls back to Documents under the home. Escaped quotes inside lose their backslash, and
    // comments and other keys are passed over.
    const Case cases[] = {
        {std::nullopt, user / "Documents"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", user / "Dokumente"},
        {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", user / "My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", user / "Documents"},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", user / "Documents"},
    };
    for (const auto& c : cases) {
        if (c.file)
            write_file(dirs, *c.file);
        else
            fs::remove(dirs);
        EXPECT_EQ(documents_dir().value(), c.want) << c.file.value_or("no file");
    }
    // Without its own home variable the program puts backups under the user's documents, in
    // Vantrel/Backups, instead of straight under its home.
    unsetenv("VANTREL_HOME");
    write_file(dirs, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(backups_dir().value(), user / "Dokumente" / "Vantrel" / "Backups");
    // With no HOME there is no folder to fall back to, so an error is returned, not a relative
    // path.
    unsetenv("HOME");
    EXPECT_EQ(documents_dir().error().text, kNoDocumentsText);
    // The environment belongs to the whole process, so both variables are set again for what runs
    // after this test.
    setenv("HOME", saved_home.c_str(), 1);
    setenv("VANTREL_HOME", home.home().c_str(), 1);
}

}  // namespace
}  // namespace vantrel::core
