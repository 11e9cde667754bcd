// The fitting lab's records: one variant of a fit (plain, maxed with a
// faction's Synchronizer rig, most that fits, same modules without the rig),
// what "what it takes" adds to make a variant fly, the lab's columns and rows,
// and the text that says which resources a fit is over. The item lab builds
// the columns; the fit editor's lab rows (app/fit_editor/lab_rows) read them.
#pragma once
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_stats.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// One of the nine factions a Synchronizer rig belongs to.
struct SynchronizerFaction {
    std::string_view name;
    int64_t marker_attr = 0;    // above 0 on a module type: one of the faction's own
    int64_t counter_attr = 0;   // on the faction's rig: how many matching modules it counts
    bool operator==(const SynchronizerFaction&) const = default;
};

enum class VariantKind : uint8_t { Plain = 0, MaxedRig = 1, MostThatFits = 2, SameModules = 3 };

// One evaluated variant of the fit.
struct LabVariant {
    std::optional<int64_t> synchronizer;        // the faction rig placed; none without one
    EngineFit fit;
    FitStats figures;
    std::optional<double> rig_bonus;            // percent: the largest rig bonus that grows with matching modules
    std::optional<SynchronizerFaction> faction; // none for the plain variant
    double matching = 0;                        // the rig's count of matching modules, 0 without a rig
    uint64_t swaps = 0;                         // modules swapped to the faction's version
    double overall = 0;                         // score against the plain variant's figures
    VariantKind kind = VariantKind::Plain;

    // CPU, power grid and calibration within the outputs.
    bool fits() const { return figures.fits; }
    bool operator==(const LabVariant&) const = default;
};

// What makes a variant that is over its resources fly: fitting implants, and
// perhaps one fitting module in place of a fitted one.
struct LabExtra {
    bool module_swap = false;
    int64_t swap_old = 0;   // with module_swap: the fitted module's type it replaced
    int64_t swap_new = 0;   // with module_swap: the fitting module put there
    EngineFit fit;          // with the extras
    FitStats figures;
    std::vector<int64_t> implants;   // added, in slot order
    double cost = 0;                 // ISK: the fitting module and the implants
    double score = 0;                // against the plain variant's figures
    bool operator==(const LabExtra&) const = default;
};

struct LabColumn {
    LabVariant variant;
    std::optional<LabVariant> maxed;   // the faction's full maxed attempt, when every faction is shown
    std::string header;                // HTML: the faction and the column's label
    std::optional<LabExtra> extra;
    bool operator==(const LabColumn&) const = default;
};

struct LabRow {
    std::string label;                // text, escaped where it is shown
    std::vector<std::string> cells;   // HTML, one per column in column order
    bool operator==(const LabRow&) const = default;
};

// "CPU 412/400, grid 80/75, calibration 450/400": each resource the fit uses
// more of than its output (1e-9 slack), in that order, with no decimals; the
// empty text when the fit is within all three.
std::string describe_fit_overuse(const std::shared_ptr<const FittingData>& data, const EngineFit& fit);

}  // namespace vantrel::domain
