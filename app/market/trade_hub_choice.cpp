/*
 * Turns the stored station id into one of the fixed hubs and writes a new choice back. Nothing is
 * cached, so each read goes to the setting and sees the latest stored choice. The only shared
 * state is the worker starter, which a mutex guards and a real change of hub calls.
 */
#include "app/market/trade_hub_choice.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace vantrel::app {
namespace {

// A station id of any sign; a negative one names no hub and so ends as Jita.
std::optional<int64_t> stored_station(const boost::json::value& setting) {
    const boost::json::value* id = json_member(setting, "station_id");
    if (!id) return std::nullopt;
    if (id->is_string()) return parse_decimal_i64(id->get_string());
    return json_opt_i64(*id);   // a fraction or a number past 64 bits is none
}

struct WorkerStarterSlot {
    std::mutex mutex;
    MarketWorkerStarter start;
};

// Built on first use, so a starter can be installed even while other statics are being set up.
WorkerStarterSlot& worker_starter() {
    static WorkerStarterSlot slot;
    return slot;
}

void ensure_market_worker() {
    // The copy lets the starter run outside the lock: it may take long or install another starter
    // without a deadlock. Calling an empty function would throw, hence the check.
    MarketWorkerStarter start;
    {
        std::lock_guard lock(worker_starter().mutex);
        start = worker_starter().start;
    }
    if (start) start();
}

}  // namespace

const TradeHub& market_hub_setting(const std::filesystem::path& db_file) {
    // The first test catches a failed read, the second a setting that isn't there.
    auto setting = core::setting_get(db_file, "market_hub");
    if (!setting || !*setting) return domain::kDefaultTradeHub;
    auto station = stored_station(**setting);
    return station ? domain::trade_hub_by_station(*station) : domain::kDefaultTradeHub;
}

const TradeHub& current_trade_hub() { return market_hub_setting(core::db_path()); }

std::expected<TradeHub, std::string> set_trade_hub(int64_t station_id) {
    const auto& hubs = domain::kTradeHubs;
    auto hub = std::ranges::find(hubs, station_id, &TradeHub::station_id);
    if (hub == hubs.end()) return std::unexpected(std::string(kNotATradeHubText));
    boost::json::object value;
    value["station_id"] = station_id;
    if (auto stored = core::setting_set(core::db_path(), "market_hub", value); !stored)
        return std::unexpected(std::move(stored.error().text));
    return *hub;
}

std::expected<bool, std::string> set_trade_hub_and_rescan(int64_t station_id) {
    // Must be read before the new hub is stored, or the comparison would always find them equal.
    // With no setting yet, choosing Jita therefore counts as no change.
    const TradeHub before = current_trade_hub();
    auto after = set_trade_hub(station_id);
    if (!after) return std::unexpected(std::move(after.error()));
    const bool changed = !(*after == before);
    // Runs after the store, so a worker that reads the setting finds the new hub.
    if (changed) ensure_market_worker();
    return changed;
}

MarketWorkerStarter set_market_worker_starter(MarketWorkerStarter start) {
    std::lock_guard lock(worker_starter().mutex);
    // An empty function uninstalls the starter.
    return std::exchange(worker_starter().start, std::move(start));
}

std::map<int64_t, int64_t> hub_station_regions() {
    std::map<int64_t, int64_t> out;
    for (const TradeHub& hub : domain::kTradeHubs) out.emplace(hub.station_id, hub.region_id);
    return out;
}

}  // namespace vantrel::app
