/*
 * Checks how a data folder's SQLite databases are kept encrypted under one key stored in db.key,
 * working on real files in a temporary home. The first tests cover making, reading and refusing
 * the key, and telling a plain database from an encrypted one by its first bytes. Later ones
 * convert plain databases, then inject a failure or end a child process between two renames to see
 * that the data survives. Faults are injected through a process-wide hook, so a test that sets it
 * in its own process clears it again before retrying.
 */
#include "core/db/dbcrypt.hpp"

#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/fault_point.hpp"
#include "core/storage/seal.hpp"
#include "tests/core/db/plain_db.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using test::first_bytes;
using test::in_child;
using test::kPlainHeader;
using test::make_plain_db;
using test::make_plain_user_db;
using test::read_file;
using test::TempHome;
using test::write_file;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

// A connection keyed by hand, the way any SQLCipher tool would open the file.
Result<DbConn> open_with_key(const fs::path& file, std::string_view key_hex) {
    auto db = TRY(DbConn::open(file, SQLITE_OPEN_READWRITE));
    // The key has to be set before the first read of the file. A wrong key goes unnoticed here,
    // since SQLCipher decrypts nothing until a query touches a page, so callers must run one to
    // prove the key.
    TRY_VOID(db.set_key(raw_key_value(key_hex)));
    return db;
}

// A failed listing is recorded as a test failure and yields an empty census, so the caller can go
// on comparing without a null check.
TableCensus census_of(DbConn& db) {
    auto c = list_tables(db);
    EXPECT_TRUE(c) << c.error().text;
    return c.value_or(TableCensus{});
}

// Returns -1 when the file can't be opened, the query fails or there is no value, which no
// COUNT(*) can yield. It goes through open_connection, so the conversion tests can use it on a
// file whether it ended up plain or encrypted.
int64_t count(const fs::path& file, std::string_view sql) {
    auto db = open_connection(file);
    if (!db) return -1;
    auto n = db->query_int(sql);
    return n ? n->value_or(-1) : -1;
}

TEST(DatabaseKey, FreshFolderMakesOneSealedKeyThatEveryDatabaseShares) {
    TempHome home(kUserKey);
    ASSERT_TRUE(open_db(db_path()));
    const auto key_file = home.data() / "db.key";
    const std::string stored = read_file(key_file);
    ASSERT_TRUE(stored.starts_with("dpapi:")) << stored;
    auto key = unseal_text(stored);
    ASSERT_TRUE(key);
    // 64 hexadecimal digits are 32 bytes, the size of a raw 256-bit SQLCipher key.
    EXPECT_EQ(key->size(), 64u);
    EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos) << *key;
    EXPECT_EQ(database_key(home.data()).value_or(""), *key);

    const auto cache = home.data() / "static_cache.db";
    {
        // The inner scope closes this connection before the file's first bytes are read and the
        // file is opened again by hand.
        auto db = open_connection(cache);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    }
    EXPECT_NE(first_bytes(cache, 16), kPlainHeader);
    for (const auto& file : {db_path(), cache}) {
        auto db = open_with_key(file, *key);
        ASSERT_TRUE(db);
        // Reading sqlite_master is the real test of the key: it decrypts the first page, which
        // opening the file and setting the key do not.
        EXPECT_TRUE(db->query_int("SELECT COUNT(*) FROM sqlite_master")) << file;
    }
    EXPECT_EQ(read_file(key_file), stored);   // written once, never again
    for (const auto& e : fs::directory_iterator(home.data())) {
        // db.key itself lacks the trailing dot and passes; a leftover with a further suffix, such
        // as db.key.x, would fail.
        EXPECT_FALSE(e.path().filename().string().starts_with("db.key.")) << e.path();
    }
}

