/*
 * Builds the PI page's HTML for systems planned around factory planets: for each one a table of
 * the product chains its planets can feed, then a plan with a box for each planned pilot.
 * render_factory_sections picks the systems and passes the report and settings down to helpers
 * that only read them and return text. The report's parts refer to each other by index (planets,
 * pilots, systems, system plans), so they must come from the same report. System and hub names are
 * escaped once near the top and handed on in that form, so the helpers insert them as they are.
 */
#include "app/planetary/pi_factory_sections.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/planetary/pi_fragments.hpp"
#include "app/planetary/pi_page_helpers.hpp"
#include "app/planetary/pi_templates.hpp"
#include "app/planetary/scan_readers.hpp"
#include "app/server/request_layers.hpp"
#include "domain/planetary/pi_layout_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

namespace vantrel::app {

namespace {

using domain::ChainValue;

// Product 0 means "no pick": the form then posts 0 and its button reads "Best per pilot" instead
// of "Plan this". Both system and title go into attributes unchanged, so the system must already
// be escaped and the title must be fixed text; an empty title leaves the attribute out.
std::string pick_form(std::string_view system, int64_t product, std::string_view title) {
    return fmt::format(R"(<form method="post" action="/pi/factory-product" class="inline"><input type="hidden" )"
                       R"(name="system" value="{}"><input type="hidden" name="product" value="{}"><button class="btn sm"{}>{}</button></form>)",
                       system, product, title.empty() ? std::string() : fmt::format(R"( title="{}")", title),
                       product == 0 ? "Best per pilot" : "Plan this");
}

// Shared by the options table and the pilot box, so both count the same three daily taxes: P2 out
// of the feeders, P2 into the factory, product out.
double taxes_of(const ChainValue& v) { return v.feeder_tax + v.import_tax + v.product_tax; }

// One row of the options table. Feeders are grouped by the P2 they make, and each planet type is
// kept once in the order first seen: three feeders making one P2 on the same planet type give a
// single word in the chips, while the feeder column still shows 3.
std::string option_row(const ChainValue& o, std::optional<int64_t> pick, std::string_view system,
                       const PiReport& report) {
    std::map<int64_t, std::vector<std::string>> chips;
    for (const domain::FeederOption& f : o.plan.feeders) {
        auto& words = chips[f.product];
        if (std::ranges::find(words, f.planet_type) == words.end()) words.push_back(f.planet_type);
    }
    // An empty pick equals no product, so without a pick no row is highlighted and each one offers
    // "Plan this".
    const bool picked = pick == o.plan.product;
    const std::string action =
        picked ? R"(<span class="muted small">planned</span> )" +
                     pick_form(system, 0, "Let each pilot make their best product")
               : pick_form(system, o.plan.product, "Every factory planet here makes this");
    // The weekly volume counts both hauls, P2 to the factory and product away from it: 10 units a
    // day of 6 m³ plus 100 m³ of inputs is 160 m³ a day, shown as 1,120. The arguments are
    // positional, so a new column needs its header in chains_section as well.
    return fmt::format(
        R"(<tr{}><td><img src="{}/types/{}/icon?size=32" width="20" height="20" alt="" loading="lazy"> <b>{}</b></td>)"
        R"(<td class="num">P{}</td><td><span class="chips">{}</span></td><td class="num">{}</td><td class="num">{}</td>)"
        R"(<td class="num">{}</td><td class="num" title="P2 out {} · P2 in {} · product out {}">{}</td>)"
        R"(<td class="num" title="P2 carried to the factory, plus the product">{}</td><td class="num"><b class="good">{}</b></td>)"
        R"(<td class="num">{}</td><td class="nowrap">{}</td></tr>)",
        picked ? R"( class="rec")" : "", kImageServerOrigin, o.plan.product, html_escape(o.name), o.tier,
        pi_input_chips(chips, report.type_names), o.plan.feeders.size(), format_decimal(o.units_per_day, 1),
        format_short_amount(o.price), format_short_amount(o.feeder_tax), format_short_amount(o.import_tax),
        format_short_amount(o.product_tax), format_short_amount(taxes_of(o)),
        format_decimal((o.units_per_day * o.volume + o.inputs_m3_per_day) * 7, 0), format_short_amount(o.net()),
        format_decimal(o.traded_per_day, 0), action);
}

// The user's pick for the system, from the settings the page renders with.
std::optional<int64_t> picked_product(const FactorySystemPlan& plan, const PiSettings& settings) {
    // The lookup compares the lowered name exactly, so the settings must keep their keys in the
    // same lowered form.
    const auto pick = settings.factory_product.find(plan.lowered_name);
    if (pick == settings.factory_product.end()) return std::nullopt;
    return pick->second;
}

// The options table for one system, folded under a summary. Without options the table still
// appears, with one fixed row in place of the products. Products the system can't make are listed
// below it with their reasons, and that list is left out when there are none.
std::string chains_section(const FactorySystemPlan& plan, std::string_view system, const PiReport& report,
                           const PiSettings& settings) {
    std::string rows;
    for (const ChainValue& o : plan.options) rows += option_row(o, picked_product(plan, settings), system, report);
    if (plan.options.empty()) rows = kNoFactoryOptionRow;
    std::string not_possible;
    if (!plan.unmakeable.empty()) {
        std::string items;
        for (const domain::UnmakeableProduct& p : plan.unmakeable)
            items += fmt::format(R"(<li>{} <span class="muted">P{}: {}</span></li>)", html_escape(p.name), p.tier,
                                 html_escape(p.reason));
        not_possible = fmt::format(
            R"(<details class="contents"><summary class="muted small">Not possible from {} alone: {} product{}</summary><ul>{}</ul></details>)",
            system, plan.unmakeable.size(), plan.unmakeable.size() == 1 ? "" : "s", items);
    }
    const std::string hub = html_escape(report.hub_name);
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="factory-chains-{}"><summary><h2>Factory chains in {}</h2>)"
        R"(<span class="sub">P3 and P4 that {}'s planets can feed, for {}</span></summary>)"
        R"(<p class="summary muted">Feeder planets each run a whole P2 chain on their own (P1 never leaves the planet )"
        R"(it's made on) and ship the P2 to the pilot's own factory planet, which has no extractors. Spare P2 the )"
        R"(factory doesn't use is sold. Customs tax: P2 out of each feeder, P2 into the factory at half rate, the )"
        R"(product out. Hauling isn't counted. Only profitable products; prices never above the 30-day average.</p>)"
        R"(<div class="scroll"><table class="sortable"><thead><tr><th>Product</th><th class="num">Tier</th>)"
        R"(<th>P2 needed (made on)</th><th class="num">Feeder planets</th><th class="num">Units/day</th>)"
        R"(<th class="num">{} price</th><th class="num">Taxes/day</th><th class="num">m³/week</th>)"
        R"(<th class="num">ISK/day per pilot</th><th class="num">{} sold/day</th><th class="nosort"></th></tr></thead>)"
        R"(<tbody>{}</tbody></table></div>{}</details></section>)",
        html_escape(plan.lowered_name), system, system, html_escape(plan.caption), hub, hub, rows, not_possible);
}

