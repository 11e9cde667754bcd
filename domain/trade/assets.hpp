// A character's assets as ESI lists them: reading the flat records, totalling
// items at the outermost place they sit in (through ships and containers), and
// valuing those totals with unit prices. The character pages' assets tab calls
// them, and so do the features that count what a pilot owns.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct AssetItem {
    int64_t item_id = 0;
    int64_t type_id = 0;
    int64_t location_id = 0;
    std::string location_type;   // empty when ESI gave none
    std::string location_flag;
    int64_t quantity = 1;        // at least 1
    bool is_blueprint_copy = false;
    bool is_singleton = false;
    bool operator==(const AssetItem&) const = default;
};

// Type id -> total quantity, ascending by type.
using TypeQuantities = std::map<int64_t, int64_t>;
// Place id -> what is there, ascending by place.
using LocationTotals = std::map<int64_t, TypeQuantities>;

// Containers are followed up at most this many steps, so a loop in the records
// (an item inside itself) ends.
inline constexpr int kContainerStepLimit = 10;

// Nothing when item_id, type_id or location_id is not a signed 64-bit integer.
std::optional<AssetItem> asset_from_json(const boost::json::value& element);
// The readable elements in order; a value that is not an array gives none.
std::vector<AssetItem> assets_from_json(const boost::json::value& list);

// Totals by the place reached walking up through containers. Blueprint copies
// are not counted but are walked through. A total that would pass the 64-bit
// limit stays at it.
LocationTotals asset_root_location(const std::vector<AssetItem>& items);

// Totals by type wherever the items sit, blueprint copies left out; a total
// that would pass the 64-bit limit stays at it.
TypeQuantities asset_type_totals(const std::vector<AssetItem>& items);

struct TypeValue {
    int64_t type_id = 0;
    int64_t quantity = 0;
    double value = 0;   // quantity x unit price
    bool operator==(const TypeValue&) const = default;
};
using UnitPrices = std::unordered_map<int64_t, double>;

// Per type in ascending order; a type without a price is worth 0.
std::vector<TypeValue> asset_type_values(const TypeQuantities& types, const UnitPrices& prices);
// Per place in ascending order: the sum of its types' values.
std::vector<std::pair<int64_t, double>> asset_values_by_location(const LocationTotals& places, const UnitPrices& prices);

}  // namespace vantrel::domain
