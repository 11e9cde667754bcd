/*
 * Derives hub choices, a project order and a variant position from tables and spans, keeping no
 * state. The two ordering helpers return positions, not elements, so a result holds only for the
 * span it was computed from.
 */
#include "domain/industry/industry_keys.hpp"

#include "domain/trade/trade_hubs.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <numeric>

namespace vantrel::domain {

namespace {

// The result is a view into the caller's text. Ill-formed bytes decode to a negative value and
// count as part of the word; text that starts with white space gives an empty view.
std::string_view first_word(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) return text.substr(0, static_cast<size_t>(start));
    }
    return text;
}

}  // namespace

std::vector<HubChoice> trade_hub_list() {
    std::vector<HubChoice> out;
    out.reserve(kTradeHubs.size());
    for (const TradeHub& hub : kTradeHubs)
        out.push_back({first_word(hub.station_name), hub.station_id, hub.system_id, hub.station_name});
    return out;
}

std::vector<size_t> projects_by_created(std::span<const std::string_view> created) {
    std::vector<size_t> order(created.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // string_view compares as unsigned bytes, a prefix before its longer texts.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return created[a] < created[b]; });
    return order;
}

// The fits flag matters for kind 1 alone: (2, false), (1, false) gives position 0, while (2,
// true), (1, true) gives position 1.
std::optional<size_t> preferred_variant(std::span<const std::pair<uint8_t, bool>> variants) {
    auto maxed = std::ranges::find(variants, std::pair<uint8_t, bool>{1, true});
    if (maxed != variants.end()) return static_cast<size_t>(maxed - variants.begin());
    auto most = std::ranges::find(variants, uint8_t{2}, &std::pair<uint8_t, bool>::first);
    if (most != variants.end()) return static_cast<size_t>(most - variants.begin());
    return std::nullopt;
}

}  // namespace vantrel::domain
