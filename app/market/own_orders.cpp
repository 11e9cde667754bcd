/*
 * Reads pilots' open orders from ESI, keeps those at one location and pairs each with its item
 * name. The fan-out runs the single-pilot reader on worker threads and joins the results, while
 * the small helpers pull names and type ids out of the lists. A failed read and a pilot without
 * orders stay distinct up to the fan-out, which names the first and adds no lines for either.
 */
#include "app/market/own_orders.hpp"

#include "app/readmodel/id_names.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <exception>

namespace vantrel::app {

std::optional<std::vector<OwnOrderLine>> fetch_pilot_orders_at(const core::TrackContext& tracker,
                                                                const core::Character& pilot, int64_t location_id) {
    // Set before the client is built and the requests go out, because this function runs on a
    // worker thread and the page's tracker has to be in place there.
    core::TrackScope tracked(tracker);
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return std::nullopt;
    auto orders = core::esi_get(*client, fmt::format("/characters/{}/orders", pilot.character_id));
    if (!orders) return std::nullopt;
    std::vector<OwnOrderLine> out;
    const auto* list = orders->if_array();
    // An empty list means the read worked, unlike the nullopt above, so the caller doesn't name
    // this pilot as unread.
    if (!list) return out;
    std::vector<int64_t> types;
    // Takes the types of the whole list, before the location filter, so one lookup serves the loop
    // below.
    for (const auto& o : *list) types.push_back(json_i64_or_zero(o, "type_id"));
    const NameTable names = resolve_type_names(*client, types);
    for (const auto& o : *list) {
        if (json_i64_or_zero(o, "location_id") != location_id) continue;
        auto name = names.find(json_i64_or_zero(o, "type_id"));
        out.push_back({pilot.name, o, name != names.end() ? name->second : "item", pilot.character_id});
    }
    return out;
}

std::vector<OwnOrderLine> fetch_pilot_orders(const std::vector<core::Character>& pilots, int64_t location_id,
                                             const core::TrackContext& tracker, SharedNames& not_read) {
    auto per_pilot = scoped_each(pilots, [&](const core::Character& pilot) {
        try {
            auto lines = fetch_pilot_orders_at(tracker, pilot, location_id);
            // Moves the vector out of the optional so that each return in this lambda has the same
            // type, which its deduced return type requires.
            if (lines) return std::move(*lines);
            push_shared_name(not_read, pilot.name);
        } catch (const std::exception& e) {
            core::log_error("vantrel::market", "reading {}'s orders failed: {}", pilot.name, e.what());
        } catch (...) {
            core::log_error("vantrel::market", "reading {}'s orders failed", pilot.name);
        }
        return std::vector<OwnOrderLine>{};
    });
    std::vector<OwnOrderLine> out;
    for (auto& lines : per_pilot)
        for (auto& line : lines) out.push_back(std::move(line));
    return out;
}

std::vector<std::string> character_names(const std::vector<core::Character>& pilots) {
    std::vector<std::string> out;
    out.reserve(pilots.size());
    for (const auto& p : pilots) out.push_back(p.name);
    return out;
}

// One entry per line, in line order and with duplicates kept; a caller that wants distinct types
// has to sort and trim them.
std::vector<int64_t> own_order_type_ids(const std::vector<OwnOrderLine>& lines) {
    std::vector<int64_t> out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.push_back(json_i64_or_zero(l.order, "type_id"));
    return out;
}

}  // namespace vantrel::app
