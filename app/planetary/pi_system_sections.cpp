/*
 * Turns a PiReport into the text and HTML of the system sections without changing it. Small
 * helpers, several of them returning plain text, feed the functions that build table rows, and
 * those feed the whole sections. Plain text is escaped once, where it meets markup, so a caller
 * must know which of the two kinds a helper returns. Planets, systems and pilots are tied together
 * by their index in the report's lists, while chains are looked up by planet id. The planet guide
 * also looks at the disk, to tell whether a template file is there.
 */
#include "app/planetary/pi_system_sections.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/planetary/pi_page_helpers.hpp"
#include "app/planetary/pi_templates.hpp"
#include "domain/planetary/customs_tax.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vantrel::app {

namespace {

// Takes a fraction, so 0.05 is shown as 5 percent, and leaves out the percent sign because
// office_tax_row also needs the bare number for an input field.
std::string percent(double fraction) { return format_decimal(100 * fraction, 1); }

// Plain text that yield_sentence puts in brackets. SecurityDefault leaves the switch and shares
// the closing text with any value outside the enum, so a new source reads as a guess until it gets
// its own case.
std::string yield_source(const SystemRateRow& row) {
    switch (row.source) {
    case RateSource::SystemTerm: return "your survey, scaled from 7 days";
    case RateSource::Measured:
        return fmt::format("measured from your {} extractors here on {}-day programs, scaled", row.measured_extractors,
                           format_decimal(row.measured_days, 1));
    case RateSource::SecurityDefault: break;
    }
    return "a guess, not a reading: type your survey under Settings, or it corrects itself once extractors run there";
}

std::string export_tax_clause(const SystemRateRow& row, int64_t customs_level) {
    const std::string_view origin = row.tax_flag == 1 ? ", your figure" : ", default";
    // Held to 0 through 5 before the narrowing cast, so a large stored level can neither overflow
    // int32_t nor reach the rate calculation.
    const int32_t level = static_cast<int32_t>(std::clamp<int64_t>(customs_level, 0, 5));
    const double total = domain::customs_tax_rate(row.tax, row.security, level);
    // Both branches print the total from customs_tax_rate. The high-sec one also lists the parts,
    // because only there does an NPC share join the owner's rate.
    if (domain::security_class(row.security) != domain::SecurityClass::High)
        return fmt::format("export tax {}% (owner's rate{}, no NPC tax outside high-sec)", percent(total), origin);
    return fmt::format("export tax {}% (owner {}%{} + high-sec NPC 10% less Customs Code Expertise {})", percent(total),
                       percent(row.tax), origin, customs_level);
}

// Plain text with names in slot order; the caller escapes the joined result. A layout without
// extractors gives an empty string.
std::string extractor_names(const PiReport& report, const domain::ColonyLayout& layout, std::string_view sep) {
    std::vector<std::string> names;
    for (const domain::ExtractorSlot& e : layout.extractors) names.push_back(name_or_id(report.type_names, e.type_id));
    return fmt::format("{}", fmt::join(names, sep));
}

// Plain text such as "A 5 + B 4" for two slots with 5 and 4 heads, in slot order. guide_pilots
// escapes it before use.
std::string extractor_heads(const PiReport& report, const domain::ColonyLayout& layout) {
    std::vector<std::string> parts;
    for (const domain::ExtractorSlot& e : layout.extractors)
        parts.push_back(fmt::format("{} {}", name_or_id(report.type_names, e.type_id), e.heads));
    return fmt::format("{}", fmt::join(parts, " + "));
}

// Gives null both for a planet without an entry and for an empty list, so a caller that gets a
// pointer may use front() at once. Nothing here sorts: callers show the first chain as the best
// and the following ones as next best, so the lists have to arrive in that order. The pointer
// belongs to the report and lives no longer than it.
const std::vector<ChainCandidate>* planet_chains(const PiReport& report, int64_t planet_id) {
    const auto found = report.chains_by_planet.find(planet_id);
    if (found == report.chains_by_planet.end() || found->second.empty()) return nullptr;
    return &found->second;
}

// Returns markup with the name already escaped, so callers insert it as it is; escaping it again
// would show the span tag as text.
std::string product_cell(const ChainCandidate& k) {
    return fmt::format(R"({} <span class="muted small">P{}</span>)", html_escape(k.option.name), k.option.tier);
}

// Returns ready markup for one planet's cell: a line per template with the pilots who plant it.
// Two colonies of pilots A and B on template T become one line, "A, B → T", followed by the head
// counts.
std::string guide_pilots(const PiReport& report, size_t planet_index) {
    // Grouped under the template name the scan wrote, so "(file missing)" agrees
    // with the files it looked for.
    std::map<std::string, std::pair<std::vector<std::string>, std::string>> groups;
    for (const PlannedColony& c : report.planned_colonies) {
        // The index is the planet's place in report.planets, so callers have to pass the position
        // in the full list, not a count of the rows shown.
        if (c.planet_index != planet_index) continue;
        auto& [pilots, heads] = groups[c.template_name];
        // A pilot index past the list adds no name, but the group already exists by then, so its
        // template and head counts are still shown.
        if (c.pilot_index < report.pilots.size()) pilots.push_back(html_escape(report.pilots[c.pilot_index].name));
        // The first colony in the group with a non-empty layout supplies the head counts for the
        // whole line; later ones under the same template name are not compared with it.
        if (heads.empty()) heads = html_escape(extractor_heads(report, c.row.option.figures.layout));
    }
    if (groups.empty()) return R"(<span class="muted">nobody planned here</span>)";
    std::vector<std::string> parts;
    for (const auto& [label, group] : groups) {
        // Asks the file system once per group each time the page is built, so the mark follows
        // files added or removed since the scan.
        const std::string_view missing =
            pi_template_file_exists(label)
                ? ""
                : R"( <span class="warn" title="not in Documents\EVE\PlanetaryInteractionTemplates">(file missing)</span>)";
        parts.push_back(fmt::format(R"({} <span class="muted">→ {}{} · heads: {}</span>)", fmt::join(group.first, ", "),
                                    html_escape(label), missing, group.second));
    }
    return fmt::format("{}", fmt::join(parts, "<br>"));
}

// Markup that follows the guide's last sentence, hence the leading space. An error comes before
// the list of names, and with neither the note is empty.
std::string guide_note(const PiReport& report) {
    if (!report.template_error.empty())
        return fmt::format(R"( <b class="warn">Couldn't write templates: {}</b>)", html_escape(report.template_error));
    if (report.templates_written.empty()) return {};
    std::vector<std::string> names;
    for (const std::string& n : report.templates_written) names.push_back(html_escape(n));
    return fmt::format(" <b>Written by the last scan: {}.</b>", fmt::join(names, ", "));
}

// Plain text: names go in unescaped because best_move_text escapes the whole sentence once.
std::string single_planet_move(const PiReport& report, const PiSettings& settings) {
    const auto pair = best_planet_chain(report);
    if (!pair) return fmt::format("No profitable self-contained P2+ chain found in {}.", report.systems_label);
    const PiPlanet* best_planet = pair->planet;
    const ChainCandidate* best = pair->chain;
    const double net = domain::chain_row_net(*best);
    // A missing volume counts as zero. With 100 units a day at 1.5 m³ each, the month comes to 100
    // * 30 * 1.5 = 4500 m³.
    const double month_m3 = best->option.units_a_day * 30 * best->option.volume.value_or(0);
    return fmt::format(
        "{} ({}): make {} (P{}), about {} a day worth {} a day after export tax and {} fees. {} Restart the extractors "
        "every {} days (remotely); export whenever you like: a month makes about {} m³ ({}).",
        best_planet->name, best_planet->planet_type, best->option.name, best->option.tier,
        format_decimal(best->option.units_a_day, 1), format_short_amount(net), report.hub_name,
        layout_summary(*best, report), format_decimal(settings.visit_days, 0), format_decimal(month_m3, 0),
        format_short_amount(30 * net));
}

// Sums the planned chains assigned to one factory system into a plain-text sentence. An empty
// result means that no chain uses this system, and the caller leaves it out.
std::string factory_move(const PiReport& report, size_t plan_index) {
    std::map<std::string, int64_t> products;   // byte order, each once
    double net = 0;
    double p2_m3 = 0;
    int64_t chains = 0;
    for (const PlannedChain& c : report.planned_chains) {
        if (c.factory_system != plan_index) continue;
        // One planned chain stands for one pilot in the sentence, so this number is printed as the
        // pilot count.
        ++chains;
        ++products[c.value.name];
        net += c.value.net();
        p2_m3 += c.value.inputs_m3_per_day;
    }
    if (chains == 0) return {};
    std::vector<std::string> listed;
    // With a single product the pilot count already says how many make it, so the name stands
    // alone. Two chains for X and one for Y read "X (2), Y (1)".
    for (const auto& [name, count] : products)
        listed.push_back(products.size() == 1 ? name : fmt::format("{} ({})", name, count));
    // The caller loops over factory_system_plans, which keeps plan_index in range. The system
    // index it leads to is checked separately, and one past the list leaves the name blank.
    const size_t system = report.factory_system_plans[plan_index].system_index;
    const std::string_view system_name =
        system < report.systems.size() ? std::string_view(report.systems[system].name) : std::string_view{};
    return fmt::format(
        "Factory planets in {}: {} pilot{} make {}, about {} a day after customs tax and fees ({} a month). Each "
        "pilot's feeder planets make P2 on their own and feed that pilot's factory planet; about {} m³ of P2 to "
        "carry a day.",
        system_name, chains, chains == 1 ? "" : "s", fmt::join(listed, ", "), format_short_amount(net),
        format_short_amount(30 * net), format_decimal(p2_m3, 0));
}

}  // namespace

