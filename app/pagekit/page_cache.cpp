#include "app/pagekit/page_cache.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/server/pages_changed.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "vantrel";
constexpr size_t kMemoryLimit = 200;
constexpr int64_t kRowLimit = 200;
constexpr size_t kFreshnessLimit = 200;
constexpr double kVisitLifetime = 259200;   // a visit counts for three days
constexpr int64_t kRecentVisitRows = 12;
// The game's daily downtime: 11:00:00 to 11:14:59 UTC. ESI answers nothing useful then.
constexpr double kDowntimeStart = 39600, kDowntimeEnd = 40500;
// Batched visits or use counts of this many keys wake the writer, so memory stays small
// while nothing reads them.
constexpr size_t kBatchLimit = 256;

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS snaps (key TEXT PRIMARY KEY, html TEXT NOT NULL, built REAL NOT NULL, "
    "ms INTEGER NOT NULL, used REAL NOT NULL, uses INTEGER NOT NULL DEFAULT 0); "
    "CREATE TABLE IF NOT EXISTS visits (key TEXT PRIMARY KEY, used REAL NOT NULL); "
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Lock order: the memory lock before the outbox's; the file's before the outbox's.
// The outbox's lock is taken last and never held across a statement.

std::mutex g_memory_lock;
std::map<std::string, SharedSnapshot, std::less<>> g_memory;

std::mutex g_freshness_lock;
std::map<std::string, PageFreshness, std::less<>> g_freshness;

std::mutex g_reset_lock;
bool g_reset_done = false;

thread_local bool t_foreground_render = false;

// ---- changes on their way to the file ----

// Uses of a snapshot counted since they were last written.
struct Use {
    double used = 0;
    int64_t uses = 0;
};

struct Change {
    enum class Kind { Store, Forget, ForgetAll } kind;
    std::string key;
    SharedSnapshot snap;   // what a store writes
    int64_t ms = 0;
    // The key's uses counted before this change: written first, as they happened.
    std::optional<Use> use_before;
};

// The latest change of a key that is not in the file yet: what a read must see.
struct Unwritten {
    uint64_t seq = 0;
    SharedSnapshot snap;   // null: forgotten
};

struct Outbox {
    std::mutex mu;
    std::condition_variable wake;
    std::vector<Change> changes;   // in the order they were made
    std::map<std::string, Use, std::less<>> uses;
    std::map<std::string, double, std::less<>> visits;
    std::map<std::string, Unwritten, std::less<>> unwritten;
    uint64_t next_seq = 1;
    uint64_t written_seq = 0;    // every change up to this one is in the file
    uint64_t forgotten_at = 0;   // the last forget_all_snapshots: the file says nothing till it is written
    // Keys the file may hold (a superset once read), so a page that has no
    // snapshot is answered without going to the file.
    std::set<std::string, std::less<>> file_keys;
    bool keys_loaded = false;
    bool writer_running = false;
    bool closing = false;   // the process ends without a stop: the writer ends at once
};

// Never destroyed: the writer may still run while static destructors do.
Outbox& outbox() {
    static Outbox* o = new Outbox;
    return *o;
}

// ---- the file ----

struct CacheFile {
    std::mutex mu;   // one user of the connection at a time; held across a whole drain
    std::optional<core::DbConn> db;
    fs::path dir;    // the data folder db lives in
};

CacheFile& cache_file() {
    static CacheFile* f = new CacheFile;
    return *f;
}


// Runs one statement with its binds, ignoring every failure: the cache must never fail a page.
template <class Bind>
void run_ignoring(core::DbConn& db, std::string_view sql, Bind&& bind) {
    auto st = db.prepare(sql);
    if (!st) return;
    bind(*st);
    (void)st->run();
}

void load_file_keys(core::DbConn& db) {
    std::vector<std::string> keys;
    if (auto st = db.prepare("SELECT key FROM snaps")) {
        for (;;) {
            auto row = st->step();
            if (!row || !*row) break;
            if (st->col_type(0) == SQLITE_TEXT) keys.push_back(st->col_text(0));
        }
    }
    auto& o = outbox();
    std::lock_guard g(o.mu);
    for (auto& k : keys) o.file_keys.insert(std::move(k));
    o.keys_loaded = true;
}

// Under the file's lock: the open connection to the data folder's file, opened
// (again, when the folder changed) on first use.
core::DbConn* connection(CacheFile& f) {
    fs::path dir = core::config()->data_dir;
    if (f.db && f.dir == dir) return &*f.db;
    f.db.reset();
    auto db = open_page_cache();
    if (!db) return nullptr;
    f.db = std::move(*db);
    f.dir = std::move(dir);
    load_file_keys(*f.db);
    return &*f.db;
}

struct Drain {
    std::vector<Change> changes;
    std::map<std::string, Use, std::less<>> uses;
    std::map<std::string, double, std::less<>> visits;
    uint64_t last_seq = 0;
    bool empty() const { return changes.empty() && uses.empty() && visits.empty(); }
};

Drain take_outbox() {
    auto& o = outbox();
    std::lock_guard g(o.mu);
    Drain d;
    d.changes.swap(o.changes);
    d.uses.swap(o.uses);
    d.visits.swap(o.visits);
    d.last_seq = o.next_seq - 1;
    return d;
}

void write_use(core::Stmt& st, std::string_view key, const Use& use) {
    st.reset();
    st.bind(1, key).bind(2, use.used).bind(3, use.uses);
    (void)st.run();
}

// The changes in order, then the batched uses and visits, then the trims, which
// read what was just written.
void write_changes(core::DbConn& db, const Drain& d) {
    auto use = db.prepare("UPDATE snaps SET used = ?2, uses = uses + ?3 WHERE key = ?1");
    bool stored = false;
    for (const Change& c : d.changes) {
        if (c.use_before && use) write_use(*use, c.key, *c.use_before);
        switch (c.kind) {
            case Change::Kind::Store:
                stored = true;
                run_ignoring(db,
                             "INSERT INTO snaps (key, html, built, ms, used, uses) VALUES (?1, ?2, ?3, ?4, ?3, 0) "
                             "ON CONFLICT(key) DO UPDATE SET html = excluded.html, built = excluded.built, ms = excluded.ms",
                             [&](core::Stmt& s) { s.bind(1, c.key).bind(2, c.snap->html).bind(3, c.snap->built).bind(4, c.ms); });
                break;
            case Change::Kind::Forget:
                run_ignoring(db, "DELETE FROM snaps WHERE key = ?1", [&](core::Stmt& s) { s.bind(1, c.key); });
                break;
            case Change::Kind::ForgetAll:
                (void)db.exec("DELETE FROM snaps; DELETE FROM visits;");
                break;
        }
    }
    if (use)
        for (const auto& [key, u] : d.uses) write_use(*use, key, u);
    if (!d.visits.empty()) {
        double latest = 0;
        if (auto st = db.prepare("INSERT INTO visits (key, used) VALUES (?1, ?2) "
                                 "ON CONFLICT(key) DO UPDATE SET used = excluded.used")) {
            for (const auto& [key, used] : d.visits) {
                st->reset();
                st->bind(1, key).bind(2, used);
                (void)st->run();
                latest = std::max(latest, used);
            }
        }
        run_ignoring(db, "DELETE FROM visits WHERE used < ?1", [&](core::Stmt& s) { s.bind(1, latest - kVisitLifetime); });
    }
    if (stored)
        run_ignoring(db, "DELETE FROM snaps WHERE key NOT IN (SELECT key FROM snaps ORDER BY used DESC LIMIT ?1)",
                     [&](core::Stmt& s) { s.bind(1, kRowLimit); });
}

// One transaction for the whole drain: one commit however much was batched.
void write_drain(core::DbConn& db, const Drain& d) {
    const bool in_transaction = db.exec("BEGIN IMMEDIATE").has_value();
    write_changes(db, d);
    if (in_transaction && !db.exec("COMMIT")) (void)db.exec("ROLLBACK");
}

// Under the file's lock, so drains land in the order they were taken.
void drain_locked(CacheFile& f) {
    Drain d = take_outbox();
    if (d.empty()) return;
    if (core::DbConn* db = connection(f)) write_drain(*db, d);
    auto& o = outbox();
    std::lock_guard g(o.mu);
    std::erase_if(o.unwritten, [&](const auto& e) { return e.second.seq <= d.last_seq; });
    o.written_seq = std::max(o.written_seq, d.last_seq);
}

bool work_waiting(const Outbox& o) {
    return !o.changes.empty() || o.uses.size() >= kBatchLimit || o.visits.size() >= kBatchLimit;
}

// The writer's round, once the file is its own: another caller's flush may have
// written what woke it meanwhile, and then the use counts batched since stay
// batched, as reads leave them. At the stop everything left is written.
void writer_drain(bool stopping) {
    auto& f = cache_file();
    std::lock_guard g(f.mu);
    if (!stopping) {
        auto& o = outbox();
        std::lock_guard l(o.mu);
        if (!work_waiting(o)) return;
    }
    drain_locked(f);
}

// The writer: applies the outbox whenever there is something to write, and
// everything that is left once the program stops.
void writer_loop() {
    auto& o = outbox();
    for (;;) {
        // Asked afresh each time round: a test may have put a new stop signal in place.
        const std::stop_token stop = shutdown_token();
        bool closing;
        {
            std::stop_callback on_stop(stop, [&o] {
                std::lock_guard g(o.mu);
                o.wake.notify_all();
            });
            std::unique_lock l(o.mu);
            o.wake.wait(l, [&] { return stop.stop_requested() || o.closing || work_waiting(o); });
            closing = o.closing;
        }
        // Past main, the libraries a write needs may be gone already.
        if (closing) return;
        // The stop is read before the drain: one that comes while the drain runs
        // finds what was batched meanwhile still waiting, and the next round writes it.
        const bool stopping = stop.stop_requested();
        writer_drain(stopping);
        if (stopping) return;
    }
}

// Clears the writer's running flag when the last owner lets go: the writer when it
// ends, or the starter when the thread could not be started.
struct WriterRunning {
    ~WriterRunning() {
        auto& o = outbox();
        std::lock_guard g(o.mu);
        o.writer_running = false;
    }
};

// The writer's thread, owned here. It ends when the program's stop is asked for
// (the shutdown step writes what came after); should the process end without a
// stop, it is told to end and joined before this module's statics go.
struct WriterThread {
    std::mutex start_mu;
    std::thread thread;
    // Ends the writer and waits for it. Called at the stop, before the libraries
    // it writes through clean up at exit, and again (doing nothing) at exit.
    void close() {
        {
            auto& o = outbox();
            std::lock_guard g(o.mu);
            o.closing = true;
            o.wake.notify_all();
        }
        std::lock_guard g(start_mu);
        if (thread.joinable()) thread.join();
    }
    ~WriterThread() { close(); }
};

WriterThread& writer_thread() {
    static WriterThread w;
    return w;
}

void close_cache_file() {
    auto& f = cache_file();
    std::lock_guard g(f.mu);
    f.db.reset();
}

// Once anything waits to be written: whatever is still on its way when the
// program stops is written after its threads have ended.
void flush_at_shutdown() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        at_shutdown("page cache", [] {
            writer_thread().close();
            flush_page_cache();
            close_cache_file();
        });
    });
}

