// One notifier pass over 200 pilots against a loopback ESI: each pilot's skill
// queue (training) and recent-losses list (two killmails, one of them a loss)
// are asked every pass, while the killmail bodies come from the static cache
// filled before timing. The pass also reads and writes the sealed state file
// (200 loss alerts) and the characters file; the market checks stand still. The
// floor in the same run: the same 400 esi_get calls to that fake.
#include "app/notices/notifier.hpp"
#include "app/notices/notify_state.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kPilots = 200;
constexpr int64_t kFirstPilot = 90000001;
constexpr double kNow = 1'750'000'000;

std::string hash_of(int64_t killmail) { return fmt::format("{:040x}", killmail); }

struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    std::vector<core::EsiClient> clients;
    app::NotifierSeams seams{.now = [] { return kNow; },
                             .show = [](std::string_view, std::string_view, std::string_view) {},
                             .orders = [] { return app::MarketAlerts{}; },
                             .staples = [] { return app::MarketAlerts{}; },
                             .attention = [] { return app::AttentionKeys{}; }};

    World() {
        core::CharacterMap pilots;
        for (int i = 0; i < kPilots; ++i) {
            const int64_t id = kFirstPilot + i;
            pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", i));
            const int64_t lost = 2 * id, won = 2 * id + 1;
            fake.reply("GET", fmt::format("/characters/{}/skillqueue", id),
                       test::FakeReply::json(200, R"([{"skill_id":3300,"finish_date":"2099-01-01T00:00:00Z"}])"));
            fake.reply("GET", fmt::format("/characters/{}/killmails/recent", id),
                       test::FakeReply::json(200, fmt::format(R"([{{"killmail_id":{},"killmail_hash":"{}"}},)"
                                                              R"({{"killmail_id":{},"killmail_hash":"{}"}}])",
                                                              lost, hash_of(lost), won, hash_of(won))));
            fake.reply("GET", fmt::format("/killmails/{}/{}", lost, hash_of(lost)),
                       test::FakeReply::json(200, fmt::format(R"({{"victim":{{"character_id":{}}}}})", id)));
            fake.reply("GET", fmt::format("/killmails/{}/{}", won, hash_of(won)),
                       test::FakeReply::json(200, R"({"victim":{"character_id":1}})"));
        }
        std::filesystem::create_directories(core::config()->characters_file.parent_path());
        if (!core::write_character_records(core::config()->characters_file, pilots)) std::abort();
        for (int i = 0; i < kPilots; ++i) clients.push_back(core::esi_client_for_character(kFirstPilot + i).value());
        app::notify_poll_with(seams);   // caches the killmails and writes the first state
        if (app::load_notify_state().size() != kPilots) std::abort();
        fake.clear_log();
    }
};

World& world() {
    static auto* w = new World;   // kept to the end of the run
    return *w;
}

void BM_NotifierPass(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) app::notify_poll_with(w.seams);
    for (const auto& r : w.fake.requests())
        if (r.path.starts_with("/killmails/")) state.SkipWithError("a killmail was not served from the static cache");
    w.fake.clear_log();
}

void BM_BareReads(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (int i = 0; i < kPilots; ++i)
            for (std::string_view route : {"skillqueue", "killmails/recent"}) {
                auto r = core::esi_get(w.clients[i], fmt::format("/characters/{}/{}", kFirstPilot + i, route));
                if (!r) state.SkipWithError(core::esi_error_text(r.error()).c_str());
                benchmark::DoNotOptimize(r);
            }
}

BENCHMARK(BM_BareReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotifierPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "notifier pass, 200 pilots", "BM_NotifierPass", "BM_BareReads");
    benchmark::Shutdown();
    return 0;
}