// Gives nothing when the user has no pick for the system. A pick that is no longer among the
// options is kept and shown as a warning, because the options hold only what pays now; the button
// beside it posts product 0 to drop the pick.
std::string pick_summary(const FactorySystemPlan& plan, std::string_view system, const PiSettings& settings,
                         const PiReport& report) {
    const std::optional<int64_t> pick = picked_product(plan, settings);
    if (!pick) return {};
    const bool among = std::ranges::any_of(plan.options, [&](const ChainValue& o) { return o.plan.product == *pick; });
    return fmt::format(
        R"(<p class="summary {}">Every factory planet in {} makes <b>{}</b> (your pick){}. {}</p>)",
        among ? "muted" : "warnc", system, html_escape(name_or_id(report.type_names, *pick)),
        among ? "" : ": it doesn't make a profit here now, so pilots fall back to single-planet chains",
        pick_form(system, 0, ""));
}

// The file check needs the name as it is, while the markup gets it escaped; swapping the two would
// miss files whose names hold characters such as "&".
std::string template_span(std::string_view name) {
    return fmt::format(
        R"(<span class="small muted" title="colony template in Documents\EVE\PlanetaryInteractionTemplates">{}{}</span>)",
        html_escape(name), pi_template_file_exists(name) ? "" : R"( <span class="warnc">(file missing)</span>)");
}

