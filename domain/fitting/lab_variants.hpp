// The item lab's variants of a fit: the plain fit (every module and rig on its
// Tech II version, no Synchronizer) and, for each Synchronizer that suits the
// hull, the fit with the rig in its best place and the faction's versions of
// the modules (maxed + rig), the most of that which fits, and the same modules
// without the rig; then what it takes to fly each selected faction's maxed fit.
// The item lab panel (app/lab) prices the candidates and draws the result.
// Every variant is a copy: the fit it starts from is never changed.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/lab_records.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/lab_solver.hpp"
#include "domain/fitting/upgrades.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kLabNeedsVersionsText =
    "The lab needs the newer static data (module versions). The app downloads it by itself; reopen this page in a few "
    "minutes.";
// "No {faction} Synchronizer for this hull's rig size."
std::string no_synchronizer_for_faction_text(std::string_view faction);

// What the solver may add, tried in this order; names the data doesn't know are left out.
inline constexpr std::array<std::string_view, 15> kLabImplantNames = {
    "Inherent Implants 'Squire' Power Grid Management EG-601",
    "Inherent Implants 'Squire' Power Grid Management EG-602",
    "Inherent Implants 'Squire' Power Grid Management EG-603",
    "Inherent Implants 'Squire' Power Grid Management EG-604",
    "Inherent Implants 'Squire' Power Grid Management EG-605",
    "Inherent Implants 'Squire' Power Grid Management EG-606",
    "Zainou 'Gypsy' CPU Management EE-601",
    "Zainou 'Gypsy' CPU Management EE-602",
    "Zainou 'Gypsy' CPU Management EE-603",
    "Zainou 'Gypsy' CPU Management EE-604",
    "Zainou 'Gypsy' CPU Management EE-605",
    "Zainou 'Gypsy' CPU Management EE-606",
    "Vigilant Tyrannos 'Xyston' Synchronization Rigging SY-1020",
    "Genolution Core Augmentation CA-1",
    "Genolution Core Augmentation CA-2",
};
inline constexpr std::array<std::string_view, 2> kLabFittingModuleNames = {"Reactor Control Unit II", "Co-Processor II"};

// The types named exactly so, in the names' order; unknown names are dropped.
std::vector<int64_t> lookup_type_ids_by_name(const FittingData& data, std::span<const std::string_view> names);

// Removes every module of a Synchronizer (group 5140), keeping the order;
// mutated values follow their modules.
void drop_synchronizers(const FittingData& data, EngineFit& fit);

// The positions in [from, to) at which the two module lists hold different
// types (a position only one list has counts as different), ascending.
std::vector<size_t> changed_positions(std::span<const EngineModule> a, std::span<const EngineModule> b, size_t from,
                                      size_t to);

// How much more of the hull's CPU, power grid and calibration (`outputs`, each
// at least 1) the plain type needs than the type it replaced: the plain fit
// puts the largest back first when it is over.
double upgrade_cost_key(const FittingData& data, const FitResources& outputs, int64_t plain_type,
                        int64_t starting_type);

// `rig` is the Synchronizer the fit carries, none for a variant without one.
LabVariant make_lab_variant(const std::shared_ptr<const FittingData>& data, VariantKind kind,
                            std::optional<SynchronizerFaction> faction, std::optional<int64_t> rig, EngineFit fit,
                            uint64_t swapped, uint8_t activity, const FitStats& base);

// One Synchronizer's variants: maxed + rig, most that fits (when there is
// one), same modules without the rig; and what it takes to fly the maxed one.
struct FactionGroup {
    std::vector<LabVariant> variants;
    std::optional<LabExtra> extras;
    bool operator==(const FactionGroup&) const = default;
};

// Nothing when the type has no faction, its rig size isn't the hull's, or no
// place for it stays within calibration.
std::optional<FactionGroup> build_faction_variants(const std::shared_ptr<const FittingData>& data, int64_t rig,
                                                   const EngineFit& plain, const VersionsLookup& versions,
                                                   uint8_t activity);

struct LabRun {
    EngineFit plain_fit;
    LabVariant plain;
    uint8_t activity = kPveActivity;
    bool hull_takes_synchronizer = false;   // some Synchronizer suits the hull
    std::vector<FactionGroup> groups;       // the selected ones, in Synchronizer type order
    bool operator==(const LabRun&) const = default;
};

// The lab's run for the fit as the pilot flies it, the activity text ("pve",
// "pvp", "mining", else guessed from the plain fit) and the faction text ("all"
// or one faction's exact name), with the solver's priced candidates.
Result<LabRun> run_item_lab(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                            std::string_view activity_text, std::string_view faction_text,
                            std::span<const PricedType> implants, std::span<const PricedType> fitting_modules);

}  // namespace vantrel::domain
