// Small fitting data for the item lab's tests and benchmark: a hull with rig
// slots of one size, Shield Extenders with Tech II and two factions' versions,
// a cloak, rigs, the Imperial Navy and Caldari Navy Synchronizers (each faction
// module raises its rig's counter, the counter raises the rig's shield bonus),
// CPU and grid implants of three slots and the two fitting modules, with prices.
#pragma once
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel::test::lab {

inline constexpr int64_t kHull = 100;
inline constexpr int64_t kExtI = 200, kExtII = 201, kExtImperial = 202, kExtCaldari = 203, kExtImperialB = 205;
inline constexpr int64_t kDcI = 210, kDcII = 211;
inline constexpr int64_t kCloak = 300, kCloakImperial = 301;
inline constexpr int64_t kRigShieldI = 400, kRigPlain = 401, kRigShieldII = 402, kRigHeavy = 403;
inline constexpr int64_t kSyncImperial = 500, kSyncCaldari = 501;
inline constexpr int64_t kEE602 = 800, kEE605 = 801, kCA1 = 802, kEG603 = 803;
inline constexpr int64_t kReactorControl = 810, kCoProcessor = 811;

inline constexpr int64_t kShieldAttr = 263;
inline constexpr int64_t kShieldBonusAttr = 9001;   // a module's or rig's shield HP added to the hull's
inline constexpr int64_t kRigBonusAttr = 9100;      // a Synchronizer's shield percent

struct LabSetup {
    double hull_cpu = 100;
    double hull_power = 200;
    double calibration = 400;
    double rig_size = 1;
    double rig_slots = 3;
    double faction_cpu = 20;        // each Imperial Navy Shield Extender's CPU need
    double caldari_cpu = 20;        // the Caldari Navy one's
    bool second_imperial = false;   // a second Imperial extender, as good as the first
};

std::shared_ptr<const domain::FittingData> lab_data(const LabSetup& setup = {});

// Online modules of these types on the hull, in order.
domain::EngineFit lab_fit(const std::vector<int64_t>& modules);

// The prices the tests' hub gives: the implants, fitting modules, extenders and rigs.
std::map<int64_t, double> lab_prices();

}  // namespace vantrel::test::lab
