// The short list of pilots removed from the program, kept so that a problem
// report still takes their names and ids out of old log lines: its stored
// form (newest first, one entry per id, at most 50) and the one change made
// to it. The problem report reads it; removing a pilot on EVE access adds to it.
#pragma once
#include <boost/json/fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::domain {

struct RemovedPilot {
    int64_t character_id = 0;
    std::string name;

    bool operator==(const RemovedPilot&) const = default;
};

inline constexpr size_t kRemovedPilotsLimit = 50;

// The stored array of [id, name] pairs; all or nothing: anything else (null,
// not an array, one element of another form) reads as the empty list.
std::vector<RemovedPilot> read_removed_pilots(const boost::json::value& stored);

// The list with the pilot at the front, no other entry of its id, and at most 50 entries.
std::vector<RemovedPilot> with_removed_pilot(std::vector<RemovedPilot> list, int64_t character_id, std::string name);

boost::json::value removed_pilots_json(const std::vector<RemovedPilot>& list);

}  // namespace vantrel::domain
