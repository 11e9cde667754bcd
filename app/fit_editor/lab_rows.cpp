/*
 * Turns the lab's variants into table rows of HTML cells. push_lab_rows fixes the order of the
 * rows and hands each label with a cell function to push_lab_row, which runs that function over
 * the columns. The cell functions keep no state: each works from the variant and the inputs it is
 * given, and an empty text leaves the cell blank. Figures carry a badge measured against the plain
 * variant's figures.
 */
#include "app/fit_editor/lab_rows.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "app/fit_editor/skill_text.hpp"
#include "app/pagekit/format.hpp"
#include "base/text_pieces.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vantrel::app {

using domain::LabExtra;
using domain::LabVariant;
using domain::VariantKind;

namespace {

// A baseline closer to zero than this counts as zero, which keeps change_badge from dividing by
// it.
constexpr double kTinyBaseline = 1e-9;
// As a fraction, so 0.05 %: half of the last digit in a badge with one decimal.
constexpr double kSmallestChange = 0.0005;
constexpr std::string_view kYes = "<span class=\"good\">yes</span>";

// The notes go into the markup as they are, so callers must pass escaped text, as overuse returns.
std::string no_with(std::string_view notes) { return fmt::format("<span class=\"bad\">no: {}</span>", notes); }

std::string overuse(const FittingDataHandle& data, const domain::EngineFit& fit) {
    return html_escape(domain::describe_fit_overuse(data, fit));
}

}  // namespace

// Cells are appended in column order, so cell i of a row belongs to column i. The cell function is
// called at once and not kept, which lets callers capture locals by reference.
void push_lab_row(std::span<const domain::LabColumn> columns, std::vector<domain::LabRow>& rows,
                  std::string_view label, const LabCell& cell) {
    domain::LabRow row{std::string(label), {}};
    row.cells.reserve(columns.size());
    for (const domain::LabColumn& c : columns) row.cells.push_back(cell(c.variant, c.maxed, c.extra));
    rows.push_back(std::move(row));
}

// The class is good when the direction of change matches the wanted one. A speed of 110 against
// 100 gives 0.1, a good +10 %; an align time of 9 against 10 gives -0.1, which is also good
// because lower is better. The minus sign comes from the number itself, so only the plus is added.
// The plain column compares with itself and gets no badge.
std::string change_badge(double value, double baseline, bool lower_is_better) {
    if (std::fabs(baseline) < kTinyBaseline) return {};
    const double rel = (value - baseline) / baseline;
    if (std::fabs(rel) < kSmallestChange) return {};
    return fmt::format(" <span class=\"{} small\">{}{}%</span>", (rel > 0) != lower_is_better ? "good" : "bad",
                       rel > 0 ? "+" : "", plain_number(rel * 100, 1));
}

// The order of the cases matters. Extras decide the answer before fits() is asked, and a
// most-that-fits column is handled before the general yes, so that it explains why the full set
// failed.
std::string possible_cell(const FittingDataHandle& data, std::string_view faction_choice, const LabVariant& v,
                          const std::optional<LabVariant>& maxed, const std::optional<LabExtra>& extra) {
    if (v.kind == VariantKind::Plain) return v.fits() ? std::string(kYes) : no_with(overuse(data, v.fit));
    if (extra) return std::string(kYes) + "<br><span class=\"small\">with what it takes (below)</span>";
    // With 6 swaps in the maxed attempt and 4 kept in this variant, the cell reads "most that
    // fits: 4 of 6 swaps", after the resources the maxed attempt overuses.
    if (v.kind == VariantKind::MostThatFits && maxed)
        return fmt::format("<span class=\"bad\">maxed: no ({})</span><br><span class=\"small\">most that fits: {} of {} "
                           "swaps</span>",
                           overuse(data, maxed->fit), v.swaps, maxed->swaps);
    if (v.fits()) return std::string(kYes);
    // The added hint refers to another row by its label, so it must change along with the "Rigs
    // taken out" label in push_lab_rows.
    if (v.kind == VariantKind::MaxedRig && faction_choice == "all")
        return no_with(overuse(data, v.fit)) +
               "<br><span class=\"small\">the rig on its own doesn't fit either (see Rigs taken out)</span>";
    return no_with(overuse(data, v.fit));
}

