// The planetary scan's planning stage on three systems, each with planets of all
// eight types, for pilots at five command-centre levels and six yield candidates:
// every single-planet chain planned and valued, rows per planet, assignments and
// templates. The floor, in the same run, is one colony_layout_for call per cell of
// the same grid (planet type, product, level, yield), the layout search alone.
#include "app/planetary/pi_planning.hpp"

#include "core/sde/universe_db.hpp"
#include "domain/planetary/pi_chain.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::app;

// The home is declared first so that it stands before any database path is asked for. A service
// below captures this, so a Fixture must stay at the address it was built at.
struct Fixture {
    test::TempHome home;
    core::DbConn db;
    std::vector<domain::PiSchematic> schematics;
    domain::TypeNames names;
    std::map<int64_t, PlanetSystem> systems;
    PiSettings settings;
    std::vector<PiPilot> pilots;
    PlanningServices services;

    Fixture() {
        auto w = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(w.exec("BEGIN"));
        auto type = MUST(w.prepare("INSERT INTO type_info VALUES (?1, ?2, 1, 'Group', 43, 'Planetary', NULL, 1, 1, 1)"));
        // One prepared insert serves every type. SQLite won't take new bindings on a statement
        // that has been stepped until it is reset, hence the reset first.
        auto add_type = [&](int64_t id, const std::string& name) {
            type.reset();
            type.bind(1, id).bind(2, name);
            MUST(type.run());
        };
        std::vector<std::string> every_type;
        for (const domain::PlanetType& t : domain::kPlanetTypes) every_type.emplace_back(t.name);
        std::map<std::string, int64_t> raw_ids;
        int64_t next = 2000;
        for (const domain::PlanetResources& pr : domain::kPlanetResourceTable)
            for (std::string_view r : pr.resources)
                if (raw_ids.emplace(std::string(r), next).second) add_type(next++, std::string(r));
        int64_t recipe = 100;
        std::map<int64_t, int64_t> p1_of;
        for (const auto& [name, id] : raw_ids) {
            // A refined type's id is its raw material's plus 1000: raw 2000 gives 3000.
            p1_of[id] = id + 1000;
            add_type(id + 1000, "Refined " + name);
            schematics.push_back({recipe++, "P1", {{id, 3000}}, every_type, 1800, id + 1000, 20});
        }
        int64_t p2 = 4000;
        for (const domain::PlanetResources& pr : domain::kPlanetResourceTable) {
            for (size_t i = 0; i < 2; ++i) {
                // Pairs resource 0 with 2 and 1 with 3 of the same planet type, so both inputs of
                // a P2 can be dug on one planet. This needs at least four resources for each type
                // in the table.
                const int64_t a = p1_of[raw_ids[std::string(pr.resources[i])]];
                const int64_t b = p1_of[raw_ids[std::string(pr.resources[i + 2])]];
                add_type(p2, fmt::format("{} Part {}", pr.planet_type, i));
                schematics.push_back({recipe++, "P2", {{a, 40}, {b, 40}}, every_type, 3600, p2++, 5});
            }
        }
        // Command centers and pins are added by name for each planet type, with ids going on from
        // the raw materials.
        for (const domain::PlanetType& t : domain::kPlanetTypes) {
            add_type(next++, fmt::format("{} Command Center", t.name));
            for (const char* pin : {"Launchpad", "Extractor Control Unit", "Basic Industry Facility",
                                    "Advanced Industry Facility"})
                add_type(next++, fmt::format("{} {}", t.name, pin));
        }
        // Committed before the second connection opens, since another connection can't see
        // uncommitted rows and the names are read through that one.
        MUST(w.exec("COMMIT"));
        db = MUST(core::universe_db_connect());
        names = read_type_names(db);

        // Planet ids run on across the systems while the index starts again at 1 in each: with
        // eight types, the second system begins at 40,000,008.
        int64_t planet = 40'000'000;
        const char* system_names[] = {"Ebo", "Lanngisi", "Hek"};
        const double security[] = {0.9, 0.5, 0.3};
        for (int s = 0; s < 3; ++s) {
            PlanetSystem sys{30'000'001 + s, system_names[s], security[s], {}};
            int64_t index = 1;
            for (const domain::PlanetType& t : domain::kPlanetTypes)
                sys.planets.push_back({std::string(t.name), planet++, index++});
            systems.emplace(sys.id, std::move(sys));
            settings.systems.push_back(system_names[s]);
        }
        // Six yields: the three defaults and three surveys.
        settings.per_head = 400;
        settings.per_head_low = 500;
        settings.per_head_null = 600;
        // Keyed by the system name in lower case. With the three defaults these make 400 to 900 in
        // steps of 100, the same list the floor uses; change both together.
        settings.system_terms = {{"ebo", {std::nullopt, 700}}, {"lanngisi", {std::nullopt, 800}},
                                 {"hek", {std::nullopt, 900}}};
        // One pilot per level from 1 to 5, with the level used as the character id as well.
        for (int64_t level = 1; level <= 5; ++level)
            pilots.push_back(PiPilot{.name = fmt::format("Pilot {}", level), .character_id = level,
                                     .command_center_level = level, .colony_limit = 6,
                                     .customs_level = static_cast<uint8_t>(level)});
        // The services return fixed answers from memory, so the stage is timed without network or
        // market lookups.
        services.hub = [] { return domain::kTradeHubs[0]; };
        services.fees = [] { return std::pair{1.5, 3.6}; };
        services.prices = [](int64_t, std::span<const int64_t> types) {
            HubPrices out;
            // A price that depends on the type id alone, between 15,000 and 24,600: type 4000
            // leaves 23 and costs 17,300. Runs therefore value the chains alike.
            for (int64_t t : types) out[t] = 15'000 + static_cast<double>(t % 97) * 100;
            return out;
        };
        services.sell_speeds = [](const std::vector<int64_t>&, const ProgressFn&) { return domain::SellSpeeds{}; };
        // Reads systems when called, not now, and gives every system the same jumps.
        services.route_jumps = [this](int64_t) {
            std::unordered_map<int64_t, RouteJumps> out;
            for (const auto& [id, sys] : systems) out[id] = {3, 0};
            return out;
        };
    }
};