// Starts the writer; false when the system gave no thread.
bool start_writer(std::shared_ptr<WriterRunning> running) {
    auto& w = writer_thread();
    std::lock_guard g(w.start_mu);
    if (w.thread.joinable()) w.thread.join();   // the last writer has ended: it cleared the flag
    try {
        w.thread = std::thread([running = std::move(running)]() mutable {
            const auto clear = std::move(running);   // the flag goes down with the writer, however it ends
            try {
                writer_loop();
            } catch (const std::exception& e) {
                core::log_error(kLogTarget, "page cache writer failed: {}", e.what());
            } catch (...) {
                core::log_error(kLogTarget, "page cache writer failed");
            }
        });
        return true;
    } catch (const std::system_error& e) {
        core::log_warn(kLogTarget, "page cache writer: failed to spawn thread: {}", e.what());
        return false;
    }
}

// Wakes the writer, starting it when none runs. Without a writer (the system has no
// thread to give, or the program is stopping) the caller writes instead.
void wake_writer() {
    auto& o = outbox();
    {
        std::lock_guard g(o.mu);
        if (o.writer_running) {
            o.wake.notify_one();
            return;
        }
        if (o.closing) return;
        o.writer_running = true;
    }
    flush_at_shutdown();
    auto running = std::make_shared<WriterRunning>();
    if (!shutdown_requested() && start_writer(running)) return;
    running.reset();
    flush_page_cache();
}

