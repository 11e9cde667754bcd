#include "app/market/sell_speed_reader.hpp"

#include "app/market/market_history.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <exception>
#include <mutex>

namespace vantrel::app {

std::string sell_speed_progress_text(std::string_view hub, size_t done, size_t total) {
    return fmt::format("Checking how fast items sell in {}\u2026 {} / {}", hub, done, total);
}

Result<SellSpeedMap> sell_speed_scope(std::span<const int64_t> types, std::string_view hub_name,
                                      std::string_view today, const SellSpeedFetch& fetch,
                                      const SellSpeedProgress& progress) {
    SellSpeedMap out;
    std::mutex lock;
    size_t done = 0;
    try {
        scoped_pool(kSellSpeedThreads, types.size(), [&](size_t, size_t index) {
            const int64_t type_id = types[index];
            auto stats = domain::trade::history_stats(fetch(type_id), kHistoryWindowDays, std::string(today));
            std::string note;
            {
                std::scoped_lock hold(lock);
                if (stats) out[type_id] = *stats;
                if (++done % kSellSpeedProgressStep == 0) note = sell_speed_progress_text(hub_name, done, types.size());
            }
            if (!note.empty() && progress) progress(note);
        });
    } catch (const std::exception& e) {
        return fail(fmt::format("The sell-speed check stopped: {}", e.what()));
    } catch (...) {
        return fail("The sell-speed check stopped.");
    }
    return out;
}

Result<SellSpeedMap> hub_history_stats(std::span<const int64_t> types, int64_t region_id,
                                       std::string_view hub_name, const SellSpeedProgress& progress) {
    if (types.empty()) return SellSpeedMap{};
    auto client = core::esi_client();
    if (!client) return SellSpeedMap{};
    const core::StaticCache cache = core::open_static_cache();
    // The ESI clock, so that the day matches the cache's idea of now.
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    return sell_speed_scope(
        types, hub_name, today,
        [&](int64_t type_id) { return market_history_fetch(cache, *client, region_id, type_id); }, progress);
}

Result<SellSpeedMap> hub_sell_speeds(std::span<const int64_t> types, const SellSpeedProgress& progress) {
    const auto& hub = market_hub_setting(core::db_path());
    return hub_history_stats(types, hub.region_id, hub.name, progress);
}

}  // namespace vantrel::app
