/*
 * Works out attribute values on demand by following recorded modifiers back to their sources.
 * dogma_attribute_value answers from the forced values or the memo if it can; otherwise evaluate
 * takes the base value, applies the operations in ascending order and limits the result by a cap
 * attribute. Modifier values and caps are read through dogma_attribute_value again, so one read
 * can fill the memo for a chain of attributes. Nothing here empties the memo, so modifiers or base
 * values changed after a read do not reach values already stored.
 */
#include "domain/fitting/dogma_eval.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <optional>

namespace vantrel::domain {

namespace {

// Modifiers with an operation outside this range are ignored by evaluate.
constexpr int64_t kFirstOperation = -1;
constexpr int64_t kLastOperation = 7;
constexpr int64_t kActiveAttr = 1272;
// The falloff of the stacking penalty: the i-th strongest factor counts with
// weight e^(-(i / 2.67)^2).
constexpr double kPenaltySpread = 2.67;

// The operations that act as factors, and so the only ones a stacking penalty can touch.
bool multiplicative(int64_t op) { return op == 0 || op == 1 || op == 4 || op == 5 || op == 6; }

// Ships, charges, skills, implants and boosters, subsystems.
bool penalty_exempt_category(int64_t category) {
    return category == 6 || category == 8 || category == 16 || category == 20 || category == 32;
}

// Looks at the item the modifier comes from, not at the one it changes. A type without a group
// entry is not exempt.
bool source_exempt(const DogmaModel& model, size_t item) {
    auto it = model.data->type_groups.find(model.items[item].type_id);
    return it != model.data->type_groups.end() && penalty_exempt_category(it->second.category_id);
}

// The weights begin 1, 0.869, 0.571, 0.283. The first 16 are computed once; later ones use the
// same formula, so there is no jump at the table's end.
double penalty_weight(size_t i) {
    static const auto table = [] {
        std::array<double, 16> w{};
        for (size_t k = 0; k < w.size(); ++k) {
            double x = static_cast<double>(k) / kPenaltySpread;
            w[k] = std::exp(-(x * x));
        }
        return w;
    }();
    if (i < table.size()) return table[i];
    double x = static_cast<double>(i) / kPenaltySpread;
    return std::exp(-(x * x));
}

// The strongest factor first; the weights fall off from there.
double penalty_chain(std::span<const double> factors) {
    // Two factors of 1.2 give 1.2 * (1 + 0.2 * 0.869), about 1.409 instead of 1.44. An empty chain
    // leaves 1.
    double product = 1;
    for (size_t i = 0; i < factors.size(); ++i) product *= 1 + (factors[i] - 1) * penalty_weight(i);
    return product;
}

// Brings each operation to a plain factor: for operation 6, 25 becomes 1.25 and -20 becomes 0.8. A
// divisor of 0 counts as 1 and changes nothing.
double as_factor(int64_t op, double x) {
    if (op == 1 || op == 5) return x == 0 ? 1 : 1 / x;
    if (op == 6) return 1 + x / 100;
    return x;
}

// Raising and lowering factors form separate chains, so a bonus does not use up the full weight of
// a malus. Unpenalised factors are multiplied in whole.
double apply_multiplying(double v, int64_t op, const ModifierValues& values) {
    double plain = 1;
    boost::container::small_vector<double, 8> raising, lowering;
    for (const ModifierValue& mv : values) {
        double f = as_factor(op, mv.value);
        if (!mv.penalised) {
            plain *= f;
        } else if (f > 1) {
            raising.push_back(f);
        } else {
            lowering.push_back(f);   // 1 or less, or not a number
        }
    }
    // Both sorts put the factor furthest from 1 first, as penalty_chain expects. std::strong_order
    // also ranks NaN, where a plain comparison would break the ordering std::sort requires.
    std::sort(raising.begin(), raising.end(), [](double a, double b) { return std::strong_order(a, b) > 0; });
    std::sort(lowering.begin(), lowering.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    return v * plain * penalty_chain(raising) * penalty_chain(lowering);
}

// `values` must not be empty, because the assignments read its last element; evaluate ensures this
// by calling only for operations it found among the references.
double apply_operation(double v, int64_t op, const ModifierValues& values) {
    switch (op) {
        case -1:
        case 7: return values.back().value;
        case 2:
        case 3: {
            double sum = 0;
            for (const ModifierValue& mv : values) sum += mv.value;
            return op == 2 ? v + sum : v - sum;
        }
        default: return apply_multiplying(v, op, values);
    }
}

// Names the attribute of the same item that holds the upper limit; several attributes can share
// one, as 267 to 270 share 1527.
std::optional<int64_t> cap_attribute(int64_t attr) {
    switch (attr) {
        case 271: case 272: case 273: case 274: return 1528;
        case 267: case 268: case 269: case 270: return 1527;
        case 974: case 975: case 976: case 977: return 1529;
        case 113: return 2768;
        case 110: return 2769;
        case 109: return 2770;
        case 111: return 2771;
        case 76: return 797;
        default: return std::nullopt;
    }
}

// An attribute missing from the data counts as stackable, so its modifiers are not penalised.
bool attribute_stackable(const DogmaModel& model, int64_t attr) {
    auto it = model.data->attrs.find(attr);
    return it == model.data->attrs.end() || it->second.stackable;
}

double evaluate(const DogmaModel& model, const ItemAttr& key) {
    double v = base_attribute_value(model, key.item, key.attribute_id);
    if (auto list = model.modifiers.find(key); list != model.modifiers.end()) {
        const std::vector<ModifierRef>& refs = list->second;
        uint32_t present = 0;   // bit op + 1 for each operation among the refs
        for (const ModifierRef& r : refs)
            if (r.operation >= kFirstOperation && r.operation <= kLastOperation) present |= 1u << (r.operation + 1);
        bool stackable = attribute_stackable(model, key.attribute_id);
        // The ascending order shapes the result. A base of 100 with 10 added by operation 2 and 20
        // percent by operation 6 gives 110 * 1.2 = 132, not 130. Operation 7 comes last and
        // replaces whatever the others made.
        for (int64_t op = kFirstOperation; op <= kLastOperation; ++op) {
            if (!(present & (1u << (op + 1)))) continue;
            v = apply_operation(v, op, modifier_values_by_op(model, refs, op, stackable));
        }
    }
    if (auto cap_attr = cap_attribute(key.attribute_id)) {
        double cap = dogma_attribute_value(model, key.item, *cap_attr);
        // A cap of 0 or less means no limit. NaN is handled apart because std::min(v, cap) would
        // return it unchanged.
        if (cap > 0) v = std::isnan(v) ? cap : std::min(v, cap);
    }
    return v;
}

}  // namespace

double dogma_attribute_value(const DogmaModel& model, size_t item, int64_t attribute_id) {
    const ItemAttr key{item, attribute_id};
    // Forced values come before the memo, so a value stored earlier cannot hide one.
    if (auto it = model.forced.find(key); it != model.forced.end()) return it->second;
    if (auto it = model.memo.find(key); it != model.memo.end()) return it->second;
    if (attribute_id == kSkillLevelAttr && model.items[item].kind == ItemKind::Skill)
        return base_attribute_value(model, item, attribute_id);
    // Reached again while being computed: a cycle, ended with the base value;
    // the outer evaluation clears the mark.
    if (!model.in_progress.insert(key).second) return base_attribute_value(model, item, attribute_id);
    // The evaluation can come back here and insert into both the memo and in_progress. Those flat
    // containers may move their elements, so no iterator into them is kept across this call.
    double v = evaluate(model, key);
    model.in_progress.erase(key);
    model.memo.emplace(key, v);
    return v;
}

// The first source that has a value wins: the trained level for a skill item, then the fit's
// rolled value, the type's own attribute, the attribute's default, and at last 0. An untrained
// skill reads as level 0.
double base_attribute_value(const DogmaModel& model, size_t item, int64_t attribute_id) {
    const DogmaItem& it = model.items[item];
    if (attribute_id == kSkillLevelAttr && it.kind == ItemKind::Skill) {
        auto level = model.skill_levels.find(it.type_id);
        return level == model.skill_levels.end() ? 0.0 : static_cast<double>(level->second);
    }
    if (auto b = model.base_values.find(ItemAttr{item, attribute_id}); b != model.base_values.end()) return b->second;
    const FittingData& data = *model.data;
    if (auto type = data.type_attrs.find(it.type_id); type != data.type_attrs.end()) {
        if (auto a = type->second.find(attribute_id); a != type->second.end()) return a->second;
    }
    if (auto info = data.attrs.find(attribute_id); info != data.attrs.end()) return info->second.default_value;
    return 0;
}

// Keeps the order of `refs`, on which the assignments depend, and evaluates only the sources of
// the wanted operation.
ModifierValues modifier_values_by_op(const DogmaModel& model, std::span<const ModifierRef> refs, int64_t operation,
                                     bool stackable) {
    ModifierValues out;
    const bool may_penalise = !stackable && multiplicative(operation);
    for (const ModifierRef& r : refs) {
        if (r.operation != operation) continue;
        if (const double* fixed = std::get_if<double>(&r.source)) {
            // A fixed value has no source item whose category could exempt it from the penalty.
            out.push_back({*fixed, may_penalise});
        } else {
            const ItemSource& s = std::get<ItemSource>(r.source);
            double value = dogma_attribute_value(model, s.item, s.attribute_id);
            out.push_back({value, may_penalise && !source_exempt(model, s.item)});
        }
    }
    return out;
}

// Items below state 2 are skipped without a placeholder, so the result may be shorter than `items`
// and its positions need not match.
std::vector<double> fit_active_attr_collect(const DogmaModel& model, std::span<const size_t> items) {
    std::vector<double> out;
    for (size_t i : items)
        if (model.items[i].state >= 2) out.push_back(dogma_attribute_value(model, i, kActiveAttr));
    return out;
}

}  // namespace vantrel::domain
