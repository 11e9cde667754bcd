// The colony check and the plan check, each against a floor measured in the same run:
//   one whole colony check of 20 pilots with 6 colonies of 12 pins each against the
//   loopback fake, next to the same 140 bare esi_get calls (20 lists, 120 layouts),
//   once on clients kept from run to run and once on clients made anew as the check does;
//   pi_plan_check over 60 readings and 60 plan rows, next to one pass over both lists.
// The ratios are printed after the table.
#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/records/settings_values.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "domain/planetary/plan_check.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pi_star_map.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

// One check over this world comes to 20 lists and 20 * 6 layouts, 140 replies in all. The two bare
// benchmarks loop over the same constants, so they stay level with the check when a count changes.
constexpr int kPilots = 20, kColonies = 6, kPins = 12;
constexpr int64_t kFirstPilot = 90000001, kFirstPlanet = 40000001, kJita = 30000142;

// Builds one layout that every colony shares. Pins 0 to 2 are extractors with four heads each,
// pins 3 to 9 run schematic 121, and pins 10 and 11 carry schematic 0. The doubled braces are fmt
// escapes and come out single.
std::string layout_body() {
    std::string pins;
    for (int i = 0; i < kPins; ++i) {
        if (i) pins += ',';
        if (i < 3)
            pins += fmt::format(R"({{"pin_id":{},"install_time":"2026-12-24T00:00:00Z","expiry_time":"2026-12-31T00:00:00Z",)"
                                R"("extractor_details":{{"product_type_id":2268,"cycle_time":3600,"qty_per_cycle":5000,)"
                                R"("heads":[{{}},{{}},{{}},{{}}]}}}})",
                                i);
        else
            pins += fmt::format(R"({{"pin_id":{},"schematic_id":{}}})", i, i < 10 ? 121 : 0);
    }
    // Joined without fmt, so the braces here are written once and not doubled.
    return "{\"pins\":[" + pins + "]}";
}

// Member order matters: env takes its base address from fake, so fake has to be constructed first.
// The clients come last and are destroyed first, while both fakes and the temporary home still
// stand.
struct World {
    test::HttpFake fake;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{fake.base_url()};
    std::vector<core::EsiClient> clients;

    World() {
        env.home().set_env("VANTREL_FUZZWORK_BASE", fuzzwork.base_url());
        fuzzwork.reply("GET", "/aggregates/", test::FakeReply::json(200, R"({"3645":{"sell":{"min":100,"orderCount":3}}})"));
        // The star map has to agree with layout_body: schematic 121 turns type 2268, which the
        // extractor pins dig, into 3645, the one type the price reply above quotes.
        std::string rows =
            "INSERT INTO systems VALUES (30000142, 'Jita', 0.9);"
            "INSERT INTO type_info VALUES (2268, 'Aqueous Liquids'), (3645, 'Water'), (2403, 'Customs Code Expertise');"
            "INSERT INTO pi_schematics VALUES (121, 'Water', 1800, 3645, 20);"
            "INSERT INTO pi_inputs VALUES (121, 2268, 3000);"
            "INSERT INTO pi_pins VALUES (121, 2473, 'Barren Basic Industry Facility');";
        // Planet ids run from kFirstPlanet to kFirstPlanet + 5, the same ids the list body and the
        // layout paths use. A colony count raised here reaches all three places through kColonies.
        for (int c = 0; c < kColonies; ++c)
            rows += fmt::format("INSERT INTO planets VALUES ({}, {}, 2016, {});", kFirstPlanet + c, kJita, c + 1);
        (void)test::write_pi_star_map(rows);
        (void)app::settings_set(app::kPiSettingsKey, boost::json::parse(R"({"systems":["Jita"]})"));

        core::CharacterMap pilots;
        boost::json::array list;
        // Every pilot gets the same list, so all 20 have colonies on the same six planets. Only
        // the pilot id in the path tells their replies apart.
        for (int c = 0; c < kColonies; ++c) list.push_back({{"planet_id", kFirstPlanet + c}, {"solar_system_id", kJita}});
        const std::string list_body = boost::json::serialize(list), layout = layout_body();
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            core::Character& pilot = pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", p));
            // The scope goes into the record before the records are written below.
            pilot.scopes = {"esi-planets.manage_planets.v1"};
            fake.reply("GET", fmt::format("/characters/{}/planets", id), test::FakeReply::json(200, list_body));
            for (int c = 0; c < kColonies; ++c)
                fake.reply("GET", fmt::format("/characters/{}/planets/{}", id, kFirstPlanet + c),
                           test::FakeReply::json(200, layout));
        }
        (void)core::write_character_records(core::config()->characters_file, pilots);
        // Clients are asked for by pilot id only after the records are on disk. They stand in
        // pilot order, so clients[p] belongs to kFirstPilot + p. An empty result makes value()
        // throw, which ends the setup at once.
        for (int p = 0; p < kPilots; ++p) clients.push_back(core::esi_client_for_character(kFirstPilot + p).value());
    }
};

// Built on the first call and shared by the three request benchmarks. Each calls it before its
// timing loop, so the setup stays out of the measured time.
World& world() {
    static World w;
    return w;
}

void BM_BareEsiGets(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            auto list = core::esi_get(w.clients[p], fmt::format("/characters/{}/planets", id));
            benchmark::DoNotOptimize(list);
            for (int c = 0; c < kColonies; ++c) {
                auto layout = core::esi_get(w.clients[p], fmt::format("/characters/{}/planets/{}", id, kFirstPlanet + c));
                if (!layout) state.SkipWithError("a layout failed");
                benchmark::DoNotOptimize(layout);
            }
        }
    }
}