// The chain's template names, kept only where the report carries that template.
ChainTemplateNames carried_templates(const PlannedChain& chain, const PiReport& report) {
    ChainTemplateNames names = planned_chain_template_names(chain, report);
    auto keep = [&](std::string& name) {
        // Names are blanked and not erased: pilot_box matches the feeder names to the chain's
        // feeders by position, so removing one would shift the rest onto the wrong planets.
        if (std::ranges::find(chain.template_names, name) == chain.template_names.end()) name.clear();
    };
    keep(names.factory);
    for (std::string& n : names.feeders) keep(n);
    return names;
}

// An empty name is how carried_templates marks a template the report doesn't carry, and it gives
// no markup at all.
std::string optional_template(const std::string& name) { return name.empty() ? std::string() : template_span(name); }

// The label goes into the markup unescaped, so callers pass fixed words. The bar's width comes
// from fit_percent, while the numbers beside it are the plain used and available amounts.
std::string fit_bar(std::string_view name, double used, double available) {
    return fmt::format(
        R"(<div class="pf-fit"><span class="muted">{}</span><div class="progress"><span style="width:{}%"></span></div>)"
        R"(<span class="num">{} / {}</span></div>)",
        name, format_decimal(domain::fit_percent(used, available), 0), format_decimal(used, 0),
        format_decimal(available, 0));
}

// What the boxes of one system share. The report and settings are held by reference and must
// outlive the context; render_factory_sections makes a fresh one for each system, since the
// security and the tax rate differ between them.
struct BoxContext {
    const PiReport& report;
    const PiSettings& settings;
    double security = 0;
    // The customs rate for planets without an entry of their own in planet_tax.
    double system_rate = 0;
    int64_t customs_level = 0;
};

// One feeder's row, seven cells wide. The planet is looked up in the report by the feeder's index,
// and the template name may be empty.
std::string feeder_row(const BoxContext& ctx, const FeederRow& f, const std::string& template_name) {
    const PiPlanet& planet = ctx.report.planets[f.planet_index];
    const auto own = ctx.settings.planet_tax.find(planet.planet_id);
    // The planet's own rate wins whenever an entry exists, even a rate of 0; only a missing entry
    // falls back to the system's rate.
    const double office = own == ctx.settings.planet_tax.end() ? ctx.system_rate : own->second;
    std::vector<std::string> chain;
    for (const domain::FactorySlot& s : f.layout.factories) chain.push_back(pi_schematic_name(ctx.report, s.schematic_id));
    const double visit = ctx.settings.visit_days;
    // Amounts are daily rates times the days between visits: 50 units a day of 0.75 m³ each,
    // fetched every 4 days, show 200 units and 150 m³. The tax column stays per day and isn't
    // multiplied.
    return fmt::format(
        R"(<tr><td><b>{}</b> <span class="muted">({})</span><br>{}</td><td>{} <span class="muted small">({})</span></td>)"
        R"(<td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td></tr>)",
        html_escape(planet.name), html_escape(planet.planet_type), optional_template(template_name),
        html_escape(f.product_name), html_escape(fmt::format("{}", fmt::join(chain, " + "))), fmt::join(f.heads, "+"),
        format_decimal(f.units_a_day, 1), format_decimal(f.units_a_day * visit, 0),
        format_decimal(f.units_a_day * visit * f.unit_volume, 0),
        format_short_amount(domain::feeder_export_tax(f.units_a_day, office, ctx.security, ctx.customs_level)));
}

