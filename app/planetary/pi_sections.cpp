/*
 * Turns the PI report and the colonies last read from the game into two HTML sections: how each
 * colony compares with the plan, and when its extractors need a restart. For the first, the report
 * is flattened into plan rows and the saved colonies into readings, the domain rules compare the
 * two, and the resulting records are narrowed to one system, graded by severity and written as
 * table rows. The second works straight from the saved stop times and the page clock. Nothing is
 * stored here: the results follow from the arguments and the current time.
 */
#include "app/planetary/pi_sections.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/planetary/pi_page_helpers.hpp"
#include "base/ascii.hpp"
#include "domain/planetary/colony_rules.hpp"
#include "domain/planetary/pi_lookups.hpp"
#include "domain/planetary/pi_plan_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace vantrel::app {

namespace {

using domain::CheckFinding;
using domain::CheckRecord;
using domain::FindingKind;

// Six days: nearer times are written with their weekday.
constexpr double kWeekdayWindowSeconds = 518'400;
// Extractors whose stops lie this close together are shown as one stop.
constexpr double kSameStopSeconds = 60;

domain::CountList count_list(const CountPairs& pairs) { return {pairs.begin(), pairs.end()}; }

domain::CountList factory_list(const std::vector<domain::FactorySlot>& slots) {
    domain::CountList out;
    for (const auto& s : slots) out.emplace_back(s.schematic_id, s.count);
    return out;
}

// The number paired with each resource is its extractor heads, not its extractors, so a slot with
// 10 heads counts as 10. Two slots on the same resource stay separate entries.
domain::CountList extractor_list(const std::vector<domain::ExtractorSlot>& slots) {
    domain::CountList out;
    for (const auto& s : slots) out.emplace_back(s.type_id, s.heads);
    return out;
}

// An index past the end gives id 0 instead of reading outside the list, so a plan entry without a
// matching pilot still yields a row.
int64_t pilot_id_at(const PiReport& report, size_t index) {
    return index < report.pilots.size() ? report.pilots[index].character_id : 0;
}

int64_t planet_id_at(const PiReport& report, size_t index) {
    return index < report.planets.size() ? report.planets[index].planet_id : 0;
}

// Flattens both kinds of plan into one list the checker can match by pilot and planet. The last
// field is false for a colony that stands alone and true for each colony of a chain, the factory
// planet as well as its feeders.
std::vector<domain::PlanRow> plan_rows(const PiReport& report) {
    std::vector<domain::PlanRow> rows;
    for (const PlannedColony& c : report.planned_colonies) {
        const auto& option = c.row.option;
        rows.push_back({factory_list(option.figures.layout.factories), extractor_list(option.figures.layout.extractors),
                        pilot_id_at(report, c.pilot_index), planet_id_at(report, c.planet_index), option.type_id,
                        option.units_a_day, false});
    }
    for (const PlannedChain& chain : report.planned_chains) {
        const int64_t pilot = pilot_id_at(report, chain.pilot_index);
        // The factory planet of a chain gets an empty extractor list, as its materials come from
        // the feeder planets.
        rows.push_back({factory_list(chain.value.plan.factory.factories), {}, pilot,
                        planet_id_at(report, chain.factory_planet), chain.value.plan.product, chain.value.units_per_day,
                        true});
        // feeders and extraction_planets are parallel lists, matched by index. The shorter length
        // bounds the loop, so an entry without a partner gets no row.
        const size_t feeders = std::min(chain.feeders.size(), chain.extraction_planets.size());
        for (size_t i = 0; i < feeders; ++i) {
            const FeederRow& f = chain.feeders[i];
            // The layout rate is hourly and the other rows carry daily output, hence the factor
            // 24: a rate of 40 becomes 960 a day.
            rows.push_back({factory_list(f.layout.factories), extractor_list(f.layout.extractors), pilot,
                            planet_id_at(report, chain.extraction_planets[i]), f.product, f.layout.rate * 24, true});
        }
    }
    return rows;
}

std::set<int64_t> report_planet_ids(const PiReport& report) {
    std::set<int64_t> ids;
    for (const PiPlanet& p : report.planets) ids.insert(p.planet_id);
    return ids;
}

// The resource table holds names while the checker works with type ids, so the names are gathered
// first and then matched against the report's type names. A resource missing from type_names is
// left out of the result.
domain::TypeIdSet raw_resources_of(const PiReport& report) {
    std::set<std::string_view> raw;
    for (const auto& row : domain::kPlanetResourceTable) raw.insert(row.resources.begin(), row.resources.end());
    domain::TypeIdSet ids;
    for (const auto& [id, name] : report.type_names)
        if (raw.contains(name)) ids.insert(id);
    return ids;
}

std::string planet_name(const PiReport& report, int64_t id) {
    for (const PiPlanet& p : report.planets)
        if (p.planet_id == id) return p.name;
    return fmt::format("Planet {}", id);
}

std::string pilot_cell(const PiReport& report, int64_t id) {
    for (const PiPilot& p : report.pilots)
        if (p.character_id == id) return p.name;
    return std::to_string(id);
}

// A planet is named "{system} {numeral}", so its system is the name without its last word.
bool planet_in_system(std::string_view planet, const std::optional<std::string>& system) {
    // Without a system every planet passes. Otherwise Abc IV belongs to Abc, compared without
    // regard to ASCII case because the stored view may be spelled differently from the planet's
    // name.
    return !system || ascii_iequals(domain::planet_system_prefix(planet), *system);
}

double clock_now() { return std::max(0.0, page_now()); }

// A read time of 0 or less stands for never read; without this test the text would give an age
// counted from the epoch.
std::string read_part(double read_at, double now) {
    if (read_at <= 0) return "not read yet";
    return fmt::format("read {} ago, every hour", domain::format_duration_minutes(now - read_at));
}

}  // namespace