// Compares only the first chain of each planet, so it relies on the same best-first order as the
// tables. The result points into the report and must not outlive it.
std::optional<BestPlanetChain> best_planet_chain(const PiReport& report) {
    std::optional<BestPlanetChain> best;
    // Report order among equals: only a strictly higher net takes the place.
    for (const PiPlanet& p : report.planets) {
        const auto* chains = planet_chains(report, p.planet_id);
        // The null check on chains comes first, then the empty best accepts any first candidate,
        // even one with a net below zero. For nets 5, 9 and 9 the second planet is kept.
        if (chains && (!best || domain::chain_row_net(chains->front()) > domain::chain_row_net(*best->chain)))
            best = BestPlanetChain{&p, &chains->front()};
    }
    return best;
}

// Without planned factory chains the single-planet sentence stands alone. Otherwise the factory
// sentences come first, in plan order, and the single-planet one follows only when colonies are
// planned.
std::string best_move_text(const PiReport& report, const PiSettings& settings) {
    const std::string single = single_planet_move(report, settings);
    if (report.planned_chains.empty()) return html_escape(single);
    std::vector<std::string> factory;
    for (size_t i = 0; i < report.factory_system_plans.size(); ++i) {
        std::string text = factory_move(report, i);
        if (!text.empty()) factory.push_back(std::move(text));
    }
    std::string text = fmt::format("{}", fmt::join(factory, " "));
    if (!report.planned_colonies.empty()) text += " Single-planet chains: " + single;
    // The one place where this text is escaped; the helpers above return it plain, and escaping
    // there too would garble names that contain an ampersand.
    return html_escape(text);
}

