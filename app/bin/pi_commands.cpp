/*
 * Builds the text of two planetary commands, each in a function that formats data handed to it and
 * a thin wrapper that gathers that data. For the sync, pi_sync_check refreshes the colonies first,
 * then opens the databases and fills a PiSyncSources, from which pi_sync_report reads today's rows
 * and checks the colonies against a fresh scan. For the plan, pi_diagnose runs a scan and
 * pi_diagnose_report turns the resulting PiReport into lines. The helpers append to one shared
 * string, so the order of the calls is the order of the output, and two of them also return the
 * daily profit that goes into the total.
 */
#include "app/bin/pi_commands.hpp"

#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_page_helpers.hpp"
#include "app/planetary/pi_plan_results.hpp"
#include "app/planetary/pi_scan.hpp"
#include "app/planetary/pi_sections.hpp"
#include "app/planetary/pi_state.hpp"
#include "core/db/db.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "domain/planetary/planet_rules.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace vantrel::app::cli {

namespace {

constexpr std::string_view kPlanetSql =
    "SELECT s.name, p.celestial_index FROM planets p JOIN systems s ON s.id = p.system_id WHERE p.id = ?1";
constexpr std::string_view kTypeNameSql = "SELECT name FROM type_info WHERE id = ?1";
// Sorting by character and then planet keeps one pilot's rows together in the report.
constexpr std::string_view kPiDailySql =
    "SELECT character_id, planet_id, product_id, units, value FROM pi_daily WHERE date = ?1 ORDER BY character_id, "
    "planet_id";
// A flat month for the monthly figures: 1,000,000 a day is shown as 30,000,000 a month.
constexpr int kDaysAMonth = 30;

// A lookup that fails at any point, be it the statement, the step or a missing row, falls back to
// the id, as in "Planet 123", so a gap in the universe data doesn't stop the report.
std::string planet_label(core::DbConn& universe, int64_t planet_id) {
    if (auto st = universe.prepare(kPlanetSql)) {
        st->bind(1, planet_id);
        // Two tests are needed: the first is false when the step failed, the second when it worked
        // but found no row. The columns may be read only after both hold.
        if (auto row = st->step(); row && *row) return domain::planet_name_roman(st->col_text(0), st->col_int(1));
    }
    return fmt::format("Planet {}", planet_id);
}

// Works like planet_label, but its fallback is the bare id.
std::string product_name(core::DbConn& universe, int64_t type_id) {
    if (auto st = universe.prepare(kTypeNameSql)) {
        st->bind(1, type_id);
        if (auto row = st->step(); row && *row) return st->col_text(0);
    }
    return std::to_string(type_id);
}

// Compares the plan from a new scan with the colonies as loaded. A failed scan becomes one CHECK
// line instead of an error, so the daily figures already in the text are still shown; the colonies
// aren't loaded in that case.
void check_lines(std::string& out, const PiSyncSources& sources) {
    auto scanned = sources.scan();
    if (!scanned) {
        out += fmt::format("CHECK plan not scanned: {}\n", scanned.error().text);
        return;
    }
    const PiReport& report = *scanned;
    const auto records = pi_check_colonies(report, sources.colonies());
    for (const auto& record : records) {
        // Pilot and planet both start as their ids and are replaced if the report knows a name, so
        // a record about something the scan doesn't list still gets its line.
        std::string pilot = std::to_string(record.pilot);
        for (const auto& p : report.pilots)
            if (p.character_id == record.pilot) {
                pilot = p.name;
                break;
            }
        std::string planet = fmt::format("Planet {}", record.planet);
        for (const auto& p : report.planets)
            if (p.planet_id == record.planet) {
                planet = p.name;
                break;
            }
        std::vector<std::string> issues;
        for (const auto& finding : record.findings) issues.push_back(pi_finding_text(finding, report));
        out += fmt::format("CHECK {} · {} · {}\n", pilot, planet, fmt::join(issues, "; "));
    }
    // Reached only after a scan that worked, so this line can't be mistaken for the outcome of a
    // check that never ran.
    if (records.empty()) out += "CHECK every colony is set up right\n";
}

}  // namespace