// The table's closing row. Flows are kept per hour, hence the 24: 5 supplied and 4 needed an hour
// show as 120 against 96 a day. The label cell and the span of six make up the seven columns of
// feeder_row, so a column added there has to widen this one.
std::string day_total(const BoxContext& ctx, const domain::FactoryPlan& plan) {
    std::vector<std::string> parts;
    for (const domain::InputFlow& f : plan.inputs)
        parts.push_back(fmt::format("{} {} / {} needed{}", html_escape(name_or_id(ctx.report.type_names, f.type_id)),
                                    format_decimal(24 * f.supplied, 1), format_decimal(24 * f.needed, 1),
                                    domain::input_covered(f) ? R"( <span class="good">&#10003;</span>)" : ""));
    return fmt::format(R"(<tr class="total"><td><b>A day</b></td><td colspan="6">{}</td></tr>)", fmt::join(parts, " · "));
}

// Says what holds the factory's output down. When the planned hourly rate isn't held back from the
// possible one, the planet itself is the limit; otherwise the inputs that run short are named
// along with what the factory could reach, so 2 possible an hour reads as 48 a day. It gives a
// list item either way.
std::string limit_note(const BoxContext& ctx, const PlannedChain& c) {
    if (!domain::factory_held_back(c.possible_an_hour, c.planned_an_hour))
        return "<li>The factory planet is full: every P2 arrives at least as fast as it's used.</li>";
    std::vector<std::string> names;
    for (int64_t id : domain::limiting_inputs(c.value.plan.inputs))
        names.push_back(html_escape(name_or_id(ctx.report.type_names, id)));
    return fmt::format(
        R"(<li class="warnc">{} {} output: the factory could make {} a day. More heads (a richer spot, or your survey) raise everything.</li>)",
        fmt::join(names, ", "), names.size() == 1 ? "limits" : "limit", format_decimal(24 * c.possible_an_hour, 1));
}