// The launchpad is fixed wording and is not read from the layout. Names go in unescaped, so a
// caller that builds HTML has to escape the result.
std::string layout_summary(const ChainCandidate& chain, const PiReport& report) {
    const domain::ColonyLayout& layout = chain.option.figures.layout;
    std::vector<std::string> extractors;
    for (const domain::ExtractorSlot& e : layout.extractors)
        extractors.push_back(fmt::format("{} ({} heads)", name_or_id(report.type_names, e.type_id), e.heads));
    std::vector<std::string> factories;
    for (const domain::FactorySlot& f : layout.factories)
        factories.push_back(fmt::format("{} × {}", pi_schematic_name(report, f.schematic_id), f.count));
    return fmt::format("Extractors: {}. Factories: {}. Plus 1 launchpad.", fmt::join(extractors, ", "),
                       fmt::join(factories, ", "));
}

std::string warnings_paragraph(const PiReport& report) {
    if (report.scan_warnings.empty()) return {};
    return fmt::format(R"(<p class="summary warnc">{}</p>)",
                       html_escape(fmt::format("{}", fmt::join(report.scan_warnings, " "))));
}

// pi_in_section escapes the joined sentences. The day count is rounded to a whole number here,
// while yield_source shows measured days to one decimal.
std::string yield_sentence(const SystemYield& yield, double visit_days, int64_t customs_level) {
    const SystemRateRow& row = yield.row;
    return fmt::format("{}: {} raw units per head an hour on a {}-day program ({}), {}.", row.system,
                       format_decimal(static_cast<double>(row.rate), 0), format_decimal(visit_days, 0),
                       yield_source(row), export_tax_clause(row, customs_level));
}