TEST(DatabaseKey, ReadsWhatTheKeyFileHolds) {
    TempHome home(kUserKey);
    const std::string lower(64, 'a');
    // 22 digits of both cases plus 42 sevens make exactly 64, so only the letter case sets this
    // key apart. It is expected back unchanged, not lowered.
    const std::string mixed = "0123456789ABCDEFabcdef" + std::string(42, '7');
    const std::string sealed_key = seal_text(lower).value();
    const std::string sealed_short = seal_text("abc").value();
    struct Case {
        std::string name;
        std::string content;
        // The alternative held decides which branch of the loop runs. A bare string literal would
        // convert to either one and not compile, hence the explicit string_view in the last case.
        std::variant<std::string, std::string_view> want;   // the key, or the error text
    };
    // White space around the text is ignored, but the length must be exactly 64, so 63 and 65 both
    // fail. The short sealed text unseals well and is then refused by the same check, while a seal
    // that can't be opened gets a message of its own.
    const Case cases[] = {
        {"sealed", sealed_key, lower},
        {"sealed with white space", "  " + sealed_key + "\r\n", lower},
        {"unsealed digits", lower, lower},
        {"upper-case digits", mixed, mixed},
        {"63 digits", std::string(63, 'a'), kKeyDamaged},
        {"65 digits", std::string(65, 'a'), kKeyDamaged},
        {"not hexadecimal", std::string(63, 'a') + "g", kKeyDamaged},
        {"empty", "", kKeyDamaged},
        {"sealed short text", sealed_short, kKeyDamaged},
        {"broken seal", "dpapi:@@@@", std::string_view("Couldn't unseal the database key (bad base64).")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path dir = home.root() / fmt::format("case{}", n++);
        fs::create_directories(dir);
        write_file(dir / "db.key", c.content);
        auto got = database_key(dir);
        if (auto* key = std::get_if<std::string>(&c.want)) {
            // value_or evaluates its argument even on success, so the inner condition keeps
            // error() from being called on a good result. The "error: " prefix can't match a key
            // and puts the reason into the failure output.
            EXPECT_EQ(got.value_or("error: " + (got ? "" : got.error().text)), *key) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().text, std::get<std::string_view>(c.want)) << c.name;
        }
        EXPECT_EQ(read_file(dir / "db.key"), c.content) << c.name;   // never rewritten
    }
}

TEST(DatabaseKey, AKeyFileThatCannotBeReadIsNeverReplaced) {
    TempHome home(kUserKey);
    const fs::path dir = home.root() / "folder";
    fs::create_directories(dir / "db.key");   // exists, but no file can be read there
    EXPECT_FALSE(database_key(dir));
    // The second call shows that the first left nothing behind that would let a later one succeed,
    // such as a new key.
    EXPECT_FALSE(database_key(dir));
    EXPECT_TRUE(fs::is_directory(dir / "db.key"));

    // Opening a database of that folder fails as "authorization denied", with the key's text.
    const fs::path damaged = home.root() / "damaged";
    fs::create_directories(damaged);
    write_file(damaged / "db.key", "not a key");
    auto db = open_connection(damaged / "vantrel.db");
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().is_sqlite(SQLITE_AUTH));
    EXPECT_EQ(db.error().text, kKeyDamaged);
}

