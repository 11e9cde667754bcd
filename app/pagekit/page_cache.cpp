#include "app/pagekit/page_cache.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/server/pages_changed.hpp"
#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "base/siphash.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMemoryLimit = 200;
constexpr int64_t kRowLimit = 200;
constexpr size_t kFreshnessLimit = 200;
constexpr double kVisitLifetime = 259200;   // a visit counts for three days
constexpr int64_t kRecentVisitRows = 12;
// The game's daily downtime: 11:00:00 to 11:14:59 UTC. ESI answers nothing useful then.
constexpr double kDowntimeStart = 39600, kDowntimeEnd = 40500;

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS snaps (key TEXT PRIMARY KEY, html TEXT NOT NULL, built REAL NOT NULL, "
    "ms INTEGER NOT NULL, used REAL NOT NULL, uses INTEGER NOT NULL DEFAULT 0); "
    "CREATE TABLE IF NOT EXISTS visits (key TEXT PRIMARY KEY, used REAL NOT NULL); "
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

std::mutex g_memory_lock;
std::map<std::string, Snapshot, std::less<>> g_memory;

std::mutex g_freshness_lock;
std::map<std::string, PageFreshness, std::less<>> g_freshness;

std::mutex g_reset_lock;
bool g_reset_done = false;

thread_local bool t_foreground_render = false;

bool contains(std::string_view html, std::string_view marker) { return html.find(marker) != std::string_view::npos; }

// Runs one statement with its binds, ignoring every failure: the cache must never fail a page.
template <class Bind>
void run_ignoring(core::DbConn& db, std::string_view sql, Bind&& bind) {
    auto st = db.prepare(sql);
    if (!st) return;
    bind(*st);
    (void)st->run();
}

bool is_unit_word(std::string_view w) {
    static constexpr std::array<std::string_view, 14> kUnits = {
        "d", "h", "m", "s", "sec", "min", "day", "secs", "mins", "hour", "days", "hours", "seconds", "minutes"};
    for (auto u : kUnits)
        if (u == w) return true;
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

std::optional<Snapshot> snap_get(std::string_view key) {
    std::optional<Snapshot> found;
    {
        std::lock_guard g(g_memory_lock);
        if (auto it = g_memory.find(key); it != g_memory.end()) found = it->second;
    }
    if (!found) {
        auto db = open_page_cache();
        if (!db) return std::nullopt;
        auto st = db->prepare("SELECT html, built FROM snaps WHERE key = ?1");
        if (!st) return std::nullopt;
        st->bind(1, key);
        auto row = st->step();
        if (!row || !*row) return std::nullopt;
        found = Snapshot{st->col_text(0), st->col_double(1)};
        std::lock_guard g(g_memory_lock);
        g_memory.insert_or_assign(std::string(key), *found);
    }
    if (found->built * 1000.0 < static_cast<double>(pages_changed_at().load())) return std::nullopt;
    if (auto db = open_page_cache()) {
        const double now = page_now();
        run_ignoring(*db, "UPDATE snaps SET used = ?2, uses = uses + 1 WHERE key = ?1", [&](core::Stmt& s) {
            s.bind(1, key);
            s.bind(2, now);
        });
    }
    return found;
}

void save_page_snapshot(std::string_view key, std::string_view html, int64_t render_ms) {
    if (contains(html, kWaitingMarker)) return;
    const bool keep = !contains(html, kLoadingMarker) && (render_ms >= 250 || contains(html, kKeepMarker));
    if (!keep) {
        {
            std::lock_guard g(g_memory_lock);
            if (auto it = g_memory.find(key); it != g_memory.end()) g_memory.erase(it);
        }
        // Also when memory had no copy: after a restart the file may still hold one
        // from a slower render, which must not be served again.
        if (auto db = open_page_cache())
            run_ignoring(*db, "DELETE FROM snaps WHERE key = ?1", [&](core::Stmt& s) { s.bind(1, key); });
        return;
    }
    const double now = page_now();
    {
        std::lock_guard g(g_memory_lock);
        g_memory.insert_or_assign(std::string(key), Snapshot{std::string(html), now});
        if (g_memory.size() > kMemoryLimit) {
            auto oldest = g_memory.begin();
            for (auto it = g_memory.begin(); it != g_memory.end(); ++it)
                if (it->second.built < oldest->second.built) oldest = it;
            g_memory.erase(oldest);
        }
    }
    auto db = open_page_cache();
    if (!db) return;
    run_ignoring(*db,
                 "INSERT INTO snaps (key, html, built, ms, used, uses) VALUES (?1, ?2, ?3, ?4, ?3, 0) "
                 "ON CONFLICT(key) DO UPDATE SET html = excluded.html, built = excluded.built, ms = excluded.ms",
                 [&](core::Stmt& s) {
                     s.bind(1, key);
                     s.bind(2, html);
                     s.bind(3, now);
                     s.bind(4, render_ms);
                 });
    run_ignoring(*db, "DELETE FROM snaps WHERE key NOT IN (SELECT key FROM snaps ORDER BY used DESC LIMIT ?1)",
                 [&](core::Stmt& s) { s.bind(1, kRowLimit); });
}

void forget_all_snapshots() {
    {
        std::lock_guard g(g_memory_lock);
        g_memory.clear();
    }
    if (auto db = open_page_cache()) (void)db->exec("DELETE FROM snaps; DELETE FROM visits;");
}

void visits_record(std::string_view key) {
    if (!visit_worth_recording(key)) return;
    auto db = open_page_cache();
    if (!db) return;
    const double now = page_now();
    run_ignoring(*db, "INSERT INTO visits (key, used) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET used = excluded.used",
                 [&](core::Stmt& s) {
                     s.bind(1, key);
                     s.bind(2, now);
                 });
    run_ignoring(*db, "DELETE FROM visits WHERE used < ?1", [&](core::Stmt& s) { s.bind(1, now - kVisitLifetime); });
}

std::vector<std::string> snap_recent_visits() {
    const double now = page_now();
    double time_of_day = std::fmod(now, 86400.0);
    if (time_of_day < 0) time_of_day += 86400.0;
    if (time_of_day >= kDowntimeStart && time_of_day < kDowntimeEnd) return {};

    struct Visit {
        std::string key;
        double used;
    };
    std::vector<Visit> visits;
    {
        auto db = open_page_cache();
        if (!db) return {};
        auto st = db->prepare("SELECT key, used FROM visits WHERE used >= ?1 ORDER BY used DESC LIMIT ?2");
        if (!st) return {};
        st->bind(1, now - kVisitLifetime);
        st->bind(2, kRecentVisitRows);
        for (;;) {
            auto row = st->step();
            if (!row || !*row) break;
            if (st->col_type(0) != SQLITE_TEXT) continue;
            visits.push_back({st->col_text(0), st->col_double(1)});
        }
    }
    std::vector<std::string> due;
    for (auto& v : visits) {
        if (!warmable_page(v.key)) continue;
        auto rec = page_freshness_get(v.key);
        bool is_due;
        if (!rec) {
            is_due = true;
        } else if (!rec->has_expiry) {
            // Such a page rests on no ESI data: it is refreshed only when visited.
            is_due = false;
        } else {
            // No earlier than the data expires and no more often than every five minutes
            // (or a hundred renders); a page last visited long before its render waits longer.
            double wait = std::fmax(std::fmax((rec->built - v.used) / 10.0, rec->render_seconds * 100.0), 300.0);
            double sum = rec->built + wait;
            double next = std::isnan(sum) ? rec->expiry : std::fmax(rec->expiry, sum);
            is_due = now >= next;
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

uint64_t page_fingerprint(std::string_view html) {
    std::string kept;
    kept.reserve(html.size());
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        if (!is_digit(html[i])) {
            kept.push_back(html[i++]);
            continue;
        }
        size_t run_end = i + 1;
        while (run_end < n && (is_digit(html[run_end]) || html[run_end] == ',' || html[run_end] == '.')) ++run_end;
        size_t word = run_end;
        if (word < n && html[word] == ' ') ++word;
        size_t word_end = word;
        while (word_end < n && is_word_char(html[word_end])) ++word_end;
        if (!is_unit_word(html.substr(word, word_end - word))) kept.append(html.substr(i, run_end - i));
        i = run_end;
    }
    std::string framed;
    framed.reserve(kept.size() + 8);
    const uint64_t len = kept.size();
    for (int b = 0; b < 8; ++b) framed.push_back(static_cast<char>(len >> (8 * b)));
    framed += kept;
    return siphash13(0, 0, framed);
}

void mark_snapshots_stale_on_setting() {
    if (!in_foreground_render()) return;
    pages_changed_at().store(page_now_ms());
}

void reset_page_cache_for_tests() {
    {
        std::lock_guard g(g_memory_lock);
        g_memory.clear();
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

size_t snapshot_memory_size() {
    std::lock_guard g(g_memory_lock);
    return g_memory.size();
}

bool snapshot_memory_has(std::string_view key) {
    std::lock_guard g(g_memory_lock);
    return g_memory.contains(key);
}

}  // namespace vantrel::app
