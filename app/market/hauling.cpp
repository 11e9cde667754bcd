/*
 * Runs the hauling scan on a detached thread and publishes its outcome through one mutex-guarded
 * state. ensure_haul_scan claims the running flag and spawns scan_body, which calls
 * haul_flip_candidates (or the work a test set) without holding the lock, then stores a result or
 * an error. The scan waits for cached history, keeps the busiest items, prices them at the chosen
 * hub, then prices and scores them at the other hubs in turn. Status texts are posted along the
 * way, and readers take a consistent copy through haul_view.
 */
#include "app/market/hauling.hpp"

#include "app/industry/industry_settings.hpp"
#include "app/market/flip_routes.hpp"
#include "app/market/market_history.hpp"
#include "app/market/market_worker.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/readmodel/prices.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <unordered_map>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::market";

using domain::trade::HaulRow;

// mu guards the other members. It is not recursive, so code holding it must not call
// set_haul_status_text, haul_view or clock_in_use.
struct HaulState {
    std::mutex mu;
    std::string status;
    std::string error;
    std::shared_ptr<const HaulScan> last;
    bool running = false;
    HaulClock clock;
    HaulScanWork work;
};

HaulState& state() {
    static HaulState* s = new HaulState;   // the scan thread may still write while statics go
    return *s;
}

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool sleep_seconds(double seconds) {
    return sleep_unless_shutdown(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

// Fills the gaps in a copy, so the stored clock keeps its empty members and a test can replace the
// time or the sleep alone.
HaulClock clock_in_use() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    HaulClock c = s.clock;
    if (!c.monotonic) c.monotonic = steady_seconds;
    if (!c.sleep) c.sleep = sleep_seconds;
    return c;
}

// A missing figure goes into the scoring as 0.
double figure(const boost::json::value& record, std::string_view pointer) {
    return aggregate_figure(record, pointer).value_or(0);
}

// The hub's cached history figures, once there are any: the first round also
// starts the flip scan that caches them.
std::expected<std::vector<CachedHistory>, std::string> wait_for_history(const domain::TradeHub& hub) {
    const HaulClock clock = clock_in_use();
    const double start = clock.monotonic();
    const std::string failure = no_hub_history_text(hub.name);
    // The cache is looked at before the limit is tested, so the last sleep is followed by one more
    // look. With sleeps of exactly 30 s the looks fall at 0, 30, … 1200 s: 41 looks and 40 sleeps
    // before giving up.
    for (bool first = true;; first = false) {
        auto figures = ttl_cache_prefix_get(hub);
        if (!figures.empty()) return figures;
        // Without a character the wait ends at once, before the market worker is started.
        if (character_count() == 0) return std::unexpected(failure);
        if (clock.monotonic() - start >= kHaulWaitLimitSeconds) return std::unexpected(failure);
        if (first) ensure_market_worker();
        set_haul_status_text(waiting_for_history_text(hub.name));
        // A sleep cut short by the program's stop ends the wait with the same text as a timeout.
        if (!clock.sleep(kHaulWaitSeconds)) return std::unexpected(failure);
    }
}

// The busiest items first, by ISK traded a day.
std::vector<CachedHistory> busiest_items(std::vector<CachedHistory> figures) {
    // Negating the whole test also drops an item whose volume or price is NaN, which would break
    // the ordering the sort below relies on.
    std::erase_if(figures, [](const CachedHistory& h) { return !(h.volume_per_day >= kHaulLeastDailyUnits && h.vwap > 0); });
    // Ranks by units times average price: 10 units a day at 1,000,000 ISK (10 million) come before
    // 5,000 units at 1,000 ISK (5 million). Ties keep their incoming order.
    std::stable_sort(figures.begin(), figures.end(), [](const CachedHistory& a, const CachedHistory& b) {
        return a.volume_per_day * a.vwap > b.volume_per_day * b.vwap;
    });
    // Cut after sorting, so what falls off is the least traded end.
    if (figures.size() > kHaulMostItems) figures.resize(kHaulMostItems);
    return figures;
}

void scan_body() {
    HaulScanWork work;
    {
        // The work is copied out and the lock released before it runs, because the scan posts its
        // status through the same mutex.
        auto& s = state();
        std::scoped_lock lock(s.mu);
        work = s.work;
    }
    // Starts out as the failure, so an exception in the work leaves this text as the outcome and
    // the handlers need only log.
    std::expected<HaulScan, std::string> outcome = std::unexpected(std::string(kHaulStoppedText));
    try {
        outcome = work ? work() : haul_flip_candidates();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the hauling scan stopped: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the hauling scan stopped: unknown exception");
    }
    // Declared ahead of the lock, so it is destroyed after the lock is released and takes the
    // swapped-out scan with it.
    std::shared_ptr<const HaulScan> done;
    if (outcome) done = std::make_shared<const HaulScan>(std::move(*outcome));
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.running = false;
    s.status.clear();
    if (done) {
        s.last.swap(done);   // the previous result is freed outside the lock
        s.error.clear();
    } else {
        // The last good scan stays in place after a failure, so readers can get an error and older
        // rows together.
        s.error = std::move(outcome.error());
    }
}

}  // namespace

std::string no_hub_history_text(std::string_view hub_name) {
    return fmt::format("No {} market history cached yet. Run the Flip finder scan first.", hub_name);
}

std::string waiting_for_history_text(std::string_view hub_name) {
    return fmt::format("Waiting for the Flip finder scan to cache {} market history…", hub_name);
}

// Copying the pointer keeps the scan alive for the reader even if a newer one replaces it
// meanwhile; the scan is const, so it can be read without the lock.
HaulView haul_view() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    return {s.status, s.error, s.last, s.running};
}

