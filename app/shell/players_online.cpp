#include "app/shell/players_online.hpp"

#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/config.hpp"

#include <atomic>
#include <limits>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

std::atomic<bool> g_refresh_running{false};

std::mutex g_starter_lock;
ThreadStarter& starter_slot() {
    static ThreadStarter s = [](std::string_view what, std::function<void()> work) {
        return spawn_detached(what, std::move(work));
    };
    return s;
}

// Clears the running flag when it goes, unless handed on.
struct RunningGuard {
    bool armed = true;
    ~RunningGuard() {
        if (armed) g_refresh_running.store(false);
    }
};

void start_refresh() {
    if (g_refresh_running.exchange(true)) return;   // one refresh at a time
    RunningGuard guard;
    ThreadStarter start;
    {
        std::scoped_lock l(g_starter_lock);
        start = starter_slot();
    }
    // The thread clears the flag itself; if it never starts, the guard does.
    if (start("esi status refresh", [] { esi_status_refresh_thread(); })) guard.armed = false;
}

std::optional<int64_t> players_of(const json::value& status) {
    const json::object* o = status.if_object();
    if (!o) return std::nullopt;
    const json::value* p = o->if_contains("players");
    if (!p) return std::nullopt;
    if (p->is_int64()) return p->get_int64();
    if (p->is_uint64() && p->get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(p->get_uint64());
    return std::nullopt;
}

}  // namespace

std::optional<json::value> cached_server_status() {
    // Read outside any page's tracker: the count must not pass for a page's data,
    // and an expired copy is never shown.
    core::TrackScope untracked(std::nullopt);
    auto stored = core::ttl_get(core::open_static_cache(), kServerStatusKey);
    if (!stored || !*stored) return std::nullopt;   // unreadable counts as missing
    return std::move(**stored);
}

void store_server_status(const json::value& status, double lifetime_seconds) {
    core::TrackScope untracked(std::nullopt);
    // A copy that cannot be stored only means the next page asks again.
    (void)core::ttl_put(core::open_static_cache(), kServerStatusKey, status, lifetime_seconds);
}

namespace {

// The count read from the cache's entry, with what it stood on: every page's
// shell asks, and the entry changes about once a minute.
struct KeptCount {
    std::mutex mu;
    uint64_t generation = 0;   // 0: nothing kept
    uint64_t writes = 0;
    double expires = 0;
    bool found = false;        // the entry was there and fresh
    std::optional<int64_t> players;
};

KeptCount& kept_count() {
    static KeptCount* k = new KeptCount;
    return *k;
}

}  // namespace

std::optional<int64_t> players_online() {
    core::StaticCache cache;
    cache.path = core::config()->static_cache_file;
    // Taken before the entry is read, so a change in between only reads it again.
    const uint64_t generation = core::static_cache_generation(cache);
    const uint64_t writes = core::static_cache_writes();
    auto& k = kept_count();
    if (generation != 0) {
        std::scoped_lock hold(k.mu);
        // A missing or expired entry stays so until the cache changes.
        if (k.generation == generation && k.writes == writes && !k.found) {
            start_refresh();
            return std::nullopt;
        }
        if (k.generation == generation && k.writes == writes && core::esi_now() < k.expires) return k.players;
    }
    std::optional<core::TtlEntry> entry;
    {
        core::TrackScope untracked(std::nullopt);   // as cached_server_status reads it
        if (auto read = core::ttl_get_entry(cache, kServerStatusKey); read && *read) entry = std::move(**read);
    }
    const std::optional<int64_t> players =
        entry ? players_of(core::esi_parse_body(entry->body)) : std::optional<int64_t>();
    {
        std::scoped_lock hold(k.mu);
        k.generation = generation;
        k.writes = writes;
        k.found = entry.has_value();
        k.expires = entry ? entry->expires : 0;
        k.players = players;
    }
    if (!entry) start_refresh();
    return players;
}

bool status_refresh_running() { return g_refresh_running.load(); }

void esi_status_refresh_thread() {
    RunningGuard guard;
    // A program on its way out neither asks ESI nor stores what came too late.
    if (shutdown_requested()) return;
    auto client = core::esi_client();
    if (!client) return;
    auto reply = core::esi_fetch(*client, "/status");
    if (!reply || shutdown_requested()) return;
    store_server_status(reply->json, kServerStatusLifetime);
}

ThreadStarter set_status_thread_starter(ThreadStarter starter) {
    std::scoped_lock l(g_starter_lock);
    return std::exchange(starter_slot(), std::move(starter));
}

}  // namespace vantrel::app
