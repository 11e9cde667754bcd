/*
 * Collects the open orders of the stored pilots into one list, whatever station they are at,
 * passing over a pilot whose login, client or reply is unusable.
 */
#include "app/market/pilot_orders.hpp"

#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"

#include <fmt/format.h>

namespace vantrel::app {

std::vector<boost::json::value> pilots_open_orders() {
    std::vector<boost::json::value> out;
    auto store = core::load_characters();
    if (!store) return out;
    for (const auto& pilot : core::list_characters(*store)) {
        if (pilot.needs_relogin) continue;
        auto client = core::esi_client_for_character(pilot.character_id);
        if (!client) continue;
        auto orders = core::esi_get(*client, fmt::format("/characters/{}/orders", pilot.character_id));
        if (!orders || !orders->is_array()) continue;
        // Moves the orders out of the reply, which is dropped after this pilot. The object test
        // lets callers read members without checking the kind first.
        for (auto& o : orders->get_array())
            if (o.is_object()) out.push_back(std::move(o));
    }
    return out;
}

}  // namespace vantrel::app
