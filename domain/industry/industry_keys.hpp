// Small keys and orders the industry settings, the project rules and the item
// lab use: the trade hubs as the buying-hub choices, the order in which build
// projects are walked, and the item lab's preferred variant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct HubChoice {
    std::string_view name;      // the station name up to its first white space
    int64_t station_id = 0;
    int64_t system_id = 0;
    std::string_view station;   // the full station name
    bool operator==(const HubChoice&) const = default;
};

// The five trade hubs, in the hub table's order.
std::vector<HubChoice> trade_hub_list();

// Positions 0..n−1 of the projects, by their `created` texts ascending byte by
// byte (a prefix first); equal texts keep their order.
std::vector<size_t> projects_by_created(std::span<const std::string_view> created);

// The item lab's variants as (kind, fits) pairs: the position of the first
// maxed-and-rig one (kind 1) that fits, else of the first most-that-fits one
// (kind 2), else nothing.
std::optional<size_t> preferred_variant(std::span<const std::pair<uint8_t, bool>> variants);

}  // namespace vantrel::domain
