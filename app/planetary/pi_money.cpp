/*
 * Adds up each pilot's sales, customs tax and command center cost, renders them as the Money
 * section and joins that with the other sections into the report body. Sales and customs are held
 * per day and become monthly only when written out, while the set-up cost is a one-off sum. The
 * pilot loop fills both the running total and a shared set of planet types without a price, so the
 * total row and the footnote can only be built after it.
 */
#include "app/planetary/pi_money.hpp"

#include "app/pagekit/format.hpp"
#include "app/planetary/pi_factory_sections.hpp"
#include "app/planetary/pi_plan_results.hpp"
#include "app/planetary/pi_report_sections.hpp"
#include "app/planetary/pi_system_sections.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vantrel::app {

namespace {

// Between the report body's blocks, as the page template indents them.
constexpr std::string_view kBlockSeparator = "\n        ";
// Every monthly figure uses this fixed length, and the footnote prints the same constant, so the
// two can't drift apart.
constexpr double kMonthDays = 30;
// In days, so about 14 minutes. Lengths are doubles, and an exact comparison could fail to mark
// the user's own row.
constexpr double kOwnLengthTolerance = 0.01;

// The multipliers are doubles, so the planned case is matched with a small margin instead of by
// equality.
bool is_as_planned(double multiplier) { return std::fabs(multiplier - 1) < 1e-9; }

// Sales and customs are amounts a day, setup is paid once. The makes text is finished HTML and
// stays empty in the struct that holds the total.
struct PilotMoney {
    double sales = 0;
    double customs = 0;
    size_t colonies = 0;
    double setup = 0;
    std::string makes;
    double net() const { return sales - customs; }
};

// Products come out sorted by name, and a count of one is not shown: one A and three B give "A, B
// x3".
std::string makes_cell(const std::map<std::string, int64_t>& makes) {
    std::vector<std::string> items;
    for (const auto& [label, count] : makes)
        items.push_back(count < 2 ? html_escape(label) : fmt::format("{} x{}", html_escape(label), count));
    return fmt::format("{}", fmt::join(items, ", "));
}

// What the pilot still has to buy, at the hub's ask; a planet type without a
// price is left out of the sum and named in the footnote.
double setup_cost(const PiReport& report, size_t pilot, std::set<std::string>& missing_prices) {
    const PiPilot& p = report.pilots[pilot];
    std::map<std::string, int64_t, std::less<>> held(p.command_centers_here.begin(), p.command_centers_here.end());
    // Adds centers in space to those already here, so 1 here and 2 in space count as 3 held and
    // aren't bought again.
    for (const auto& [word, count] : p.command_centers_in_space) held[word] += count;
    const auto needs = command_centers_needed_for_pilot(report, pilot);
    double cost = 0;
    for (const domain::PurchaseRow& row : domain::purchase_list(needs, held)) {
        // Types that are fully covered are skipped before the price lookup. A surplus then can't
        // lower the cost, and a type nobody needs to buy isn't reported as missing a price.
        if (row.missing <= 0) continue;
        const auto price = report.command_center_prices.find(row.name);
        if (price == report.command_center_prices.end())
            missing_prices.insert(row.name);
        else
            cost += static_cast<double>(row.missing) * price->second;
    }
    return cost;
}

// The pilot argument is a position in report.pilots, the same number that colonies and chains
// carry as pilot_index. Single-planet colonies and the factory plan add to the same sums when a
// pilot has both.
std::optional<PilotMoney> pilot_money(const PiReport& report, size_t pilot, std::set<std::string>& missing_prices) {
    PilotMoney m;
    std::map<std::string, int64_t> makes;
    bool planned = false;
    for (const PlannedColony& c : report.planned_colonies) {
        if (c.pilot_index != pilot) continue;
        planned = true;
        m.sales += c.row.option.isk_a_day;
        m.customs += c.row.customs_tax;
        ++m.colonies;
        ++makes[c.row.option.name];
    }
    for (const PlannedChain& c : report.planned_chains) {
        if (c.pilot_index != pilot) continue;
        planned = true;
        m.sales += c.value.revenue;
        m.customs += c.value.feeder_tax + c.value.import_tax + c.value.product_tax;
        // Counts the factory planet itself plus the planets that feed it, so 4 extraction planets
        // make 5 colonies.
        m.colonies += 1 + c.extraction_planets.size();
        // The suffix keeps this entry apart from a single-planet colony that makes the same
        // product, which would otherwise share its count.
        ++makes[c.value.name + " (factory)"];
        break;   // a pilot runs one factory plan: the first
    }
    // Nothing planned is different from a plan that earns zero: the first gives no row, the second
    // still does. Returning before setup_cost also keeps unplanned pilots out of the missing-price
    // note.
    if (!planned) return std::nullopt;
    m.makes = makes_cell(makes);
    m.setup = setup_cost(report, pilot, missing_prices);
    return m;
}

std::string setup_cell(double setup) { return setup > 0 ? format_short_amount(setup) : "-"; }

// The makes text goes in as it is because makes_cell has already escaped it. The nine cells must
// stay in the order of the header in render_money_section.
std::string pilot_row(std::string_view name, const PilotMoney& m) {
    return fmt::format(
        R"(<tr><td><b>{}</b></td><td class="num">{}</td><td class="small">{}</td><td class="num">{}</td><td class="num">{}</td>)"
        R"(<td class="num"><b class="good">{}</b></td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td></tr>)",
        html_escape(name), m.colonies, m.makes, format_short_amount(kMonthDays * m.sales),
        format_short_amount(kMonthDays * m.customs), format_short_amount(kMonthDays * m.sales - kMonthDays * m.customs),
        format_short_amount(m.net()), setup_cell(m.setup), pays_back_text(m.setup, m.net()));
}

// Has to keep the same nine columns as pilot_row, which is why the Makes cell is written out
// empty.
std::string total_row(const PilotMoney& t) {
    return fmt::format(
        R"(<tr class="total"><td><b>All pilots</b></td><td class="num">{}</td><td></td><td class="num"><b>{}</b></td>)"
        R"(<td class="num">{}</td><td class="num"><b class="good">{}</b></td><td class="num"><b>{}</b></td>)"
        R"(<td class="num">{}</td><td class="num">{}</td></tr>)",
        t.colonies, format_short_amount(kMonthDays * t.sales), format_short_amount(kMonthDays * t.customs),
        format_short_amount(kMonthDays * t.sales - kMonthDays * t.customs), format_short_amount(t.net()),
        setup_cell(t.setup), pays_back_text(t.setup, t.net()));
}

// "{system} {units per head × multiplier}" per planned system, escaped as a whole.
std::string units_per_head(const PiReport& report, double multiplier) {
    std::vector<std::string> parts;
    // A rate of 4000 at multiplier 0.5 reads as 2000 units per head.
    for (const SystemYield& y : report.system_yields)
        parts.push_back(
            fmt::format("{} {}", y.row.system, format_decimal(static_cast<double>(y.row.rate) * multiplier, 0)));
    return html_escape(fmt::format("{}", fmt::join(parts, ", ")));
}

}  // namespace

