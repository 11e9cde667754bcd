// The Places screen for 20 pilots (each with a home and two jump clones at NPC
// stations, their clones' replies kept by the reply store), 50 saved bookmarks
// and the tracker on (each render asks the names of the clones' places again),
// over a synthetic star map of 3,000 high-security systems
// (a 60 x 50 grid of gates) with gank kills in every seventh system. Its floor
// in the same run: the same gate routes from the tracked system to every place
// and the same row text, formatted bare.
#include "app/character/character_summary.hpp"
#include "app/places/places_screen.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/records/settings_records.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

constexpr int kColumns = 60, kRows = 50;   // 3,000 systems: the hubs' ids fall inside
constexpr int kPilots = 20;
constexpr int kBookmarks = 50;
// System ids run without gaps from 30,000,000 to 30,002,999, one for each cell of the grid.
// Pilots, stations and systems have separate id ranges, so a number on the page tells which kind
// it is.
constexpr int64_t kFirstSystem = 30'000'000;
constexpr int64_t kFirstPilot = 90'000'001;
constexpr int64_t kFirstStation = 61'000'000;
// Sent as the Expires header of the clones replies. It lies far past the page clock, so the reply
// store may keep answering from its copy; with a short expiry the second render in World would ask
// for the clones again and stop the run.
constexpr std::string_view kLongLived = "Fri, 01 Jan 2100 00:00:00 GMT";

// Ends the process at once, so a World that was only half set up never yields a timing.
[[noreturn]] void die(std::string_view why) {
    fmt::print(stderr, "places screen bench setup failed: {}\n", why);
    std::abort();
}

// Ids go row by row: column 30 of row 25 is 30,000,000 + 25 * 60 + 30 = 30,001,530. The column
// must stay below 60, or the id lands in the next row.
int64_t system_at(int column, int row) { return kFirstSystem + row * kColumns + column; }
// Scatters consecutive numbers over the grid. 7919 shares no factor with 3,000, so numbers less
// than 3,000 apart give different systems: 1 gives 30,001,919 and 2 gives 30,000,838.
int64_t spread_system(int64_t n) { return kFirstSystem + (n * 7919) % (kColumns * kRows); }