// The same calls with each pilot's client made anew, as every check makes them.
void BM_BareEsiGetsFreshClients(benchmark::State& state) {
    (void)world();
    for (auto _ : state) {
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            // The client is made inside the timed loop, once per pilot and iteration, so this
            // floor carries 20 client set-ups on top of its 140 requests.
            auto client = core::esi_client_for_character(id);
            if (!client) state.SkipWithError("no client");
            auto list = core::esi_get(*client, fmt::format("/characters/{}/planets", id));
            benchmark::DoNotOptimize(list);
            for (int c = 0; c < kColonies; ++c) {
                auto layout = core::esi_get(*client, fmt::format("/characters/{}/planets/{}", id, kFirstPlanet + c));
                benchmark::DoNotOptimize(layout);
            }
        }
    }
}

void BM_ColonyCheck(benchmark::State& state) {
    (void)world();
    for (auto _ : state) {
        auto notes = app::refresh_pi_colonies();
        // Any note counts as a failure here: the fixture is meant to give a check with nothing to
        // report, and the first note becomes the error text.
        if (!notes.empty()) state.SkipWithError(notes.front().c_str());
        benchmark::DoNotOptimize(notes);
    }
}

// Plan rows and readings that agree in part, so the check meets both matches and differences. It
// needs no server or files.
struct PlanWorld {
    std::vector<domain::PlanRow> plan;
    std::vector<domain::ColonyReading> readings;
    std::vector<domain::PlanCandidate> candidates;
    domain::SchematicsById schematics;
    domain::TypeIdSet raw{2268, 2073, 2310};

    PlanWorld() {
        schematics[121] = domain::PiSchematic{.id = 121, .inputs = {{2268, 3000}}, .output_id = 3645};
        schematics[131] = domain::PiSchematic{.id = 131, .inputs = {{2073, 3000}}, .output_id = 2393};
        for (int i = 0; i < 60; ++i) {
            // Pilots repeat every 10 rows and planets every 30, so row 30 names the same pilot and
            // planet as row 0: 30 distinct pairs, each twice.
            const int64_t pilot = 1 + i % 10, planet = kFirstPlanet + i % 30;
            const int64_t product = i % 3 == 0 ? 2393 : 3645;
            plan.push_back({{{121, 4}, {131, 2}}, {{2268, 10}}, pilot, planet, 3645, 1000, false});
            // Odd rows move the reading to the next pilot: row 1 is planned for pilot 2 but read
            // for pilot 3. Readings therefore fall on odd pilots up to 11, and the plan rows of
            // even pilots find none under their own number. Every third row also reads 2393 where
            // the plan has 3645.
            readings.push_back({product, {{121, 3}, {131, 2}}, {{2268, 8}, {2310, 2}}, pilot + i % 2, planet,
                                800.0 + i});
        }
        // Four candidates for pilot 1 on the first planet, with values falling from 4000 to 2500
        // and the product switching between 2393 and 3645.
        for (int k = 0; k < 4; ++k)
            candidates.push_back({{{{121, 4}}, {{2268, 10}}, 1, kFirstPlanet, k % 2 ? 3645 : 2393, 1000, false},
                                  4000.0 - 500 * k});
    }
};

PlanWorld& plan_world() {
    static PlanWorld w;
    return w;
}

void BM_OnePassOverBothLists(benchmark::State& state) {
    auto& w = plan_world();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& r : w.plan) sum += static_cast<double>(r.planet) + r.daily_output;
        // A reading's output is optional, so a missing one adds zero to the sum.
        for (const auto& r : w.readings) sum += static_cast<double>(r.planet) + r.daily_output.value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PlanCheck(benchmark::State& state) {
    auto& w = plan_world();
    // Returns the list by value, so each call the check makes copies four candidates, and that
    // copy is part of its measured time.
    const domain::CandidatesFn candidates = [&](int64_t, int64_t) { return w.candidates; };
    const std::map<int64_t, uint32_t> slots{{1, 2}, {2, 0}};
    for (auto _ : state) {
        auto records = domain::pi_plan_check(w.plan, w.readings, candidates, slots, w.schematics, w.raw);
        benchmark::DoNotOptimize(records);
    }
}

}  // namespace

// These three wait on loopback requests, which CPU time would hardly show, so they are timed by
// the wall clock. UseRealTime also adds "/real_time" to the reported name.
BENCHMARK(BM_BareEsiGets)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEsiGetsFreshClients)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColonyCheck)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassOverBothLists);
BENCHMARK(BM_PlanCheck);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using vantrel::test::print_ratio;
    vantrel::test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The names have to match the reported ones, suffix included. The two plan benchmarks further
    // down have no suffix because they run on CPU time.
    print_ratio(rep, "colony check", "BM_ColonyCheck/real_time", "BM_BareEsiGets/real_time");
    // With clients made anew on both sides, their cost drops out of this ratio and the check's own
    // work is left.
    print_ratio(rep, "colony check, clients made alike", "BM_ColonyCheck/real_time",
                "BM_BareEsiGetsFreshClients/real_time");
    print_ratio(rep, "plan check", "BM_PlanCheck", "BM_OnePassOverBothLists");
    benchmark::Shutdown();
    return 0;
}
