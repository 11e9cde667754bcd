// How fast items sell, read for 600 types whose 400-day histories come from a
// loopback fake that answers each request after 20 ms. Two pairs, each against
// its floor in the same run:
//   cold: the reader with nothing cached, against six threads of bare libcurl
//         GETs of the same bodies parsed with Boost.JSON;
//   warm: the reader with every reply cached, against bare ttl_get reads of the
//         same keys summarised with history_stats on one thread.
// After the table: both ratios.
#include "app/market/market_history.hpp"
#include "app/market/sell_speed_reader.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;
using test::FakeReply;
using test::FakeRequest;

// Type ids run without gaps from 2000 to 2599, and each one gets its own body and its own cache
// key.
constexpr int64_t kFirstType = 2000;
constexpr size_t kTypes = 600;
constexpr int kHistoryDays = 400;
constexpr int64_t kRegion = 10000043;
// Sets the scale of the cold pair: 600 requests shared by six threads is 100 each, so 100 × 20 ms
// puts the bare curl pass at about 2 s or more.
constexpr auto kReplyDelay = std::chrono::milliseconds(20);

// Days go in oldest first and the last one is dated today. The price is flat per type (2000 % 997
// = 6, so 106), while the volume takes each value from 1000 to 1399 once, because 400 consecutive
// d cover every remainder of 400.
std::string history_body(int64_t type, const std::string& today) {
    const double p = 100 + double(type % 997);
    boost::json::array days;
    for (int d = kHistoryDays - 1; d >= 0; --d)
        days.push_back({{"average", p}, {"date", domain::date_minus_days(today, d)}, {"highest", p * 1.1},
                        {"lowest", p * 0.9}, {"order_count", 30}, {"volume", 1000 + (type + d) % 400}});
    return boost::json::serialize(days);
}

// Member order matters: env is built from the fake's base URL, so fake has to be constructed
// before it.
struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    std::vector<int64_t> types;
    std::unordered_map<int64_t, std::string> bodies;

    World() {
        // Every body is serialised up front, so the handler only looks one up and the cost of
        // building JSON stays out of the timings.
        const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
        for (size_t i = 0; i < kTypes; ++i) {
            const int64_t t = kFirstType + int64_t(i);
            types.push_back(t);
            bodies[t] = history_body(t, today);
        }
        // The handler keeps this, so the World must stay at one address for as long as the fake
        // can answer.
        fake.on("GET", route(), [this](const FakeRequest& req) {
            const int64_t type = std::stoll(req.query.substr(req.query.find("type_id=") + 8));
            FakeReply reply = FakeReply::json(200, bodies.at(type));
            reply.delay = kReplyDelay;
            return reply;
        });
    }

    static std::string route() { return fmt::format("/markets/{}/history", kRegion); }

    // Both layers have to go, the replies in memory and the stored rows, or a cold pass could be
    // served from the one left behind. The key prefix spares other ttl rows.
    void forget_histories() {
        core::reply_memory().clear();
        auto db = core::open_connection(core::open_static_cache().path);
        if (db) (void)db->exec("DELETE FROM ttl WHERE key LIKE 'history:%'");
    }
};

// Built on first use, which each benchmark reaches before its timed loop, and never destroyed. All
// four benchmarks share it, so cached histories carry over from one to the next.
World& world() {
    static World* w = new World;
    return *w;
}

// libcurl may deliver a body in several pieces, hence the append. Returning anything but the full
// byte count would abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// The size check keeps a pass that dropped types from counting as a fast one.
void read_sell_speeds(benchmark::State& state) {
    auto& w = world();
    auto read = app::hub_history_stats(w.types, kRegion, "Amarr", nullptr);
    if (!read) return state.SkipWithError(read.error().text.c_str());
    if (read->size() != kTypes) return state.SkipWithError("a type has no summary");
    benchmark::DoNotOptimize(read);
}

void BM_SellSpeedCold(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // Emptying the caches happens off the clock, before every iteration, since the previous
        // read filled them again.
        state.PauseTiming();
        w.forget_histories();
        state.ResumeTiming();
        read_sell_speeds(state);
    }
}

