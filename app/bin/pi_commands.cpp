#include "app/bin/pi_commands.hpp"

#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_scan.hpp"
#include "app/planetary/pi_sections.hpp"
#include "app/planetary/pi_state.hpp"
#include "core/db/db.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "domain/planetary/planet_rules.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

namespace vantrel::app::cli {

namespace {

constexpr std::string_view kPlanetSql =
    "SELECT s.name, p.celestial_index FROM planets p JOIN systems s ON s.id = p.system_id WHERE p.id = ?1";
constexpr std::string_view kTypeNameSql = "SELECT name FROM type_info WHERE id = ?1";
constexpr std::string_view kPiDailySql =
    "SELECT character_id, planet_id, product_id, units, value FROM pi_daily WHERE date = ?1 ORDER BY character_id, "
    "planet_id";
constexpr int kDaysAMonth = 30;

std::string planet_label(core::DbConn& universe, int64_t planet_id) {
    if (auto st = universe.prepare(kPlanetSql)) {
        st->bind(1, planet_id);
        if (auto row = st->step(); row && *row) return domain::planet_name_roman(st->col_text(0), st->col_int(1));
    }
    return fmt::format("Planet {}", planet_id);
}

std::string product_name(core::DbConn& universe, int64_t type_id) {
    if (auto st = universe.prepare(kTypeNameSql)) {
        st->bind(1, type_id);
        if (auto row = st->step(); row && *row) return st->col_text(0);
    }
    return std::to_string(type_id);
}

void check_lines(std::string& out, const PiSyncSources& sources) {
    auto scanned = sources.scan();
    if (!scanned) {
        out += fmt::format("CHECK plan not scanned: {}\n", scanned.error().text);
        return;
    }
    const PiReport& report = *scanned;
    const auto records = pi_check_colonies(report, sources.colonies());
    for (const auto& record : records) {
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
    if (records.empty()) out += "CHECK every colony is set up right\n";
}

}  // namespace

Result<std::string> pi_sync_report(const PiSyncSources& sources) {
    auto st = TRY(sources.user->prepare(kPiDailySql));
    st.bind(1, sources.today);
    std::string out = fmt::format("pi_daily {}\n", sources.today);
    std::map<std::string, double> by_pilot;
    double total = 0;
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
        by_pilot[pilot] += value;
        total += value;
    }
    for (const auto& [pilot, sum] : by_pilot)
        out += fmt::format("PILOT {}: {:.0f} ISK/day = {:.0f}/month\n", pilot, sum, sum * kDaysAMonth);
    out += fmt::format("TOTAL {:.0f} ISK/day = {:.0f}/month\n", total, total * kDaysAMonth);
    check_lines(out, sources);
    for (const auto& error : sources.sync_errors) out += fmt::format("ERROR {}\n", error);
    return out;
}

Result<std::string> pi_sync_check() {
    PiSyncSources sources{.sync_errors = refresh_pi_colonies()};
    auto universe = TRY(core::universe_db_connect());
    auto user = TRY(core::open_db(core::db_path()));
    sources.universe = &universe;
    sources.user = &user;
    sources.today = domain::today_utc_date();
    if (auto store = core::load_characters())
        for (const auto& c : core::list_characters(*store)) sources.pilot_names[c.character_id] = c.name;
    sources.scan = [] { return pi_scan_run(std::nullopt); };
    sources.colonies = pi_colony_state_load;
    return pi_sync_report(sources);
}

int run_pi_sync(Args, Streams io) { return print_report(io, pi_sync_check()); }

}  // namespace vantrel::app::cli
