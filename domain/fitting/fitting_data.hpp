// `FittingData`: the game's attribute rules and the item names and groups that go
// with them, read once from the static data and shared read-only by every fit
// (std::shared_ptr<const FittingData>); the loader fills it, the attribute
// engine and every fitting page read it. Built whole, never changed afterwards.
#pragma once
#include "domain/fitting/modifiers.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

template <class V>
using IdMap = boost::unordered_flat_map<int64_t, V>;

// Looked up by std::string_view without building a std::string.
struct TextKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = boost::unordered_flat_map<std::string, V, TextKeyHash, std::equal_to<>>;

struct EffectInfo {
    int64_t category = 0;              // 0 passive, 1 active, 4 online, 5 overload, 7 system, ...
    std::vector<Modifier> modifiers;   // empty when the stored text did not read
    bool operator==(const EffectInfo&) const = default;
};

struct AttrInfo {
    double default_value = 0;
    bool stackable = true;     // false: multiplying modifiers are stacking-penalised
    bool high_is_good = true;
    bool operator==(const AttrInfo&) const = default;
};

struct BuffInfo {
    std::string name;
    bool lowest = false;   // the weakest of several values applies, not the strongest
    std::vector<Modifier> modifiers;
    bool operator==(const BuffInfo&) const = default;
};

struct TypeGroup {
    int64_t group_id = 0;
    int64_t category_id = 0;
    bool operator==(const TypeGroup&) const = default;
};

struct FittingData {
    IdMap<IdMap<double>> type_attrs;          // type -> attribute -> value
    IdMap<std::vector<int64_t>> type_effects; // type -> effect ids, in row order
    IdMap<EffectInfo> effects;
    IdMap<AttrInfo> attrs;
    IdMap<std::string> attr_names;
    NameMap<int64_t> attr_ids;                // by the name as stored
    IdMap<BuffInfo> buffs;
    IdMap<TypeGroup> type_groups;             // type -> (group, category)
    IdMap<int64_t> meta_groups;               // only types that have one
    IdMap<std::string> group_names;
    NameMap<int64_t> type_ids_by_name;        // by the lower-case name
    IdMap<std::string> type_names;
    IdMap<int64_t> variant_parent;            // variant type -> the type it varies
    IdMap<std::vector<int64_t>> variants;     // parent -> variant types, in row order

    // Derived from the rows above by index_fitting_data, which whoever fills
    // them calls last: the ship modes (group 1306) in ascending id, so a hull's
    // stances are found without a pass over every type.
    std::vector<int64_t> ship_modes;
};

// Builds the derived members from the loaded rows.
void index_fitting_data(FittingData& data);

// Lookups of a type's raw rows that never fail: a type the data doesn't know
// has group and category 0, no attributes and no effects.
TypeGroup type_group_of(const FittingData& data, int64_t type_id);
std::optional<double> raw_type_attr(const FittingData& data, int64_t type_id, int64_t attribute_id);
std::span<const int64_t> type_effect_ids(const FittingData& data, int64_t type_id);
bool type_has_effect(const FittingData& data, int64_t type_id, int64_t effect_id);

// The type named exactly `name`, byte for byte: the lower-case name table gives
// the candidate and its stored name must equal `name`. "stasis webifier ii"
// finds nothing where the type is "Stasis Webifier II".
std::optional<int64_t> type_id_by_exact_name(const FittingData& data, std::string_view name);

// The boosters' side effects: the engine applies them only when the fit names
// them as chosen, and the fit editor offers one toggle per effect.
inline constexpr std::array<int64_t, 12> kBoosterSideEffectIds = {
    2735, 2736, 2737, 2739, 2741, 2745, 2746, 2747, 2748, 2749, 2791, 4970,
};
bool is_booster_side_effect(int64_t effect_id);

// The type's effects, in row order, that are booster side effects.
std::vector<int64_t> booster_side_effect_ids(const FittingData& data, int64_t type_id);

}  // namespace vantrel::domain
