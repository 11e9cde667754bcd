// A fit document as the attribute engine takes it: fit_engine_input turns a
// `Doc` and a pilot's skills into the engine's `EngineFit`, and rack_slot_count
// asks the engine how many slots a rack of the document's hull has with
// everything fitted as it stands. The edit operations, the fit editor's
// evaluations and the item lab start every engine pass here.
#pragma once
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_doc.hpp"

#include <cstdint>
#include <map>
#include <memory>

namespace vantrel::domain {

// Drones and fighters counted from one stack; a larger count is taken as this.
inline constexpr int64_t kMaxEngineStackCount = 1000;

// Never fails. Modules of occupied slots only, numbered densely in rack and slot
// order, states above overheated as overheated; each rolled pair with its
// module's number; one drone per unit of a stack (0 to 1000 of them); fighters
// split into squadrons of fighter_squadron_size; the incoming damage from the
// scene's faction word. Cargo, name, pilot text and aim are not the engine's.
EngineFit fit_engine_input(const Doc& doc, const FittingData& data, const std::map<int64_t, int32_t>& skills);

// The hull's slots in rack 0 (high) to 4 (subsystem) as the engine evaluates the
// whole document with no skills: what fitted subsystems and modules add counts.
// Rounded, halves away from zero, at least 0; 0 for a rack above 4.
uint64_t rack_slot_count(const Doc& doc, const std::shared_ptr<const FittingData>& data, uint64_t rack);

}  // namespace vantrel::domain
