// The planetary scan's planning stage: after the pilots and extractors are read,
// what each planet type makes alone and earns, which P3 and P4 a factory planet
// can make in each factory system, who runs which chain, and the colony templates.
// Only pi_scan_run calls it; the services are passed so the reads can be faked.
#pragma once
#include "app/planetary/hub_prices.hpp"
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_static.hpp"
#include "app/readmodel/star_routes.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPiReadingPricesText = "Reading trade hub prices…";
inline constexpr std::string_view kPiModellingText = "Modelling the money…";
std::string pi_planning_factories_text(std::string_view system);
std::string pi_no_system_note(std::string_view typed_name);
std::string pi_no_route_note(std::string_view hub, std::string_view system);

using ProgressFn = std::function<void(const std::string&)>;

// What the planning stage reads beyond the static data.
struct PlanningServices {
    std::function<domain::TradeHub()> hub;
    std::function<std::pair<double, double>()> fees;   // broker fee %, sales tax %
    std::function<HubPrices(int64_t station_id, std::span<const int64_t> type_ids)> prices;
    std::function<domain::SellSpeeds(const std::vector<int64_t>& type_ids, const ProgressFn& progress)> sell_speeds;
    std::function<std::unordered_map<int64_t, RouteJumps>(int64_t origin)> route_jumps;
    ProgressFn progress;
};
// The hub setting, trader fees, Fuzzwork, the hub's market history and the
// star map's routes, with progress in the PI status line.
PlanningServices pi_planning_services();

// The systems the settings name, each once, in order (ids), and the names
// typed that match no system with planets.
struct SystemChoice {
    std::vector<int64_t> ids;
    std::vector<std::string> unknown;
};
SystemChoice choose_pi_systems(std::span<const std::string> typed, const std::map<int64_t, PlanetSystem>& systems);

struct PlanningStatic {
    std::span<const domain::PiSchematic> schematics;
    const domain::TypeNames& ids_by_name;
    const std::map<int64_t, PlanetSystem>& systems;
};

// Fills the report's planning members from the read pilots and measured yields.
void pi_plan_report(PiReport& report, const PiSettings& settings, core::DbConn& db, const PlanningStatic& st,
                    const PlanningServices& services);

// A planet's single-planet rows for a pilot: after its customs office at the
// pilot's levels, best first; none without a route from the hub.
std::vector<ChainCandidate> haul_cost_for_planet(const PiReport& report, size_t planet_index, size_t pilot_index);

struct FirstHaulRow {
    ChainCandidate row;
    size_t planet_index = 0;
    size_t pilot_index = 0;
};
// The best row of a planet for a pilot, or nothing when it has none.
std::optional<FirstHaulRow> first_haul_row(const PiReport& report, size_t planet_index, size_t pilot_index);

// The first best-row margin above 0 among the planets of one system.
std::optional<double> pi_first_planet_margin(const PiReport& report, size_t pilot_index, size_t system_index);

// For each pilot position, one daily value per planet: 0 in a factory system
// and on a planet the pilot's own factory chain uses, else the net of the
// pilot's best row there (0 without one).
std::vector<std::vector<double>> pilot_planet_values(std::span<const size_t> pilots, const PiReport& report,
                                                     const PiSettings& settings,
                                                     const std::map<size_t, std::set<size_t>>& own_factory_planets = {});

}  // namespace vantrel::app
