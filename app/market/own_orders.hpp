// The player's open orders at one station, read per pilot: one pilot's reader
// and the fan-out that reads every pilot at once under the page's tracker. The
// My orders tab and the notifier's order check call them.
#pragma once
#include "app/pagekit/format.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/characters_file.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

struct OwnOrderLine {
    std::string pilot;
    boost::json::value order;   // as ESI lists it
    std::string item;           // "item" when no name is known
    int64_t character_id = 0;
};

// The pilot's orders at the location, in ESI's order; nothing when the
// pilot's client or order list can't be had.
std::optional<std::vector<OwnOrderLine>> fetch_pilot_orders_at(const core::TrackContext& tracker,
                                                                const core::Character& pilot, int64_t location_id);

// Every pilot read at once, each on a thread of its own; the lines in pilot
// order. A pilot that can't be read is named in `not_read`; one whose thread
// throws adds no line.
std::vector<OwnOrderLine> fetch_pilot_orders(const std::vector<core::Character>& pilots, int64_t location_id,
                                             const core::TrackContext& tracker, SharedNames& not_read);

std::vector<std::string> character_names(const std::vector<core::Character>& pilots);
std::vector<int64_t> own_order_type_ids(const std::vector<OwnOrderLine>& lines);

}  // namespace vantrel::app