// Both database pointers and both callables must be set, since they are used without a test. Only
// a failure to read pi_daily fails the whole report; scan and sync troubles become lines of text.
// With no rows for the day the totals are printed as 0.
Result<std::string> pi_sync_report(const PiSyncSources& sources) {
    auto st = TRY(sources.user->prepare(kPiDailySql));
    st.bind(1, sources.today);
    std::string out = fmt::format("pi_daily {}\n", sources.today);
    std::map<std::string, double> by_pilot;
    double total = 0;
    // A false answer ends the rows. An error leaves the function here, and the lines collected so
    // far are dropped with it.
    while (TRY(st.step())) {
        const int64_t character_id = st.col_int(0);
        const int64_t planet_id = st.col_int(1);
        const int64_t product_id = st.col_int(2);
        const double units = st.col_double(3);
        const double value = st.col_double(4);
        auto named = sources.pilot_names.find(character_id);
        const std::string pilot = named != sources.pilot_names.end() ? named->second : std::to_string(character_id);
        out += fmt::format("{} · {} · {} · {:.1f}/day · {:.0f} ISK/day\n", pilot,
                           planet_label(*sources.universe, planet_id), product_name(*sources.universe, product_id),
                           units, value);
        // Sums are kept under the shown name, and the map sorts them, so the PILOT lines come in
        // name order while the rows above follow the ids.
        by_pilot[pilot] += value;
        total += value;
    }
    // Two rows worth 1,000,000 and 500,000 for one pilot print as 1500000 ISK/day =
    // 45000000/month.
    for (const auto& [pilot, sum] : by_pilot)
        out += fmt::format("PILOT {}: {:.0f} ISK/day = {:.0f}/month\n", pilot, sum, sum * kDaysAMonth);
    out += fmt::format("TOTAL {:.0f} ISK/day = {:.0f}/month\n", total, total * kDaysAMonth);
    check_lines(out, sources);
    for (const auto& error : sources.sync_errors) out += fmt::format("ERROR {}\n", error);
    return out;
}

Result<std::string> pi_sync_check() {
    // The sync has to run before the report reads pi_daily, or the report would show the day as it
    // stood before. Its errors are carried along as text and don't stop the command.
    PiSyncSources sources{.sync_errors = refresh_pi_colonies()};
    auto universe = TRY(core::universe_db_connect());
    auto user = TRY(core::open_db(core::db_path()));
    // The sources only point at these two local connections, so the struct must not be used after
    // this function returns.
    sources.universe = &universe;
    sources.user = &user;
    sources.today = domain::today_utc_date();
    // If the character store can't be loaded the names stay empty and the report shows character
    // ids instead.
    if (auto store = core::load_characters())
        for (const auto& c : core::list_characters(*store)) sources.pilot_names[c.character_id] = c.name;
    sources.scan = [] { return pi_scan_run(std::nullopt); };
    sources.colonies = pi_colony_state_load;
    return pi_sync_report(sources);
}

int run_pi_sync(Args, Streams io) { return print_report(io, pi_sync_check()); }

}  // namespace vantrel::app::cli

