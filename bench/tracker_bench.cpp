// One run of the location tracker over 20 online pilots whose online, location
// and ship replies the engine's reply memory holds, so no request leaves the
// process: each run reads the characters file, polls all three routes of every
// pilot (the chain clock moves a minute a run) and stores what it read, with no
// jump to record. The floor, in the same run: the same 60 esi_get calls alone.
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/tracker.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

using namespace vantrel;

constexpr int64_t kFirstPilot = 90000001;
constexpr int kPilots = 20;
constexpr std::string_view kRoutes[] = {"online", "location", "ship"};

struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    std::vector<core::EsiClient> clients;
    std::atomic<double> now{1'750'000'000};

    World() {
        core::CharacterMap pilots;
        for (int i = 0; i < kPilots; ++i) {
            const int64_t id = kFirstPilot + i;
            core::Character& c = pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", i));
            c.scopes = {std::string(app::kLocationScope), std::string(app::kOnlineScope), std::string(app::kShipScope)};
            const std::string base = fmt::format("/characters/{}/", id);
            fake.reply("GET", base + "online", test::kept_json(R"({"online":true})"));
            fake.reply("GET", base + "location", test::kept_json(R"({"solar_system_id":30000142,"station_id":60003760})"));
            fake.reply("GET", base + "ship", test::kept_json(R"({"ship_type_id":587,"ship_item_id":1,"ship_name":"x"})"));
        }
        if (!core::write_character_records(core::config()->characters_file, pilots)) std::abort();
        app::set_chain_clock([this] { return now.load(); });
        for (int i = 0; i < kPilots; ++i) clients.push_back(core::esi_client_for_character(kFirstPilot + i).value());
        app::live_location_record();   // fills the reply memory and makes the state
        if (fake.requests().size() != 3 * kPilots || app::snapshot_character_locations().size() != kPilots) std::abort();
    }
};

World& world() {
    static World* w = new World;   // kept to the end of the run
    return *w;
}

void BM_TrackerRun(benchmark::State& state) {
    World& w = world();
    const size_t before = w.fake.requests().size();
    for (auto _ : state) {
        w.now = w.now + 60;
        app::live_location_record();
    }
    if (w.fake.requests().size() != before) state.SkipWithError("a reply was not served from memory");
}

void BM_BareReads(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (int i = 0; i < kPilots; ++i)
            for (std::string_view route : kRoutes) {
                auto r = core::esi_get(w.clients[i], fmt::format("/characters/{}/{}", kFirstPilot + i, route));
                if (!r) state.SkipWithError(core::esi_error_text(r.error()).c_str());
                benchmark::DoNotOptimize(r);
            }
}

BENCHMARK(BM_BareReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerRun)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "tracker run, 20 pilots", "BM_TrackerRun", "BM_BareReads");
    benchmark::Shutdown();
    return 0;
}