// Readings on planets outside the report are dropped, since the report has no plan to hold them
// against. The check covers all the report's systems; narrowing to one is left to
// pi_check_rows_in_system.
std::vector<CheckRecord> pi_check_colonies(const PiReport& report, const CheckState& saved) {
    const std::vector<domain::PlanRow> plan = plan_rows(report);
    const std::set<int64_t> planets = report_planet_ids(report);
    std::vector<domain::ColonyReading> readings;
    for (const Actual& a : saved.colonies) {
        if (!planets.contains(a.planet_id)) continue;
        readings.push_back({a.product, count_list(a.factories), count_list(a.heads), a.character_id, a.planet_id,
                            a.per_day});
    }
    std::map<int64_t, uint32_t> free_slots;
    for (const PiPilot& p : report.pilots) {
        // A pilot can hold more colonies than the limit in the report. With a limit of 5 and 6
        // colonies the difference is -1, which would turn into a huge count as an unsigned number,
        // so it is clamped to 0 first.
        const int64_t free = p.colony_limit - static_cast<int64_t>(p.colonies.size());
        free_slots[p.character_id] = static_cast<uint32_t>(std::clamp<int64_t>(free, 0, UINT32_MAX));
    }
    auto candidates = [&report](int64_t pilot, int64_t planet) { return plan_candidates_for(report, pilot, planet); };
    return domain::pi_plan_check(plan, readings, candidates, free_slots, report.schematics, raw_resources_of(report));
}

// Filters the finished records and not the input, so colonies and free slots in other systems
// still count in the comparison and are just not shown.
std::vector<CheckRecord> pi_check_rows_in_system(std::vector<CheckRecord> records,
                                                 const std::optional<std::string>& system, const PiReport& report) {
    if (!system) return records;
    std::erase_if(records, [&](const CheckRecord& r) { return !planet_in_system(planet_name(report, r.planet), system); });
    return records;
}