std::string pays_back_text(double cost, double net_a_day) {
    // Cost is tested first, so a pilot with nothing to buy gets "-" even when the net is negative.
    // The net test then keeps the division away from zero and negative values. A cost of 6 million
    // at 2 million a day gives 3 days, and 1 million at the same net gives "under a day".
    if (cost <= 0) return "-";
    if (net_a_day <= 0) return "never";
    const double days = cost / net_a_day;
    if (days <= 0) return "-";
    if (days < 1) return "under a day";
    return fmt::format("{} days", format_decimal(days, 0));
}

std::string programme_table(const PiReport& report) {
    std::string head;
    // Header cells follow the order of kRunMultipliers, and the body cells below use the same
    // index, so each figure stands under its own multiplier.
    for (double m : domain::kRunMultipliers) {
        const std::string label = is_as_planned(m) ? "as planned" : format_decimal(m * 100, 0) + "%";
        head += fmt::format(R"(<th class="num" title="units per head an hour: {}">{}</th>)", units_per_head(report, m),
                            label);
    }
    std::string rows;
    for (const domain::ProgrammeFigures& f : report.programme_figures) {
        const bool yours = std::fabs(f.days - report.own_programme_days) < kOwnLengthTolerance;
        std::string cells;
        // Stops at the shorter of the two lists, so neither is read past its end. A row with fewer
        // figures simply ends earlier.
        const size_t n = std::min(f.net_a_day.size(), domain::kRunMultipliers.size());
        for (size_t i = 0; i < n; ++i) {
            const std::string month = format_short_amount(kMonthDays * f.net_a_day[i]);
            // Only the cell where the user's own programme length meets the planned yield is
            // highlighted, as it stands for the plan unchanged.
            cells += yours && is_as_planned(domain::kRunMultipliers[i])
                         ? fmt::format(R"(<td class="num"><b class="good">{}</b></td>)", month)
                         : fmt::format(R"(<td class="num">{}</td>)", month);
        }
        rows += fmt::format("<tr><td>{}-day runs{}</td>{}</tr>", format_decimal(f.days, 0),
                            yours ? R"( <span class="muted small">(yours)</span>)" : "", cells);
    }
    return fmt::format(
        R"(<div class="scroll"><table style="width:auto"><thead><tr><th>Extractor program</th>{}</tr></thead><tbody>{}</tbody></table></div>)",
        head, rows);
}

