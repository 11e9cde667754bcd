// What the fit editor's part browser may list and in which order: the filter
// every candidate row passes (fits the hull, owned, usable by the pilot), the
// name search over the whole type-name table, and the sort keys of the listed
// parts. The part browser (part_browser) builds its views from these.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

// Type id -> items of that type the player's characters own.
using OwnedCounts = std::unordered_map<int64_t, uint64_t>;

// Built once per browser request.
struct PartFilter {
    bool fits = false;                                   // only modules and subsystems the hull takes
    int64_t ship = 0;                                    // 0: no hull, nothing to test against
    std::optional<OwnedCounts> owned;                    // only types in it
    std::optional<std::map<int64_t, int32_t>> trained;   // only types these skills can use
};

// The hull test touches only modules and subsystems (categories 7 and 32):
// charges, drones, implants and types without a group always pass it. An
// empty owned map lets nothing pass.
bool part_passes_filters(const domain::FittingData& data, const PartFilter& filter, int64_t type_id);

// Every type whose lower-cased name contains `query` (already lower-cased),
// that has a kind word and that passes the filter; one walk of the name table,
// the ids ascending.
std::vector<int64_t> part_search_matches(const domain::FittingData& data, std::string_view query,
                                         const PartFilter& filter);

// A listed part by (meta group, name): the meta group is 1 for a type the
// table lacks, the name the type's id when it has none.
struct PartEntry {
    int64_t meta_group = 1;
    std::string name;
    size_t position = 0;   // in the list the entries were made from, plus the start
    auto operator<=>(const PartEntry&) const = default;
};
std::vector<PartEntry> part_entries(const domain::FittingData& data, std::span<const int64_t> type_ids,
                                    size_t start);

// A found part's place: the kind on show first, then names that start with
// the query, then by meta group and lower-cased name; the position last.
struct PartSortKey {
    bool kind_mismatch = false;
    bool not_prefix = false;
    int64_t meta_group = 1;
    std::string name;   // lower-cased
    size_t position = 0;
    auto operator<=>(const PartSortKey&) const = default;
};
std::vector<PartSortKey> part_sort_keys(const domain::FittingData& data, std::span<const int64_t> type_ids,
                                        size_t start, std::string_view kind, std::string_view query);

// The group view's and the selected module's order: (meta group, name), equal
// keys in the list's order.
void sort_parts(const domain::FittingData& data, std::vector<int64_t>& type_ids);

// The search view's order by part_sort_keys.
void sort_found_parts(const domain::FittingData& data, std::vector<int64_t>& type_ids, std::string_view kind,
                      std::string_view query);

}  // namespace vantrel::app
