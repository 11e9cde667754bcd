/*
 * Renders the upgrades tab, which suggests other versions of a fit's modules within the player's
 * spending limits. A search first finds the base figures, the single swaps and the prices; the
 * planner then combines those swaps into a plan. The tables are written from these results, with
 * changes measured against the search's base. The small text helpers settle how gains, limits and
 * missing prices read, so that every table words them alike.
 */
#include "app/fit_editor/upgrade_plan.hpp"

#include "app/fit_editor/figure_lines.hpp"
#include "app/fit_editor/panel_text.hpp"
#include "app/pagekit/format.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/upgrades.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using domain::FitStats;
using domain::SingleSwap;
using Prices = std::unordered_map<int64_t, ItemPrice>;

// A figure closer to zero than this can't serve as a divisor for a relative change.
constexpr double kTinyBase = 1e-9;
// A fraction, so changes under 0.01% count as none.
constexpr double kUnmoved = 0.0001;
// Between the planner's blocks, as the page's markup is laid out.
constexpr std::string_view kBlockBreak = "\n        ";

constexpr std::string_view kNoVersionsText =
    "<h3>Upgrades</h3><p class=\"muted small\">Upgrade suggestions need the newer static data (module versions). "
    "The app downloads it by itself; reopen this page in a few minutes.</p>";

// The score is a fraction: 0.052 reads "+5.2%". Only the plus is added here, since a negative
// number brings its own sign.
std::string gain_text(double score) { return (score > 0 ? "+" : "") + plain_number(score * 100, 1) + "%"; }

// Zero or below means unlimited, the same reading that render_upgrade_plan gives the total when it
// calls the planner.
std::string limit_text(double isk) { return isk > 0 ? format_short_amount(isk) : "no limit"; }

std::string escaped_name(const domain::FittingData& data, int64_t type_id) {
    return html_escape(domain::type_name_or_id(data, type_id));
}

std::string summary(const domain::UpgradePlan& plan, const UpgradeSearch& search, std::string_view label,
                    const FittingLimits& limits) {
    // An empty plan can still come with single swaps, and only then does the text point to the
    // table below.
    if (plan.entries.empty())
        return fmt::format(
            "<p class=\"muted\">No other version of these modules makes this fit better for <b>{}</b> within {} per "
            "module and {} in total{}.</p>",
            label, limit_text(limits.max_each), limit_text(limits.budget),
            search.singles.swaps.empty() ? "" : " (see the single swaps below: they cost more than the total)");
    const size_t n = plan.entries.size();
    return fmt::format("<p class=\"good\"><b>{} swap{} for {} make this fit {} better</b> for {}: {}</p>", n,
                       n == 1 ? "" : "s", format_short_amount(plan.spent), gain_text(plan.score), label,
                       figure_changes(search.singles.base, plan.figures));
}

std::string plan_table(const domain::FittingData& data, const domain::UpgradePlan& plan, const Prices& prices) {
    // Equal swaps folded into one table row. The pointer leads into the plan's entries, so the
    // plan must stay unchanged while the groups are in use.
    struct Group {
        const SingleSwap* first;
        size_t count = 0;
    };
    std::vector<Group> groups;
    for (const SingleSwap& entry : plan.entries) {
        // Both the old and the new module must match, and groups keep the order of their first
        // entry. Three identical swaps give one row with 3 under "How many" and three times the
        // price under "Cost".
        auto same = std::ranges::find_if(
            groups, [&](const Group& g) { return g.first->from == entry.from && g.first->to == entry.to; });
        if (same == groups.end())
            groups.push_back({&entry, 1});
        else
            ++same->count;
    }
    if (groups.empty()) return {};
    std::string rows;
    for (const Group& g : groups) {
        const double count = static_cast<double>(g.count);
        // For a swap without a price the "Each" cell already says so, and the cost cell stays
        // empty.
        rows += fmt::format(
            "<tr><td>{}</td><td><b>{}</b></td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td></tr>",
            escaped_name(data, g.first->from), escaped_name(data, g.first->to), g.count,
            price_text(prices, g.first->to, 1), g.first->has_price ? price_text(prices, g.first->to, count) : "");
    }
    return "<table><thead><tr><th>Replace</th><th>With</th><th class=\"num\">How many</th><th "
           "class=\"num\">Each</th><th class=\"num\">Cost</th></tr></thead><tbody>" +
           rows + "</tbody></table>";
}

std::string single_swaps_section(const domain::FittingData& data, const UpgradeSearch& search,
                                 const Prices& prices, const FittingLimits& limits) {
    std::string rows;
    // Every row is compared with the same unchanged fit, so the gains of several rows can't simply
    // be added up.
    for (const SingleSwap& s : search.singles.swaps)
        rows += fmt::format(
            "<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num good\">{}</td><td "
            "class=\"small\">{}</td></tr>",
            escaped_name(data, s.from), escaped_name(data, s.to), price_text(prices, s.to, 1), gain_text(s.score),
            figure_changes(search.singles.base, s.after));
    if (rows.empty()) return {};
    return fmt::format(
        "<p class=\"small\"><b>Best single swap per module</b> (within {} each, any total)</p><table><thead><tr><th>"
        "Module</th><th>Best version</th><th class=\"num\">Price</th><th class=\"num\">Better by</th><th>What "
        "changes</th></tr></thead><tbody>{}</tbody></table>",
        limit_text(limits.max_each), rows);
}

}  // namespace