std::string render_money_section(const PiReport& report) {
    PilotMoney total;
    std::set<std::string> missing_prices;
    std::string rows;
    for (size_t p = 0; p < report.pilots.size(); ++p) {
        // The same set is passed for every pilot, so a planet type lacking a price is named once,
        // however many pilots need it.
        const auto m = pilot_money(report, p, missing_prices);
        if (!m) continue;
        rows += pilot_row(report.pilots[p].name, *m);
        total.sales += m->sales;
        total.customs += m->customs;
        total.setup += m->setup;
        total.colonies += m->colonies;
    }
    // Rows exist only for pilots with a plan, so this also prevents a total row of zeros from
    // appearing alone.
    if (rows.empty()) return {};
    // The total's payback divides summed cost by summed net and isn't an average of the rows.
    // Pilots paying 10 million at 1 million a day and 20 million at 4 million a day take 10 and 5
    // days, but together 30 / 5 = 6 days.
    rows += total_row(total);

    const std::string hub = html_escape(report.hub_name);
    std::string missing_note;
    // The note is empty when all prices are known. Hub and words are escaped here because the
    // finished note is inserted into the page as HTML.
    if (!missing_prices.empty()) {
        std::vector<std::string> words;
        for (const std::string& w : missing_prices) words.push_back(html_escape(w));
        missing_note = fmt::format(" No {} price for {} command centers, left out of the set-up cost.", hub,
                                   fmt::join(words, ", "));
    }
    // The template below uses numbered placeholders and repeats some of them, such as this figure
    // and the hub name. Adding an argument anywhere but at the end shifts the numbers after it.
    const std::string net_month = format_short_amount(kMonthDays * total.sales - kMonthDays * total.customs);
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="money" open><summary><h2>Money</h2><span class="sub">{0} a month net, all pilots · {1} a day</span></summary>)"
        "\n"
        R"(<div class="kpis"><div class="kpi"><span class="big good">{0}</span><h3>net a month</h3></div><div class="kpi"><span class="big">{2}</span><h3>{3} sales after fees</h3></div><div class="kpi"><span class="big">{4}</span><h3>customs tax</h3></div><div class="kpi"><span class="big">{5}</span><h3>command centers to buy</h3></div></div>)"
        R"(<div class="scroll"><table class="sortable"><thead><tr><th>Pilot</th><th class="num">Colonies</th><th>Makes</th><th class="num">Sales/month</th><th class="num">Customs/month</th><th class="num">Net/month</th><th class="num">Net/day</th><th class="num" title="command centers the plan plants that this pilot doesn't have yet, at the {3} lowest ask">Set-up to buy</th><th class="num">Pays back</th></tr></thead><tbody>{6}</tbody></table></div>)"
        R"(<h3 class="pf-h">What it hangs on</h3><p class="summary muted">Net a month for this same plan if the planets pull more or less than planned (density is the biggest unknown until you survey or your extractors are measured) and with longer or shorter extractor programs (longer runs pull less an hour). Units per head now: {7}.</p>)"
        R"({8}<p class="summary muted small">A month = {9} days. Sales are at the {3} price after your broker fee and sales tax, never above the 30-day average. Customs = export tax on everything leaving a planet (and import tax into factory planets) at each office's rate. Hauling isn't counted. Also not counted: the ISK the game charges to place structures and upgrade command centers (not in the game data this app reads), and your time.{10}</p></details></section>)",
        net_month, format_short_amount(total.net()), format_short_amount(kMonthDays * total.sales), hub,
        format_short_amount(kMonthDays * total.customs), format_short_amount(total.setup), rows,
        units_per_head(report, 1), programme_table(report), format_decimal(kMonthDays, 0), missing_note);
}

std::string render_pi_report(const PiReport& report, const PiSettings& settings) {
    // The array order is the order on the page.
    const std::string blocks[] = {
        plan_as_bar(report, settings),
        fmt::format(R"(<div class="lp-best pi-top"><span class="muted small">Best move in {}</span><p>{}</p></div>)",
                    html_escape(report.systems_label), best_move_text(report, settings)),
        warnings_paragraph(report),
        render_money_section(report),
        render_factory_sections(report, settings),
        planet_guide_section(report),
        pi_in_section(report, settings),
        render_plan_and_results(report),
        closing_sections(report, settings),
    };
    // A block that is empty, such as the Money section without plans, still gets its separators,
    // which adds nothing but white space to the HTML.
    return fmt::format("{}", fmt::join(blocks, kBlockSeparator));
}

}  // namespace vantrel::app
