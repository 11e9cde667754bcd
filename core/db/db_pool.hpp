// Long-lived connections to the user database, lent one at a time, so the
// settings, pages and jobs that read or write it stop opening it afresh.
// Called by the settings table and every page and job; the restore and set-aside
// steps empty it.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vantrel::core {

namespace fs = std::filesystem;

// How many idle connections the pool keeps; more may be lent at once, and the
// ones beyond this are closed when they come back. Enough for every thread of
// the dashboard's page pool (32) reading at once, so a burst of requests finds
// its connections waiting rather than opening (and closing) more.
inline constexpr size_t kPooledConnections = 32;

// The device and inode of the file a connection was opened on.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A connection lent by pooled_db, returned to the pool when it goes out of
// scope. One handed back inside a transaction, with a statement still open, or
// whose file is no longer the one at its path is closed instead.
class PooledDb {
public:
    PooledDb(DbConn db, fs::path path, std::optional<FileIdentity> file)
        : db_(std::move(db)), path_(std::move(path)), file_(file) {}
    PooledDb(PooledDb&&) noexcept = default;
    PooledDb& operator=(PooledDb&&) = delete;
    PooledDb(const PooledDb&) = delete;
    PooledDb& operator=(const PooledDb&) = delete;
    ~PooledDb();

    DbConn& operator*() { return db_; }
    DbConn* operator->() { return &db_; }

private:
    DbConn db_;
    fs::path path_;
    std::optional<FileIdentity> file_;
};

// What open_db gives (keyed, WAL, schema current), from the pool when it holds
// one for this file. The pool serves one database at a time: another path, or
// another file now at the path (moved, restored), starts it afresh.
Result<PooledDb> pooled_db(const fs::path& path);

// Closes the idle connections to the database at path, before it is moved.
void close_pooled_connections(const fs::path& path);

// A number that changes whenever the database at the path may have changed: a
// commit of any connection, this process's included (seen through PRAGMA
// data_version on a connection kept for it that never writes), or another file
// at the path. What a caller worked out of the database holds while it stays
// the same; 0 (the file can't be opened) confirms nothing.
uint64_t user_db_generation(const fs::path& path);

}  // namespace vantrel::core