std::string item_price_text(const ItemPrice& price, double count) {
    // The count is multiplied in before formatting, so the total is rounded once and not built
    // from a rounded unit price.
    return (price.esi_average ? "~" : "") + format_short_amount(count * price.price);
}

std::string price_text(const Prices& prices, int64_t type_id, double count) {
    auto it = prices.find(type_id);
    return it == prices.end() ? std::string(kNoMarketPriceText) : item_price_text(it->second, count);
}

std::string render_figure_change_rows(const FitStats& before, const FitStats& after) {
    const auto was = figure_lines(before);
    const auto now = figure_lines(after);
    std::string out;
    // Lines are paired by index, which relies on figure_lines giving the same figures in the same
    // order for both fits.
    for (size_t i = 0; i < was.size(); ++i) {
        const FigureLine& line = was[i];
        const double b = line.value;
        const double a = now[i].value;
        // A figure the fit has neither before nor after gets no row.
        if (b <= 0 && a <= 0) continue;
        // From 200 to 230 is 0.15, shown as "+15%". A figure that starts at about zero has no
        // meaningful percentage, so it counts as unmoved, though both values are still printed.
        const double change = std::fabs(b) < kTinyBase ? 0 : (a - b) / b;
        const bool unmoved = std::fabs(change) < kUnmoved;
        // A rise is good unless lower is better, and a fall the reverse: an align time going from
        // 10 to 9 is -10% and good.
        const std::string_view tone = unmoved ? "muted" : (change > 0) != line.lower_is_better ? "good" : "bad";
        const unsigned decimals = static_cast<unsigned>(line.decimals);
        out += fmt::format(
            "<tr><td>{}</td><td class=\"num\">{}{}</td><td class=\"num\">{}{}</td><td class=\"num {}\">{}</td></tr>",
            line.label, format_decimal(b, decimals), line.unit, format_decimal(a, decimals), line.unit, tone,
            unmoved ? std::string() : gain_text(change));
    }
    return out;
}

std::string render_upgrade_plan(const FittingDataHandle& data, const domain::EngineFit& fit,
                                const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                const FittingLimits& limits) {
    // Without module versions there is nothing to compare, so the search is not started.
    if (data->variants.empty()) return std::string(kNoVersionsText);

    // The order matters: the context is built from the search's result, and the plan needs both.
    // The search must also stay alive afterwards, as its base and prices feed the tables.
    const UpgradeSearch search = prepare_upgrade_search(data, fit, skills, limits);
    const domain::UpgradeSearchContext context = upgrade_search_context(data, skills, limits, search);
    const domain::UpgradePlan plan = domain::plan_upgrades(data, fit, context, limits.budget > 0, limits.budget,
                                                           search.singles.base, search.singles.swaps);

    // Escaped here once, because summary inserts the label as it is.
    const domain::ActivityTexts& activity = domain::activity_texts(search.activity);
    const std::string label =
        html_escape(std::string(activity.name) + (search.guessed ? " (guessed from the fit)" : ""));

    // The capacitor is a text and not a number, so it is added as its own row with an empty change
    // cell.
    const std::string figures = render_figure_change_rows(search.singles.base, plan.figures) +
                                fmt::format("<tr><td>Capacitor</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
                                            "<td></td></tr>",
                                            html_escape(cap_state_text(search.singles.base)),
                                            html_escape(cap_state_text(plan.figures)));

    std::string out = "<h3>Upgrades</h3>";
    out += summary(plan, search, label, limits);
    out += plan_table(*data, plan, search.prices);
    out += kBlockBreak;
    out += "<table><thead><tr><th></th><th class=\"num\">Now</th><th class=\"num\">After</th><th "
           "class=\"num\">Change</th></tr></thead><tbody>" +
           figures + "</tbody></table>";
    out += kBlockBreak;
    out += single_swaps_section(*data, search, search.prices, limits);
    out += kBlockBreak;
    out += fmt::format(
        "<p class=\"muted small\">Every other version of each fitted module (Tech II, faction, storyline, deadspace, "
        "officer) that {} has the skills for, that keeps CPU, power grid and calibration within the ship, and that "
        "the limits allow. Better by = the change in what matters for {}: {}. Plan: best value first within the "
        "total, identical modules swapped together where they fit. Prices: the lowest sell order at your trade hub; "
        "~ = nobody sells it there, so CCP's average price is shown (usually a contract item); items with no price "
        "at all only show with No limit. Rigs are destroyed when removed. Speed is with the propulsion module "
        "running.</p>",
        html_escape(pilot_name), html_escape(activity.name), activity.weights);
    return out;
}

}  // namespace vantrel::app