// One pilot's whole plan: the factory planet with its layout and fit, then the feeder table and
// the steps of a trip. Optional lines are worked out first and stay empty when they don't apply,
// so the format calls below keep the same arguments each time. Quantities for a trip are daily
// rates times visit_days, while ISK amounts stay per day. The hub name must arrive escaped.
std::string pilot_box(const BoxContext& ctx, const PlannedChain& c, std::string_view hub) {
    const PiReport& report = ctx.report;
    const PiPilot& pilot = report.pilots[c.pilot_index];
    const PiPlanet& factory = report.planets[c.factory_planet];
    const ChainValue& v = c.value;
    const domain::FactoryLayout& fl = v.plan.factory;
    const double visit = ctx.settings.visit_days;
    const std::string visit_text = format_decimal(visit, 0);
    const std::string product = html_escape(v.name);
    const std::string factory_name = html_escape(factory.name);
    const ChainTemplateNames templates = carried_templates(c, report);

    std::vector<std::string> layout;
    for (const domain::FactorySlot& s : fl.factories)
        layout.push_back(
            fmt::format("<b>{}</b> &times;{}", html_escape(pi_schematic_name(report, s.schematic_id)), s.count));
    std::string feeders;
    // Reads the template names by the feeder's position, so planned_chain_template_names must give
    // one entry for each feeder, in the same order.
    for (size_t i = 0; i < c.feeders.size(); ++i) feeders += feeder_row(ctx, c.feeders[i], templates.feeders[i]);
    std::string spare;
    if (!v.surplus.empty()) {
        std::vector<std::string> items;
        for (const auto& [id, units] : v.surplus)
            items.push_back(fmt::format("{} {}/day", html_escape(name_or_id(report.type_names, id)), format_decimal(units, 1)));
        spare = fmt::format("; sell the spare ({}): {} a day", fmt::join(items, ", "), format_short_amount(v.surplus_value));
    }
    std::string launchpad;
    // Inputs pile up between visits: 3,000 m³ a day collected every 4 days is 12,000 m³ at once.
    // The warning appears only when that is more than one launchpad holds; an exact fit gives
    // none.
    const double m3_per_visit = v.inputs_m3_per_day * visit;
    if (m3_per_visit > domain::kLaunchpadCapacityM3)
        launchpad = fmt::format(
            R"(<li class="warnc">{} m³ of P2 per visit is more than one launchpad holds ({} m³): visit more often or add a storage facility.</li>)",
            format_decimal(m3_per_visit, 0), format_decimal(domain::kLaunchpadCapacityM3, 0));
    std::string slots;
    // Zero or fewer slots left gives no line.
    if (c.slots_left > 0)
        slots = fmt::format(
            R"(<li class="muted">{} colony slot{} left over: more feeders wouldn't raise output, so {} single-planet P2 to sell (Plan and results).</li>)",
            c.slots_left, c.slots_left == 1 ? "" : "s", c.slots_left == 1 ? "it makes" : "they make");

    // The factory planet takes a colony too, hence the one added: five feeders show as 6 of the
    // pilot's limit.
    std::string out = fmt::format(
        R"(<div class="pf-pilot"><h3>{} <span class="sub">{} of {} planets, CC{} · {} · <b class="good">{}</b> a day</span></h3>)",
        html_escape(pilot.name), c.feeders.size() + 1, pilot.colony_limit, pilot.command_center_level, product,
        format_short_amount(v.net()));
    // The pf-cols block opened here and the pf-pilot block above stay open until the trip list
    // closes both, so these pieces only make valid markup together and in this order.
    out += fmt::format("\n" R"(<div class="pf-cols"><div class="pf-box"><h4>Factory planet: {} ({})</h4>)", factory_name,
                       html_escape(factory.planet_type));
    out += fmt::format("\n" R"(<p class="small">{}</p><p class="small muted">{} launchpad, no extractors</p>)",
                       fmt::join(layout, " · "), fl.launchpads);
    out += "\n" + fit_bar("Power grid", fl.power_used, fl.power_limit) + fit_bar("CPU", fl.cpu_used, fl.cpu_limit);
    out += fmt::format("\n" R"(<p class="small">Makes <b>{}</b> {} a day ({} a week)</p><p>{}</p></div>)",
                       format_decimal(v.units_per_day, 1), product, format_decimal(7 * v.units_per_day, 0),
                       optional_template(templates.factory));
    out += fmt::format(
        "\n" R"(<div><div class="scroll"><table><thead><tr><th>Feeder planet</th><th>Makes (P2, all on the planet)</th>)"
        R"(<th class="num">Heads</th><th class="num">P2/day</th><th class="num">Every {} days</th><th class="num">m³</th>)"
        R"(<th class="num">Export tax/day</th></tr></thead><tbody>{}{}</tbody></table></div>)",
        visit_text, feeders, day_total(ctx, v.plan));
    // Launchpad and slots are each a full list item or empty, so they can follow limit_note
    // without leaving blank bullets. The spare text is the tail of a sentence and brings its own
    // semicolon.
    out += fmt::format(
        "\n" R"(<ul class="pf-trip"><li><span class="chip">remote</span> Every {} days: restart the feeder extractors from the colony screen.</li>)"
        R"(<li><span class="chip">in system</span> Collect {} P2 ({} m³) at the feeder planets' customs offices and import what the factory uses at {}'s office{}.</li>)"
        R"(<li><span class="chip">in system</span> Export {} {} ({} m³) from {} and sell it in {}: {} a day after fees, customs tax {} a day.</li>)"
        R"({}{}{}</ul></div></div></div>)",
        visit_text, format_decimal(v.inputs_per_day * visit, 0), format_decimal(m3_per_visit, 0), factory_name, spare,
        format_decimal(v.units_per_day * visit, 0), product, format_decimal(v.units_per_day * visit * v.volume, 0),
        factory_name, hub, format_short_amount(v.revenue), format_short_amount(taxes_of(v)), limit_note(ctx, c),
        launchpad, slots);
    return out;
}

