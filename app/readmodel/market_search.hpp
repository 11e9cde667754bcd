// Item names straight from the static data's market types: the ranked
// type-ahead search of the market browser and item boxes, and the names of a
// list of type ids. Both give nothing when universe.db is missing.
#pragma once
#include "app/pagekit/fragments.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

struct MarketTypeHit {
    int64_t id = 0;
    std::string name;
    bool operator==(const MarketTypeHit&) const = default;
};

// At most `limit` types whose name holds the query (ASCII case ignored), best
// first: the exact name, then names that begin with it, shorter before longer,
// then by name. A query under two bytes once trimmed finds nothing.
std::vector<MarketTypeHit> search_market_types(std::string_view query, int64_t limit);

// The names of those ids that are market types; the others are absent.
NameTable market_type_names_fill(std::span<const int64_t> type_ids);

}  // namespace vantrel::app
