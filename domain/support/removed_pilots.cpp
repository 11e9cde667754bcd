/*
 * Reads, extends and writes the list of removed pilots. The reader accepts the same [id, name]
 * pairs that the writer produces, and the list order is kept both ways.
 */
#include "domain/support/removed_pilots.hpp"

#include "base/json_util.hpp"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <algorithm>

namespace vantrel::domain {

namespace json = boost::json;

std::vector<RemovedPilot> read_removed_pilots(const json::value& stored) {
    if (!stored.is_array()) return {};
    std::vector<RemovedPilot> out;
    out.reserve(stored.as_array().size());
    for (const auto& entry : stored.as_array()) {
        // One bad entry discards the entries already read too, so a caller never gets part of a
        // list.
        if (!entry.is_array() || entry.as_array().size() != 2) return {};
        const auto id = json_opt_i64(entry.as_array()[0]);
        const json::value& name = entry.as_array()[1];
        if (!id || !name.is_string()) return {};
        out.push_back({*id, std::string(name.as_string())});
    }
    return out;
}

std::vector<RemovedPilot> with_removed_pilot(std::vector<RemovedPilot> list, int64_t character_id, std::string name) {
    // Erasing first moves a pilot removed again to the front, under the new name.
    std::erase_if(list, [&](const RemovedPilot& p) { return p.character_id == character_id; });
    list.insert(list.begin(), RemovedPilot{character_id, std::move(name)});
    // New entries go in at the front, so the cut drops the oldest.
    if (list.size() > kRemovedPilotsLimit) list.resize(kRemovedPilotsLimit);
    return list;
}

json::value removed_pilots_json(const std::vector<RemovedPilot>& list) {
    json::array out;
    out.reserve(list.size());
    for (const auto& p : list) out.push_back(json::array{p.character_id, json::string(p.name)});
    return out;
}

}  // namespace vantrel::domain
