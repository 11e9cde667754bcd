// Attribute ids that several of the fit figure modules read (weapon profiles,
// the fit summary, the scene rules, the fit scoring and overload help, the
// fitting checks and the editor's racks), so each id is written once. Evaluated
// through dogma_attribute_value unless a rule says it reads the raw type.
#pragma once
#include <array>
#include <cstdint>

namespace vantrel::domain::attrs {

inline constexpr int64_t kMass = 4;
inline constexpr int64_t kSpeedFactor = 20;   // a propulsion module's speed bonus, a web's below 0
inline constexpr int64_t kPowerNeed = 30;
inline constexpr int64_t kCpuNeed = 50;
inline constexpr int64_t kCalibrationNeed = 1153;
inline constexpr int64_t kCpuOutput = 48;
inline constexpr int64_t kPowerOutput = 11;
inline constexpr int64_t kCalibrationOutput = 1132;
inline constexpr int64_t kShieldBoost = 68;
inline constexpr int64_t kArmorRepair = 84;
inline constexpr int64_t kVelocity = 37;
inline constexpr int64_t kOptimal = 54;
inline constexpr int64_t kAgility = 70;
inline constexpr int64_t kDuration = 73;   // ms
inline constexpr int64_t kAreaReach = 99;
inline constexpr int64_t kFalloff = 158;
inline constexpr int64_t kRadius = 162;   // m: the ship's own size, where its charges start
inline constexpr int64_t kShipBandwidth = 1271;
inline constexpr int64_t kDroneBandwidth = 1272;
inline constexpr int64_t kVolume = 161;        // m³
inline constexpr int64_t kLauncherHardpoints = 101;
inline constexpr int64_t kTurretHardpoints = 102;
inline constexpr int64_t kDroneBay = 283;      // m³
inline constexpr int64_t kFighterBay = 2055;   // m³
inline constexpr int64_t kOreHold = 1556;     // m³
// The groups of charges a module takes; a module without any takes none.
inline constexpr std::array<int64_t, 5> kChargeGroups = {604, 605, 606, 609, 610};
// The ship's slots by rack: high, mid, low, rig, subsystem.
inline constexpr std::array<int64_t, 5> kRackSlots = {14, 13, 12, 1137, 1367};
// A module's, charge's or drone's damage: EM, thermal, kinetic, explosive.
inline constexpr std::array<int64_t, 4> kDamage = {114, 118, 117, 116};

}  // namespace vantrel::domain::attrs
