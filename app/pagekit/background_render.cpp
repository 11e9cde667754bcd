#include "app/pagekit/background_render.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/server/pages_changed.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <set>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel";

// A screen still fetching its data is rendered again every 10 s for up to six minutes.
constexpr double kWaitingPause = 10;
constexpr double kWaitingLimit = 360;
// Changes made during a render cause re-renders for at most this long.
constexpr double kChangeLimit = 60;

std::mutex g_in_flight_lock;
std::set<std::string, std::less<>> g_in_flight;

// Holds a key in the in-flight set for its life; an exception cannot leave it there.
class InFlight {
public:
    explicit InFlight(std::string_view key) : key_(key) {
        std::lock_guard g(g_in_flight_lock);
        owned_ = g_in_flight.insert(key_).second;
    }
    ~InFlight() {
        if (owned_) end_background_render(key_);
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    bool owned() const { return owned_; }

private:
    std::string key_;
    bool owned_ = false;
};


ScreenRequest screen_request(const PageRequest& r) { return ScreenRequest{r.page, r.character_id, r.tab, r.query}; }

// The loop proper; the caller holds the key in the in-flight set.
void render_owned(const std::string& key, const PageRequest& request) {
    const ScreenRequest screen = screen_request(request);
    const double t0 = page_monotonic();
    double t1;
    TrackedRender r;
    for (;;) {
        t1 = page_monotonic();
        const uint64_t epoch = pages_changed_at().load();
        r = render_screen_background(screen);
        if (shutdown_requested()) return;   // cut short: nothing of it is kept
        if (has_page_marker(r.html, kWaitingMarker) && std::floor(page_monotonic() - t0) < kWaitingLimit) {
            page_sleep(kWaitingPause);
            if (shutdown_requested()) return;
            continue;
        }
        if (pages_changed_at().load() == epoch || page_monotonic() - t0 >= kChangeLimit) break;
        // Something was changed while the view rendered: render it again.
    }
    const double seconds = page_monotonic() - t1;
    save_page_snapshot(key, r.html, static_cast<int64_t>(std::floor(seconds * 1000)));
    freshness_put(key, render_freshness(r, seconds));
}

void render_loop(const std::string& key, const PageRequest& request) {
    InFlight flight(key);
    if (!flight.owned()) return;   // another render of the view runs
    render_owned(key, request);
}

}  // namespace

PageFreshness render_freshness(const TrackedRender& r, double render_seconds) {
    PageFreshness rec;
    rec.has_expiry = r.earliest_expiry > 0;
    rec.expiry = r.earliest_expiry;
    rec.built = page_now();
    rec.replies_stamp = r.fingerprint;
    rec.content_stamp = r.content_stamp ? *r.content_stamp : page_fingerprint(r.html);
    rec.render_seconds = render_seconds;
    rec.offline = r.offline();
    return rec;
}

bool render_in_flight(std::string_view key) {
    std::lock_guard g(g_in_flight_lock);
    return g_in_flight.contains(key);
}

void end_background_render(std::string_view key) {
    std::lock_guard g(g_in_flight_lock);
    if (auto it = g_in_flight.find(key); it != g_in_flight.end()) g_in_flight.erase(it);
}

void refresh_screen_snapshot(std::string key, PageRequest request) { render_loop(key, request); }

void prewarm_page(const std::string& key, const PageRequest& request) { render_loop(key, request); }

void spawn_refresh_thread(std::string key, PageRequest request) {
    // The key goes into the set before the thread starts, so a second ask at once
    // (or /snap/fresh right after) sees the render that is on its way.
    auto flight = std::make_shared<InFlight>(key);
    if (!flight->owned()) return;
    const std::string what = fmt::format("background render of {}", key);
    // When no thread can be started the key leaves the set with the work: the
    // request that asked does not depend on the refresh, and the next ask tries again.
    (void)spawn_detached(what, [flight, key = std::move(key), request = std::move(request)]() mutable {
        // The key leaves the set when this render ends, however it ends.
        const auto done = std::move(flight);
        render_owned(key, request);
    });
}

void page_keys_spawn_task(std::string_view key) {
    if (!background_renderable_key(key)) return;
    auto request = split_page_key(key);
    if (!request) return;
    spawn_refresh_thread(std::string(key), std::move(*request));
}

void prewarm_recent_pages() {
    for (const std::string& key : snap_recent_visits()) {
        if (shutdown_requested()) return;
        auto request = split_page_key(key);
        if (!request) continue;
        try {
            prewarm_page(key, *request);
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "warming {} failed: {}", key, e.what());
        } catch (...) {
            core::log_error(kLogTarget, "warming {} failed", key);
        }
    }
}

}  // namespace vantrel::app
