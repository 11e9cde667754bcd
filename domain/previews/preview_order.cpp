/*
 * Builds and rearranges name lists for the strip, and makes the key that clients are sorted by.
 * strip_order gives the full list of pilots, strip_index_map turns such a list into places, and
 * client_sort_key looks a pilot up in that map. strip_members expects keys that are already
 * sorted, since it only filters them and moves the active one.
 */
#include "domain/previews/preview_order.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <unordered_set>

namespace vantrel::domain::previews {

namespace {

bool contains(std::span<const std::string> list, std::string_view name) {
    return std::ranges::find(list, name) != list.end();
}

}  // namespace

std::vector<std::string> strip_order(std::span<const std::string> order, std::span<const std::string> characters) {
    const std::unordered_set<std::string_view> known(characters.begin(), characters.end());
    std::unordered_set<std::string_view> placed;
    std::vector<std::string> out;
    // insert().second is false for a repeat: order B, X, B with characters A, B, C gives B, then
    // A, C.
    for (const auto& name : order)
        if (known.contains(name) && placed.insert(name).second) out.push_back(name);
    for (const auto& name : characters)
        if (placed.insert(name).second) out.push_back(name);
    return out;
}

StripIndex strip_index_map(std::span<const std::string> names) {
    StripIndex out;
    for (size_t i = 0; i < names.size(); ++i) out[names[i]] = i;
    return out;
}

ClientSortKey client_sort_key(std::string_view pilot, uint32_t process_id, const StripIndex& index) {
    const auto it = index.find(std::string(pilot));
    // With unique names the places run from 0 to size - 1, so size() sorts an unknown pilot after
    // them.
    return {
        .no_name = static_cast<uint8_t>(pilot.empty() ? 1 : 0),
        .position = it == index.end() ? index.size() : it->second,
        .name = unicode_lower(pilot),
        .process_id = process_id,
    };
}

std::vector<std::string> reorder_names(std::span<const std::string> current, std::span<const std::string> requested) {
    std::vector<std::string> picked;
    for (const auto& name : requested)
        if (contains(current, name) && !contains(picked, name)) picked.push_back(name);
    std::vector<std::string> out(current.begin(), current.end());
    size_t next = 0;
    // Current A, B, C, D with D, B requested: the places of B and D are refilled in turn, giving
    // A, D, C, B.
    for (auto& name : out)
        if (next < picked.size() && contains(picked, name)) name = picked[next++];
    return out;
}

std::vector<std::string> strip_members(std::span<const std::string> sorted_keys, const std::optional<std::string>& active,
                                       std::string_view mode, std::span<const std::string> hidden) {
    std::vector<std::string> out;
    for (const auto& key : sorted_keys)
        if (!contains(hidden, key)) out.push_back(key);
    // A hidden active key is no longer in out, so the "move to the end" mode can't bring it back.
    if (!active || !contains(out, *active) || mode == "stay") return out;
    std::erase(out, *active);
    if (mode != "hide") out.push_back(*active);
    return out;
}

}  // namespace vantrel::domain::previews
