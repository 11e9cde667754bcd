// library.db, the reference library's own file: the one opener (schema and
// connection settings, never a migration), the kept values (put, text, JSON),
// the made-from text that says whether the built Library is current, the
// failure texts, and every statement any part of the Library runs on the file.
// The refresh, the rebuild, the prices and the index loader each open their
// own connection with open_library_db and close it when their work ends.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLibraryLogTarget = "vantrel::library";
inline constexpr std::string_view kLibraryFileName = "library.db";

// The openings of the Library's failure texts; the database error's text follows.
inline constexpr std::string_view kLibraryCantOpen = "The Library's file can't be opened: ";
inline constexpr std::string_view kLibraryCantWrite = "The Library's file can't be written: ";
inline constexpr std::string_view kLibraryCantRead = "The Library's file can't be read: ";

// The rules the built lists follow; the first item of the made-from text and
// the kept "rules" value.
inline constexpr int64_t kLibraryRulesVersion = 1;

// The kept keys.
inline constexpr std::string_view kKeptWikiTried = "wiki_tried";
inline constexpr std::string_view kKeptWikiAt = "wiki_at";
inline constexpr std::string_view kKeptPrices = "prices";
inline constexpr std::string_view kKeptMadeFrom = "made_from";
inline constexpr std::string_view kKeptLists = "lists";
inline constexpr std::string_view kKeptCounts = "counts";
inline constexpr std::string_view kKeptLeftOut = "left_out";
inline constexpr std::string_view kKeptRules = "rules";
inline constexpr std::string_view kKeptLossSince = "loss_since";

// Every statement run on library.db, exactly so; values are always bound.
inline constexpr std::string_view kKeptPutSql = "INSERT OR REPLACE INTO kept VALUES (?1, ?2)";
inline constexpr std::string_view kKeptGetSql = "SELECT value FROM kept WHERE key = ?1";
inline constexpr std::string_view kDeleteLossSinceSql = "DELETE FROM kept WHERE key = 'loss_since'";
inline constexpr std::string_view kPageRevsSql = "SELECT title, rev FROM pages";
inline constexpr std::string_view kPageLengthSql = "SELECT length(text) FROM pages WHERE title = ?1";
inline constexpr std::string_view kPageRevSetSql = "UPDATE pages SET rev = ?2 WHERE title = ?1";
inline constexpr std::string_view kPagePutSql = "INSERT OR REPLACE INTO pages VALUES (?1, ?2, ?3, ?4)";
inline constexpr std::string_view kPageDeleteSql = "DELETE FROM pages WHERE title = ?1";
inline constexpr std::string_view kMembersClearSql = "DELETE FROM members";
inline constexpr std::string_view kMemberPutSql = "INSERT OR IGNORE INTO members VALUES (?1, ?2)";
inline constexpr std::string_view kPagesReadSql = "SELECT title, edited, text FROM pages";
inline constexpr std::string_view kMembersReadSql = "SELECT category, title FROM members ORDER BY category, title";

// A transaction that writes takes the write lock when it begins: begun
// deferred, one that read first would fail at once with a busy snapshot
// when the other program wrote in between, instead of waiting its turn.
inline constexpr std::string_view kLibraryBeginSql = "BEGIN IMMEDIATE";
inline constexpr std::string_view kLibraryCommitSql = "COMMIT";
inline constexpr std::string_view kLibraryRollbackSql = "ROLLBACK";

inline constexpr int kLibraryBusyTimeoutMs = 10'000;

// library.db in the configuration's data folder.
std::filesystem::path library_db_path();

// Opens (creating the file and its folder when missing) through the program's
// one opener, so a new file is keyed like the other files of the data folder
// while a plain one stays plain; sets WAL and the 10-second busy wait and
// creates the three tables when missing. Fails with kLibraryCantOpen and the
// error's text.
Result<core::DbConn> open_library_db();

// kLibraryCantWrite followed by the database error's text, for every write
// failure of the refresh and the rebuild.
Error library_write_error(const Error& db_error);

// Writes one kept value; on failure the earlier value stays and the error is
// library_write_error's.
Status library_kept_put(core::DbConn& db, std::string_view key, std::string_view value);

// The kept text, or nothing when there is no row or the read fails (which is
// not reported).
std::optional<std::string> library_kept_text(core::DbConn& db, std::string_view key);

// The kept text read as exactly one JSON value (JSON white space may follow,
// at most 128 levels of nesting); JSON null when there is none or it isn't JSON.
boost::json::value library_kept_get(core::DbConn& db, std::string_view key);

// The four items "rules released wiki_at prices.at" joined by single blanks:
// the rules version, the static data's release ("" when universe.db can't be
// read, which is never created), the kept wiki_at text as kept ("" when none)
// and the kept prices' "at" as compact JSON ("null" when none). Compared only
// whole, with the kept made_from. Never fails.
std::string library_made_from(core::DbConn& db);

// Removes the stored page; gives the rows removed or the database's error
// unchanged, for the caller to word.
Result<int> delete_wiki_page(core::DbConn& db, std::string_view title);

// The static data's release, by `sql` (which binds "released" as ?1 when it
// has a parameter) over universe.db opened read-only; "" when the file can't
// be opened, the statement fails, or the first row's value is no text.
std::string universe_released(std::string_view sql);
inline constexpr std::string_view kReleasedBoundSql = "SELECT value FROM meta WHERE key = ?1";
inline constexpr std::string_view kReleasedSql = "SELECT value FROM meta WHERE key = 'released'";

// A Unix time as the kept values write it: plain_decimal_text.
std::string library_time_text(double unix_seconds);
// A kept time text read back; nothing when it is missing, not a finite
// decimal number, or has anything around it.
std::optional<double> read_library_time(const std::optional<std::string>& text);

}  // namespace vantrel::app
