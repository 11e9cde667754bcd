/*
 * Gives each data folder one database key, kept in a sealed key file, and turns plain SQLite files
 * into SQLCipher ones. prepare_data_folder comes first: it checks the folder and key, then settles
 * conversions that were cut short and moves a plain cache aside. encrypt_database later exports
 * each plain database to a second file, compares the two and swaps them by renames, in an order
 * recover_conversion can finish or undo. apply_database_key keys an open connection, reaching the
 * key through raw_database_key and the cached, mutex-guarded database_key. Names on disk carry the
 * state between runs, so the suffixes and the rename order belong together.
 */
#include "core/db/dbcrypt.hpp"
#include "base/ascii.hpp"

#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "base/encoding.hpp"
#include "core/db/fault_point.hpp"
#include "platform/private_files.hpp"
#include "core/db/wipe.hpp"
#include "core/storage/seal.hpp"
#include "base/utf8.hpp"
#include "platform/folder_sync.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

namespace vantrel::core {
namespace {

// The length is given because the sixteenth byte is a NUL, which a view made from the bare literal
// would drop. An encrypted file doesn't begin with this text, and that difference is how plain and
// encrypted files are told apart.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr std::string_view kPlainCopyTag = ".plain-backup";
constexpr std::string_view kEncryptingTag = ".encrypting";
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;

// Held for the whole of database_key, so two threads of this process can't both make a key for one
// folder.
std::mutex g_key_mutex;
// Entries stay until the process ends, so a key file replaced meanwhile isn't noticed. Two
// spellings of one folder get an entry each; failures aren't kept, so the next call tries again.
std::map<std::string, std::string> g_key_cache;   // folder as given -> key text
// Keeps threads of this process from recovering or setting aside the same file together. Other
// processes aren't held back by it; against them the moves rely on rename_no_replace.
std::mutex g_recover_mutex;

// A bare file name has an empty parent path, which stands for the current folder.
fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// 64 hex digits are the 32 bytes of a key. The check also keeps quotes out of the text that
// raw_key_value puts between quotes.
bool is_hex_key(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}


// A file that is missing or can't be removed is passed over, so callers must not rely on it being
// gone.
void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// A rename that never replaces: used wherever putting a file back must not
// overwrite a database another process has put there meanwhile.
Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ok();
    int err = errno;
    // These three say that the flag isn't supported here. Any other error, EEXIST for a taken name
    // among them, is the real answer and goes to the caller.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return std::unexpected(errno_error(err));
    // File systems without the flag: the check and the rename are two steps there.
    std::error_code ec;
    if (fs::exists(to, ec)) return std::unexpected(errno_error(EEXIST));
    return rename_with_retry(from, to);
}

// Writes the new key under a name of this process and links it into place, so
// two processes making the key of a fresh folder at once end with one key.
// Returns true when this key is now the folder's, false when another was first.
Result<bool> install_key_file(const fs::path& folder, const fs::path& key_file, std::string_view sealed) {
    // The process id keeps two processes from writing the same temporary file, and the shared
    // folder lets the link below work, as hard links can't cross file systems.
    fs::path temp = folder / fmt::format("{}.{}.tmp", kKeyFileName, ::getpid());
    // The contents are written and synced before the real name exists, so another process never
    // finds a half-written key under it.
    TRY_VOID(write_file_synced(temp, sealed));
    // Unlike a rename, link fails with EEXIST when the name is taken, so exactly one of two racing
    // processes wins.
    if (::link(temp.c_str(), key_file.c_str()) == 0) {
        remove_quietly(temp);
        platform::sync_folder(folder);
        return true;
    }
    int err = errno;
    // The other process's key stands. The caller must drop its own and read the installed file, or
    // it would write pages the folder's key can't open.
    if (err == EEXIST) {
        remove_quietly(temp);
        return false;
    }
    if (err == EPERM || err == ENOTSUP || err == ENOSYS) {
        // No hard links on this file system (FAT, some network shares): whole-file rename.
        auto r = rename_with_retry(temp, key_file);
        if (!r) {
            remove_quietly(temp);
            return std::unexpected(r.error());
        }
        platform::sync_folder(folder);
        return true;
    }
    remove_quietly(temp);
    return std::unexpected(errno_error(err));
}

// Returns the key as hex text, which the caller has to wipe. Text that unseals but isn't a
// 64-digit key is wiped here and reported as damaged, so it never reaches a database.
Result<std::string> read_key_file(const fs::path& key_file) {
    auto text = TRY(read_whole_file(key_file));
    if (!is_valid_utf8(text)) return fail_os("the key file isn't valid UTF-8 text", EILSEQ);
    auto plain = unseal_text(ascii_trim(text));
    if (!plain) return fail(fmt::format("Couldn't unseal the database key ({}).", plain.error().text));
    if (!is_hex_key(*plain)) {
        wipe(*plain);
        return fail(std::string(kKeyDamaged));
    }
    return std::move(*plain);
}

// Table names can't be bound as parameters, so they are quoted, with inner quotes doubled: a"b
// becomes "a""b".
std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// What two copies of a database are compared by: the schema version and the row count of each
// table, not the contents of the rows.
struct Snapshot {
    int64_t version = 0;
    TableCensus census;
};

Result<Snapshot> snapshot(DbConn& db) {
    Snapshot s;
    s.version = TRY(user_version(db));
    s.census = TRY(list_tables(db));
    return s;
}

// Converts one plain database; the reason when it stays plain.
Result<std::string> encrypt_one(const fs::path& data_dir, std::string_view name) {
    // Until the first rename below, the database stays at its own path, so a failure up to there
    // leaves it in use as it was.
    const fs::path db_file = data_dir / name;
    const fs::path enc_file = with_suffix(db_file, kEncryptingTag);
    std::string raw_key = TRY(raw_database_key(folder_of(db_file)));
    WipeOnExit wipe_key(raw_key);
    remove_quietly(enc_file);   // a partial copy of an earlier attempt

    {
        // The block closes both connections before the files are renamed.
        auto plain = TRY(DbConn::open(db_file, kOpenFlags));
        plain.busy_timeout(30'000);
        {
            // Asks SQLite to move the journal's pages into the main file, which is about to be
            // renamed without its journal.
            auto ck = TRY(plain.prepare("PRAGMA wal_checkpoint(TRUNCATE)"));
            (void)TRY(ck.step());
        }
        // Taken before the export, so a row added in between shows up: 10 rows here against 11 in
        // the copy ends the conversion.
        Snapshot before = TRY(snapshot(plain));
        TRY_VOID(export_database(plain, enc_file, raw_key, before.version, "enc"));

        // Opened afresh with the key, so the comparison reads what reached the file and also
        // proves that the folder's key opens it.
        auto enc = TRY(DbConn::open(enc_file, kOpenFlags));
        auto after = [&]() -> Result<Snapshot> {
            TRY_VOID(enc.set_key(raw_key));
            return snapshot(enc);
        }();
        if (!after) return std::unexpected(after.error());
        // The connection is closed before its file is removed; the plain database hasn't been
        // touched.
        if (after->census != before.census || after->version != before.version) {
            enc.close();
            remove_quietly(enc_file);
            return fail(std::string(kCopyMismatch));
        }
    }

    // An earlier backup isn't overwritten: when the plain name is taken, the time is added. Both
    // forms still pass is_plain_copy_name, so newest_plain_copy can find them.
    fs::path copy = with_suffix(db_file, kPlainCopyTag);
    std::error_code ec;
    if (fs::exists(copy, ec))
        copy = free_name(with_suffix(db_file, fmt::format("{}-{}", kPlainCopyTag, unix_time_text())));

    TRY_VOID(fault_point("conversion:keep-plain-copy"));
    // From here until the second rename nothing stands at the database's path. A missing database
    // beside an .encrypting file is the state recover_conversion looks for.
    TRY_VOID(rename_with_retry(db_file, copy));
    // These belonged to the plain file. Left in place, SQLite would take them for the journal of
    // the encrypted file that gets this name next.
    remove_quietly(with_suffix(db_file, "-wal"));
    remove_quietly(with_suffix(db_file, "-shm"));
    auto put = [&]() -> Status {
        TRY_VOID(fault_point("conversion:put-encrypted"));
        return rename_with_retry(enc_file, db_file);
    }();
    // The plain copy goes back, but not over a database that has appeared at the path meanwhile.
    // The caller is told the error of the failed swap, whatever becomes of this rename.
    if (!put) {
        (void)rename_no_replace(copy, db_file);
        return std::unexpected(put.error());
    }
    return copy.filename().string();
}

// The plain copy an interrupted conversion made last: the one renamed most recently.
std::optional<fs::path> newest_plain_copy(const fs::path& db_file) {
    std::optional<fs::path> best;
    struct timespec best_time {};
    const std::string name = db_file.filename().string();
    std::error_code ec;
    // An error in listing ends the loop, and the best copy found so far is returned, or none.
    for (auto it = fs::directory_iterator(folder_of(db_file), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        // The name alone isn't enough: a set-aside file that has since been sealed can carry the
        // same prefix but no longer has the plain header.
        if (!is_plain_copy_name(path.filename().string(), name) || !is_plain_sqlite(path)) continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        // The change time, since a rename usually updates it, while the modification time still
        // tells of the last write to the contents.
        auto t = st.st_ctim;
        // Seconds decide first, then nanoseconds: 100 s and 7 ns beats 100 s and 5 ns. On a full
        // tie the greater path wins, so the listing order doesn't matter.
        if (!best || t.tv_sec > best_time.tv_sec || (t.tv_sec == best_time.tv_sec && t.tv_nsec > best_time.tv_nsec) ||
            (t.tv_sec == best_time.tv_sec && t.tv_nsec == best_time.tv_nsec && path > *best)) {
            best = path;
            best_time = t;
        }
    }
    return best;
}

// The encrypted copy opens with the folder's key, passes the quick check and,
// when its plain copy is there, holds the same tables, rows and version.
Status check_encrypted_copy(const fs::path& enc_file, const fs::path& folder, const std::optional<fs::path>& plain) {
    std::string raw_key = TRY(raw_database_key(folder));
    WipeOnExit wipe_key(raw_key);
    // Without the create flag a missing file is an error, not a new empty database.
    auto enc = TRY(DbConn::open(enc_file, SQLITE_OPEN_READWRITE));
    TRY_VOID(enc.set_key(raw_key));
    // Stops at the first problem found. It reads pages through the key, so a wrong key fails here
    // too.
    auto check = TRY(enc.query_text("PRAGMA quick_check(1)"));
    if (check.value_or("") != "ok") return fail(fmt::format("it is damaged: {}", check.value_or("")));
    // With no plain copy to compare against, the quick check has to be enough.
    if (!plain) return ok();
    Snapshot want;
    {
        auto p = TRY(DbConn::open(*plain, SQLITE_OPEN_READWRITE));
        want = TRY(snapshot(p));
    }
    Snapshot got = TRY(snapshot(enc));
    if (got.census != want.census || got.version != want.version) return fail(std::string(kCopyMismatch));
    return ok();
}

// A missing or unreadable file counts as empty.
bool nonempty_file(const fs::path& p) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    return !ec && size > 0;
}

// Holds pages but not the plain header: encrypted, or beyond any key's help.
bool is_encrypted_database(const fs::path& db_file) {
    std::error_code ec;
    // An empty file is left out because it holds nothing that a new key would lock away.
    return fs::is_regular_file(db_file, ec) && nonempty_file(db_file) && !is_plain_sqlite(db_file);
}

}  // namespace

std::string not_a_folder_text(const fs::path& path) {
    return fmt::format("{} isn't a folder, so Vantrel can't keep its data there.", path.string());
}
std::string folder_not_made_text(const fs::path& path, std::string_view problem) {
    return fmt::format("Vantrel can't make its data folder {} ({}).", path.string(), problem);
}
std::string key_missing_text(const fs::path& key_file, const fs::path& db_file) {
    return fmt::format(
        "The database key {} is missing, so {} can't be read. Put the key file back; Vantrel makes no new key "
        "while that database is there.",
        key_file.string(), db_file.string());
}
std::string key_unusable_text(const fs::path& key_file, std::string_view problem) {
    return fmt::format("{} can't be used: {}", key_file.string(), problem);
}

// Tries the wanted name, then the same with -2, -3 and so on. The link itself is looked at, so a
// dangling symbolic link counts as taken. The name is found, not reserved.
fs::path free_name(const fs::path& wanted) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(wanted, ec))) return wanted;
    for (int n = 2;; ++n) {
        fs::path candidate = with_suffix(wanted, fmt::format("-{}", n));
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

bool is_plain_copy_name(std::string_view file_name, std::string_view db_name) {
    return file_name.size() > db_name.size() && file_name.starts_with(db_name) &&
           file_name.substr(db_name.size()).starts_with(kPlainCopyTag);
}

bool can_encrypt() {
    static const bool answer = [] {
        auto db = DbConn::open(":memory:", SQLITE_OPEN_READWRITE);
        if (!db) return false;
        auto st = db->prepare("PRAGMA cipher_version");
        if (!st) return false;
        auto row = st->step();
        if (!row || !*row || st->col_type(0) != SQLITE_TEXT) return false;
        return !st->col_text(0).empty();
    }();
    return answer;
}

bool is_plain_sqlite(const DbConn& db) { return db.main_file_starts_with(kSqliteHeader); }

// False also covers a file that is missing or can't be opened, so false doesn't mean encrypted;
// is_encrypted_database adds the tests for that.
bool is_plain_sqlite(const fs::path& file) {
    // Through SQLite, which keeps a descriptor it closes while this process holds
    // locks on the file for later, rather than drop those locks with it.
    auto db = DbConn::open(file, SQLITE_OPEN_READONLY);
    return db && is_plain_sqlite(*db);
}

std::string raw_key_value(std::string_view key_hex) {
    // Made by hand: a formatter's own buffers would keep a copy nothing wipes.
    std::string raw;
    // Room for the x and two quotes, 67 characters for a 64-digit key. Reserving it first keeps
    // the string from growing, which would leave parts of the key in freed memory.
    raw.reserve(key_hex.size() + 3);
    raw += "x'";
    raw += key_hex;
    raw += '\'';
    return raw;
}

// The x'...' form makes SQLCipher use the 32 bytes as the key itself rather than derive one from a
// passphrase. The hex copy is wiped here; the returned text is the caller's to wipe.
Result<std::string> raw_database_key(const fs::path& folder) {
    std::string key = TRY(database_key(folder));
    WipeOnExit wipe_key(key);
    return raw_key_value(key);
}

// Answers from the cache, else from the key file, and makes a key only when the folder has no key
// file and no encrypted user database.
Result<std::string> database_key(const fs::path& folder) {
    std::scoped_lock lock(g_key_mutex);
    if (auto it = g_key_cache.find(folder.string()); it != g_key_cache.end()) return it->second;

    const fs::path key_file = folder / kKeyFileName;
    std::error_code ec;
    auto st = fs::symlink_status(key_file, ec);
    // A new key could never open the user's data: the user must get the key
    // file back (or move the database away) instead. Another process that made
    // the key of a fresh folder has its key file in place before its first page.
    if (st.type() == fs::file_type::not_found && is_encrypted_database(folder / kUserDbName)) {
        // Looked at again, because another process may have installed its key and written pages
        // between the first look and the database test. In that case the file is read below.
        if (fs::symlink_status(key_file, ec).type() == fs::file_type::not_found)
            return fail(key_missing_text(key_file, folder / kUserDbName));
    } else if (st.type() == fs::file_type::not_found) {
        // 32 random bytes give the 64 hex digits that is_hex_key asks for when the file is read
        // back.
        std::string bytes = TRY(random_bytes(32));
        std::string key = hex_lower(bytes);
        wipe(bytes);
        auto sealed = TRY(seal_text(key));
        TRY_VOID(platform::create_private_folders(folder));
        auto installed = install_key_file(folder, key_file, sealed);
        if (!installed) {
            wipe(key);
            return std::unexpected(installed.error());
        }
        if (*installed) {
            // Cached only once the key file is in place, so no key is handed out that exists in
            // memory alone.
            g_key_cache.emplace(folder.string(), key);
            return key;
        }
        wipe(key);
        // Another process made the folder's key first: that one is the key.
    }
    // Reached when the key file was there already, turned up during the second look, or was
    // installed first by another process.
    auto key = TRY(read_key_file(key_file));
    g_key_cache.emplace(folder.string(), key);
    return key;
}

// Has to run before the connection reads any page. A plain file is left unkeyed, while a new,
// empty one has no plain header yet and so gets the key and is encrypted from its first page.
Status apply_database_key(DbConn& db, const fs::path& db_file) {
    if (!can_encrypt() || is_plain_sqlite(db)) return ok();
    auto raw_key = raw_database_key(folder_of(db_file));
    if (!raw_key) return fail_sqlite(raw_key.error().text, SQLITE_AUTH);
    WipeOnExit wipe_key(*raw_key);
    return db.set_key(*raw_key);
}

// Path and key are bound, so neither can change what the statement does.
Status export_database(DbConn& db, const fs::path& dest, std::string_view key, int64_t version,
                       std::string_view alias) {
    // The alias goes into the SQL text as it is, so it must be a plain identifier chosen by the
    // program, never outside text.
    auto attach = TRY(db.prepare(fmt::format("ATTACH DATABASE ?1 AS {} KEY ?2", alias)));
    attach.bind(1, dest.string()).bind_secret(2, key);
    TRY_VOID(attach.run());
    auto r = db.exec(
        fmt::format("SELECT sqlcipher_export('{0}');\n    PRAGMA {0}.user_version = {1};\n    DETACH DATABASE {0};",
                    alias, version));
    // A failed step ends the batch before its own DETACH, which would leave the copy attached to
    // the caller's connection.
    if (!r) (void)db.exec(fmt::format("DETACH DATABASE {}", alias));
    return r;
}

Result<TableCensus> list_tables(DbConn& db) {
    std::vector<std::string> names;
    {
        // The order by name matters: censuses are compared entry by entry, so both databases must
        // list their tables alike. Names are gathered first, so this statement is finished before
        // the counting starts.
        auto st = TRY(db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (TRY(st.step())) names.push_back(st.col_text(0));
    }
    TableCensus census;
    census.reserve(names.size());
    for (auto& name : names) {
        auto count = TRY(db.query_int("SELECT COUNT(*) FROM " + quote_identifier(name)));
        census.emplace_back(std::move(name), count.value_or(0));
    }
    return census;
}

// One line for each database tried, whether it worked or not; a failure doesn't stop the next.
// Missing and already encrypted files are skipped, so running it again does nothing to them.
std::vector<std::string> encrypt_database(const fs::path& data_dir) {
    std::vector<std::string> lines;
    if (!can_encrypt()) return lines;
    for (std::string_view name : kConvertibleNames) {
        if (!is_plain_sqlite(data_dir / name)) continue;
        auto r = encrypt_one(data_dir, name);
        lines.push_back(r ? fmt::format("{}: encrypted (plain copy kept as {})", name, *r)
                          : fmt::format("{}: left unencrypted ({})", name, r.error().text));
    }
    return lines;
}

// Uses the same names and test as encrypt_database, so it tells which files that would try to
// convert.
std::vector<std::string> find_plain_databases(const fs::path& data_dir) {
    std::vector<std::string> names;
    for (std::string_view name : kConvertibleNames) {
        if (is_plain_sqlite(data_dir / name)) names.emplace_back(name);
    }
    return names;
}

// Returns nothing when there was nothing to recover, otherwise one line telling the outcome,
// failures included.
std::optional<std::string> recover_conversion(const fs::path& db_file) {
    const fs::path enc_file = with_suffix(db_file, kEncryptingTag);
    std::error_code ec;
    if (fs::exists(db_file, ec) || !fs::exists(enc_file, ec)) return std::nullopt;
    std::scoped_lock lock(g_recover_mutex);
    // Asked again under the lock, since another thread may have finished the recovery while this
    // one waited.
    if (fs::exists(db_file, ec) || !fs::exists(enc_file, ec)) return std::nullopt;

    const std::string name = db_file.filename().string();
    const auto plain = newest_plain_copy(db_file);
    const fs::path wal = with_suffix(db_file, "-wal");
    // A journal still holding pages belongs to the plain database: only the plain
    // copy can take it back.
    Status usable = nonempty_file(wal) ? fail("the old journal still holds data")
                                       : check_encrypted_copy(enc_file, folder_of(db_file), plain);
    if (usable) {
        // The journal is empty or missing by now, as one with data makes the copy unusable above,
        // so removing it loses no pages.
        remove_quietly(wal);
        remove_quietly(with_suffix(db_file, "-shm"));
        if (auto r = rename_no_replace(enc_file, db_file); !r)
            return fmt::format("{}: couldn't finish the interrupted encryption ({})", name, r.error().text);
        return plain ? fmt::format("{}: finished the interrupted encryption (plain copy kept as {})", name,
                                   plain->filename().string())
                     : fmt::format("{}: finished the interrupted encryption", name);
    }
    if (!plain)
        return fmt::format("{}: the unfinished encrypted copy can't be used ({}); it stays as {}", name,
                           usable.error().text, enc_file.filename().string());
    // The encrypted copy is left behind. With the database back in place this function no longer
    // acts on it, and the next encrypt_one removes it before starting.
    if (auto r = rename_no_replace(*plain, db_file); !r)
        return fmt::format("{}: couldn't put the plain copy {} back ({})", name, plain->filename().string(),
                           r.error().text);
    return fmt::format("{}: the interrupted encryption was undone ({}); {} is back in place", name, usable.error().text,
                       plain->filename().string());
}

// A plain cache is moved away and sealed rather than converted, which leaves its path free for a
// new database.
std::optional<std::string> set_aside_plain_cache(const fs::path& db_file) {
    if (!can_encrypt() || !is_plain_sqlite(db_file)) return std::nullopt;
    std::scoped_lock lock(g_recover_mutex);
    if (!is_plain_sqlite(db_file)) return std::nullopt;
    const std::string name = db_file.filename().string();
    {
        // Whatever the journal holds goes into the file that is moved and sealed.
        auto db = DbConn::open(db_file, SQLITE_OPEN_READWRITE);
        // A failed open or checkpoint doesn't stop the move; pages still in the journal then
        // travel with the companion files below.
        if (db) {
            db->busy_timeout(30'000);
            (void)db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
    }
    const fs::path aside = free_name(with_suffix(db_file, fmt::format("{}-{}", kPlainCopyTag, unix_time_text())));
    if (auto r = rename_no_replace(db_file, aside); !r)
        return fmt::format("{}: the plain cache stays in place ({})", name, r.error().text);
    for (std::string_view companion : {"-wal", "-shm"}) {
        fs::path from = with_suffix(db_file, companion);
        std::error_code ec;
        // SQLite finds a journal by the database's name, so the companions must take the new name
        // to stay with their file.
        if (fs::exists(from, ec)) (void)rename_with_retry(from, with_suffix(aside, companion));
    }
    std::error_code ec;
    // The size is checked before sealing. The message rounds down to whole megabytes: 5,767,168
    // bytes, or 5.5 MB, reads as 5 MB.
    auto size = fs::file_size(aside, ec);
    std::optional<std::string> problem;
    if (ec) {
        problem = ec.message();
    } else if (size > kSealCopyLimit) {
        problem = fmt::format("too big ({} MB)", size / 1'048'576);
    } else if (auto sealed = seal_file_in_place(aside); !sealed) {
        problem = sealed.error().text;
    }
    const std::string aside_name = aside.filename().string();
    // A file that couldn't be sealed still stays aside under its new name, and the line says why.
    return problem ? fmt::format("{}: plain cache moved aside as {} (not sealed: {})", name, aside_name, *problem)
                   : fmt::format("{}: plain cache moved aside as {} and sealed", name, aside_name);
}

// Fails only for a folder or key that can't be used. Trouble with a single database's recovery
// becomes a line in the result, and the rest goes on.
Result<std::vector<std::string>> prepare_data_folder(const fs::path& data_dir) {
    std::error_code ec;
    for (const fs::path& folder : {data_dir.parent_path(), data_dir}) {
        // A relative path of one part, such as data, has an empty parent.
        if (folder.empty()) continue;
        const auto type = fs::status(folder, ec).type();
        if (type != fs::file_type::not_found && type != fs::file_type::directory)
            return fail_os(not_a_folder_text(folder), ENOTDIR);
    }
    if (auto made = platform::create_private_folders(data_dir); !made)
        return std::unexpected(made.error().retold(folder_not_made_text(data_dir, made.error().text)));

    if (can_encrypt()) {
        const fs::path key_file = data_dir / kKeyFileName;
        const fs::path db_file = data_dir / kUserDbName;
        // Reading the key now stops a bad key file before any database is touched, and leaves the
        // key cached for the checks in recover_conversion.
        if (fs::symlink_status(key_file, ec).type() != fs::file_type::not_found) {
            if (auto key = database_key(data_dir); !key) return fail(key_unusable_text(key_file, key.error().text));
        } else if (is_encrypted_database(db_file)) {
            return fail(key_missing_text(key_file, db_file));
        }
    }

    std::vector<std::string> lines;
    for (std::string_view name : kConvertibleNames) {
        if (auto line = recover_conversion(data_dir / name)) lines.push_back(std::move(*line));
    }
    // Runs after the folder and key checks, so a folder refused above keeps its cache where it
    // was.
    if (auto line = set_aside_plain_cache(data_dir / kEsiCacheName)) lines.push_back(std::move(*line));
    return lines;
}

}  // namespace vantrel::core
