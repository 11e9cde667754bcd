// The attribute engine's `Modifier`: one rule of an effect or warfare buff, with
// the reader of the `modifiers` texts the static-data import stores and the
// built-in rules that stand in for effects whose static data carry none. The
// fitting data loader reads every text through dogma_modifiers_from_text.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// Fields in the order of the array form.
struct Modifier {
    std::string domain;                    // "itemID", "shipID", "charID", "otherID"; else reaches nothing
    std::string func;                      // "ItemModifier", "LocationModifier", ...; else reaches nothing
    int64_t modified_attribute_id = 0;     // changed on each target
    int64_t modifying_attribute_id = 0;    // read on the item that carries the effect
    int64_t operation = 0;                 // -1 to 7; any other code is never applied
    std::optional<int64_t> group_id;       // "LocationGroupModifier"'s filter
    std::optional<int64_t> skill_type_id;  // the skill functions' filter; -1: the carrier's own type
    bool operator==(const Modifier&) const = default;
};

// One modifier from an object (keys exact, unknown keys skipped, "domain" and
// "func" required) or an array of two to seven values in field order. The
// value must come from a reader that refuses a key given twice: a parsed
// object has already dropped one of them.
Result<Modifier> dogma_modifier_from_json(const boost::json::value& v);

// A whole `modifiers` text: one JSON array of modifiers and nothing after it,
// a key given twice in any object refused. Any bad element fails the whole
// list; the loader then keeps the effect with no modifiers.
Result<std::vector<Modifier>> dogma_modifiers_from_text(std::string_view text);

// What stands in for an effect whose static list is empty (a few effects whose
// rules the game hard-codes); empty for every other effect.
std::vector<Modifier> builtin_effect_modifiers(int64_t effect_id);

}  // namespace vantrel::domain