// The meaning of id and figure depends on the kind: id is a schematic for FewerFactories and an
// item type in the other kinds that use it, while figure is a share for BelowPlan and a daily
// amount for BetterProduct. The text is plain, so the caller has to escape it before putting it
// into HTML.
std::string pi_finding_text(const CheckFinding& f, const PiReport& report) {
    const NameTable& names = report.type_names;
    switch (f.kind) {
        case FindingKind::NothingMade:
            return fmt::format("makes nothing, plan is {}", name_or_id(names, f.planned_product));
        case FindingKind::OtherProduct:
            return fmt::format("set up for {}, plan is {}", name_or_id(names, f.id),
                               name_or_id(names, f.planned_product));
        case FindingKind::FewerFactories:
            return fmt::format("{} of {} {} factories", f.present, f.planned, pi_schematic_name(report, f.id));
        case FindingKind::FewerHeads:
            return fmt::format("{} of {} heads on {}", f.present, f.planned, name_or_id(names, f.id));
        case FindingKind::SurplusExtraction:
            return fmt::format("extracts {} that no factory uses", name_or_id(names, f.id));
        case FindingKind::MissingExtraction:
            return fmt::format("factories need {} that nothing extracts", name_or_id(names, f.id));
        // The figure is a fraction of the planned output: 0.85 reads as 85%.
        case FindingKind::BelowPlan: return fmt::format("making {:.0f}% of the plan", f.figure * 100);
        case FindingKind::BetterProduct:
            return fmt::format("this planet could make {} instead: about {} a day more", name_or_id(names, f.id),
                               format_short_amount(f.figure));
        case FindingKind::NothingHere: return "nothing here makes a profit on its own";
        case FindingKind::FreeSlot: return "free colony slot: the plan puts it here";
    }
    return {};
}

std::string format_eve_time(double t, double now) {
    const int64_t secs = static_cast<int64_t>(std::floor(t));
    int64_t day = secs / 86400;
    int64_t sod = secs % 86400;
    // Integer division rounds toward zero, so a time before 1970 leaves a negative remainder. For
    // -1 this gives second 86399 of day -1, shown as 23:59, where the raw remainder would give a
    // negative clock.
    if (sod < 0) {
        sod += 86400;
        day -= 1;
    }
    const std::string clock = fmt::format("{:02}:{:02}", sod / 3600, (sod / 60) % 60);
    // The distance counts both ways, so past times also switch to the date. Beyond six days a bare
    // weekday could be taken for the same day of another week.
    if (std::abs(t - now) > kWeekdayWindowSeconds) return fmt::format("{} {}", format_unix_date(t), clock);
    static constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Day 0 of Unix time was a Thursday, index 4 in the table, so day 1 gives 5, Fri. The second
    // step of adding 7 keeps the index from going negative for days well before 1970.
    const int64_t weekday = ((day + 4) % 7 + 7) % 7;
    return fmt::format("{} {}", kWeekdays[static_cast<size_t>(weekday)], clock);
}