// The index must lie within report.planets; it is not checked here. The row is built for a planet
// without a chain too, with placeholders in the result cells, so that its tax can still be
// entered.
std::string office_tax_row(const PiReport& report, size_t planet_index) {
    const PiPlanet& p = report.planets[planet_index];
    // A planet whose system has no yield entry falls back to a rate of 0, which then appears in
    // the placeholder and the tooltip.
    const double system_rate =
        p.system_index < report.system_yields.size() ? report.system_yields[p.system_index].row.tax : 0;
    // Left empty when the planet has no rate of its own, so the field shows the system's rate as a
    // grey placeholder instead of submitting it as the planet's figure. An own tax of 0.08 fills
    // in 8.
    const std::string own = p.own_tax ? percent(*p.own_tax) : std::string{};
    std::string best = R"(<span class="muted">nothing profitable on its own</span>)";
    std::string units = "-";
    std::string isk = "-";
    std::vector<std::string> next;
    if (const auto* chains = planet_chains(report, p.planet_id)) {
        const ChainCandidate& k = chains->front();
        best = product_cell(k);
        units = format_decimal(k.option.units_a_day, 1);
        isk = fmt::format(R"(<b class="good">{}</b>)", format_short_amount(domain::chain_row_net(k)));
        // Starts after the best chain and stops at index 3, so at most three runners-up are
        // listed: of six chains, the second to the fourth.
        for (size_t i = 1; i < chains->size() && i < 4; ++i)
            next.push_back(fmt::format("{} {}", html_escape((*chains)[i].option.name),
                                       format_short_amount(domain::chain_row_net((*chains)[i]))));
    }
    // Rows repeat the same two field names, and a browser sends them in page order, an empty tax
    // included. The hidden id therefore has to stay directly paired with its tax field in each
    // row. The cells for best, ISK and next best already hold markup or escaped names.
    return fmt::format(
        R"(<tr><td><b>{}</b></td><td>{}</td><td><input type="hidden" name="pt_id" value="{}"><input type="number" name="pt_tax" value="{}" placeholder="{}" min="0" step="0.5" style="width:4.5em" title="this planet's customs office owner's tax %; empty = the system's {}%"></td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="muted small">{}</td></tr>)",
        html_escape(p.name), html_escape(p.planet_type), p.planet_id, own, percent(system_rate), percent(system_rate),
        best, units, isk, fmt::join(next, " · "));
}

