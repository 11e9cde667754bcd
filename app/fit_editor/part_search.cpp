/*
 * Decides which types may be listed and puts them in order. A search walks the name table and
 * keeps what passes part_passes_filters, the same test the browser applies to its own candidates.
 * Sorting happens in two steps: a key is built for each id, then order_by rearranges the ids by
 * those keys. The keys compare member by member in declaration order, so the order of fields in
 * PartEntry and PartSortKey is the sort order.
 */
#include "app/fit_editor/part_search.hpp"

#include "base/utf8.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <algorithm>
#include <numeric>

namespace vantrel::app {

namespace {

int64_t meta_group_or_one(const domain::FittingData& data, int64_t type_id) {
    auto it = data.meta_groups.find(type_id);
    return it == data.meta_groups.end() ? 1 : it->second;
}

// The ids in the order of their entries' keys; equal keys keep the list's order
// because every key ends with the position.
template <class Key>
void order_by(std::vector<int64_t>& type_ids, std::vector<Key> keys) {
    // Sorts indexes rather than the keys, so `keys` must match `type_ids` in length and order. Ids
    // {50, 20, 30} whose keys rank third, first, second give the order {1, 2, 0} and the list {20,
    // 30, 50}.
    std::vector<size_t> order(type_ids.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::ranges::sort(order, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<int64_t> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(type_ids[i]);
    type_ids = std::move(sorted);
}

}  // namespace

// Each test can only reject, and an unset option is skipped. An unset `owned` therefore lets
// everything through, unlike an empty map.
bool part_passes_filters(const domain::FittingData& data, const PartFilter& filter, int64_t type_id) {
    if (filter.fits && filter.ship != 0) {
        auto type = data.type_groups.find(type_id);
        if (type != data.type_groups.end() &&
            (type->second.category_id == domain::kModuleCategoryId ||
             type->second.category_id == domain::kSubsystemCategoryId) &&
            !domain::module_fits_ship(data, filter.ship, type_id))
            return false;
    }
    if (filter.owned && !filter.owned->contains(type_id)) return false;
    if (filter.trained && !domain::pilot_can_use(data, *filter.trained, type_id)) return false;
    return true;
}

std::vector<int64_t> part_search_matches(const domain::FittingData& data, std::string_view query,
                                         const PartFilter& filter) {
    std::vector<int64_t> out;
    for (const auto& [type_id, name] : data.type_names) {
        // An empty query is found at position 0 of any name, so it would match the whole table;
        // the browser's minimum length keeps that from happening.
        if (unicode_lower(name).find(query) == std::string::npos) continue;
        if (!domain::fit_item_kind(data, type_id)) continue;
        if (!part_passes_filters(data, filter, type_id)) continue;
        out.push_back(type_id);
    }
    // The table's walk order is its hashing's; ascending ids make equal sort keys repeatable.
    std::ranges::sort(out);
    return out;
}

// `start` shifts the positions: with 100, the third id gets 102. Names keep their case here, so
// capitals sort ahead of small letters.
std::vector<PartEntry> part_entries(const domain::FittingData& data, std::span<const int64_t> type_ids,
                                    size_t start) {
    std::vector<PartEntry> out;
    out.reserve(type_ids.size());
    for (size_t i = 0; i < type_ids.size(); ++i)
        out.push_back({meta_group_or_one(data, type_ids[i]), domain::type_name_or_id(data, type_ids[i]), start + i});
    return out;
}

std::vector<PartSortKey> part_sort_keys(const domain::FittingData& data, std::span<const int64_t> type_ids,
                                        size_t start, std::string_view kind, std::string_view query) {
    std::vector<PartSortKey> out;
    out.reserve(type_ids.size());
    for (size_t i = 0; i < type_ids.size(); ++i) {
        const int64_t t = type_ids[i];
        auto name = data.type_names.find(t);
        std::string lower = name == data.type_names.end() ? std::string() : unicode_lower(name->second);
        const auto own_kind = domain::fit_item_kind(data, t);
        // Must be worked out before `lower` is moved into the key below.
        const bool not_prefix = !std::string_view(lower).starts_with(query);
        // False sorts before true, so both flags are phrased as failures. A part of the kind on
        // show that merely contains the query {false, true} comes before another kind's part that
        // starts with it {true, false}.
        out.push_back({!own_kind || *own_kind != kind, not_prefix, meta_group_or_one(data, t), std::move(lower),
                       start + i});
    }
    return out;
}

void sort_parts(const domain::FittingData& data, std::vector<int64_t>& type_ids) {
    order_by(type_ids, part_entries(data, type_ids, 0));
}

void sort_found_parts(const domain::FittingData& data, std::vector<int64_t>& type_ids, std::string_view kind,
                      std::string_view query) {
    order_by(type_ids, part_sort_keys(data, type_ids, 0, kind, query));
}

}  // namespace vantrel::app
