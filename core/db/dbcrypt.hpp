// The data folder's database key (db.key, sealed, made once, cached per process),
// keying connections with it, and bringing plain databases of earlier versions
// under encryption. Called by the openers, backups, the start-up of both programs.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

inline constexpr std::string_view kKeyFileName = "db.key";
inline constexpr std::string_view kUserDbName = "vantrel.db";
inline constexpr std::string_view kEsiCacheName = "esi_cache.db";
// The databases a conversion, the plain listings and the plain copies concern, in order.
inline constexpr std::string_view kConvertibleNames[] = {"vantrel.db", "static_cache.db", "page_cache.db"};
// The desktop's size limit for sealing a plain copy (256 MiB).
inline constexpr uint64_t kSealCopyLimit = 268'435'456;

inline constexpr std::string_view kKeyDamaged = "The database key file is damaged.";
inline constexpr std::string_view kCopyMismatch = "the encrypted copy didn't match";

// Why a command or the dashboard can't start on the data folder.
std::string not_a_folder_text(const fs::path& path);
std::string folder_not_made_text(const fs::path& path, std::string_view problem);
std::string key_missing_text(const fs::path& key_file, const fs::path& db_file);
std::string key_unusable_text(const fs::path& key_file, std::string_view problem);

// The name a file is moved aside to: wanted itself when nothing has it, else
// wanted + "-2", "-3", ... Names carry whole seconds, and two moves within one
// second must not replace the first one's file.
fs::path free_name(const fs::path& wanted);

// True when the linked SQLite encrypts (worked out once per process).
bool can_encrypt();

// True when the file starts with the plain SQLite header; a missing file, one
// that can't be read or one shorter than the header is not plain. Safe while
// this process holds connections to the file.
bool is_plain_sqlite(const fs::path& file);
// The same for an open connection's database file.
bool is_plain_sqlite(const DbConn& db);

// The folder's 64-digit key text, made and sealed into db.key the first time.
// No key is made while an encrypted vantrel.db is in the folder.
Result<std::string> database_key(const fs::path& folder);

// The folder's key in SQLCipher's raw-key form; the caller wipes it once used.
Result<std::string> raw_database_key(const fs::path& folder);

// SQLCipher's raw-key form of a key text: x'<64 digits>' (as the value SQLCipher
// receives; in SQL it is written inside double quotes).
std::string raw_key_value(std::string_view key_hex);

// Keys a freshly opened connection with its folder's key, unless the file is
// plain or the build can't encrypt. A missing key is an error of code 23.
Status apply_database_key(DbConn& db, const fs::path& db_file);

// Copies every table of the open database into dest through ATTACH ... AS alias
// and sqlcipher_export, keyed with key (the value SQLCipher receives: a password,
// a raw key or "" for a plain copy), and gives the copy the user_version given.
Status export_database(DbConn& db, const fs::path& dest, std::string_view key, int64_t version, std::string_view alias);

using TableCensus = std::vector<std::pair<std::string, int64_t>>;
Result<TableCensus> list_tables(DbConn& db);

// Converts the folder's plain databases; one report line per database that was plain.
std::vector<std::string> encrypt_database(const fs::path& data_dir);

std::vector<std::string> find_plain_databases(const fs::path& data_dir);

// True when file_name is a plain copy's name of db_name: db_name + ".plain-backup",
// with or without the seconds a later copy carries.
bool is_plain_copy_name(std::string_view file_name, std::string_view db_name);

// A conversion interrupted between its renames leaves a database missing with
// its encrypted copy and plain copy beside it: puts the verified encrypted copy
// in place, else the newest plain copy back. Nothing to do gives nothing.
std::optional<std::string> recover_conversion(const fs::path& db_file);

// A plain cache from before caches were keyed holds pilots' private replies:
// it is moved aside (and sealed), so the next open creates it encrypted.
std::optional<std::string> set_aside_plain_cache(const fs::path& db_file);

// What both programs run on the data folder before anything opens a database:
// the two above for every database they concern, with lines to log (one per
// action). It fails, naming the path, when the home or data folder is not a
// folder, or the key is damaged, or missing beside an encrypted vantrel.db:
// every use of the data would fail after it, or a new key would be made that
// can't open the user's data.
Result<std::vector<std::string>> prepare_data_folder(const fs::path& data_dir);

}  // namespace vantrel::core