namespace vantrel::app::cli {

namespace {

using Counts = std::map<std::string, int64_t, std::less<>>;

// The doubled braces print as single ones, so 4 extractors over 12 days read "Measured {
// extractors: 4, days: 12 }". The empty text after the switch is for a value outside the listed
// sources.
std::string rate_source(const SystemRateRow& row) {
    switch (row.source) {
    case RateSource::SystemTerm:
        return "Survey";
    case RateSource::Measured:
        return fmt::format("Measured {{ extractors: {}, days: {} }}", row.measured_extractors, row.measured_days);
    case RateSource::SecurityDefault:
        return "Estimate";
    }
    return {};
}

// A factor with at least one decimal: 0.75, 1.0, 1.5.
std::string factor_text(double f) { return f == std::floor(f) ? fmt::format("{:.1f}", f) : fmt::format("{}", f); }

// Kinds with a count of zero are skipped, which matters because cc_balance writes an entry for
// each kind it sees. Barren 2, Gas 0 and Ice 1 give "2 Barren, 1 Ice"; nothing above zero gives
// "-".
std::string count_list(const Counts& counts) {
    std::vector<std::string> parts;
    for (const auto& [kind, n] : counts)
        if (n > 0) parts.push_back(fmt::format("{} {}", n, kind));
    return parts.empty() ? std::string("-") : fmt::format("{}", fmt::join(parts, ", "));
}

// Both maps hold the same kinds, and for any one kind at least one of the two counts is zero.
struct CcBalance {
    Counts bring, spare;
};

// Needing 3 Gas while holding 1 Gas and 2 Barren gives bring Gas 2 and spare Barren 2. The kinds
// are gathered from both sides first, because one that is only needed or only held must be counted
// too.
CcBalance cc_balance(const Counts& need, const Counts& have) {
    CcBalance out;
    std::set<std::string, std::less<>> kinds;
    for (const auto& [k, n] : need) kinds.insert(k);
    for (const auto& [k, n] : have) kinds.insert(k);
    for (const auto& kind : kinds) {
        const int64_t n = need.contains(kind) ? need.at(kind) : 0;
        const int64_t h = have.contains(kind) ? have.at(kind) : 0;
        // Clamped at zero so that a surplus never shows up as a negative number to bring, and the
        // other way round below.
        out.bring[kind] = n >= h ? n - h : 0;
        out.spare[kind] = h >= n ? h - n : 0;
    }
    return out;
}

// The outer pairs of braces are literal and the inner one takes the list, giving text such as
// {"Gas": 2}.
std::string unplaced_text(const CommandCenterCounts& unplaced) {
    std::vector<std::string> parts;
    for (const auto& [kind, n] : unplaced) parts.push_back(fmt::format("\"{}\": {}", kind, n));
    return fmt::format("{{{}}}", fmt::join(parts, ", "));
}

// The report links its parts by position, so the index is checked here: one past the end gives an
// empty name in the line instead of a read out of bounds.
std::string pilot_name(const PiReport& r, size_t i) { return i < r.pilots.size() ? r.pilots[i].name : std::string(); }
std::string planet_name(const PiReport& r, size_t i) { return i < r.planets.size() ? r.planets[i].name : std::string(); }

// Yields belong to systems by position; a system beyond the end of the yields prints the defaults
// of an empty SystemYield. The tax is a fraction, so 0.05 prints as 5.0%.
void system_lines(std::string& out, const PiReport& r) {
    for (size_t i = 0; i < r.systems.size(); ++i) {
        const PiSystem& s = r.systems[i];
        const SystemYield yield = i < r.system_yields.size() ? r.system_yields[i] : SystemYield{};
        out += fmt::format("SYSTEM {} sec {:.2f} · per head {}/h ({}) · owner tax {:.1f}% · courier jumps {}\n", s.name,
                           s.security, yield.row.rate, rate_source(yield.row), yield.row.tax * 100,
                           yield.jumps ? fmt::format("Some({})", *yield.jumps) : std::string("None"));
    }
    for (const PiPilot& p : r.pilots)
        out += fmt::format("PILOT {} · CC{} · {} planets · CCE {} · {} colonies now\n", p.name, p.command_center_level,
                           p.colony_limit, p.customs_level, p.colonies.size());
}

// Appends the single-planet colonies and returns their summed daily profit for the TOTAL line.
// Profit is sales less customs tax: 900,000 less 100,000 counts as 800,000. The last figure on the
// line is price times units with no tax taken off here.
double single_lines(std::string& out, const PiReport& r) {
    double total = 0;
    for (const PlannedColony& c : r.planned_colonies) {
        const auto& line = c.row.option;
        const double profit = line.isk_a_day - c.row.customs_tax;
        total += profit;
        std::vector<std::string> heads, factories;
        for (const auto& e : line.figures.layout.extractors) heads.push_back(std::to_string(e.heads));
        for (const auto& f : line.figures.layout.factories)
            factories.push_back(fmt::format("{} {}", f.count, pi_schematic_name(r, f.schematic_id)));
        const std::string kind = c.planet_index < r.planets.size() ? r.planets[c.planet_index].planet_type : "";
        out += fmt::format(
            "SINGLE {} on {} ({}): {} P{} · {:.1f}/day · sell {:.0f} · sales {:.0f} tax {:.0f} = {:.0f}/day · heads {} · "
            "factories {} · Jita {:.0f}/day\n",
            pilot_name(r, c.pilot_index), planet_name(r, c.planet_index), kind, line.name, line.tier, line.units_a_day,
            line.price, line.isk_a_day, c.row.customs_tax, profit, fmt::join(heads, "+"), fmt::join(factories, ", "),
            line.price * line.units_a_day);
    }
    return total;
}

// Appends the factory chains with their feeders and inputs, and returns the summed daily net. The
// profit comes ready from the chain's net(); the sales and tax figures on the line are shown
// beside it and aren't added up again here.
double factory_lines(std::string& out, const PiReport& r) {
    double total = 0;
    for (const PlannedChain& c : r.planned_chains) {
        const domain::ChainValue& v = c.value;
        const double profit = v.net();
        total += profit;
        out += fmt::format(
            "FACTORY {} makes {} P{} on {}: {:.2f}/day (cap {:.2f}/h) · sell {:.0f} · sales {:.0f} · P2 out {:.0f} in "
            "{:.0f} product {:.0f} · spare P2 {:.0f} = {:.0f}/day · P2 {:.0f}/day\n",
            pilot_name(r, c.pilot_index), v.name, v.tier, planet_name(r, c.factory_planet), v.units_per_day,
            c.possible_an_hour, v.price, v.revenue, v.feeder_tax, v.import_tax, v.product_tax, v.surplus_value, profit,
            v.inputs_per_day);
        // A feeder is listed only as far as both lists reach: 4 feeders with 3 extraction planets
        // print 3 lines.
        const size_t feeders = std::min(c.feeders.size(), c.extraction_planets.size());
        for (size_t i = 0; i < feeders; ++i) {
            const FeederRow& f = c.feeders[i];
            out += fmt::format("    feeder {} ({}): {} {:.1f}/day, heads [{}]\n", planet_name(r, f.planet_index),
                               f.product_name, pilot_name(r, c.pilot_index), f.units_a_day, fmt::join(f.heads, ", "));
        }
        for (const auto& input : v.plan.inputs)
            out += fmt::format("    supply {}: need {:.0f}/h, get {:.0f}/h\n", pi_type_name(r.type_names, input.type_id),
                               input.needed, input.supplied);
    }
    return total;
}

// Sets the command centers the plan needs against those each pilot holds, then does the same for
// all pilots together. A pilot who neither needs nor holds one gets no line.
void command_centre_lines(std::string& out, const PiReport& r) {
    Counts all_need, all_have;
    for (size_t i = 0; i < r.pilots.size(); ++i) {
        const PiPilot& p = r.pilots[i];
        Counts need;
        for (const auto& [kind, n] : command_centers_needed_for_pilot(r, i)) need[kind] += n;
        // What the pilot holds: in its hangars in the planned systems and carried in space.
        Counts have(p.command_centers_here.begin(), p.command_centers_here.end());
        // Added to the counts copied from the hangars, so 1 Gas there and 2 Gas in space make 3.
        for (const auto& [kind, n] : p.command_centers_in_space) have[kind] += n;
        if (need.empty() && have.empty()) continue;
        const CcBalance b = cc_balance(need, have);
        out += fmt::format("CC {}: need {} · have {} · bring {} · spare {}{}{}\n", p.name, count_list(need),
                           count_list(have), count_list(b.bring), count_list(b.spare),
                           p.assets_read ? "" : " · ASSETS NOT READABLE",
                           p.command_centers_unplaced.empty() ? std::string()
                                                              : " · unplaced " + unplaced_text(p.command_centers_unplaced));
        for (const auto& [kind, n] : need) all_need[kind] += n;
        for (const auto& [kind, n] : have) all_have[kind] += n;
    }
    // Balancing the sums lets one pilot's spare cover another's lack. If one pilot needs 2 Gas and
    // holds none while another has 1 to spare, the first pilot's line says bring 2 and this one
    // says bring 1.
    const CcBalance all = cc_balance(all_need, all_have);
    out += fmt::format("CC all pilots (after hand-overs): need {} · bring {}\n", count_list(all_need),
                       count_list(all.bring));
}

}  // namespace

// Formats a finished report without scanning or reading anything itself. The section order is
// fixed by the calls below, with the scan's warnings last.
std::string pi_diagnose_report(const PiReport& r) {
    std::string out = fmt::format("Plan for {} · program {:.0f} days · market {} · list fees {:.2f}% · {:.0f}s\n",
                                  r.systems_label, r.own_programme_days, r.hub_name, r.fee_rate * 100, r.scan_seconds);
    system_lines(out, r);
    double total = single_lines(out, r);
    total += factory_lines(out, r);
    // The comparison totals are for reading only; they aren't added to the TOTAL, which holds the
    // colonies and chains already listed.
    for (const PilotChoice& c : r.pilot_choices)
        out += fmt::format("COMPARE {}: factory {} {:.0f}/day vs single-planet {:.0f}/day\n",
                           pilot_name(r, c.pilot_index), c.product_name, c.factory_total, c.single_total);
    constexpr size_t kTopProducts = 8;
    for (const FactorySystemPlan& plan : r.factory_system_plans) {
        const std::string system = plan.system_index < r.systems.size() ? r.systems[plan.system_index].name : "";
        out += fmt::format("TOP factory products in {} ({}):\n", system, plan.caption);
        // Takes the first options in the order the plan gives them, without sorting here, and
        // stops sooner if there are fewer than eight.
        for (size_t i = 0; i < std::min(plan.options.size(), kTopProducts); ++i) {
            const domain::ChainValue& v = plan.options[i];
            out += fmt::format("    {} P{} {:.2f}/day sell {:.0f} → {:.0f}/day\n", v.name, v.tier, v.units_per_day,
                               v.price, v.net());
        }
    }
    out += fmt::format("TOTAL {:.0f}/day = {:.0f}/month\n", total, total * kDaysAMonth);
    std::vector<std::string> factors;
    for (double f : domain::kRunMultipliers) factors.push_back(factor_text(f));
    // The values of a row are read against the factor list by position, so both must keep the same
    // order. A net of 5,000,000 a day becomes 5,000,000 * 30 / 1e6 and prints as 150M.
    for (const auto& row : r.programme_figures) {
        std::vector<std::string> values;
        for (double v : row.net_a_day) values.push_back(fmt::format("{:.0f}M", v * kDaysAMonth / 1e6));
        out += fmt::format("WHAT-IF {:.0f}-day runs, per month at [{}] x units per head: {}\n", row.days,
                           fmt::join(factors, ", "), fmt::join(values, " / "));
    }
    command_centre_lines(out, r);
    for (const auto& warning : r.scan_warnings) out += fmt::format("ERROR {}\n", warning);
    return out;
}

Result<std::string> pi_diagnose(const std::optional<std::string>& system) {
    return pi_diagnose_report(TRY(pi_scan_run(system)));
}

// Only the first argument is used, as the system name; with none, an empty optional is passed to
// the scan.
int run_pi_diagnose(Args args, Streams io) {
    return print_report(io, pi_diagnose(args.empty() ? std::nullopt : std::optional<std::string>(args[0])));
}

}  // namespace vantrel::app::cli