// The folder the commands and the dashboard start on: what would make every
// later use fail, or make a key that can't open the user's data, stops them
// at once with a sentence naming the path.
TEST(PrepareDataFolder, RefusesAFolderItCannotUse) {
    TempHome home(kUserKey);
    // An encrypted vantrel.db from a folder whose key is then lost.
    const fs::path keyed = home.root() / "keyed" / "vantrel.db";
    {
        auto db = open_db(keyed);
        ASSERT_TRUE(db) << db.error().text;
    }
    struct Case {
        std::string name;
        std::function<void(const fs::path& data)> make;
        // Called after make with the same path, because the expected sentences contain the case's
        // own folder.
        std::function<std::string(const fs::path& data)> want;   // "" when the folder can be used
    };
    const Case cases[] = {
        {"home folder is a file",
         [](const fs::path& data) { write_file(data.parent_path(), "not a folder"); },
         [](const fs::path& data) { return not_a_folder_text(data.parent_path()); }},
        {"data folder is a file", [](const fs::path& data) { write_file(data, "not a folder"); },
         [](const fs::path& data) { return not_a_folder_text(data); }},
        {"damaged key",
         [](const fs::path& data) {
             fs::create_directories(data);
             write_file(data / "db.key", "not a key");
         },
         [](const fs::path& data) { return key_unusable_text(data / "db.key", kKeyDamaged); }},
        {"key missing beside an encrypted database",
         [&](const fs::path& data) {
             fs::create_directories(data);
             // The copy was encrypted with the key of the "keyed" folder, so a key made here could
             // not open it. That is why this case must be refused, while the plain and empty
             // databases below have nothing a new key would lock away.
             fs::copy_file(keyed, data / "vantrel.db");
         },
         [](const fs::path& data) { return key_missing_text(data / "db.key", data / "vantrel.db"); }},
        {"key missing beside a plain database",
         [](const fs::path& data) {
             fs::create_directories(data);
             make_plain_db(data / "vantrel.db", "CREATE TABLE t (x);");
         },
         [](const fs::path&) { return std::string(); }},
        {"key missing beside an empty database",
         [](const fs::path& data) {
             fs::create_directories(data);
             write_file(data / "vantrel.db", "");
         },
         [](const fs::path&) { return std::string(); }},
        {"no folder yet", [](const fs::path& data) { fs::create_directories(data.parent_path()); },
         [](const fs::path&) { return std::string(); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path data = home.root() / fmt::format("case{}", n++) / "home" / "data";
        // Only caseN is created, for example case0 for case0/home/data. Each make function then
        // decides whether home and data become folders, files or stay absent.
        fs::create_directories(data.parent_path().parent_path());
        c.make(data);
        const std::string want = c.want(data);
        auto got = prepare_data_folder(data);
        // Success is turned into an empty string, so usable and refused folders go through one
        // comparison.
        EXPECT_EQ(got ? std::string() : got.error().text, want) << c.name;
        if (got) {
            // An empty list means nothing was changed or repaired. For the plain database case
            // this also shows that preparing a folder does not convert vantrel.db;
            // encrypt_database does that.
            EXPECT_EQ(*got, std::vector<std::string>{}) << c.name;
            EXPECT_TRUE(fs::is_directory(data)) << c.name;
        }
        if (c.name.starts_with("key missing")) {
            // Holds for the accepted folders too: preparing one with a plain or empty database
            // does not make the key yet.
            EXPECT_FALSE(fs::exists(data / "db.key")) << c.name;
        }
    }
}

TEST(DatabaseKey, IsNeverMadeBesideAnEncryptedDatabase) {
    TempHome home(kUserKey);
    const fs::path keyed = home.root() / "keyed" / "vantrel.db";
    ASSERT_TRUE(open_db(keyed));
    const fs::path data = home.root() / "lost";
    fs::create_directories(data);
    fs::copy_file(keyed, data / "vantrel.db");
    // static_cache.db doesn't exist here, yet opening it must fail as well: it would need a new
    // key, and the folder's single key file would then hold one that can't open vantrel.db. The
    // error therefore names vantrel.db in both rounds.
    for (const auto& other : {data / "vantrel.db", data / "static_cache.db"}) {
        auto db = open_connection(other);
        ASSERT_FALSE(db) << other;
        EXPECT_TRUE(db.error().is_sqlite(SQLITE_AUTH)) << other;
        EXPECT_EQ(db.error().text, key_missing_text(data / "db.key", data / "vantrel.db")) << other;
    }
    EXPECT_FALSE(database_key(data));
    EXPECT_FALSE(fs::exists(data / "db.key"));
}

TEST(IsPlainSqlite, LooksAtTheFirstSixteenBytesOnly) {
    TempHome home(kUserKey);
    const fs::path dir = home.root();
    write_file(dir / "empty", "");
    write_file(dir / "ten", "SQLite for");
    write_file(dir / "header", kPlainHeader);
    // 15 matching characters and a wrong sixteenth byte: the real header ends in a zero byte, so a
    // check that stopped at the visible text would take this for plain.
    write_file(dir / "nearly", std::string("SQLite format 3\1", 16));
    make_plain_db(dir / "plain.db", "CREATE TABLE t (x);");
    {
        auto db = open_connection(dir / "keyed.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t (x);"));
    }
    // A bare header counts as plain even with no database behind it. Whatever can't supply 16
    // bytes, be it a missing file, a short one or a directory, is simply not plain rather than an
    // error.
    const std::pair<const char*, bool> cases[] = {
        {"missing", false}, {"empty", false},   {"ten", false},      {"header", true},
        {"nearly", false},  {"plain.db", true}, {"keyed.db", false}, {".", false},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(is_plain_sqlite(dir / name), want) << name;
}

// Closing any descriptor of a file drops every POSIX lock the process holds on
// it; SQLite's read lock is what tells another program's last connection that
// this one still uses the journal. Each way this code looks at a database
// while the process holds a connection to it must leave that lock in place.
TEST(IsPlainSqlite, KeepsTheLocksThisProcessHoldsOnTheFile) {
    TempHome home(kUserKey);
    const fs::path file = db_path();
    auto held = open_db(file);
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->exec("INSERT INTO settings VALUES ('k', '1')"));
    // Another process asks whether it could take SQLite's exclusive lock.
    auto others_could_write = [&] {
        return in_child([&] {
            int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000002;   // SQLite's shared range
            // Covers bytes 0x40000002 to 0x400001FF. A write lock conflicts with a read lock on
            // any of them, so one reader is enough to block it.
            lock.l_len = 510;
            if (fd < 0 || ::fcntl(fd, F_GETLK, &lock) != 0) return 2;
            // F_GETLK takes no lock. It sets l_type to F_UNLCK if nothing is in the way and
            // otherwise overwrites the struct with the blocking lock.
            return lock.l_type == F_UNLCK ? 1 : 0;
        });
    };
    // Proves the lock is there to begin with; otherwise the checks after each look would say
    // nothing about that look.
    ASSERT_EQ(others_could_write(), 0);
    // The last two entries open a second connection and close it again at the end of the
    // statement, so closing is part of what is checked.
    const std::pair<const char*, std::function<void()>> looks[] = {
        {"is_plain_sqlite", [&] { EXPECT_FALSE(is_plain_sqlite(file)); }},
        {"find_plain_databases", [&] { EXPECT_EQ(find_plain_databases(home.data()), std::vector<std::string>{}); }},
        {"open_connection", [&] { EXPECT_TRUE(open_connection(file)); }},
        {"open_db", [&] { EXPECT_TRUE(open_db(file)); }},
    };
    for (const auto& [name, look] : looks) {
        look();
        EXPECT_EQ(others_could_write(), 0) << name;
    }
}

TEST(ListTables, CountsEveryTableInNameOrder) {
    TempHome home(kUserKey);
    const auto file = home.root() / "t.db";
    // The doubled quote makes the table name odd"name, which a count query has to quote again. The
    // table without rows must still be listed, with 0.
    make_plain_db(file, R"sql(CREATE TABLE "odd""name" (x); INSERT INTO "odd""name" VALUES (1), (2), (3);
CREATE TABLE alpha (x); INSERT INTO alpha VALUES (1);
CREATE TABLE empty (x);)sql");
    auto db = DbConn::open(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(census_of(*db), (TableCensus{{"alpha", 1}, {"empty", 0}, {"odd\"name", 3}}));
}

TEST(EncryptDatabase, ConvertsPlainDatabasesAndKeepsPlainCopies) {
    TempHome home(kUserKey, "it's home");   // the quote goes into every ATTACH path
    const auto data = home.data();
    make_plain_user_db(data / "vantrel.db");
    make_plain_db(data / "static_cache.db", R"sql(CREATE TABLE "odd""name" (x); INSERT INTO "odd""name" VALUES (1), (2);
PRAGMA user_version = 3;)sql");
    // A process that ended without closing leaves its last row in the WAL journal only.
    ASSERT_EQ(in_child([&] {
                  auto db = open_db(data / "vantrel.db");
                  (void)db->exec("INSERT INTO journal (id, character_id, date, ref_type) VALUES (3, 9, 'd3', 'x')");
                  // _exit runs no destructors, so the connection isn't closed. A normal last close
                  // would copy the WAL into the database and delete it, leaving nothing to test.
                  // The return after it isn't reached and only gives the lambda its int result.
                  _exit(0);
                  return 0;
              }),
              0);
    ASSERT_GT(fs::file_size(data / "vantrel.db-wal"), 0u);

    EXPECT_EQ(encrypt_database(data),
              (std::vector<std::string>{
                  "vantrel.db: encrypted (plain copy kept as vantrel.db.plain-backup)",
                  "static_cache.db: encrypted (plain copy kept as static_cache.db.plain-backup)",
              }));
    // The plain database's journal files must be gone, since they would otherwise sit beside an
    // encrypted file they don't belong to.
    for (const char* name :
         {"vantrel.db-wal", "vantrel.db-shm", "vantrel.db.encrypting", "static_cache.db.encrypting"}) {
        EXPECT_FALSE(fs::exists(data / name)) << name;
    }
    EXPECT_FALSE(is_plain_sqlite(data / "vantrel.db"));
    EXPECT_TRUE(is_plain_sqlite(data / "vantrel.db.plain-backup"));
    {
        // Opened without a key, so this also shows that the kept copy is readable as an ordinary
        // database. Its census is the reference for the encrypted one.
        auto copy = DbConn::open(data / "vantrel.db.plain-backup");
        const auto plain_census = census_of(*copy);
        auto db = open_db(data / "vantrel.db");
        ASSERT_TRUE(db) << db.error().text;
        EXPECT_EQ(census_of(*db), plain_census);
        EXPECT_EQ(user_version(*db).value_or(-1), 11);
        // Two rows from the prepared database and the one that was only in the WAL, so a
        // conversion that ignored the journal would give 2.
        EXPECT_EQ(db->query_int("SELECT COUNT(*) FROM journal").value().value_or(0), 3);
    }
    {
        auto db = open_connection(data / "static_cache.db");
        ASSERT_TRUE(db);
        EXPECT_EQ(census_of(*db), (TableCensus{{"odd\"name", 2}}));
        // user_version is kept in the database header, not in a table, so copying tables and rows
        // alone would lose it.
        EXPECT_EQ(user_version(*db).value_or(-1), 3);
    }
    EXPECT_EQ(encrypt_database(data), std::vector<std::string>{});   // nothing plain is left

    // The same database plain once more (an old copy put back by hand): the first
    // copy's name is taken, so the second carries the Unix seconds.
    fs::rename(data / "vantrel.db", home.root() / "encrypted.db");
    fs::copy_file(data / "vantrel.db.plain-backup", data / "vantrel.db");
    const int64_t before = std::stoll(unix_time_text());
    const auto lines = encrypt_database(data);
    const int64_t after = std::stoll(unix_time_text());
    ASSERT_EQ(lines.size(), 1u);
    bool matched = false;
    // The clock may tick during the conversion, so each second from before to after is accepted.
    // With 100 and 101, the suffixes -100 and -101 would both match.
    for (int64_t t = before; t <= after; ++t) {
        matched |= lines[0] == fmt::format("vantrel.db: encrypted (plain copy kept as vantrel.db.plain-backup-{})", t);
    }
    EXPECT_TRUE(matched) << lines[0];
    EXPECT_EQ(count(data / "vantrel.db", "SELECT COUNT(*) FROM journal"), 3);
}

TEST(EncryptDatabase, AFailedRenameLeavesThePlainDatabaseInPlace) {
    // At the second point the plain file has already been renamed to its backup name, so the
    // failure has to be undone by moving it back. The checks below demand the same end state for
    // both points.
    for (std::string_view point : {"conversion:keep-plain-copy", "conversion:put-encrypted"}) {
        TempHome home(kUserKey);
        const auto data = home.data();
        make_plain_user_db(data / "vantrel.db");
        set_fault_hook_for_tests(
            [point](std::string_view at) -> Status { return at == point ? fail("injected") : ok(); });
        EXPECT_EQ(encrypt_database(data), std::vector<std::string>{"vantrel.db: left unencrypted (injected)"}) << point;
        set_fault_hook_for_tests({});
        EXPECT_TRUE(is_plain_sqlite(data / "vantrel.db")) << point;
        EXPECT_FALSE(fs::exists(data / "vantrel.db.plain-backup")) << point;
        EXPECT_EQ(count(data / "vantrel.db", "SELECT COUNT(*) FROM journal"), 2) << point;
        // The next start tries again and succeeds.
        EXPECT_EQ(encrypt_database(data),
                  std::vector<std::string>{"vantrel.db: encrypted (plain copy kept as vantrel.db.plain-backup)"});
    }
}

// The conversion is killed between its renames: vantrel.db is gone, its data
// sits under the encrypting and plain-copy names. The next start puts it back
// before anything can create an empty database in its place.
TEST(EncryptDatabase, AConversionKilledBetweenItsRenamesIsRecovered) {
    struct Case {
        std::string name;
        bool damage_encrypted_copy;
        bool through_open;   // recovered by the opener itself, else by prepare_data_folder
        // Compared only when prepare_data_folder does the recovery; the opener has no way to
        // return these lines, so its cases leave the list empty.
        std::vector<std::string> lines;
        bool ends_encrypted;
    };
    const Case cases[] = {
        {"finished at start",
         false,
         false,
         {"vantrel.db: finished the interrupted encryption (plain copy kept as vantrel.db.plain-backup)"},
         true},
        {"finished by the opener", false, true, {}, true},
        {"undone when the copy is damaged",
         true,
         false,
         {"vantrel.db: the interrupted encryption was undone (file is not a database); "
          "vantrel.db.plain-backup is back in place"},
         false},
        {"undone by the opener", true, true, {}, false},
    };
    for (const auto& c : cases) {
        TempHome home(kUserKey);
        const auto data = home.data();
        const auto file = data / "vantrel.db";
        make_plain_user_db(file);
        ASSERT_TRUE(database_key(data));
        int status = in_child([&] {
            set_fault_hook_for_tests([](std::string_view at) -> Status {
                // Ends the child at the second rename without any cleanup, as a kill would. Status
                // 42 tells this apart from a conversion that ran through and returned 0. The hook
                // is set in the child only, so the parent recovers without it.
                if (at == "conversion:put-encrypted") _exit(42);
                return ok();
            });
            encrypt_database(data);
            return 0;
        });
        ASSERT_EQ(status, 42) << c.name;
        ASSERT_FALSE(fs::exists(file)) << c.name;
        ASSERT_TRUE(fs::exists(data / "vantrel.db.encrypting")) << c.name;
        ASSERT_TRUE(is_plain_sqlite(data / "vantrel.db.plain-backup")) << c.name;
        if (c.damage_encrypted_copy) {
            std::string bytes = read_file(data / "vantrel.db.encrypting");
            // SQLCipher keeps its salt in the first 16 bytes, so zeroing them makes the right key
            // fail on the first page. The file still exists at full size, so recovery has to try
            // reading it to find the damage.
            std::fill_n(bytes.begin(), 16, '\0');
            write_file(data / "vantrel.db.encrypting", bytes);
        }

        if (c.through_open) {
            ASSERT_TRUE(open_db(file)) << c.name;
        } else {
            EXPECT_EQ(prepare_data_folder(data).value(), c.lines) << c.name;
            // A second run has nothing to report, so the recovery was completed by the first and
            // isn't repeated.
            EXPECT_EQ(prepare_data_folder(data).value(), std::vector<std::string>{}) << c.name;
        }
        EXPECT_EQ(!is_plain_sqlite(file), c.ends_encrypted) << c.name;
        // The same rows must be there whether recovery kept the encrypted copy or went back to the
        // plain one.
        EXPECT_EQ(count(file, "SELECT COUNT(*) FROM journal"), 2) << c.name;
        EXPECT_EQ(count(file, "SELECT COUNT(*) FROM settings"), 2) << c.name;
    }
}

TEST(FindPlainDatabases, NamesOnlyTheConvertibleOnes) {
    TempHome home(kUserKey);
    const auto data = home.data();
    make_plain_db(data / "vantrel.db", "CREATE TABLE t (x);");
    make_plain_db(data / "page_cache.db", "CREATE TABLE t (x);");
    write_file(data / "esi_cache.db", kPlainHeader);
    {
        auto db = open_connection(data / "static_cache.db");
        ASSERT_TRUE(db->exec("CREATE TABLE t (x);"));
    }
    // esi_cache.db has a plain header but is left out, because it is moved aside and sealed
    // instead of converted. static_cache.db is left out because it is already encrypted.
    EXPECT_EQ(find_plain_databases(data), (std::vector<std::string>{"vantrel.db", "page_cache.db"}));
}

// Earlier versions wrote esi_cache.db plain, with pilots' private replies in it.
TEST(PlainEsiCache, IsMovedAsideSealedAndMadeAfreshEncrypted) {
    for (bool through_open : {false, true}) {
        TempHome home(kUserKey);
        const auto data = home.data();
        const auto cache = data / "esi_cache.db";
        make_plain_db(cache, "CREATE TABLE replies (body); INSERT INTO replies VALUES ('wallet 12 ISK');");
        const int64_t before = std::stoll(unix_time_text());
        std::vector<std::string> lines;
        if (through_open) {
            auto db = open_connection(cache);
            ASSERT_TRUE(db);
            // Creating a table works only if the opener has put a usable new database in place of
            // the plain one it moved away.
            ASSERT_TRUE(db->exec("CREATE TABLE fresh (x);"));
        } else {
            lines = prepare_data_folder(data).value();
        }
        const int64_t after = std::stoll(unix_time_text());

        fs::path aside;
        // The name carries the second of the move, which lies between the two clock readings, so
        // each one is looked up.
        for (int64_t t = before; t <= after; ++t) {
            if (fs::exists(data / fmt::format("esi_cache.db.plain-backup-{}", t)))
                aside = data / fmt::format("esi_cache.db.plain-backup-{}", t);
        }
        ASSERT_FALSE(aside.empty()) << through_open;
        if (!through_open) {
            EXPECT_EQ(lines, std::vector<std::string>{"esi_cache.db: plain cache moved aside as " +
                                                      aside.filename().string() + " and sealed"});
        }
        EXPECT_TRUE(is_sealed_file(read_file(aside)));
        const fs::path opened = home.root() / "opened.db";
        // The unsealed bytes go outside the data folder, so this plain copy can't affect the later
        // prepare_data_folder call. Reading the old row from it proves the sealed file still holds
        // the whole cache.
        write_file(opened, read_sealed_file(aside).value());
        auto old = DbConn::open(opened);
        EXPECT_EQ(old->query_text("SELECT body FROM replies").value().value_or(""), "wallet 12 ISK");

        auto db = open_connection(cache);
        ASSERT_TRUE(db);
        // When the opener did the move, the table already exists. In the other round this writes
        // the new cache's first content, so the next check looks at a real file and not an empty
        // one.
        ASSERT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS fresh (x);"));
        EXPECT_FALSE(is_plain_sqlite(cache));
        EXPECT_EQ(prepare_data_folder(data).value(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vantrel::core
