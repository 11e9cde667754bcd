// The fitting lab's comparison rows: a row is a label and one cell per column
// (plain, maxed + rig, most that fits, same modules without rig, maxed + what
// it takes), each cell made by the row's cell function from the column's
// variant, its maxed attempt and its extras. These are every row's cell, the
// badge that says how a figure compares with the plain variant, and
// push_lab_rows, which pushes the eighteen rows in the lab's order. The item
// lab renders its columns with them.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "app/readmodel/prices.hpp"
#include "domain/fitting/lab_records.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

using LabCell = std::function<std::string(const domain::LabVariant& variant,
                                          const std::optional<domain::LabVariant>& maxed,
                                          const std::optional<domain::LabExtra>& extra)>;

// Appends the row `label` with the cell of each column, in column order.
void push_lab_row(std::span<const domain::LabColumn> columns, std::vector<domain::LabRow>& rows,
                  std::string_view label, const LabCell& cell);

// " +12.3%" in a good or bad small span (with its leading blank) against the
// baseline; empty within 0.05 % of it or from a baseline of 0. Lower is better
// for align time and signature.
std::string change_badge(double value, double baseline, bool lower_is_better);

using LabPrices = std::unordered_map<int64_t, ItemPrice>;

// "Possible?": yes, no with the resources it is over, or for a most-that-fits
// column the maxed attempt's overuse and how many of its swaps were kept.
// `faction_choice` is the lab's faction text ("all" shows every faction).
std::string possible_cell(const FittingDataHandle& data, std::string_view faction_choice,
                          const domain::LabVariant& variant, const std::optional<domain::LabVariant>& maxed,
                          const std::optional<domain::LabExtra>& extra);
// "To fly it": the implants and the fitting module the extras add, with their cost.
std::string to_fly_cell(const domain::FittingData& data, const domain::LabVariant& variant,
                        const std::optional<domain::LabExtra>& extra);
// "Rigs taken out": the base fit's rigs (`base_rigs`, in its order) the variant lacks.
std::string rigs_taken_out_cell(const domain::FittingData& data, std::span<const int64_t> base_rigs,
                                const domain::LabVariant& variant);
std::string matching_cell(const domain::LabVariant& variant);
std::string rig_bonus_cell(const domain::LabVariant& variant);
std::string faction_modules_cell(const domain::LabVariant& variant);

enum class LabFigure : uint8_t { Dps, Repairs, Ehp, Speed, Align, Signature, WeaponRange, Mining };
// The figure with its badge against the same figure of the plain variant.
std::string figure_cell(LabFigure figure, const domain::FitStats& figures, const domain::FitStats& baseline);
std::string capacitor_cell(const domain::LabVariant& variant);
// The modules' sum at the hub: "~" when a price is CCP's average, " +?" when a module has none.
std::string modules_cost_cell(const LabPrices& prices, const domain::LabVariant& variant);
// "Can {pilot} fly it?": the skills the hull, modules and implants need that the pilot lacks.
std::string can_fly_cell(const domain::FittingData& data, const std::map<int64_t, int32_t>& skills,
                         const domain::LabVariant& variant);
std::string overall_cell(const domain::LabVariant& variant);

// What the rows compare with and name.
struct LabRowInputs {
    FittingDataHandle data;
    std::string faction_choice;
    std::vector<int64_t> base_rigs;     // the base fit's rigs, in its order
    domain::FitStats baseline;          // the plain variant's figures
    LabPrices prices;                   // covers the columns' modules
    std::map<int64_t, int32_t> skills;  // the pilot's trained skills
    std::string pilot_name;
    std::string activity_label;
};

// The eighteen rows, "Possible?" to "Overall for {activity}"; "Mining" only
// when some column mines.
void push_lab_rows(std::span<const domain::LabColumn> columns, std::vector<domain::LabRow>& rows,
                   const LabRowInputs& inputs);

}  // namespace vantrel::app