// The text is copied before locking and swapped in, so allocating the new text and freeing the old
// one both happen outside the lock.
void set_haul_status_text(std::string_view text) {
    std::string copy(text);
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status.swap(copy);
}

std::expected<HaulScan, std::string> haul_flip_candidates() {
    const domain::TradeHub hub = market_hub_setting(core::db_path());
    auto figures = wait_for_history(hub);
    if (!figures) return std::unexpected(std::move(figures.error()));
    const auto items = busiest_items(std::move(*figures));
    if (items.empty()) return std::unexpected(no_hub_history_text(hub.name));
    std::vector<int64_t> types;
    types.reserve(items.size());
    for (const auto& item : items) types.push_back(item.type_id);

    set_haul_status_text(fmt::format("Pricing {} items at {}…", items.size(), hub.name));
    const auto here = fetch_fuzzwork_aggregates(hub.station_id, types);
    // Without prices at the selling hub no row can be scored, so this ends the scan, whereas a
    // failure at another hub below just skips that hub.
    if (!here.prices) return std::unexpected(std::string(kHubFuzzworkFailedText));

    set_haul_status_text(kReadingItemSizesText);
    const auto sizes = core::load_item_sizes(types);
    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    const IndustrySettings settings = load_industry_settings();

    HaulScan scan;
    scan.hub = hub;
    // Counts the items sent for pricing, including those that later lack a price or a size or
    // don't pass the scoring.
    scan.checked = items.size();
    for (const domain::TradeHub& other : domain::kTradeHubs) {
        if (other == hub) continue;
        // Checked before the prices are fetched, so a hub without a route costs no request.
        const auto jumps = jump_count(other.system_id, hub.system_id);
        if (!jumps) {
            scan.skipped.push_back(fmt::format("{} (no high-sec route)", other.name));
            continue;
        }
        set_haul_status_text(fmt::format("Pricing at {}…", other.name));
        const auto there = fetch_fuzzwork_aggregates(other.station_id, types);
        if (!there.prices) {
            scan.skipped.push_back(fmt::format("{} (Fuzzwork didn't answer)", other.name));
            continue;
        }
        const domain::trade::HaulTerms terms{.broker_pct = broker_pct,
                                             .sales_tax_pct = tax_pct,
                                             .per_jump = settings.courier.per_jump,
                                             .load_m3 = settings.courier.load_m3,
                                             .collateral = settings.courier.collateral_cap,
                                             .jumps = *jumps,
                                             .share = settings.share};
        for (const auto& item : items) {
            auto at_hub = here.prices->find(item.type_id);
            auto at_other = there.prices->find(item.type_id);
            auto size = sizes.find(item.type_id);
            // An item needs a price record at both hubs and a known size; lacking one of them it
            // is passed over for this hub without a note in skipped.
            if (at_hub == here.prices->end() || at_other == there.prices->end() || size == sizes.end()) continue;
            // The buying side comes from the other hub's sell orders, the selling side from this
            // hub's bids and asks together with its traded average and daily units.
            const domain::trade::HaulItem figures{.buy_price = figure(at_other->second, "/sell/percentile"),
                                                  .on_sale_there = figure(at_other->second, "/sell/volume"),
                                                  .best_bid = figure(at_hub->second, "/buy/max"),
                                                  .lowest_ask = figure(at_hub->second, "/sell/min"),
                                                  .average_price = item.vwap,
                                                  .daily_units = item.volume_per_day,
                                                  .unit_volume = size->second.volume};
            // An empty answer means the haul didn't qualify. An item can still give several rows,
            // one for each hub where it does.
            auto row = domain::trade::score_haul_row(figures, terms);
            if (!row) continue;
            row->name = size->second.name;
            row->type_id = item.type_id;
            row->buy_hub = other;
            row->jumps = *jumps;
            scan.rows.push_back(std::move(*row));
        }
    }
    std::stable_sort(scan.rows.begin(), scan.rows.end(),
                     [](const HaulRow& a, const HaulRow& b) { return a.profit > b.profit; });
    scan.scanned_at = std::max(core::esi_now(), 0.0);
    return scan;
}

void ensure_haul_scan() {
    {
        auto& s = state();
        std::scoped_lock lock(s.mu);
        // Test and claim happen under one lock, so of two simultaneous callers one starts the scan
        // and the other returns.
        if (s.running) return;
        s.running = true;
        s.error.clear();
        s.status = kScanningOtherHubsText;
    }
    if (spawn_detached("hauling scan", scan_body)) return;
    core::log_error(kLogTarget, "the hauling scan thread could not start");
    // The flag was claimed before the thread existed, so it has to be given back here; left set,
    // it would turn away later starts.
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.running = false;
    s.status.clear();
    s.error = kHaulStoppedText;
}

// The three starters share one function, so a job tick that lands during a form's scan is dropped
// by its running check.
void install_hauling() {
    set_job_work("haul-scan", ensure_haul_scan);
    set_fee_follower(FeeFollower::Haul, ensure_haul_scan);
    set_new_pilot_scan(NewPilotScan::Haul, ensure_haul_scan);
}

// Hands back the previous clock so the caller can restore it. A wait already under way goes on
// with the copy it took at its start.
HaulClock set_haul_clock(HaulClock clock) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    std::swap(s.clock, clock);
    return clock;
}

// Read once as a scan thread begins, so a change made during a scan applies to the next one.
void set_haul_scan_work_for_tests(HaulScanWork work) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.work = std::move(work);
}

void reset_haul_state_for_tests() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status.clear();
    s.error.clear();
    s.last.reset();
    s.running = false;
}

}  // namespace vantrel::app
