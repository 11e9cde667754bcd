// What the page path costs beyond a page's own work. An empty framed page
// (/finances with no pilot data) is asked for over HTTP from the server running
// in this process, one request at a time and from 64 connections at once. The
// floor is the same page (content and shell) rendered in-process, on as many
// threads as the blocking pool has, plus what /health costs over HTTP. The
// page and the floor's document are compared byte for byte before timing.
// After the table: median and p99 one at a time, and the throughput at 64
// connections, each against the floor, with the targets (2x, one half).
#include "app/bin/wiring.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/players_online.hpp"
#include "app/shell/templates.hpp"
#include "tests/support/kept_connection.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

constexpr unsigned kBlockingThreads = 32;   // the runtime's default blocking pool
constexpr int kConcurrent = 64;
constexpr int kSamples = 1000;               // one-at-a-time requests per figure
constexpr std::string_view kPagePath = "/finances";
constexpr std::string_view kPageKey = "finances";

struct World {
    test::TempHome home;   // an empty data folder: no pilots, no page copies, never the user's own
    app::Runtime runtime{0, kBlockingThreads};
    std::optional<app::Router> router;
    std::thread server;
    std::uint16_t port = 0;
    std::shared_ptr<app::ServerState> state;
    std::string page;   // the answer, byte for byte

    World() {
        // The shell asks for the player count: no thread goes to the internet here.
        app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        port = test::free_loopback_port();
        ::setenv("VANTREL_PORT", std::to_string(port).c_str(), 1);
        auto built = app::build_router();
        if (!built) die(built.error().text);
        router.emplace(std::move(*built));
        auto templates = app::load_shell_templates();
        if (!templates) die(templates.error().text);
        state = std::make_shared<app::ServerState>();
        state->shell_templates = *templates;

        std::promise<void> up;
        auto listening = up.get_future();
        server = std::thread([&] {
            auto served = app::serve_router(runtime, port, *router, [&] { up.set_value(); });
            if (!served) die(served.error().text);
        });
        if (listening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) die("the server never listened");

        test::KeptConnection c(port);
        auto answer = c.get(kPagePath);
        if (!answer || answer->first != 200) die("the page did not answer 200");
        page = answer->second;
        const std::string floor = floor_page();
        if (page != floor) {
            size_t at = 0;
            while (at < page.size() && at < floor.size() && page[at] == floor[at]) ++at;
            const size_t from = at > 40 ? at - 40 : 0;
            die(fmt::format("the page and the floor differ at byte {}:\npage:  {}\nfloor: {}", at,
                            page.substr(from, 120), floor.substr(from, 120)));
        }
    }
    ~World() {
        runtime.stop();
        if (server.joinable()) server.join();
    }

    // The page's own work: its content and the shell around it, no cache, no HTTP.
    std::string floor_page() const {
        app::ScreenRequest request{std::string(kPageKey), std::nullopt, std::nullopt, {}};
        const std::string content = app::render_shell_screen(request);
        return app::shell_page_render(*state, kPageKey, kPagePath, std::nullopt, std::nullopt, std::nullopt, content)
            .body;
    }

    [[noreturn]] static void die(std::string_view why) {
        fmt::print(stderr, "page_load_bench: {}\n", why);
        std::exit(1);
    }
};

World& world() {
    static World w;
    return w;
}

// Each one-at-a-time benchmark's latencies, in seconds.
std::mutex g_samples_lock;
std::map<std::string, std::vector<double>> g_samples;

void keep_samples(std::string_view name, std::vector<double> samples) {
    std::lock_guard g(g_samples_lock);
    g_samples[std::string(name)] = std::move(samples);
}

void BM_FloorRender(benchmark::State& state) {
    auto& w = world();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string html = w.floor_page();
        benchmark::DoNotOptimize(html);
        samples.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations());
    if (state.threads() == 1) keep_samples("BM_FloorRender", std::move(samples));
}

