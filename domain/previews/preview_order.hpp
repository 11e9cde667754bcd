// The orders of the live previews: the pilots' strip order from the saved
// `order` and the characters, its index map, the one sort key of game clients
// (page rows, thumbnails, next/previous cycling), reordering a list by a
// requested one, and which clients the strip shows. Pure; the previews thread,
// the preview-labels thread and the previews page call these.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::previews {

// Pilot name to its 0-based place in the strip order; exact names.
using StripIndex = std::unordered_map<std::string, size_t>;

// The names of `order` that are characters' names (exactly, first occurrence,
// in `order`'s order), then every other character in `characters`' order.
std::vector<std::string> strip_order(std::span<const std::string> order, std::span<const std::string> characters);

StripIndex strip_index_map(std::span<const std::string> names);

// Clients with a name first, then by the name's place in the strip index (an
// unknown name after every known one), then the name in full Unicode lower
// case bytewise, then the process id. Compare with <; sort stably.
struct ClientSortKey {
    uint8_t no_name = 0;
    uint64_t position = 0;
    std::string name;
    uint32_t process_id = 0;
    auto operator<=>(const ClientSortKey&) const = default;
};
ClientSortKey client_sort_key(std::string_view pilot, uint32_t process_id, const StripIndex& index);

// `current` with the members that `requested` names put in `requested`'s order,
// in the places those members held; the rest stay where they are.
std::vector<std::string> reorder_names(std::span<const std::string> current, std::span<const std::string> requested);

// The strip's members: the sorted keys not in `hidden`; the active key then
// stays ("stay"), leaves ("hide") or moves to the end (any other mode).
std::vector<std::string> strip_members(std::span<const std::string> sorted_keys, const std::optional<std::string>& active,
                                       std::string_view mode, std::span<const std::string> hidden);

}  // namespace vantrel::domain::previews
