#include "core/db/db_pool.hpp"

#include "core/db/db.hpp"
#include "core/storage/own_changes.hpp"
#include "base/probe_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string_view>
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

void forget_watcher(const fs::path& path);

void close_pooled_connections(const fs::path& path) {
    forget_watcher(path);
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

namespace vantrel::core {
namespace {

// The connection user_db_generation asks; it only ever reads the version.
struct Watcher {
    std::mutex mutex;
    pid_t pid = 0;
    fs::path path;
    std::optional<FileIdentity> file;
    std::optional<DbConn> db;
    DataVersionWatch watch;   // of db
};

Watcher& watcher() {
    static Watcher w;
    return w;
}

ProbeCache& generation_cache() {
    static ProbeCache* cache = new ProbeCache(kOtherProgramsShowWithin);
    return *cache;
}

uint64_t read_generation(const fs::path& path);

}  // namespace

// The watcher's connection goes with the pool's, so that no connection stays on
// a file that is moved or rewritten; the next generation counts as a change.
void forget_watcher(const fs::path& path) {
    generation_cache().forget();
    Watcher& w = watcher();
    std::optional<DbConn> closing;
    std::scoped_lock lock(w.mutex);
    if (w.path != path || w.pid != ::getpid()) return;
    w.watch.close();
    closing = std::move(w.db);
    w.db.reset();
    w.file.reset();
}

// Asked for every page: the version is read again only when this process
// committed since, or the last reading is older than the period.
uint64_t user_db_generation(const fs::path& path) {
    const uint64_t key = std::hash<std::string_view>{}(path.native());
    return generation_cache().get(key, own_changes(), [&] { return read_generation(path); });
}

namespace {

uint64_t read_generation(const fs::path& path) {
    const auto file = identity_of(path);
    if (!file) return 0;
    Watcher& w = watcher();
    std::scoped_lock lock(w.mutex);
    if (w.pid != ::getpid()) {
        // A forked child forgets its parent's connection unclosed, as the pool does.
        w.watch.abandon();
        if (w.db) (void)w.db->release();
        w.db.reset();
        w.pid = ::getpid();
    }
    if (!w.db || w.path != path || w.file != file) {
        w.watch.close();
        w.db.reset();
        auto db = open_db(path);
        if (!db) return 0;
        w.db = std::move(*db);
        w.path = path;
        w.file = file;
        w.watch.opened();
    }
    return w.watch.generation(*w.db);
}

}  // namespace

}  // namespace vantrel::core
