// universe.db, the local copy of the game's static data: where it lives, how it
// is opened (plain SQLite, no key, no WAL, a 10 s busy wait, the schema script on
// every open), its meta keys, and the builder that writes a fresh file from an
// SdeData and swaps it in whole. The static-data update builds with
// build_universe_db; the lookups and every feature open it with open_universe_db.
#pragma once
#include "base/result.hpp"
#include "core/sde/sde_data.hpp"
#include "core/db/sqlite.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

namespace fs = std::filesystem;

// The schema version of the script below; a file whose meta "schema" is missing
// or lower holds no usable static data.
inline constexpr int64_t kUniverseSchemaVersion = 15;
inline constexpr std::string_view kUniverseLogTarget = "vantrel_core::sde";

// universe.db in the data folder, worked out afresh on every call.
fs::path universe_db_path();

// Opens (creating when missing) with the connection settings and runs the schema
// script, which only creates what is missing. Fails with SQLite's message.
Result<DbConn> open_universe_db(const fs::path& path);

// The meta value of `key`; nothing when the file cannot be opened or has no such
// row. Opening creates a missing file: test for it first if that matters.
std::optional<std::string> meta_get(const fs::path& path, std::string_view key);
Status meta_set(const fs::path& path, std::string_view key, std::string_view value);

// Writes a complete new database from `sde` beside `path` (path + ".tmp") and puts
// it in place of `path`; the file at `path` is untouched unless everything was
// written. meta gets "schema" = "15", "build" and "released".
Status build_universe_db(const fs::path& path, int64_t build, const SdeData& sde);

// The 21 item tables of `items` into the database at `path`, in one transaction.
Status write_item_tables(const fs::path& path, const SdeItems& items);

// Puts the database at `fresh` in place of the one at `path`: a rename when the
// file can be replaced, else a copy of every table in one transaction.
Status copy_fresh_tables(const fs::path& path, const fs::path& fresh);

// Deletes `path` and `path` + "-journal", ignoring every failure.
void remove_db_files(const fs::path& path);

// What the swap does to the file system; tests replace it, since on Linux a
// rename over an open file never fails.
struct SwapOps {
    std::function<Status(const fs::path& from, const fs::path& to)> rename;
    std::function<void(std::chrono::milliseconds)> sleep;
};
// Installs `ops` (empty members mean the real ones) and returns the previous set.
SwapOps set_swap_ops_for_tests(SwapOps ops);

}  // namespace vantrel::core
