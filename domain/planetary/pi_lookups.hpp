// The lookup tables the planetary scan builds from the static data: recipes by id and
// tier, planet resources, type ids by name with pin types and command centres, and the
// scan's price and list choices. Called by the scan, the colony reader and the planner.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// One planetary recipe as the static data holds it.
struct PiSchematic {
    int64_t id = 0;
    std::string name;
    std::vector<std::pair<int64_t, int64_t>> inputs;   // (type id, quantity a cycle), in the table's order
    std::vector<std::string> planet_types;             // the words its pins begin with, each once, in the order met
    double cycle = 0;                                  // seconds
    int64_t output_id = 0;
    int64_t output_qty = 0;                            // units a cycle
    bool operator==(const PiSchematic&) const = default;
};

using SchematicsById = std::map<int64_t, PiSchematic>;
using TierByType = std::map<int64_t, uint8_t>;        // product type id -> 0 raw .. 4 P4
using TierBySchematic = std::map<int64_t, uint8_t>;   // schematic id -> tier of its output

// A later record with the same id replaces an earlier one.
SchematicsById schematics_by_id(std::span<const PiSchematic> schematics);
// Each recipe's output tier; an output without a tier counts as tier 1.
TierBySchematic schematic_output_tiers(std::span<const PiSchematic> schematics, const TierByType& tiers);

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// The static data's type-name index: type name -> type id, looked up by exact text.
using TypeNames = std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>>;
using TypeIdSet = std::set<int64_t>;

// Adds the ids of the names found to `ids`; names not in the index are skipped.
void collect_type_ids(const TypeNames& names, TypeIdSet& ids, std::span<const std::string_view> wanted);

// The five raw resources of each planet type, by their type names.
struct PlanetResources {
    std::string_view planet_type;
    std::array<std::string_view, 5> resources;
};
extern const std::array<PlanetResources, 8> kPlanetResourceTable;

// Every resource of the table that the index knows.
TypeIdSet raw_resource_ids(const TypeNames& names);
// Planet type word -> its resources that the index knows (an empty set when it knows none).
std::map<std::string, TypeIdSet, std::less<>> planet_type_resource_ids(const TypeNames& names);

// The id stored under exactly "{a} {b}".
std::optional<int64_t> type_id_by_joined_name(const TypeNames& names, std::string_view a, std::string_view b);

// The structures a colony on one planet type is built from.
struct PinTypes {
    std::optional<int64_t> high_tech_plant;   // not every planet type has one
    int64_t launchpad = 0;
    int64_t extractor_control_unit = 0;
    int64_t basic_facility = 0;
    int64_t advanced_facility = 0;
    int64_t planet_type = 0;
    bool operator==(const PinTypes&) const = default;
};
// Nothing when the planet type or one of its first four structures is unknown.
std::optional<PinTypes> pi_pin_types(const TypeNames& names, std::string_view planet_type);

// Each name found, with its id.
std::map<std::string, int64_t, std::less<>> type_ids_for_names(std::span<const std::string> wanted,
                                                                const TypeNames& names);
std::optional<int64_t> id_for_name(std::string_view name, const TypeNames& names);

// Id -> name of records with an `id` and a `name`; a later record replaces an earlier one.
using NamesById = std::unordered_map<int64_t, std::string>;
template <class R>
NamesById names_by_id(std::span<const R> records) {
    NamesById out;
    for (const R& r : records) out.insert_or_assign(static_cast<int64_t>(r.id), std::string(r.name));
    return out;
}

// The command centre of a planet type: its type id with the planet type's name.
std::optional<std::pair<int64_t, std::string>> command_center_of_planet_type(std::string_view planet_type,
                                                                             const TypeNames& names);
// Command centre type id -> planet type name, for every command centre the index knows.
std::map<int64_t, std::string> command_center_planet_types(const TypeNames& names);

// ---- prices and lists of the scan ----

using PriceByType = std::unordered_map<int64_t, double>;

namespace detail {
template <class T>
double price_figure(const T& v) {
    if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(v);
    else return v.price;
}
}  // namespace detail

// One price per type: the lower of the hub's and the second source's when both
// are there and the second is above 0; otherwise whichever is above 0. The
// second source maps a type to a price or to a record with a `price`.
template <class Second>
PriceByType choose_prices(std::span<const int64_t> type_ids, const PriceByType& hub, const Second& second) {
    PriceByType out;
    for (int64_t id : type_ids) {
        auto h = hub.find(id);
        auto s = second.find(id);
        const std::optional<double> hub_price = h != hub.end() ? std::optional(h->second) : std::nullopt;
        const std::optional<double> other = s != second.end() ? std::optional(detail::price_figure(s->second)) : std::nullopt;
        if (hub_price && other && *other > 0) out[id] = std::min(*hub_price, *other);
        else if (hub_price && *hub_price > 0) out[id] = *hub_price;
        else if (other && *other > 0) out[id] = *other;
    }
    return out;
}

// Name -> price for the (name, type id) pairs whose type has a price.
std::map<std::string, double, std::less<>> prices_by_name(std::span<const std::pair<std::string, int64_t>> pairs,
                                                          const PriceByType& prices);

// The ids, in order, whose flag is set or that have no flag at all.
std::vector<int64_t> keep_enabled_ids(std::span<const int64_t> ids, const std::map<int64_t, bool>& enabled);

// Moves `next` on to the first record whose (pilot, planet) pair `taken` does
// not hold and gives it, moving past it too; the records skipped are dropped.
// Nothing once the records run out.
template <class It, class Taken>
std::optional<std::iter_value_t<It>> skip_taken_pairs(It& next, It end, const Taken& taken) {
    for (; next != end; ++next) {
        if (!taken.contains(std::pair{next->pilot, next->planet})) return *next++;
    }
    return std::nullopt;
}

}  // namespace vantrel::domain