std::string pi_in_section(const PiReport& report, const PiSettings& settings) {
    std::vector<std::string> systems;
    for (const PiSystem& s : report.systems)
        systems.push_back(
            fmt::format("{} {}", html_escape(s.name), format_decimal(domain::shown_security(s.security), 1)));
    // Read once for the report, so the yield sentences all quote the same customs level.
    const int64_t customs_level = report_customs_level(report);
    std::vector<std::string> yields;
    for (const SystemYield& y : report.system_yields) yields.push_back(yield_sentence(y, settings.visit_days, customs_level));
    std::string rows;
    for (size_t i = 0; i < report.planets.size(); ++i) rows += office_tax_row(report, i);
    // These raw strings are fmt format strings: a literal brace, for instance in a style rule, has
    // to be doubled, and the arguments follow the order of the placeholders across all the pieces.
    // The yield sentences are escaped after joining because they are plain text, while the system
    // names were escaped before.
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="pi-in-system"><summary><h2>PI in {}</h2><span class="sub">{} · {} planets · self-contained chains, P2 and up, one planet each</span></summary>)"
        R"(<p class="summary"><span class="muted">Layouts use a level-{} command center (your best Command Center Upgrades), one extractor control unit per raw resource, averaged over a {}-day extractor program. {} {} fees {}%. Prices never above the 30-day average.</span></p>)"
        R"({}<form method="post" action="/pi/planet-tax"><div class="scroll"><table><thead><tr><th>Planet</th><th>Type</th><th title="each planet has its own customs office; enter its owner's rate where it differs from the system's">Office tax %</th><th>Best on its own</th><th class="num">Units/day</th><th class="num">ISK/day</th><th>Next best</th></tr></thead><tbody>{}</tbody></table></div>)"
        R"(<p class="summary"><button class="btn sm primary">Save office taxes and rescan</button> <span class="muted small">Empty uses the system's rate (Settings). High-sec adds the 10% NPC tax on top.</span></p></form></details></section>)",
        html_escape(report.systems_label), fmt::join(systems, " · "), report.planets.size(),
        report.command_center_level, format_decimal(settings.visit_days, 0),
        html_escape(fmt::format("{}", fmt::join(yields, " "))), html_escape(report.hub_name),
        format_decimal(report.fee_rate * 100, 2), warnings_paragraph(report), rows);
}

// Uses each planet's first chain for what to make and scan for, but takes the pilots from the
// planned colonies.
std::string planet_guide_section(const PiReport& report) {
    std::string rows;
    for (size_t i = 0; i < report.planets.size(); ++i) {
        const PiPlanet& p = report.planets[i];
        const auto* chains = planet_chains(report, p.planet_id);
        // Planets without a chain get no row, yet i keeps counting them, which guide_pilots needs
        // to match colonies to the right planet.
        if (!chains) continue;
        const ChainCandidate& k = chains->front();
        const domain::ColonyLayout& layout = k.option.figures.layout;
        // The first extractor slot is named whether or not the head counts differ; the column's
        // tooltip explains when it matters.
        const std::string extra =
            layout.extractors.empty() ? "-" : html_escape(name_or_id(report.type_names, layout.extractors.front().type_id));
        rows += fmt::format(
            R"(<tr><td><b>{}</b></td><td>{}</td><td>{}</td><td><b>{}</b></td><td>{}</td><td class="small">{}</td></tr>)",
            html_escape(p.name), html_escape(p.planet_type), product_cell(k),
            html_escape(extractor_names(report, layout, " + ")), extra, guide_pilots(report, i));
    }
    if (rows.empty()) return {};
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="planet-guide"><summary><h2>Planet guide</h2><span class="sub">what to scan for on each planet, and which template each pilot plants</span></summary>)"
        R"(<p class="summary">Plant the command center, upgrade it, scan the two resources, then place the template where both are bright and drag the extractor heads onto the hotspots. <span class="muted">Head counts use all the command center's power grid (links budgeted at 300 km each); where they differ by one, the extra head is the template's first resource: if your scan shows that one is the stronger, move it to the other, since the weaker resource limits the product. Room left on the power bar after placing? Add another head. Pilots sharing a planet: put each colony on its own hotspots. Templates live in Documents\EVE\PlanetaryInteractionTemplates: each scan writes any the plan needs that aren't there yet (it never overwrites one). They carry every factory and launchpad route; set the two extractor → launchpad routes by hand after installing the programs.{}</span></p>)"
        R"(<form method="post" action="/pi/templates" style="margin:0 12px 8px"><button class="btn sm" title="For the plan on this page, also when it shows one system. Never replaces a file you have.">Write missing templates</button></form>)"
        R"(<div class="scroll"><table><thead><tr><th>Planet</th><th>Type</th><th>Makes</th><th>Scan for</th><th title="where the head counts differ by one, the extra head starts here">Extra head on</th><th>Pilots → template</th></tr></thead><tbody>{}</tbody></table></div></details></section>)",
        guide_note(report), rows);
}

}  // namespace vantrel::app
