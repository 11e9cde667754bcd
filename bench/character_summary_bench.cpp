// A pilot's summary built from ESI with nothing kept (no summary cached, no
// reply stored: every route is a request to the loopback fake), against its
// floor in the same run: the same eleven routes read with bare esi_get calls,
// one after the other, on the same client. The names the static cache learnt in
// the first build stay, as they do for a running program.
#include "app/character/character_summary.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <ctime>

namespace {

using namespace vantrel;

constexpr int64_t kPilot = 90000001;

struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    core::EsiClient client;

    World() {
        test::serve_universe(fake);
        test::serve_pilot(fake, test::full_pilot(kPilot, static_cast<double>(std::time(nullptr))));
        (void)core::write_character_records(core::config()->characters_file,
                                            {{kPilot, test::pilot_record(kPilot, "Ana Pilot")}});
        client = core::esi_client_for_character(kPilot).value();
    }
};

World& world() {
    static World w;
    return w;
}

void BM_SummaryBuildCold(benchmark::State& state) {
    world();
    for (auto _ : state) {
        auto s = app::build_character_summary(kPilot);
        if (!s || !s->errors.empty()) state.SkipWithError("the summary did not build cleanly");
        benchmark::DoNotOptimize(s);
    }
}

void BM_ElevenBareReads(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state)
        for (std::string_view suffix : test::kSummaryRoutes) {
            auto r = core::esi_get(w.client, fmt::format("/characters/{}{}", kPilot, suffix));
            if (!r) state.SkipWithError(core::esi_error_text(r.error()).c_str());
            benchmark::DoNotOptimize(r);
        }
}

BENCHMARK(BM_ElevenBareReads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryBuildCold)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "cold summary", "BM_SummaryBuildCold/real_time", "BM_ElevenBareReads/real_time");
    benchmark::Shutdown();
    return 0;
}
