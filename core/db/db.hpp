// The one opener every database of the program except universe.db goes through
// (open_connection, which keys it), and the opener of the user database that
// brings vantrel.db's schema up to date (open_db). Pages and jobs borrow its
// connections from the pool (db_pool); only steps that need a connection of
// their own (restore, conversion, setting a file aside) open one.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <filesystem>

namespace vantrel::core {

namespace fs = std::filesystem;

// The schema version the migration ladder ends at; newer files are left as they are.
inline constexpr int64_t kSchemaVersion = 11;

// The user database's path (vantrel.db in the data folder).
fs::path db_path();

// Opens (creating when missing) and keys one database with the folder's key;
// a plain SQLite file stays plain.
Result<DbConn> open_connection(const fs::path& path);

// open_connection plus a 30-second busy timeout, the WAL journal and every
// migration step the file still lacks.
Result<DbConn> open_db(const fs::path& path);

}  // namespace vantrel::core