// Warns about planets that more than one pilot extracts from, among the chains passed in. Pilots
// are collected in a set, so two chains of the same pilot on a planet count once: pilots 0, 0 and
// 2 make 2, and a planet used by one pilot alone isn't listed. The map is keyed by planet index,
// so the names follow the report's order.
std::string shared_feeders(const PiReport& report, std::span<const PlannedChain* const> chains) {
    std::map<size_t, std::set<size_t>> pilots_by_planet;
    for (const PlannedChain* c : chains)
        for (size_t p : c->extraction_planets) pilots_by_planet[p].insert(c->pilot_index);
    std::vector<std::string> shared;
    for (const auto& [planet, pilots] : pilots_by_planet)
        if (pilots.size() >= 2) shared.push_back(fmt::format("{} ({})", html_escape(report.planets[planet].name), pilots.size()));
    if (shared.empty()) return {};
    return fmt::format(
        R"(<p class="summary warnc">Several of your pilots feed from the same planets: {}. They share its hotspots, so )"
        R"(place each pilot's heads on different spots; the estimate assumes each gets the full units per head.</p>)",
        fmt::join(shared, ", "));
}

// A table of what each pilot would earn from factory planets and from single-planet chains. The
// set holds indices into report.systems; the systems outside it are named in the text as the place
// for single-planet chains. Nothing is shown when the report holds no pilot choices.
std::string comparison(const PiReport& report, const std::set<size_t>& factory_systems) {
    if (report.pilot_choices.empty()) return {};
    std::vector<std::string> others;
    for (size_t i = 0; i < report.systems.size(); ++i)
        if (!factory_systems.contains(i)) others.push_back(html_escape(report.systems[i].name));
    // A total of zero or less shows as a dash, not as an amount.
    auto amount = [](double v) { return v > 0 ? format_short_amount(v) : std::string("-"); };
    std::string rows;
    for (const PilotChoice& ch : report.pilot_choices) {
        const PiPilot& pilot = report.pilots[ch.pilot_index];
        // Searches the chains of the whole report, not just those of the section the table is
        // printed in, because the table covers pilots from all systems.
        const bool planned = std::ranges::any_of(report.planned_chains,
                                                 [&](const PlannedChain& c) { return c.pilot_index == ch.pilot_index; });
        rows += fmt::format(
            R"(<tr><td><b>{}</b></td><td class="num">{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td>{}</td></tr>)",
            html_escape(pilot.name), pilot.colony_limit, ch.product_name.empty() ? "-" : html_escape(ch.product_name),
            amount(ch.factory_total), amount(ch.single_total),
            planned ? R"(<span class="good">factory planets</span>)" : "single-planet chains");
    }
    return fmt::format(
        R"(<h3 class="pf-h">Factory planets or single-planet chains, per pilot</h3><p class="summary muted">Each pilot )"
        R"(is planned where they make more: all their colonies on factory planets here, or the best single-planet )"
        R"(chains in {}. Null-sec extraction uses a built-in estimate until you enter a survey for the system )"
        R"((Settings, Per system) or your extractors there are measured: richer planets raise the factory numbers. To )"
        R"(plan everyone here, remove the other systems (Plan as, above).</p><div class="scroll"><table><thead><tr>)"
        R"(<th>Pilot</th><th class="num">Colonies</th><th>Best factory product here</th><th class="num">Factory ISK/day</th>)"
        R"(<th class="num">Single-planet ISK/day</th><th>Planned on</th></tr></thead><tbody>{}</tbody></table></div>)",
        fmt::join(others, " + "), rows);
}