// Under the outbox's lock: the key's uses counted so far, taken out of the batch.
std::optional<Use> take_use(Outbox& o, std::string_view key) {
    auto it = o.uses.find(key);
    if (it == o.uses.end()) return std::nullopt;
    Use u = it->second;
    o.uses.erase(it);
    return u;
}

// Under the memory lock, so file and memory get the changes in the same order.
void queue_store(std::string_view key, SharedSnapshot snap, int64_t ms) {
    auto& o = outbox();
    std::lock_guard g(o.mu);
    Change c{Change::Kind::Store, std::string(key), snap, ms, take_use(o, key)};
    o.unwritten.insert_or_assign(c.key, Unwritten{o.next_seq++, std::move(snap)});
    o.file_keys.insert(c.key);
    o.changes.push_back(std::move(c));
}

// Under the memory lock. False when the file cannot hold the key, or a forget
// of it is already on its way: nothing to do.
bool queue_forget(std::string_view key) {
    auto& o = outbox();
    std::lock_guard g(o.mu);
    const auto pending = o.unwritten.find(key);
    const bool forget_pending = pending != o.unwritten.end() && !pending->second.snap;
    const bool may_hold = !o.keys_loaded || o.file_keys.contains(key) || pending != o.unwritten.end();
    if (!may_hold || forget_pending) {
        o.uses.erase(std::string(key));
        return false;
    }
    Change c{Change::Kind::Forget, std::string(key), nullptr, 0, take_use(o, key)};
    o.unwritten.insert_or_assign(c.key, Unwritten{o.next_seq++, nullptr});
    if (auto it = o.file_keys.find(key); it != o.file_keys.end()) o.file_keys.erase(it);
    o.changes.push_back(std::move(c));
    return true;
}