// Each record becomes either a graded table row or part of a per-pilot count of colonies not
// started. The summary line is made from the group counts, so it covers the same system as the
// rows.
std::string plan_check_section(const PiReport& report, const CheckState& saved,
                               const std::optional<std::string>& system) {
    const std::vector<CheckRecord> records = pi_check_rows_in_system(pi_check_colonies(report, saved), system, report);
    const std::set<int64_t> planets = report_planet_ids(report);
    // Taken from all saved colonies on report planets, not from the filtered records: a pilot
    // whose colonies are all in another system still counts as having started.
    std::set<int64_t> built;
    for (const Actual& a : saved.colonies)
        if (planets.contains(a.planet_id)) built.insert(a.character_id);

    std::vector<std::pair<int, std::string>> rows;
    std::map<std::string, uint64_t> not_started;
    std::array<uint64_t, 4> groups{};
    for (const CheckRecord& r : records) {
        const std::string pilot = pilot_cell(report, r.pilot);
        // A pilot with nothing built would get one row for each planned colony; these are folded
        // into a single count. An unbuilt colony of a pilot who has others keeps its own row.
        if (!r.reading && !built.contains(r.pilot)) {
            ++not_started[pilot];
            continue;
        }
        std::vector<uint32_t> codes;
        for (const CheckFinding& f : r.findings) codes.push_back(static_cast<uint32_t>(f.kind));
        auto has = [&](FindingKind k) { return std::ranges::find(codes, static_cast<uint32_t>(k)) != codes.end(); };
        // Each row gets one group, the most severe that applies: a colony both under plan and able
        // to make a better product counts as under plan. The number is the sort key as well as the
        // index into groups, so 0 comes first and 3 takes the rest.
        int group = 3;
        std::string_view css = "muted";
        if (domain::colony_check_has_fault(codes)) {
            group = 0;
            css = "bad";
        } else if (has(FindingKind::BelowPlan)) {
            group = 1;
            css = "warnc";
        } else if (has(FindingKind::BetterProduct)) {
            group = 2;
            css = "warnc";
        }
        ++groups[static_cast<size_t>(group)];
        const std::string plan =
            r.reference ? fmt::format("{} {}/day", html_escape(name_or_id(report.type_names, r.reference->product)),
                                      format_decimal(r.reference->daily_output, 0))
                        : "-";
        // A dash means the colony was not read, nothing means it was read and has no product. A
        // product without a known output is shown as 0 a day.
        std::string now_cell = "-";
        if (r.reading && !r.reading->product) now_cell = "nothing";
        if (r.reading && r.reading->product)
            now_cell = fmt::format("{} {}/day", html_escape(name_or_id(report.type_names, *r.reading->product)),
                                   format_decimal(r.reading->daily_output.value_or(0), 0));
        // Names come from the static data: each sentence is escaped whole, the breaks stay markup.
        std::string findings;
        for (size_t i = 0; i < r.findings.size(); ++i) {
            if (i) findings += "<br>";
            findings += html_escape(pi_finding_text(r.findings[i], report));
        }
        rows.emplace_back(group, fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td class=\"{}\">{}</td></tr>",
                                             html_escape(pilot), html_escape(planet_name(report, r.planet)), plan,
                                             now_cell, css, findings));
    }
    // The sort is stable, so rows within a group keep the order in which the checker returned
    // them.
    std::ranges::stable_sort(rows, {}, &std::pair<int, std::string>::first);
    std::string body;
    for (const auto& [group, row] : rows) body += row;
    for (const auto& [pilot, count] : not_started)
        body += fmt::format(
            "<tr><td>{}</td><td colspan=\"3\" class=\"muted\">{} planned {}, none built yet</td><td "
            "class=\"muted\">not started</td></tr>",
            html_escape(pilot), count, count == 1 ? "colony" : "colonies");
    if (body.empty()) body = kNothingToFlagRow;

    std::vector<std::string> parts;
    if (groups[0]) parts.push_back(fmt::format("<b class=\"bad\">{} set up wrong</b>", groups[0]));
    if (groups[1]) parts.push_back(fmt::format("<b class=\"warnc\">{} under plan</b>", groups[1]));
    if (groups[2]) parts.push_back(fmt::format("<b class=\"warnc\">{} could earn more</b>", groups[2]));
    if (groups[3]) parts.push_back(fmt::format("{} other", groups[3]));
    // The praise needs a completed read: before the first one the groups are empty too, and the
    // summary then says just that nothing has been read yet.
    if (saved.read_at > 0 && parts.empty()) parts.emplace_back("<span class=\"good\">every colony is set up right</span>");
    parts.push_back(read_part(saved.read_at, clock_now()));

    // The percentages in the help text are computed from the constants of the domain rules, so
    // changing a threshold changes the explanation with it. A better-product share of 0.9 would
    // read as within 10%.
    return fmt::format(
        "<section class=\"panel pi-sec\" id=\"pi-check\"><details data-pi=\"check\"><summary><h2>Plan "
        "check</h2><span class=\"sub\">{}</span></summary>\n<div class=\"scroll\"><table><thead><tr><th>Pilot</th>"
        "<th>Planet</th><th>Plan</th><th>Now</th><th>What's off</th></tr></thead><tbody>{}</tbody></table></div>\n"
        "<p class=\"muted small\" style=\"margin:6px 12px\">Each colony in your PI systems against the best way to make "
        "its product on that planet, whichever pilot the plan named there. The plan follows the day's prices, so a "
        "product worth within {:.0f}% of the planet's best is fine as it is. Red = set up wrong: a product this planet "
        "can't make for a profit, fewer factories or extractor heads than it has room for, or extractors and factories "
        "that don't match. Amber = set up right but under {:.0f}% of the plan's output (usually yield: move the heads "
        "onto a better hotspot at the next restart). Stopped extractors show under Restart due. Colonies are read every "
        "hour (Refresh under Restart due).</p></details></section>",
        fmt::format("{}", fmt::join(parts, " · ")), body, (1 - domain::kBetterProductShare) * 100, domain::kBelowPlanShare * 100);
}