// One system's plan: totals over its chains, then a box for each. plan_index is the position in
// factory_system_plans, which is what a chain's factory_system refers to; the system's position in
// report.systems is a different number and would pick the wrong chains. Compare is finished
// markup, or empty.
std::string plan_section(const BoxContext& ctx, size_t plan_index, const FactorySystemPlan& plan,
                         std::string_view system, const std::string& compare) {
    std::vector<const PlannedChain*> chains;
    for (const PlannedChain& c : ctx.report.planned_chains)
        if (c.factory_system == plan_index) chains.push_back(&c);
    double net = 0, m3 = 0;
    size_t colonies = 0;
    std::string boxes;
    const std::string hub = html_escape(ctx.report.hub_name);
    for (const PlannedChain* c : chains) {
        net += c->value.net();
        m3 += c->value.inputs_m3_per_day;
        // Counts each chain's factory planet along with its feeders: chains with 5 and 4 feeders
        // make 11 colonies.
        colonies += c->feeders.size() + 1;
        boxes += pilot_box(ctx, *c, hub);
    }
    // This replaces the text, so it has to come before the shared-planet warning and the
    // comparison are added; the comparison then still shows in a system without planned pilots.
    if (chains.empty()) boxes = kNoPilotPlannedHere;
    boxes += shared_feeders(ctx.report, chains) + compare;
    // The pick's summary stands before the section and outside the fold, so it stays in view when
    // the details are closed. The haul figure is the P2 of all the chains between two visits; the
    // product isn't in it.
    return fmt::format(
        R"({}<section class="panel pi-sec"><details data-pi="factory-plan-{}"><summary><h2>Factory plan in {}</h2>)"
        R"(<span class="sub">each pilot's factory planet and the extraction planets that feed it</span></summary>)"
        "\n"
        R"(<div class="kpis"><div class="kpi"><span class="big good">{}</span><h3>ISK/day, all pilots here</h3></div>)"
        R"(<div class="kpi"><span class="big">{}</span><h3>pilots</h3></div><div class="kpi"><span class="big">{}</span>)"
        R"(<h3>colonies</h3></div><div class="kpi"><span class="big">{} m³</span><h3>P2 to carry every {} days</h3></div></div>)"
        "\n{}</details></section>",
        pick_summary(plan, system, ctx.settings, ctx.report), html_escape(plan.lowered_name), system,
        format_short_amount(net), chains.size(), colonies, format_decimal(m3 * ctx.settings.visit_days, 0),
        format_decimal(ctx.settings.visit_days, 0), boxes);
}

}  // namespace

// Works in two passes. The first settles which systems are shown, because the comparison is
// printed with the first of them and already needs the full set. Returns an empty text when no
// system is left to show.
std::string render_factory_sections(const PiReport& report, const PiSettings& settings) {
    std::vector<size_t> shown;
    std::set<size_t> factory_systems;
    for (size_t i = 0; i < report.factory_system_plans.size(); ++i) {
        const FactorySystemPlan& plan = report.factory_system_plans[i];
        // A system the settings treat as a chain system gets no sections here. It also stays out
        // of factory_systems, so the comparison names it among the other systems.
        if (is_chain_system(settings, report.systems[plan.system_index].name)) continue;
        shown.push_back(i);
        factory_systems.insert(plan.system_index);
    }
    const int64_t customs_level = report_customs_level(report);
    std::string out;
    for (size_t i : shown) {
        const FactorySystemPlan& plan = report.factory_system_plans[i];
        // Yields are read with the system's index, so system_yields must run in the same order as
        // report.systems.
        const SystemYield& yield = report.system_yields[plan.system_index];
        const std::string system = html_escape(report.systems[plan.system_index].name);
        const BoxContext ctx{report, settings, report.systems[plan.system_index].security, yield.row.tax, customs_level};
        out += chains_section(plan, system, report, settings);
        // The comparison covers all pilots at once, so only the first shown system carries it; the
        // others get an empty text.
        out += plan_section(ctx, i, plan, system, i == shown.front() ? comparison(report, factory_systems) : std::string());
    }
    return out;
}

}  // namespace vantrel::app