void http_bench(benchmark::State& state, std::string_view name, std::string_view target) {
    auto& w = world();
    test::KeptConnection c(w.port);
    // Warm the connection and the page's first-use work outside the timing.
    for (int i = 0; i < 3; ++i)
        if (!c.get(target)) state.SkipWithError("the warm-up request failed");
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto answer = c.get(target);
        samples.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (!answer || answer->first != 200) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.threads() == 1) keep_samples(name, std::move(samples));
}

void BM_Health(benchmark::State& state) { http_bench(state, "BM_Health", "/health"); }
void BM_EmptyPage(benchmark::State& state) { http_bench(state, "BM_EmptyPage", kPagePath); }

BENCHMARK(BM_FloorRender)->Iterations(kSamples)->UseRealTime();
BENCHMARK(BM_FloorRender)->Threads(kBlockingThreads)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Health)->Iterations(kSamples)->UseRealTime();
BENCHMARK(BM_Health)->Threads(kConcurrent)->MinTime(2)->UseRealTime();
BENCHMARK(BM_EmptyPage)->Iterations(kSamples)->UseRealTime();
BENCHMARK(BM_EmptyPage)->Threads(kConcurrent)->MinTime(2)->UseRealTime();

// Keeps each multi-threaded benchmark's items per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            if (auto it = r.counters.find("items_per_second"); it != r.counters.end())
                per_second[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> per_second;
};

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

std::optional<std::vector<double>> samples_of(std::string_view prefix) {
    std::lock_guard g(g_samples_lock);
    for (const auto& [name, v] : g_samples)
        if (name.starts_with(prefix)) return v;
    return std::nullopt;
}

std::optional<double> rate_of(const SummaryReporter& rep, std::string_view prefix) {
    for (const auto& [name, v] : rep.per_second)
        if (name.starts_with(prefix) && name.find("threads:") != std::string::npos) return v;
    return std::nullopt;
}

void summarise(const SummaryReporter& rep) {
    auto render = samples_of("BM_FloorRender"), health = samples_of("BM_Health"), page = samples_of("BM_EmptyPage");
    if (render && health && page && !render->empty() && render->size() == health->size()) {
        // The floor of one request: a render and a /health exchange, sample by sample.
        std::vector<double> floor(render->size());
        for (size_t i = 0; i < floor.size(); ++i) floor[i] = (*render)[i] + (*health)[i];
        const double fm = quantile(floor, 0.5), fp = quantile(floor, 0.99);
        const double pm = quantile(*page, 0.5), pp = quantile(*page, 0.99);
        fmt::print("one at a time ({} requests): page median {:.3f} ms p99 {:.3f} ms; floor median {:.3f} ms p99 "
                   "{:.3f} ms; {:.2f}x and {:.2f}x the floor (target 2x at most)\n",
                   page->size(), pm * 1e3, pp * 1e3, fm * 1e3, fp * 1e3, pm / fm, pp / fp);
    }
    auto render_rate = rate_of(rep, "BM_FloorRender"), health_rate = rate_of(rep, "BM_Health"),
         page_rate = rate_of(rep, "BM_EmptyPage");
    if (render_rate && health_rate && page_rate && *render_rate > 0 && *health_rate > 0) {
        // Both costs come out of the same processors: their times per request add up.
        const double floor = 1.0 / (1.0 / *render_rate + 1.0 / *health_rate);
        fmt::print("{} connections: page {:.0f} requests/s; floor {:.0f}/s (render on {} threads {:.0f}/s, /health "
                   "{:.0f}/s); {:.2f} of the floor (target one half at least)\n",
                   kConcurrent, *page_rate, floor, kBlockingThreads, *render_rate, *health_rate, *page_rate / floor);
    }
    fmt::print("page: {} bytes\n", world().page.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    world();
    SummaryReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    summarise(rep);
    benchmark::Shutdown();
    return 0;
}
