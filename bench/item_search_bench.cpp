// The item search screen over 5 pilots with 20,000 assets each, every asset
// list answered from the reply memory and every name from the market types,
// for a text that matches one type in ten of what the fourth and fifth pilots
// hold (so the 40 rows fill on the fourth and the fifth is never read), against
// its floor in the same run: parsing the five reply bodies.
#include "app/search/item_search.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

constexpr int kPilots = 5;
constexpr int kAssets = 20'000;
constexpr int kTypes = 2'000;
constexpr int64_t kFirstType = 100'000;
constexpr int64_t kFirstPilot = 90'000'001;
// An Expires date far ahead keeps the replies fresh for the whole run, so no timed render has to
// ask again.
constexpr std::string_view kLongLived = "Fri, 01 Jan 2100 00:00:00 GMT";

// Being noreturn, it lets the setup use a result straight after the check that calls it.
[[noreturn]] void die(std::string_view why) {
    fmt::print(stderr, "item search bench setup failed: {}\n", why);
    std::abort();
}

// Member order matters: env takes its address from esi, so esi must be constructed first and,
// being declared first, is destroyed last.
struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    std::vector<std::string> bodies;

    World() {
        std::string types;
        // Builds one INSERT of 2,000 rows, with a comma before each tuple but the first. Every
        // tenth name starts with Veldspar, so types 100000, 100010 and so on match the search.
        for (int t = 0; t < kTypes; ++t)
            types += fmt::format("{}({}, '{} Item {}', 1, 1)", t ? "," : "", kFirstType + t,
                                 t % 10 == 0 ? "Veldspar" : "Plain", t);
        {
            // Scoped to this block, so the connection is closed before the first render.
            auto conn = core::open_universe_db(core::universe_db_path());
            if (!conn) die(conn.error().text);
            if (auto done = conn->exec("INSERT INTO market_types VALUES " + types); !done) die(done.error().text);
        }
        core::CharacterMap pilots;
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            json::array assets;
            // Pilots 0 to 2 get types 100001 to 100009, all named Plain. For pilots 3 and 4, i * 7
            // modulo 2,000 passes through every type because 7 and 2,000 share no factor. Each
            // type thus turns up ten times in 20,000 assets, giving 2,000 matches a pilot.
            for (int i = 0; i < kAssets; ++i)
                assets.push_back(json::object{{"item_id", 1'000'000'000 + p * kAssets + i},
                                              // Only the last two pilots hold the matching types.
                                              {"type_id", kFirstType + (p < 3 ? 1 + (i * 7) % 9 : (i * 7) % kTypes)},
                                              {"location_id", 60'000'000 + i % 50},
                                              {"location_flag", "Hangar"},
                                              {"location_type", "station"},
                                              {"quantity", 1 + i % 100},
                                              {"is_singleton", false},
                                              {"is_blueprint_copy", i % 97 == 0}});
            // The floor parses this same text later, so both benchmarks work from identical bytes.
            bodies.push_back(json::serialize(assets));
            esi.reply("GET", fmt::format("/characters/{}/assets", id),
                      test::FakeReply::json(200, bodies.back()).with_header("Expires", std::string(kLongLived)));
            pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", p), "Main");
        }
        if (!core::write_character_records(core::config()->characters_file, pilots)) die("no characters file");

        // Fills the reply memory before anything is timed. Pilot 3's first asset has type 100000,
        // hence the row expected here; if it is absent, the start of the page is printed and the
        // run aborts.
        const std::string first = app::render_item_search("veldspar");
        if (first.find("<td>Pilot 3</td><td>Veldspar Item 0</td>") == std::string::npos) die(first.substr(0, 3000));
        // Proves that a repeated render sends no request. Otherwise the timed loop would measure
        // HTTP traffic as well as the search.
        const size_t before = esi.requests().size();
        (void)app::render_item_search("veldspar");
        if (esi.requests().size() != before) die("a second render still asked ESI");
    }
};

World& world() {
    // Built by whichever benchmark runs first and then shared. Both call world() ahead of their
    // loops, so the setup stays out of the timings.
    static World w;
    return w;
}

void BM_ItemSearch(benchmark::State& state) {
    world();
    for (auto _ : state) {
        std::string html = app::render_item_search("veldspar");
        benchmark::DoNotOptimize(html);
    }
}

void BM_ParseFiveAssetReplies(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state)
        for (const auto& body : w.bodies) {
            // The value dies at the end of each pass, so freeing the parsed tree is timed along
            // with building it.
            json::value v = json::parse(body);
            benchmark::DoNotOptimize(v);
        }
}

BENCHMARK(BM_ParseFiveAssetReplies)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // UseRealTime adds "/real_time" to a benchmark's reported name, so the suffix is needed to
    // find the results.
    test::print_ratio(rep, "item search", "BM_ItemSearch/real_time", "BM_ParseFiveAssetReplies/real_time");
    benchmark::Shutdown();
    return 0;
}
