// The small fitting data that the fit text tests and the fit text fuzz target
// read fits against: a hull with two stances, a module of each slot kind (some
// taking charges), a cloak, drones, fighters in squadrons of 9, an implant, a
// booster, cargo and two named attributes for mutated values.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <memory>

namespace vantrel::test {

inline constexpr int64_t kTextHull = 1000;          // "Svipul": two stances
inline constexpr int64_t kTextPlainHull = 1001;     // "Rifter": none
inline constexpr int64_t kDecoyMode = 6999;         // "SvipulX Mode": no blank after the hull's name
inline constexpr int64_t kSharpshooterMode = 7000;  // the hull's first stance
inline constexpr int64_t kDefenseMode = 7001;
inline constexpr int64_t kLauncher = 2000;          // high, active; takes kMissile
inline constexpr int64_t kSalvager = 2001;          // high, active
inline constexpr int64_t kCloak = 2002;             // high, active, group 330
inline constexpr int64_t kWeb = 2100;               // mid, active
inline constexpr int64_t kCapBooster = 2101;        // mid, active; takes kCapCharge
inline constexpr int64_t kPainter = 2102;           // mid; its one effect is of category 2
inline constexpr int64_t kDamageControl = 2200;     // low, active; cpu 10, power 1
inline constexpr int64_t kMembrane = 2201;          // low, passive; neither attribute
inline constexpr int64_t kRig = 2300;
inline constexpr int64_t kSubsystem = 2400;
inline constexpr int64_t kMissile = 3000;           // a charge: no slot kind
inline constexpr int64_t kCapCharge = 3001;
inline constexpr int64_t kDrone = 4000;
inline constexpr int64_t kOtherDrone = 4001;
inline constexpr int64_t kFighter = 4100;           // squadrons of 9
inline constexpr int64_t kImplant = 5000;
inline constexpr int64_t kBooster = 6000;
inline constexpr int64_t kPaste = 8000;             // cargo
inline constexpr int64_t kCpuAttr = 50;             // "cpu"
inline constexpr int64_t kPowerAttr = 30;           // "power"

std::shared_ptr<const domain::FittingData> fit_text_data();

}  // namespace vantrel::test
