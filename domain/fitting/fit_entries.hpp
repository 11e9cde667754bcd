// The entries of the fit document: `Stack` (a drone, fighter or cargo line),
// `Fitted` (a module in a rack slot) and the five racks, with their JSON readers
// and writers. The fit document's reader and the fitting pages call these.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct Stack {
    int64_t t = 0;     // type id
    int64_t n = 0;     // how many
    bool on = false;   // drones: launched
    bool operator==(const Stack&) const = default;
};

struct Fitted {
    int64_t t = 0;                                 // module type id
    uint8_t s = 0;                                 // 0 offline, 1 online, 2 running; 3 to 255 kept as read
    std::optional<int64_t> c;                      // loaded charge
    std::vector<std::pair<int64_t, double>> r;     // (id, value) pairs the evaluation reads
    bool operator==(const Fitted&) const = default;
};

using Slot = std::optional<Fitted>;   // nothing: an empty slot
using Rack = std::vector<Slot>;
inline constexpr size_t kRackCount = 5;   // high, mid, low, rig, subsystem
using Racks = std::array<Rack, kRackCount>;

// The entry lists of a whole fit document; its other keys belong to the document.
struct FitEntries {
    Racks racks;
    std::vector<Stack> drones;
    std::vector<Stack> fighters;
    std::vector<Stack> cargo;
    bool operator==(const FitEntries&) const = default;
};

// The JSON text of a fit document or of one of its entries, read so that an
// object naming a key twice fails ("duplicate field `t`"): a parsed object has
// already kept only one of them, so the value readers below must get their
// value from here, never from a plain parse.
Result<boost::json::value> read_fit_json(std::string_view text);

// Readers of values that came through read_fit_json. An entry is an object
// (unknown keys skipped, missing ones at their defaults) or an array in field
// order; an error names the record and key where it stopped and the shape
// that was expected ("Fitted.s: invalid value: integer `256`, expected u8").
Result<Stack> stack_from_json(const boost::json::value& v);
Result<Fitted> fitted_from_json(const boost::json::value& v);
Result<std::vector<Stack>> stacks_from_json(const boost::json::value& v);
Result<Racks> racks_from_json(const boost::json::value& v);
// The document's "racks", "drones", "fighters" and "cargo"; a missing one is empty.
Result<FitEntries> fit_entries_from_json(const boost::json::value& doc);

// The same from text.
Result<Stack> read_stack(std::string_view text);
Result<Fitted> read_fitted(std::string_view text);
Result<Racks> read_racks(std::string_view text);
Result<FitEntries> read_fit_entries(std::string_view text);

// Writers: a Stack always with t, n and on; a Fitted with t and s, c only when a
// charge is loaded and r only when it holds a pair; an empty slot as null. A
// measure that is not finite is written as null, which no reader takes back.
boost::json::value measure_to_json(double value);
boost::json::value stack_to_json(const Stack& stack);
boost::json::value fitted_to_json(const Fitted& fitted);
boost::json::value slot_to_json(const Slot& slot);
boost::json::value racks_to_json(const Racks& racks);

}  // namespace vantrel::domain