void count_use(std::string_view key, double now) {
    auto& o = outbox();
    bool full;
    {
        std::lock_guard g(o.mu);
        auto it = o.uses.find(key);
        if (it == o.uses.end()) it = o.uses.emplace(std::string(key), Use{}).first;
        it->second.used = now;
        ++it->second.uses;
        full = o.uses.size() >= kBatchLimit;
    }
    flush_at_shutdown();
    if (full) wake_writer();
}

// Under the outbox's lock: what the changes on their way say of the key, when
// they decide it (a stored or forgotten snapshot).
std::optional<SharedSnapshot> unwritten_answer(const Outbox& o, std::string_view key) {
    if (auto it = o.unwritten.find(key); it != o.unwritten.end()) return it->second.snap;
    if (o.forgotten_at > o.written_seq) return SharedSnapshot();
    return std::nullopt;
}

// A snapshot that memory does not hold: a change still on its way, or the file.
SharedSnapshot snapshot_beyond_memory(std::string_view key) {
    auto& o = outbox();
    uint64_t seq_before;
    {
        std::lock_guard g(o.mu);
        if (auto decided = unwritten_answer(o, key)) return *decided;
        if (o.keys_loaded && !o.file_keys.contains(key)) return nullptr;
        seq_before = o.next_seq;
    }
    std::optional<Snapshot> row_read;
    {
        auto& f = cache_file();
        std::lock_guard g(f.mu);
        core::DbConn* db = connection(f);
        if (!db) return nullptr;
        auto st = db->prepare("SELECT html, built FROM snaps WHERE key = ?1");
        if (!st) return nullptr;
        st->bind(1, key);
        if (auto row = st->step(); row && *row) row_read = Snapshot{st->col_text(0), st->col_double(1)};
    }
    SharedSnapshot read;
    if (row_read) {
        row_read->shown = page_fingerprint(row_read->html);
        read = std::make_shared<const Snapshot>(std::move(*row_read));
    }
    std::lock_guard m(g_memory_lock);
    std::lock_guard g(o.mu);
    // A change made while the file was read wins over what the file held. One that
    // may already be written leaves memory alone: the row read must not outlive it.
    if (auto decided = unwritten_answer(o, key)) return *decided;
    const bool untouched = o.next_seq == seq_before;
    if (!read) {
        if (untouched) o.file_keys.erase(std::string(key));
        return nullptr;
    }
    if (!untouched) return read;
    return g_memory.try_emplace(std::string(key), std::move(read)).first->second;
}


}  // namespace

ForegroundRender::ForegroundRender() : previous_(t_foreground_render) { t_foreground_render = true; }
ForegroundRender::~ForegroundRender() { t_foreground_render = previous_; }
bool in_foreground_render() { return t_foreground_render; }

std::string build_stamp() {
    std::string stamp = fmt::format("{}:", core::kVersion);
    struct stat st {};
    if (::stat("/proc/self/exe", &st) != 0) return stamp;
    return fmt::format("{}{}:{}", stamp, static_cast<long long>(st.st_size),
                       st.st_mtime < 0 ? 0LL : static_cast<long long>(st.st_mtime));
}

