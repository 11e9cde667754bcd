/*
 * Turns stored modifier texts into Modifier values, and supplies fixed rules for a few effect ids.
 * A text is parsed once, each array element goes to dogma_modifier_from_json, and that hands each
 * value to read_field; the first failure ends the work and travels up as the error. The Field
 * order ties together array positions, key names and the switch. The fixed rules are built
 * directly and touch no JSON.
 */
#include "domain/fitting/modifiers.hpp"

#include "base/json_read.hpp"
#include "base/json_util.hpp"

#include <fmt/format.h>

#include <array>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

// The order is part of the stored array form: a value's position is its Field. Moving an entry
// would change what existing arrays mean, and kKeys must follow the same order. kFieldCount stays
// last, as it gives the number of fields.
enum Field : size_t { kDomain, kFunc, kModified, kModifying, kOperation, kGroup, kSkill, kFieldCount };

constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "domain", "func", "modifiedAttributeID", "modifyingAttributeID", "operation", "groupID", "skillTypeID",
};

std::unexpected<Error> bad_field(Field f, std::string_view expected) {
    return fail(fmt::format("`{}` is not {}", kKeys[f], expected));
}

// Null is treated by field: the texts and the two attribute ids refuse it, the operation takes it
// as 0, and the two filters take it as no filter. A failure leaves the fields read earlier in `m`,
// which the caller then discards.
Status read_field(Modifier& m, Field f, const json::value& v) {
    switch (f) {
        case kDomain:
        case kFunc:
            if (!v.is_string()) return bad_field(f, "a string");
            (f == kDomain ? m.domain : m.func) = std::string(v.get_string());
            return {};
        case kModified:
        case kModifying: {
            auto id = json_opt_i64(v);
            if (!id) return bad_field(f, "a whole signed 64-bit number");
            (f == kModified ? m.modified_attribute_id : m.modifying_attribute_id) = *id;
            return {};
        }
        case kOperation: {
            if (v.is_null()) {
                m.operation = 0;
                return {};
            }
            auto op = json_opt_i64(v);
            if (!op) return bad_field(f, "a whole signed 64-bit number or null");
            m.operation = *op;
            return {};
        }
        case kGroup:
        case kSkill: {
            std::optional<int64_t>& slot = f == kGroup ? m.group_id : m.skill_type_id;
            if (v.is_null()) {
                slot.reset();
                return {};
            }
            auto id = json_opt_i64(v);
            if (!id) return bad_field(f, "a whole signed 64-bit number or null");
            slot = *id;
            return {};
        }
        case kFieldCount: break;
    }
    return {};
}

}  // namespace

Result<Modifier> dogma_modifier_from_json(const json::value& v) {
    Modifier m;
    if (const json::array* a = v.if_array()) {
        // Two values are just enough for domain and func, and missing ones at the end keep their
        // defaults: ["shipID", "ItemModifier", 12, 11] has operation 0 and no filters.
        if (a->size() < 2 || a->size() > kFieldCount)
            return fail(fmt::format("a modifier array holds 2 to 7 values, not {}", a->size()));
        for (size_t i = 0; i < a->size(); ++i) TRY_VOID(read_field(m, static_cast<Field>(i), (*a)[i]));
        return m;
    }
    const json::object* o = v.if_object();
    if (!o) return fail("a modifier is an object or an array");
    // Tracked apart from `m`, because an empty string given for `domain` would look the same there
    // as a missing key.
    bool seen_domain = false, seen_func = false;
    for (const auto& member : *o) {
        // A key that matches no name runs through the loop without effect, so extra keys cause no
        // error.
        for (size_t i = 0; i < kFieldCount; ++i) {
            if (member.key() != kKeys[i]) continue;
            TRY_VOID(read_field(m, static_cast<Field>(i), member.value()));
            seen_domain |= i == kDomain;
            seen_func |= i == kFunc;
            break;
        }
    }
    if (!seen_domain) return fail("a modifier without `domain`");
    if (!seen_func) return fail("a modifier without `func`");
    return m;
}

Result<std::vector<Modifier>> dogma_modifiers_from_text(std::string_view text) {
    json::value v = TRY(parse_json(text, {.reject_duplicate_keys = true}));
    const json::array* a = v.if_array();
    if (!a) return fail("the modifiers are not a JSON array");
    std::vector<Modifier> out;
    out.reserve(a->size());
    for (size_t i = 0; i < a->size(); ++i) {
        auto m = dogma_modifier_from_json((*a)[i]);
        // The index counts from 0: a bad third element is reported as "modifier 2".
        if (!m) return fail(fmt::format("modifier {}: {}", i, m.error().text));
        out.push_back(std::move(*m));
    }
    return out;
}

std::vector<Modifier> builtin_effect_modifiers(int64_t effect_id) {
    // The -1 makes the carrier's own type the skill filter, so the rule needs no skill id written
    // in.
    auto owner_skill = [](int64_t modified, int64_t modifying) {
        return Modifier{"charID", "OwnerRequiredSkillModifier", modified, modifying, 6, std::nullopt, -1};
    };
    auto on_ship = [](int64_t modified, int64_t modifying, int64_t op) {
        return Modifier{"shipID", "ItemModifier", modified, modifying, op, std::nullopt, std::nullopt};
    };
    switch (effect_id) {
        case 660: return {owner_skill(114, 292)};
        case 661: return {owner_skill(116, 292)};
        case 662: return {owner_skill(118, 292)};
        case 668: return {owner_skill(117, 292)};
        case 1730: return {owner_skill(64, 292)};
        // Written out because it differs from owner_skill in its function as well as its
        // attributes: it is a location rule, not an owner rule.
        case 1851: return {Modifier{"charID", "LocationRequiredSkillModifier", 51, 293, 6, std::nullopt, -1}};
        // Each ship attribute is paired with its own source attribute: 1368 goes to 102 and 1369
        // to 101.
        case 3773: return {on_ship(102, 1368, 2), on_ship(101, 1369, 2)};
        case 3774: return {on_ship(14, 1374, 2), on_ship(13, 1375, 2), on_ship(12, 1376, 2)};
        // The adaptive hardeners: the ship's resonances times the module's settled ones.
        case 4928: return {on_ship(267, 267, 0), on_ship(270, 270, 0), on_ship(269, 269, 0), on_ship(268, 268, 0)};
        case 6730: return {on_ship(552, 554, 6)};
        // The same shape as 4928 for another four attributes: each is read on the module and
        // applied to the attribute of the same id on the ship.
        case 13096: return {on_ship(271, 271, 0), on_ship(274, 274, 0), on_ship(273, 273, 0), on_ship(272, 272, 0)};
        default: return {};
    }
}

}  // namespace vantrel::domain