// Member order matters: the fake server must be up before the temporary home is given its address.
// The constructor then seeds the databases, files, settings and live state, and renders only after
// that.
struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::FakePageClock page{1'700'000'000.0};
    int64_t origin = system_at(30, 25);
    // Must stay in step with the seeded places, because the floor finds its routes from this list
    // and not from the page.
    std::vector<int64_t> destinations;   // every place's system, in screen order

    World() {
        app::reset_summary_cache_for_tests();
        std::string systems, gates, stations;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Security goes round 0.50, 0.60, 0.70, 0.80 and 0.90 by cell number, so no system
                // falls below 0.5.
                const int64_t id = system_at(c, r);
                systems += fmt::format("{}({}, 'System {}', 1, 1, {:.2f}, NULL)", systems.empty() ? "" : ",", id, id,
                                       0.5 + ((r * kColumns + c) % 5) / 10.0);
                // A gate is stored as two rows, one for each direction. Linking a cell only to its
                // right and lower neighbours gives 2,950 + 2,940 links, or 11,780 rows, with no
                // pair entered twice.
                if (c + 1 < kColumns) gates += fmt::format("{}({}, {}),({}, {})", gates.empty() ? "" : ",", id,
                                                           system_at(c + 1, r), system_at(c + 1, r), id);
                // The leading comma needs no test: the first cell has already written its link to
                // the right.
                if (r + 1 < kRows) gates += fmt::format(",({}, {}),({}, {})", id, system_at(c, r + 1), system_at(c, r + 1), id);
            }
        for (const auto& hub : domain::kTradeHubs) destinations.push_back(hub.system_id);
        // Station s lies in spread_system(s + 1), so pilot p's three stations lie in the systems
        // numbered 3p + 1 to 3p + 3. The destinations added further down repeat this sum and must
        // change with it.
        for (int s = 0; s < kPilots * 3; ++s)
            stations += fmt::format("{}({}, {}, 1000035, 'Station', 0.5, 0.05, 1, 1)", s ? "," : "", kFirstStation + s,
                                    spread_system(s + 1));
        {
            auto conn = core::open_universe_db(core::universe_db_path());
            if (!conn) die(conn.error().text);
            // These inserts name no columns, so the values must match the tables' columns in
            // number and order.
            auto done = conn->exec("INSERT INTO systems VALUES " + systems + "; INSERT INTO gates VALUES " + gates +
                                   "; INSERT INTO npc_stations VALUES " + stations + ";");
            if (!done) die(done.error().text);
        }
        {
            auto db = core::open_db(core::db_path());
            if (!db) die(db.error().text);
            std::string kills;
            // 3,000 / 7 is 428 in whole numbers, so the kills go round 428 systems, at offsets 0,
            // 7, 14 up to 2,989. The 2,000 kills give the first 288 of them five each and the
            // other 140 four each.
            for (int k = 0; k < 2'000; ++k)
                kills += fmt::format("{}({}, '2026-12-31T12:00:00Z', {}, 1000000, '[]')", k ? "," : "", k + 1,
                                     kFirstSystem + (k % (kColumns * kRows / 7)) * 7);
            auto done = db->exec("INSERT INTO gank_kills (killmail_id, time, system_id, value, attackers) VALUES " + kills);
            if (!done) die(done.error().text);
        }

        // Answers whatever ids are posted, one entry for each, so the fake needs no list of the
        // stations.
        esi.on("POST", "/universe/names", [](const test::FakeRequest& req) {
            json::array out;
            for (const auto& v : json::parse(req.body).as_array())
                out.push_back(json::object{{"category", "station"}, {"id", v},
                                           {"name", fmt::format("Station {}", v.to_number<int64_t>())}});
            return test::FakeReply::json(200, json::serialize(out));
        });
        core::CharacterMap pilots;
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            const int64_t home = kFirstStation + 3 * p;
            // Pilot p lives at station 3p and has clones at the next two. The last pilot, p = 19,
            // has stations 61,000,057 to 61,000,059.
            esi.reply("GET", fmt::format("/characters/{}/clones", id),
                      test::FakeReply::json(200, fmt::format(R"({{"home_location":{{"location_id":{}}},"jump_clones":[)"
                                                             R"({{"implants":[],"location_id":{}}},)"
                                                             R"({{"implants":[],"location_id":{}}}]}})",
                                                             home, home + 1, home + 2))
                          .with_header("Expires", std::string(kLongLived)));
            pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", p), "Main");
        }
        pilots[kFirstPilot].main = true;
        if (!core::write_character_records(core::config()->characters_file, pilots)) die("no characters file");
        // Homes go in first for the whole set of pilots, then the clones pilot by pilot, which is
        // why there are two loops.
        for (int p = 0; p < kPilots; ++p) destinations.push_back(spread_system(3 * p + 1));
        for (int p = 0; p < kPilots; ++p) {
            destinations.push_back(spread_system(3 * p + 2));
            destinations.push_back(spread_system(3 * p + 3));
        }

        // Numbers 1,000 to 1,049 keep the bookmarks out of the systems of the pilots' stations,
        // which use 1 to 60. The first bookmark is in 30,002,000.
        json::array saved;
        for (int b = 0; b < kBookmarks; ++b) {
            const int64_t system = spread_system(1'000 + b);
            saved.push_back(json::object{{"name", fmt::format("Spot {}", b)}, {"location_id", system},
                                         {"system_id", system}, {"group", "My bookmarks"}, {"character", ""}});
            destinations.push_back(system);
        }
        test::put_raw_setting(app::kBookmarksKey, json::serialize(saved));

        app::reset_live_state_for_tests();
        {
            // The guard lives only in this block, so it is gone before the first render.
            app::LiveStateGuard live;
            app::PilotLive& main = live.create({}).pilots[kFirstPilot];
            main.online = true;
            // Stamped from the fake page clock, so the location's age does not depend on when the
            // bench is run.
            main.location = domain::wormhole::PilotLocation{page.now(), origin, 0, false};
        }

        // Checks that the setup reached the page: the last bookmark, the last clone's station and
        // at least one route with a jump count. On failure the page itself is printed. This render
        // also fills what later ones reuse.
        const std::string first = app::render_places_screen();
        if (first.find("Spot 49") == std::string::npos || first.find("Location 61000059 <span") == std::string::npos ||
            first.find(" jumps · ") == std::string::npos)
            die(first);
        // Only requests after this count belong to the second render.
        const size_t before = esi.requests().size();
        (void)app::render_places_screen();
        // The clones come from the reply store; only the names of their places are asked again.
        const auto asked = esi.requests();
        for (size_t i = before; i < asked.size(); ++i)
            if (asked[i].path != "/universe/names") die("a second render asked ESI for " + asked[i].path);
    }
};

// Built by the first benchmark that asks, before its timed loop starts, and then shared.
World& world() {
    static World w;
    return w;
}

// A timed render includes its round trip to the fake server for the station names.
void BM_PlacesScreen(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::string html = app::render_places_screen();
        benchmark::DoNotOptimize(html);
    }
}

void BM_GateRoutesAndRowsBare(benchmark::State& state) {
    auto& w = world();
    // Fetched once, before the timing, so the floor pays for the searches and not for loading the
    // graph.
    auto graph = core::gate_graph_cached();
    for (auto _ : state) {
        std::string out;
        for (int64_t to : w.destinations) {
            auto route = app::shortest_gate_route(*graph, w.origin, to);
            fmt::format_to(std::back_inserter(out),
                           "<tr><td>{}</td><td class=\"muted small\">good · {} jumps · 0 ganks</td><td "
                           "class=\"acts\">{}</td></tr>",
                           to, route ? route->size() - 1 : 0, to);
        }
        benchmark::DoNotOptimize(out);
    }
}

// Wall time is used because a render also waits for the fake server, which the CPU time of this
// thread would miss.
BENCHMARK(BM_GateRoutesAndRowsBare)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlacesScreen)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Google Benchmark adds /real_time to the names of benchmarks that use wall time, so the
    // lookup needs the suffix.
    test::print_ratio(rep, "places screen", "BM_PlacesScreen/real_time", "BM_GateRoutesAndRowsBare/real_time");
    benchmark::Shutdown();
    return 0;
}