// Without extras the cell depends on whether the variant fits: either nothing more is needed, or
// nothing was found that helps. With extras it lists the implants first, then the module swap,
// then one cost for them together.
std::string to_fly_cell(const domain::FittingData& data, const LabVariant& v, const std::optional<LabExtra>& extra) {
    if (v.kind == VariantKind::Plain) return {};
    if (!extra)
        return v.fits() ? "<span class=\"muted\">nothing extra</span>"
                        : "<span class=\"bad small\">no implant or fitting module found that makes it fit</span>";
    std::vector<std::string> lines = implant_labels(data, extra->implants);
    if (extra->module_swap)
        lines.push_back(fmt::format("{} instead of {}", html_escape(domain::type_name_or_id(data, extra->swap_new)),
                                    html_escape(domain::type_name_or_id(data, extra->swap_old))));
    return fmt::format("<span class=\"small\">{}</span><br><b>+{}</b>", join_texts(lines, "<br>"),
                       format_short_amount(extra->cost));
}

// Compares the rigs as a multiset, so that two copies of the same rig count separately. Variants
// without a synchronizer leave the cell blank.
std::string rigs_taken_out_cell(const domain::FittingData& data, std::span<const int64_t> base_rigs,
                                const LabVariant& v) {
    if (!v.synchronizer) return {};
    std::vector<int64_t> left;
    left.reserve(v.fit.modules.size());
    for (const domain::EngineModule& m : v.fit.modules) left.push_back(m.type_id);
    std::vector<std::string> names;
    for (int64_t rig : base_rigs) {
        // Each match uses up one module of the variant. With base rigs A, A, B and a variant
        // holding A and C, the first A is matched and erased, so the second A and B are listed as
        // taken out.
        if (auto it = std::ranges::find(left, rig); it != left.end()) {
            left.erase(it);
            continue;
        }
        auto name = data.type_names.find(rig);
        // A rig without a name still adds an empty entry; otherwise the list could end up empty
        // and the cell would claim that no rig was removed.
        names.push_back(name == data.type_names.end() ? std::string() : html_escape(name->second));
    }
    if (names.empty()) return "none (a free rig slot)";
    return "<span class=\"small\">" + join_texts(names, "<br>") + "</span>";
}

std::string matching_cell(const LabVariant& v) { return v.synchronizer ? plain_number(v.matching, 0) : std::string(); }

std::string rig_bonus_cell(const LabVariant& v) {
    return v.rig_bonus ? "+" + plain_number(*v.rig_bonus, 1) + "%" : std::string();
}

std::string faction_modules_cell(const LabVariant& v) {
    return v.kind == VariantKind::Plain ? std::string() : fmt::format("{}", v.swaps);
}

