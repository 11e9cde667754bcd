// Twenty pilots' summaries read at once against their floor in the same run:
// one pilot's summary on the same loopback fake, where every route of a pilot
// answers after 20 ms as a distant ESI does. Nothing is kept between rounds (the
// summary cache is emptied and no reply may be stored), so each round reads
// every route of every pilot; the parallel read should cost about one pilot.
#include "app/character/parallel_summaries.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <chrono>
#include <ctime>

namespace {

using namespace vantrel;

constexpr int64_t kFirstPilot = 90000001;
constexpr int kPilots = 20;
constexpr auto kReplyDelay = std::chrono::milliseconds(20);

struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    std::vector<int64_t> ids;

    World() {
        test::serve_universe(fake);
        core::CharacterMap pilots;
        const double now = static_cast<double>(std::time(nullptr));
        for (int i = 0; i < kPilots; ++i) {
            const int64_t id = kFirstPilot + i;
            ids.push_back(id);
            pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", i));
            test::PilotReplies p = test::full_pilot(id, now);
            for (auto& [suffix, reply] : p.routes) reply.delay = kReplyDelay;
            test::serve_pilot(fake, p);
        }
        (void)core::write_character_records(core::config()->characters_file, pilots);
    }
};

World& world() {
    static World w;
    return w;
}

bool clean(const app::SummaryResult& s) { return s && s->errors.empty(); }

void BM_OnePilotSummary(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        app::reset_summary_cache_for_tests();
        auto s = app::character_summary_cached(w.ids.front());
        if (!clean(s)) state.SkipWithError("the summary did not build cleanly");
        benchmark::DoNotOptimize(s);
    }
}

void BM_TwentyPilotsInParallel(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        app::reset_summary_cache_for_tests();
        auto all = app::summaries_in_parallel(w.ids, std::nullopt);
        for (const auto& s : all)
            if (!clean(s)) state.SkipWithError("a summary did not build cleanly");
        benchmark::DoNotOptimize(all);
    }
}

BENCHMARK(BM_OnePilotSummary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyPilotsInParallel)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "twenty pilots at once", "BM_TwentyPilotsInParallel/real_time",
                      "BM_OnePilotSummary/real_time");
    benchmark::Shutdown();
    return 0;
}
