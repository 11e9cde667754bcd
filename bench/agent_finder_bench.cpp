// The agent finder over a synthetic star map of 8,000 systems (an 80 x 100 grid
// of gates) and 10,000 level-4 agents, for 10 pilots who all qualify, at the
// widest radius of 30 jumps with every division and security: summaries cached,
// standings from the reply memory, station names from the static cache once
// the first render has learnt them. Its floor in the same run: reading the
// agent list and walking the distances from the same ten origins.
#include "app/character/agent_finder.hpp"
#include "app/character/character_summary.hpp"
#include "app/readmodel/star_routes.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

constexpr int kColumns = 80, kRows = 100;   // 8,000 systems
constexpr int kAgents = 10'000;
constexpr int kPilots = 10;
constexpr int kCorps = 20;
constexpr int64_t kFirstSystem = 30'000'000;
constexpr int64_t kFirstPilot = 90'000'001;
// Far enough ahead that the standings do not expire between the measured renders.
constexpr std::string_view kLongLived = "Fri, 01 Jan 2100 00:00:00 GMT";

// Stops the program, so a world that was only half built is never timed.
[[noreturn]] void die(std::string_view why) {
    fmt::print(stderr, "agent finder bench setup failed: {}\n", why);
    std::abort();
}

// Numbers the grid row by row: column 4 of row 5 is 30,000,000 + 5 * 80 + 4 = 30,000,404.
int64_t system_at(int column, int row) { return kFirstSystem + row * kColumns + column; }

// Everything the measured code reads: the fake ESI, the temporary home with its database and
// characters file, and the clock. The order of the members matters, since env is built from the
// address of esi. The constructor ends with two renders, one to fill the caches and one to prove
// that they are full.
struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::FakePageClock page{1'700'000'000.0};
    std::vector<int64_t> origins;
    app::QueryMap query{{"jumps", "30"}, {"security", "all"}, {"division", "all"}};

    World() {
        app::reset_summary_cache_for_tests();
        std::string systems, gates, agents;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int64_t id = system_at(c, r);
                // The last number cycles from 0.00 to 1.00 in steps of 0.1: system 13 gets 13 % 11
                // = 2, so 0.20.
                systems += fmt::format("{}({}, 'System {}', 1, 1, {:.2f}, NULL)", systems.empty() ? "" : ",", id, id,
                                       ((r * kColumns + c) % 11) / 10.0);
                if (c + 1 < kColumns) gates += fmt::format("{}({}, {})", gates.empty() ? "" : ",", id, system_at(c + 1, r));
                // The comma needs no test: the first system has already added the gate to its
                // right-hand neighbour, so the list is not empty.
                if (r + 1 < kRows) gates += fmt::format(",({}, {})", id, system_at(c, r + 1));
            }
        const char* divisions[] = {"Security", "Distribution", "Mining"};
        // 7919 shares no factor with 8,000, so the first 8,000 agents land in 8,000 different
        // systems and the other 2,000 add a second agent to some. Agent 2 goes to 15,838 % 8,000 =
        // 7,838 past the first system.
        for (int a = 0; a < kAgents; ++a)
            agents += fmt::format("{}({}, 'Agent {}', 4, 'BasicAgent', '{}', 0, {}, 'Corp {}', {}, 'Faction {}', 0, {}, {})",
                                  a ? "," : "", 3'000'000 + a, a, divisions[a % 3], 1'000'000 + a % kCorps, a % kCorps,
                                  500'001 + a % 5, a % 5, 60'000'000 + a % 3'000,
                                  kFirstSystem + (static_cast<int64_t>(a) * 7919) % (kColumns * kRows));
        {
            // The connection lives only in this block, so it is gone before the first render reads
            // the database.
            auto conn = core::open_universe_db(core::universe_db_path());
            if (!conn) die(conn.error().text);
            auto done = conn->exec("INSERT INTO systems VALUES " + systems + "; INSERT INTO gates VALUES " + gates +
                                   "; INSERT INTO agents VALUES " + agents + ";");
            if (!done) die(done.error().text);
        }

        test::serve_universe(esi);
        // Names whatever ids are asked for after the id itself, which lets the check below
        // recognise a station on the page.
        esi.on("POST", "/universe/names", [](const test::FakeRequest& req) {
            json::array out;
            const json::value ids = json::parse(req.body);
            for (const auto& v : ids.as_array())
                out.push_back(json::object{{"category", "station"}, {"id", v},
                                           {"name", fmt::format("Station {}", v.to_number<int64_t>())}});
            return test::FakeReply::json(200, json::serialize(out));
        });
        json::array standings;
        // One standing for each corporation the agents belong to; both sides count up from
        // 1,000,000 through kCorps ids.
        for (int c = 0; c < kCorps; ++c)
            standings.push_back(json::object{{"from_id", 1'000'000 + c}, {"from_type", "npc_corp"}, {"standing", 6.0}});
        core::CharacterMap pilots;
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            // Spreads the pilots along the grid's diagonal, from column 4, row 5 to column 76, row
            // 95, all inside the map. Pilot 1 starts at column 12, row 15, which is system
            // 30,001,212.
            const int64_t origin = system_at(8 * p + 4, 10 * p + 5);
            origins.push_back(origin);
            test::PilotReplies replies = test::full_pilot(id, page.now());
            // Location and standings are replaced in the full set of replies before serve_pilot
            // hands it to the fake.
            replies.routes["/location"] = test::FakeReply::json(200, fmt::format(R"({{"solar_system_id":{}}})", origin));
            replies.routes["/standings"] =
                test::FakeReply::json(200, json::serialize(standings)).with_header("Expires", std::string(kLongLived));
            test::serve_pilot(esi, replies);
            pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", p), "Main");
        }
        if (!core::write_character_records(core::config()->characters_file, pilots)) die("no characters file");

        const std::string first = app::render_agent_finder(query);
        // Station ids run from 60,000,000 to 60,002,999, so each name starts with "Station 6000";
        // a page without one has not listed the agents, and its beginning is printed.
        if (first.find("<td>Station 60000000</td>") == std::string::npos &&
            first.find("<td>Station 6000") == std::string::npos)
            die(first.substr(0, 2000));
        const size_t before = esi.requests().size();
        (void)app::render_agent_finder(query);
        // An unchanged request count shows that the render was answered locally; otherwise the
        // benchmark would time the fake server too.
        if (esi.requests().size() != before) die("a second render still asked ESI");
    }
};

// Built at the first call and shared by both benchmarks, which fetch it ahead of their timed loops
// so the setup is not measured.
World& world() {
    static World w;
    return w;
}

void BM_AgentFinder(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::string html = app::render_agent_finder(w.query);
        benchmark::DoNotOptimize(html);
    }
}

void BM_AgentListAndDistances(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        auto agents = core::agents_list();
        // The same origins and the same 30 jumps as in the query, or the ratio would compare
        // different amounts of work.
        auto distances = app::distances_from_systems(w.origins, 30);
        benchmark::DoNotOptimize(agents);
        benchmark::DoNotOptimize(distances);
    }
}

// UseRealTime also adds "/real_time" to the reported name, which main uses to look the result up.
BENCHMARK(BM_AgentListAndDistances)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentFinder)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Reads the times that rep collected, so it has to follow the run; both names must match the
    // registered functions.
    test::print_ratio(rep, "agent finder", "BM_AgentFinder/real_time", "BM_AgentListAndDistances/real_time");
    benchmark::Shutdown();
    return 0;
}
