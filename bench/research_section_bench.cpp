// The Blueprints tab's research section for 20 pilots with 500 blueprints each
// and a 5,000-system star map with labs spread over it. Against its floor in the
// same run: one pass that groups the same blueprints in a hash map by owner,
// type, ME and TE, plus the bare lab query stepped to its end on an open
// connection. After the table: the ratio.
#include "app/industry/item_data.hpp"
#include "app/industry/research_section.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

using namespace vantrel;

constexpr int kPilots = 20, kBlueprints = 500, kTypes = 300;
constexpr int kRows = 50, kColumns = 100;   // the star map: a grid of systems
constexpr int64_t kFirstSystem = 30'000'000;

// Never returns, so code after a failed check can use the value without an else branch.
[[noreturn]] void die(const std::string& why) {
    fmt::print(stderr, "{}\n", why);
    std::exit(1);
}

struct Fixture {
    // Members are built in declaration order, so the temporary home exists before the constructor
    // body asks for the database path.
    test::TempHome home;
    app::IndustryScan scan;
    core::DbConn db;

    Fixture() {
        std::string systems, gates, stations;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Systems are numbered row by row: row 2, column 5 is 30,000,205. A step right
                // adds 1 and a step down adds 100.
                const int64_t id = kFirstSystem + r * kColumns + c;
                // Systems on every ninth diagonal get security 0.3, below the 0.45 limit of the
                // bare lab query, so their labs are filtered out there.
                systems += fmt::format("{}({}, 'System {}', 1, 1, {}, NULL)", systems.empty() ? "" : ",", id, id,
                                       (r + c) % 9 == 0 ? 0.3 : 0.8);
                // Looking only right and down meets each neighbouring pair once, and both
                // directions are then written. A 0 stands for a neighbour beyond the edge of the
                // grid.
                for (int64_t next : {c + 1 < kColumns ? id + 1 : 0, r + 1 < kRows ? id + kColumns : 0}) {
                    if (next == 0) continue;
                    gates += fmt::format("{}({}, {}),({}, {})", gates.empty() ? "" : ",", id, next, next, id);
                }
                // Every system whose id divides by seven gets two labs. Multiplying the id by ten
                // leaves room for the last digit, so station ids never collide.
                if (id % 7 == 0)
                    for (int s = 0; s < 2; ++s)
                        stations += fmt::format("{}({}, {}, 1, 'Lab {}', 0.5, 0.05, 0, 1)", stations.empty() ? "" : ",",
                                                id * 10 + s, id, s);
            }
        {
            // The block closes this connection before the meta rows are written and the database
            // is opened again below.
            auto conn = core::open_universe_db(core::universe_db_path());
            if (!conn) die(conn.error().text);
            auto done = conn->exec("INSERT INTO systems VALUES " + systems + "; INSERT INTO gates VALUES " + gates +
                                   "; INSERT INTO npc_stations VALUES " + stations + ";");
            if (!done) die(done.error().text);
        }
        if (!core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)) ||
            !core::meta_set(core::universe_db_path(), "build", "3044337"))
            die("meta");
        auto opened = app::open_item_data();
        if (!opened) die(opened.error().text);
        db = std::move(*opened);

        // Row 25, column 50: system 30,002,550, in the middle of the grid.
        scan.home_system = kFirstSystem + (kRows / 2) * kColumns + kColumns / 2;
        scan.skill_index = {{"Science", 3402}, {"Research", 3403}, {"Metallurgy", 3409}, {"Laboratory Operation", 3406}};
        for (int t = 0; t < kTypes; ++t) {
            // The angle brackets give the renderer names that have to be escaped in HTML.
            scan.names.emplace(1000 + t, fmt::format("Widget <{}> Blueprint", t));
            scan.research_times.emplace(1000 + t, std::pair<int64_t, int64_t>{100 + t, 200 + t});
            if (t % 2 == 0) scan.ideas.push_back(app::MakeIdea{.bp_id = 1000 + t});
        }
        for (int p = 0; p < kPilots; ++p) {
            app::ScanPilot pilot{.name = fmt::format("Pilot {:02}", p), .skills = {{3402, p % 5}, {3409, p % 6}}};
            for (int b = 0; b < kBlueprints; ++b)
                pilot.blueprints.push_back({.type_id = 1000 + (b * 7 + p) % kTypes,
                                            .runs = b % 5 == 0 ? 10 : -1,
                                            .me = b % 11,
                                            .te = (b * 2) % 22});
            scan.pilots.push_back(std::move(pilot));
        }
    }
};

Fixture& fixture() {
    // Allocated once and never destroyed, so the views and references into it hold until the
    // process ends.
    static Fixture* f = new Fixture;
    return *f;
}

// The owner is a view of the pilot's name in the fixture, so building a key copies no text.
struct Key {
    std::string_view owner;
    int64_t type = 0;
    int32_t me = 0, te = 0;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        // ME and TE add at most 1,030 here, far less than the factor on the type, so each type, ME
        // and TE triple gives its own number: type 1007 with ME 1 and TE 2 gives 1,007,003,124.
        return std::hash<std::string_view>{}(k.owner) ^ (std::hash<int64_t>{}(k.type * 1'000'003 + k.me * 101 + k.te));
    }
};

void BM_ResearchSection20Pilots500Blueprints(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = app::render_research_section(f.scan);
        benchmark::DoNotOptimize(html);
    }
}

void BM_GroupingPassAndBareLabQuery(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::unordered_map<Key, int64_t, KeyHash> groups;
        // No two blueprints of a pilot share a key, because the second round of a type has a
        // different ME. The map therefore grows to 10,000 entries with a count of 1.
        for (const auto& p : f.scan.pilots)
            for (const auto& bp : p.blueprints) ++groups[Key{p.name, bp.type_id, bp.me, bp.te}];
        auto stmt = f.db.prepare(
            "SELECT DISTINCT n.system_id, s.name, s.security, n.operation FROM npc_stations n JOIN systems s ON s.id = "
            "n.system_id WHERE n.lab = 1 AND s.security >= 0.45");
        if (!stmt) die(stmt.error().text);
        // Sums the system ids rather than counting rows, so a column is read from every row. The
        // loop ends at the last row or on an error.
        int64_t rows = 0;
        while (true) {
            auto more = stmt->step();
            if (!more || !*more) break;
            rows += stmt->col_int(0);
        }
        benchmark::DoNotOptimize(groups);
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_ResearchSection20Pilots500Blueprints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupingPassAndBareLabQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto& f = fixture();
    const std::string html = app::render_research_section(f.scan);
    // The home id leaves 4 when divided by seven, and no single jump reaches a multiple of seven.
    // One step right and one down does: 30,002,651, at security 0.8. Changing the grid, the home
    // system or the lab spacing changes this expected text.
    if (html.find("NPC lab · 2 jumps · 0.8") == std::string::npos)
        die("the section lists no nearby lab");
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "the research section of 20 pilots x 500 blueprints",
                               "BM_ResearchSection20Pilots500Blueprints", "BM_GroupingPassAndBareLabQuery");
    benchmark::Shutdown();
    return 0;
}
