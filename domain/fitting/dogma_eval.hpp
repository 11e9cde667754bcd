// Evaluating an attribute of an item of a fit's model: its base value, the
// modifiers acting on it applied operation by operation with the stacking
// penalty, and the caps of a few attributes. Every fit figure reads values
// through dogma_attribute_value. Evaluation never fails.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::domain {

inline constexpr int64_t kSkillLevelAttr = 280;

// The value of one attribute of one item after every modifier reaching it,
// computed on first use and kept in the model's memo. A forced value comes
// back unchanged; a skill's level (280) is its trained level, unmodified; an
// attribute that depends on itself contributes its base value at the repeat.
// `item` must be an index of this model.
double dogma_attribute_value(const DogmaModel& model, size_t item, int64_t attribute_id);

// Before any modifier: a skill's trained level for 280, else the fit's rolled
// value, else the type's own value, else the attribute's default, else 0.
double base_attribute_value(const DogmaModel& model, size_t item, int64_t attribute_id);

struct ModifierValue {
    double value = 0;
    bool penalised = false;   // takes part in the stacking penalty
    bool operator==(const ModifierValue&) const = default;
};
using ModifierValues = boost::container::small_vector<ModifierValue, 8>;

// For each of `refs` whose operation is `operation`, in order: its value (an
// item source read through dogma_attribute_value, penalised or not) and whether
// the stacking penalty applies: only to a multiplying operation (0, 1, 4, 5,
// 6) on an attribute that is not stackable, from a fixed value or an item whose
// type is not a ship, charge, skill, implant or subsystem (or is unknown).
ModifierValues modifier_values_by_op(const DogmaModel& model, std::span<const ModifierRef> refs, int64_t operation,
                                     bool stackable);

// Attribute 1272 of each given item that is running or overheated, in order.
std::vector<double> fit_active_attr_collect(const DogmaModel& model, std::span<const size_t> items);

}  // namespace vantrel::domain
