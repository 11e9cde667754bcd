#include "core/db/db_pool.hpp"

#include "core/db/db.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace vantrel::core {
namespace {

struct Pool {
    std::mutex mutex;
    pid_t pid = 0;
    fs::path path;
    std::optional<FileIdentity> file;
    std::vector<DbConn> idle;
};

Pool& pool() {
    static Pool p;
    return p;
}

std::optional<FileIdentity> identity_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Under the pool's mutex. A forked child inherits its parent's idle connections:
// it forgets them unclosed, as closing one would checkpoint under the parent.
void forget_other_process(Pool& p) {
    if (p.pid == ::getpid()) return;
    for (auto& db : p.idle) (void)db.release();
    p.idle.clear();
    p.pid = ::getpid();
}

// Under the pool's mutex: points the pool at the file now at path; the idle
// connections of any other file go to `stale`, to be closed outside the lock.
void follow(Pool& p, const fs::path& path, const std::optional<FileIdentity>& file, std::vector<DbConn>& stale) {
    if (p.path == path && p.file == file && file) return;
    for (auto& db : p.idle) stale.push_back(std::move(db));
    p.idle.clear();
    p.path = path;
    p.file = file;
}

}  // namespace

PooledDb::~PooledDb() {
    if (!db_) return;
    sqlite3* raw = db_.get();
    const bool clean = sqlite3_get_autocommit(raw) != 0 && sqlite3_next_stmt(raw, nullptr) == nullptr;
    const auto now = identity_of(path_);
    std::vector<DbConn> closing;
    if (clean && now && now == file_) {
        Pool& p = pool();
        std::scoped_lock lock(p.mutex);
        forget_other_process(p);
        follow(p, path_, now, closing);
        if (p.idle.size() < kPooledConnections) {
            p.idle.push_back(std::move(db_));
            return;   // `closing` is closed on the way out, after the lock
        }
    }
    closing.push_back(std::move(db_));
}

Result<PooledDb> pooled_db(const fs::path& path) {
    const auto file = identity_of(path);
    std::vector<DbConn> stale;
    std::optional<DbConn> lent;
    {
        Pool& p = pool();
        std::scoped_lock lock(p.mutex);
        forget_other_process(p);
        follow(p, path, file, stale);
        if (!p.idle.empty()) {
            lent = std::move(p.idle.back());
            p.idle.pop_back();
        }
    }
    stale.clear();
    if (lent) return PooledDb(std::move(*lent), path, file);
    auto db = TRY(open_db(path));
    // Looked at after the open, which creates a missing file.
    return PooledDb(std::move(db), path, identity_of(path));
}

void close_pooled_connections(const fs::path& path) {
    std::vector<DbConn> stale;
    Pool& p = pool();
    std::scoped_lock lock(p.mutex);
    forget_other_process(p);
    if (p.path != path) return;
    for (auto& db : p.idle) stale.push_back(std::move(db));
    p.idle.clear();
    p.file.reset();
}

}  // namespace vantrel::core