void page_cache_build_reset(core::DbConn& db, std::string_view stamp) {
    auto st = db.prepare("SELECT value FROM meta WHERE key = 'build'");
    if (st) {
        auto row = st->step();
        if (row && *row && st->col_text(0) == stamp) return;
    }
    (void)db.exec("DELETE FROM snaps");
    run_ignoring(db, "INSERT INTO meta (key, value) VALUES ('build', ?1) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 [&](core::Stmt& s) { s.bind(1, stamp); });
}

std::optional<core::DbConn> open_page_cache() {
    fs::path dir = core::config()->data_dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    auto db = core::open_connection(dir / "page_cache.db");
    if (!db) return std::nullopt;
    sqlite3_busy_timeout(db->get(), 2000);
    if (!db->exec("PRAGMA journal_mode=WAL")) return std::nullopt;
    // A cache: a commit lost to a power cut costs a render, not data.
    if (!db->exec("PRAGMA synchronous=NORMAL")) return std::nullopt;
    if (!db->exec(kSchema)) return std::nullopt;
    {
        std::lock_guard g(g_reset_lock);
        if (!g_reset_done) {
            g_reset_done = true;
            page_cache_build_reset(*db, build_stamp());
        }
    }
    return std::move(*db);
}

SharedSnapshot snap_get(std::string_view key) {
    SharedSnapshot found;
    {
        std::lock_guard g(g_memory_lock);
        if (auto it = g_memory.find(key); it != g_memory.end()) found = it->second;
    }
    if (!found) found = snapshot_beyond_memory(key);
    if (!found) return nullptr;
    if (found->built * 1000.0 < static_cast<double>(pages_changed_at().load())) return nullptr;
    count_use(key, page_now());
    return found;
}

void save_page_snapshot(std::string_view key, std::string_view html, int64_t render_ms) {
    if (has_page_marker(html, kWaitingMarker)) return;
    const bool keep = !has_page_marker(html, kLoadingMarker) && (render_ms >= 250 || has_page_marker(html, kKeepMarker));
    bool wake = true;
    if (!keep) {
        SharedSnapshot dropped;   // freed after the lock
        std::lock_guard g(g_memory_lock);
        if (auto it = g_memory.find(key); it != g_memory.end()) {
            dropped = std::move(it->second);
            g_memory.erase(it);
        }
        // Also when memory had no copy: after a restart the file may still hold one
        // from a slower render, which must not be served again.
        wake = queue_forget(key);
    } else {
        // Made whole before anyone can see it, fingerprint included: every answer
        // from it shares these bytes.
        auto snap = std::make_shared<const Snapshot>(Snapshot{std::string(html), page_now(), page_fingerprint(html)});
        SharedSnapshot replaced, evicted;   // freed after the lock
        std::lock_guard g(g_memory_lock);
        if (auto [it, added] = g_memory.try_emplace(std::string(key), snap); !added)
            replaced = std::exchange(it->second, snap);
        if (g_memory.size() > kMemoryLimit) {
            auto oldest = g_memory.begin();
            for (auto it = g_memory.begin(); it != g_memory.end(); ++it)
                if (it->second->built < oldest->second->built) oldest = it;
            evicted = std::move(oldest->second);
            g_memory.erase(oldest);
        }
        queue_store(key, std::move(snap), render_ms);
    }
    if (wake) wake_writer();
}

void forget_all_snapshots() {
    {
        std::lock_guard m(g_memory_lock);
        g_memory.clear();
        auto& o = outbox();
        std::lock_guard g(o.mu);
        o.changes.push_back(Change{Change::Kind::ForgetAll, {}, nullptr, 0, std::nullopt});
        o.forgotten_at = o.next_seq++;
        // What was batched or on its way goes with the rows.
        o.uses.clear();
        o.visits.clear();
        o.unwritten.clear();
        o.file_keys.clear();
    }
    wake_writer();
}

void visits_record(std::string_view key) {
    if (!visit_worth_recording(key)) return;
    const double now = page_now();
    auto& o = outbox();
    bool full;
    {
        std::lock_guard g(o.mu);
        o.visits.insert_or_assign(std::string(key), now);
        full = o.visits.size() >= kBatchLimit;
    }
    flush_at_shutdown();
    if (full) wake_writer();
}

void flush_page_cache() {
    auto& f = cache_file();
    std::lock_guard g(f.mu);
    drain_locked(f);
}

std::vector<std::string> snap_recent_visits() {
    const double now = page_now();
    double time_of_day = std::fmod(now, 86400.0);
    if (time_of_day < 0) time_of_day += 86400.0;
    if (time_of_day >= kDowntimeStart && time_of_day < kDowntimeEnd) return {};

    std::vector<PageVisit> visits;
    {
        auto& f = cache_file();
        std::lock_guard g(f.mu);
        drain_locked(f);   // the visits batched so far count
        core::DbConn* db = connection(f);
        if (!db) return {};
        auto st = db->prepare("SELECT key, used FROM visits WHERE used >= ?1 ORDER BY used DESC LIMIT ?2");
        if (!st) return {};
        st->bind(1, now - kVisitLifetime);
        st->bind(2, kRecentVisitRows);
        for (;;) {
            auto row = st->step();
            if (!row || !*row) break;
            if (st->col_type(0) != SQLITE_TEXT) continue;
            std::string key = st->col_text(0);
            if (!warmable_page(key)) continue;
            visits.push_back({std::move(key), st->col_double(1)});
        }
    }
    return select_due_pages(std::move(visits), now);
}

std::vector<std::string> select_due_pages(std::vector<PageVisit> visits, double now) {
    std::vector<std::string> due;
    for (auto& v : visits) {
        auto rec = page_freshness_get(v.key);
        bool is_due;
        if (!rec) {
            is_due = true;
        } else if (!rec->has_expiry) {
            // Such a page rests on no ESI data: it is refreshed only when visited.
            is_due = false;
        } else {
            // fmax takes the number of a number and a NaN, which is how a render
            // time, idle time or expiry that isn't a number drops out of the rule.
            const double idle = (rec->built - v.used) / 10.0;
            const double least = std::fmax(rec->render_seconds * 100.0, 300.0);
            const double next = rec->built + std::fmax(idle, least);
            const double due_at = std::isnan(next) ? rec->expiry : std::fmax(rec->expiry, next);
            is_due = !std::isnan(due_at) && now >= due_at;
        }
        if (is_due) due.push_back(std::move(v.key));
    }
    return due;
}

void freshness_put(std::string_view key, const PageFreshness& record) {
    std::lock_guard g(g_freshness_lock);
    if (g_freshness.size() > kFreshnessLimit - 1) {
        std::erase_if(g_freshness, [&](const auto& e) { return e.second.built <= record.built - 3600; });
        if (g_freshness.size() >= kFreshnessLimit && !g_freshness.contains(key)) {
            auto oldest = g_freshness.begin();
            for (auto it = g_freshness.begin(); it != g_freshness.end(); ++it)
                if (it->second.built < oldest->second.built) oldest = it;
            g_freshness.erase(oldest);
        }
    }
    g_freshness.insert_or_assign(std::string(key), record);
}

std::optional<PageFreshness> page_freshness_get(std::string_view key) {
    std::lock_guard g(g_freshness_lock);
    if (auto it = g_freshness.find(key); it != g_freshness.end()) return it->second;
    return std::nullopt;
}

void mark_snapshots_stale_on_setting() {
    if (!in_foreground_render()) return;
    pages_changed_at().store(page_now_ms());
}

void reset_page_cache_for_tests() {
    // The writer of the run before ends: a new one waits on the stop signal in
    // place now (a test may have put a fresh one in since).
    writer_thread().close();
    flush_page_cache();
    close_cache_file();
    {
        std::lock_guard m(g_memory_lock);
        g_memory.clear();
        auto& o = outbox();
        std::lock_guard g(o.mu);
        o.file_keys.clear();
        o.keys_loaded = false;
        o.closing = false;   // the next change starts a writer again
    }
    {
        std::lock_guard g(g_freshness_lock);
        g_freshness.clear();
    }
    {
        std::lock_guard g(g_reset_lock);
        g_reset_done = false;
    }
    pages_changed_at().store(0);
}

void install_page_cache_setting_hook() {
    core::on_setting_change([](std::string_view) { mark_snapshots_stale_on_setting(); });
}

void look_at_page_cache_for_tests(const std::function<void(core::DbConn&)>& look) {
    auto& f = cache_file();
    std::lock_guard g(f.mu);
    if (core::DbConn* db = connection(f)) look(*db);
}

size_t snapshot_memory_size() {
    std::lock_guard g(g_memory_lock);
    return g_memory.size();
}

bool snapshot_memory_has(std::string_view key) {
    std::lock_guard g(g_memory_lock);
    return g_memory.contains(key);
}

}  // namespace vantrel::app