// The clock is read once, so all rows and the read age are measured from the same moment. A
// colony's state hangs on its first stop, because one stopped extractor already lowers the output.
// The two counters cover the rows shown for the chosen system.
std::string restart_section(const RestartState& state, double lead_hours, const std::optional<std::string>& system) {
    const double now = clock_now();
    uint64_t past_due = 0, due = 0;
    std::string body;
    for (const Colony& c : state.colonies) {
        if (!planet_in_system(c.planet, system)) continue;
        std::string status;
        std::string_view row_class;
        if (c.first_stop) {
            const double d = *c.first_stop - now;
            if (d <= 0) {
                ++past_due;
                // While the last stop is still ahead, some extractors are running and the text
                // speaks of one. If it has passed or is not known, the text says all.
                const std::string_view which = c.last_stop && now < *c.last_stop ? "an extractor" : "all extractors";
                status = fmt::format("<b class=\"bad\">Past due</b> <span class=\"small\">{} stopped {} ago</span>", which,
                                     domain::format_duration_minutes(-d));
                row_class = "pi-stop";
            } else if (d <= lead_hours * 3600) {
                ++due;
                status = fmt::format("<b class=\"warnc\">Due</b> <span class=\"small\">stops in {}</span>",
                                     domain::format_duration_minutes(d));
                row_class = "pi-due";
            } else {
                status = fmt::format("<span class=\"good\">Running</span> <span class=\"muted small\">{} left</span>",
                                     domain::format_duration_minutes(d));
            }
        } else {
            // Having extractors but no stop time means no program is set; a colony without
            // extractors has nothing to restart and is described as a factory planet.
            status = c.extractors > 0 ? "<span class=\"muted\">No extractor program</span>"
                                      : "<span class=\"muted\">Factory planet: no extractors</span>";
        }
        const std::string restart_by = c.first_stop ? format_eve_time(*c.first_stop, now) : "-";
        std::string last;
        // The last stop is added just when it differs enough to matter: stops 45 seconds apart
        // show one time, stops ten minutes apart show both.
        if (c.first_stop && c.last_stop && *c.last_stop - *c.first_stop > kSameStopSeconds)
            last = fmt::format(" <span class=\"muted small\">(last {})</span>", format_eve_time(*c.last_stop, now));
        body += fmt::format(
            "<tr class=\"{}\"><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"nowrap\">{}{}</td><td>{}</td></tr>",
            row_class, html_escape(c.pilot), html_escape(c.planet), c.extractors, restart_by, last, status);
    }
    // Also reached when colonies have been read but none lies in the chosen system.
    if (body.empty()) body = kNoColoniesReadRow;

    std::vector<std::string> parts;
    if (past_due) parts.push_back(fmt::format("<b class=\"bad\">{} past due</b>", past_due));
    if (due) parts.push_back(fmt::format("<b class=\"warnc\">{} due</b>", due));
    if (parts.empty() && !state.colonies.empty()) parts.emplace_back("<span class=\"good\">all running</span>");

    return fmt::format(
        "<section class=\"panel pi-sec\" id=\"pi-restart\"><details data-pi=\"restart\"><summary><h2>Restart "
        "due</h2><span class=\"sub\">{} · {}</span></summary>\n<div class=\"filterbar\"><form method=\"post\" "
        "action=\"/pi/restart\" class=\"inline\"><label>Warn <input type=\"number\" name=\"lead_hours\" value=\"{}\" "
        "min=\"0.5\" max=\"72\" step=\"0.5\" style=\"width:4.5em\"> hours before a colony stops</label> <button "
        "class=\"btn sm\">Save</button></form>\n<form method=\"post\" action=\"/pi/restart\" class=\"inline\"><button "
        "class=\"btn sm\" name=\"refresh\" value=\"1\">Refresh</button></form></div>\n<div class=\"scroll\"><table>"
        "<thead><tr><th>Pilot</th><th>Planet</th><th class=\"num\">Extractors</th><th>Restart by (EVE time)</th>"
        "<th>Status</th></tr></thead><tbody>{}</tbody></table></div>\n<p class=\"muted small\" style=\"margin:6px "
        "12px\">Restart by = when the first extractor program ends (one head stopping already cuts output). Due = "
        "inside the warning time: a desktop notice with sound comes then, and again if it stops. A restart shows here "
        "at the next hourly read, or press Refresh.</p></details></section>",
        fmt::format("{}", fmt::join(parts, " · ")), read_part(state.read_at, now), lead_hours, body);
}

}  // namespace vantrel::app