// Formats one figure and passes its badge the direction that counts as better; only align time and
// signature pass true.
std::string figure_cell(LabFigure figure, const domain::FitStats& f, const domain::FitStats& base) {
    switch (figure) {
        case LabFigure::Dps: return format_decimal(f.dps, 0) + change_badge(f.dps, base.dps, false);
        case LabFigure::Repairs: return format_decimal(f.tank_rate, 1) + change_badge(f.tank_rate, base.tank_rate, false);
        case LabFigure::Ehp: return format_decimal(f.ehp, 0) + change_badge(f.ehp, base.ehp, false);
        case LabFigure::Speed: return format_decimal(f.speed, 0) + " m/s" + change_badge(f.speed, base.speed, false);
        case LabFigure::Align: return plain_number(f.align_s, 1) + " s" + change_badge(f.align_s, base.align_s, true);
        case LabFigure::Signature:
            return format_decimal(f.signature, 0) + " m" + change_badge(f.signature, base.signature, true);
        case LabFigure::WeaponRange:
            // Written as a negation so that NaN gives a blank cell as well as zero. The range is
            // divided by 1000 for display, 24500 becoming 24.5 km, while the badge compares the
            // undivided values.
            if (!(f.weapon_range > 0)) return {};
            return plain_number(f.weapon_range / 1000, 1) + " km" +
                   change_badge(f.weapon_range, base.weapon_range, false);
        case LabFigure::Mining:
            return plain_number(f.mining_rate, 2) + " m3/s" + change_badge(f.mining_rate, base.mining_rate, false);
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new figure isn't handled.
    return {};
}

// A stable percentage takes precedence over a lasting time; with neither the cell is blank.
std::string capacitor_cell(const LabVariant& v) {
    if (v.figures.cap_stable_pct) return "stable " + plain_number(*v.figures.cap_stable_pct, 0) + "%";
    if (v.figures.cap_lasts_s) return minutes_seconds(*v.figures.cap_lasts_s);
    return {};
}

// Adds up the price of each module, repeats included. Modules priced 100 and 250, the second an
// average, plus one without a price give a sum of 350 with "~" before it and " +?" after it.
std::string modules_cost_cell(const LabPrices& prices, const LabVariant& v) {
    if (v.fit.modules.empty()) return "0";
    if (prices.empty()) return "0 +?";
    double sum = 0;
    bool estimate = false;
    bool unpriced = false;
    for (const domain::EngineModule& m : v.fit.modules) {
        auto it = prices.find(m.type_id);
        if (it == prices.end()) {
            unpriced = true;
            continue;
        }
        sum += it->second.price;
        estimate = estimate || it->second.esi_average;
    }
    return fmt::format("{}{}{}", estimate ? "~" : "", format_short_amount(sum), unpriced ? " +?" : "");
}

// Hull, modules and implants go into one list for a single lookup, so the number shown covers the
// whole fit.
std::string can_fly_cell(const domain::FittingData& data, const std::map<int64_t, int32_t>& skills,
                         const LabVariant& v) {
    std::vector<int64_t> types{v.fit.ship};
    for (const domain::EngineModule& m : v.fit.modules) types.push_back(m.type_id);
    types.insert(types.end(), v.fit.implants.begin(), v.fit.implants.end());
    const size_t missing = domain::missing_skills(data, types, skills).size();
    if (missing == 0) return std::string(kYes);
    return fmt::format("<span class=\"bad\">{} skills missing</span>", missing);
}

// The score is a fraction: 0.034 is shown as +3.4 %.
std::string overall_cell(const LabVariant& v) {
    if (v.kind == VariantKind::Plain) return "baseline";
    if (!v.fits()) return "<span class=\"muted\">n/a</span>";
    return fmt::format("<b class=\"{}\">{}{}%</b>", v.overall > 0 ? "good" : "bad", v.overall > 0 ? "+" : "",
                       plain_number(v.overall * 100, 1));
}

void push_lab_rows(std::span<const domain::LabColumn> columns, std::vector<domain::LabRow>& rows,
                   const LabRowInputs& in) {
    // The handle is dereferenced before any row is made, so it must not be null.
    const domain::FittingData& data = *in.data;
    // Adapts a cell that needs only the variant to the three-argument LabCell. The cell is
    // captured by value, so the wrapper doesn't depend on the temporary passed in.
    auto by_variant = [](auto cell) {
        return [cell](const LabVariant& v, const std::optional<LabVariant>&, const std::optional<LabExtra>&) {
            return cell(v);
        };
    };
    auto figure_row = [&](std::string_view label, LabFigure figure) {
        push_lab_row(columns, rows, label, by_variant([&](const LabVariant& v) {
                         return figure_cell(figure, v.figures, in.baseline);
                     }));
    };

    push_lab_row(columns, rows, "Possible?",
                 [&](const LabVariant& v, const std::optional<LabVariant>& maxed, const std::optional<LabExtra>& extra) {
                     return possible_cell(in.data, in.faction_choice, v, maxed, extra);
                 });
    push_lab_row(columns, rows, "To fly it",
                 [&](const LabVariant& v, const std::optional<LabVariant>&, const std::optional<LabExtra>& extra) {
                     return to_fly_cell(data, v, extra);
                 });
    push_lab_row(columns, rows, "Rigs taken out",
                 by_variant([&](const LabVariant& v) { return rigs_taken_out_cell(data, in.base_rigs, v); }));
    push_lab_row(columns, rows, "Matching modules", by_variant(matching_cell));
    push_lab_row(columns, rows, "Rig bonus", by_variant(rig_bonus_cell));
    push_lab_row(columns, rows, "Faction modules", by_variant(faction_modules_cell));
    figure_row("DPS", LabFigure::Dps);
    figure_row("Repairs / s", LabFigure::Repairs);
    figure_row("EHP", LabFigure::Ehp);
    figure_row("Speed", LabFigure::Speed);
    figure_row("Align", LabFigure::Align);
    figure_row("Signature", LabFigure::Signature);
    figure_row("Weapon range", LabFigure::WeaponRange);
    push_lab_row(columns, rows, "Capacitor", by_variant(capacitor_cell));
    // One mining column is enough to show the row for all columns. Without one, the table has
    // seventeen rows.
    if (std::ranges::any_of(columns, [](const domain::LabColumn& c) { return c.variant.figures.mining_rate > 0; }))
        figure_row("Mining", LabFigure::Mining);
    push_lab_row(columns, rows, "Modules cost",
                 by_variant([&](const LabVariant& v) { return modules_cost_cell(in.prices, v); }));
    push_lab_row(columns, rows, fmt::format("Can {} fly it?", in.pilot_name),
                 by_variant([&](const LabVariant& v) { return can_fly_cell(data, in.skills, v); }));
    push_lab_row(columns, rows, fmt::format("Overall for {}", in.activity_label), by_variant(overall_cell));
}

}  // namespace vantrel::app