// Built once on the heap and kept until the process ends, so the captured this stays valid.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_PlanningStage(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new report for each iteration, so no run starts with the planned colonies of the one
        // before. Copying the pilots in is part of the measured time.
        PiReport report;
        report.pilots = f.pilots;
        report.command_center_level = 5;
        pi_plan_report(report, f.settings, f.db, PlanningStatic{f.schematics, f.names, f.systems}, f.services);
        benchmark::DoNotOptimize(report.planned_colonies.data());
    }
}

void BM_LayoutPerGridCell(benchmark::State& state) {
    Fixture& f = fixture();
    const domain::SchematicIndex index = domain::schematics_by_output(f.schematics);
    const domain::TierByType tiers = domain::commodity_tiers(domain::raw_resource_ids(f.names), index);
    const domain::TierBySchematic schematic_tiers = domain::schematic_output_tiers(f.schematics, tiers);
    const auto resources = domain::planet_type_resource_ids(f.names);
    // One entry per planet type and product, so a product that several types can make appears
    // several times, as the grid has it. Products below tier 2 or without a tier are left out.
    std::vector<int64_t> cells;
    for (const auto& [word, ids] : resources) {
        const std::vector<int64_t> raw(ids.begin(), ids.end());
        for (int64_t product : domain::planet_type_makeable(word, raw, index))
            if (auto t = tiers.find(product); t != tiers.end() && t->second >= 2) cells.push_back(product);
    }
    const int64_t yields[] = {400, 500, 600, 700, 800, 900};
    for (auto _ : state) {
        for (int64_t product : cells)
            for (uint32_t level = 1; level <= 5; ++level)
                for (int64_t y : yields) {
                    auto layout = domain::colony_layout_for(product, index, schematic_tiers, level,
                                                            static_cast<double>(y));
                    benchmark::DoNotOptimize(layout);
                }
    }
    // The factors are the five levels and six yields of the loops above and have to follow them:
    // two cells would make 60 calls.
    state.counters["cells"] = static_cast<double>(cells.size() * 5 * 6);
}

BENCHMARK(BM_LayoutPerGridCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanningStage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The planning stage comes first and the floor second, each by its registered name.
    test::print_ratio(reporter, "planning stage", "BM_PlanningStage", "BM_LayoutPerGridCell");
    benchmark::Shutdown();
    return 0;
}