// Six threads, each with its own kept-alive handle, take the types off one counter.
void BM_BareCurlSixThreadsFloor(benchmark::State& state) {
    auto& w = world();
    const std::string url = w.fake.base_url() + World::route() + "?type_id=";
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::atomic<size_t> days{0};
        std::atomic<bool> failed{false};
        {
            // The jthreads join at the end of this block, so failed and days are final when read
            // below, and the locals captured by reference outlive the threads.
            std::vector<std::jthread> threads;
            for (size_t k = 0; k < app::kSellSpeedThreads; ++k)
                threads.emplace_back([&] {
                    CURL* h = curl_easy_init();
                    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
                    curl_easy_setopt(h, CURLOPT_PROXY, "");
                    // next++ hands each index to exactly one thread. Each thread stops on its
                    // first index past the end, so with 600 types and six threads the counter
                    // finishes at 606.
                    for (size_t i = next++; i < w.types.size(); i = next++) {
                        std::string body;
                        const std::string target = url + std::to_string(w.types[i]);
                        curl_easy_setopt(h, CURLOPT_URL, target.c_str());
                        // body is new on every round, so the handle must be pointed at it again
                        // before each transfer.
                        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
                        if (curl_easy_perform(h) != CURLE_OK) failed = true;
                        boost::system::error_code ec;
                        const auto parsed = boost::json::parse(body, ec);
                        // curl reports CURLE_OK for HTTP error statuses too; a reply that isn't a
                        // JSON array is caught here.
                        if (ec || !parsed.is_array()) failed = true;
                        else days += parsed.as_array().size();
                    }
                    curl_easy_cleanup(h);
                });
        }
        if (failed) return state.SkipWithError("a bare read failed");
        benchmark::DoNotOptimize(days.load());
    }
}

void BM_SellSpeedWarm(benchmark::State& state) {
    auto& w = world();
    w.forget_histories();
    read_sell_speeds(state);   // fills the cache
    // Counted after the filling read, so any later rise means a timed pass went out to the fake.
    const size_t asked = w.fake.count("GET", World::route());
    for (auto _ : state) read_sell_speeds(state);
    if (w.fake.count("GET", World::route()) != asked) state.SkipWithError("a warm pass asked ESI");
}

// Fills nothing itself: it relies on the histories left by an earlier reader benchmark, so run
// alone through a filter it has none to read.
void BM_TtlGetAndStatsFloor(benchmark::State& state) {
    auto& w = world();
    const core::StaticCache cache = core::open_static_cache();
    for (auto _ : state) {
        const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
        size_t summaries = 0;
        for (int64_t t : w.types) {
            // Two separate misses: the outer test is a failed read, the inner one a key with no
            // stored value.
            auto stored = core::ttl_get(cache, app::history_cache_key(kRegion, t));
            if (!stored || !*stored) return state.SkipWithError("a history is not cached");
            const auto days = app::collect_history_days(**stored);
            if (domain::trade::history_stats(days, app::kHistoryWindowDays, today)) ++summaries;
        }
        benchmark::DoNotOptimize(summaries);
    }
}

// Real time, because the work and the waiting happen largely off the main thread. The iteration
// counts become part of the reported names, which main looks up, so change both together.
// Registration order also matters, as the last benchmark needs a filled cache.
BENCHMARK(BM_SellSpeedCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareCurlSixThreadsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SellSpeedWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TtlGetAndStatsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Done before any thread exists, since curl_easy_init would otherwise do this setup implicitly
    // from several threads at once.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // These strings must match the registered name plus its /iterations:N/real_time suffix
    // exactly.
    test::print_ratio(rep, "cold sell-speed read", "BM_SellSpeedCold/iterations:3/real_time",
                      "BM_BareCurlSixThreadsFloor/iterations:3/real_time");
    test::print_ratio(rep, "warm sell-speed read", "BM_SellSpeedWarm/iterations:10/real_time",
                      "BM_TtlGetAndStatsFloor/iterations:10/real_time");
    benchmark::Shutdown();
    return 0;
}
