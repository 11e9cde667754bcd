// The flip scan over a hub-sized book: 301 pages of 1000 orders with about 9,000
// types at the hub station, and the 400-day histories of every candidate in the
// static cache as the 900-second job leaves them. Against its floor in the same
// run: the same pages read on six threads (libcurl, Boost.JSON) plus the same
// cached history bodies read over one SQLite connection and parsed. Then the
// whole way a player takes, from Rescan (the market worker's thread) to the Flips
// page that shows the result, the page loaded every 50 ms meanwhile as the
// browser does, against the bare download of the same pages on six workers.
// After the table: the ratios, one cold scan (no history cached, each read from
// the fake ESI) and the process's peak memory.
#include "app/bin/wiring.hpp"
#include "app/market/flip_scan.hpp"
#include "app/market/market_state.hpp"
#include "app/market/market_worker.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_loader.hpp"
#include "app/shell/players_online.hpp"
#include "app/market/market_history.hpp"
#include "app/market/region_books.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vantrel;
using test::FakeReply;
using test::FakeRequest;

constexpr int kPages = 301;
constexpr int kOrdersPerPage = 1000;
constexpr int64_t kFirstType = 1000;
constexpr int64_t kTypes = 9000;
constexpr int64_t kStation = 60003760;
constexpr int64_t kRegion = 10000002;
constexpr int kHistoryDays = 400;

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

double base_price(int64_t type) { return 150 + double(mix(uint64_t(type)) % 5'000'000) / 100; }
// A third of the types have a spread wide enough to flip; a few have a seller under the bid.
bool wide(int64_t type) { return mix(uint64_t(type) * 3) % 3 == 0; }
bool dealt(int64_t type) { return mix(uint64_t(type) * 5) % 100 == 0; }

std::string page_body(int page) {
    std::string body = "[";
    for (int i = 0; i < kOrdersPerPage; ++i) {
        const int64_t n = int64_t(page - 1) * kOrdersPerPage + i;
        const uint64_t r = mix(uint64_t(n) + 17);
        const int64_t type = kFirstType + int64_t(r % kTypes);
        const bool buy = (r >> 20) % 2 == 0;
        const double spread = double((r >> 24) % 1000) / 1000;   // 0 .. 1
        double factor = buy ? (wide(type) ? 0.6 + 0.2 * spread : 0.9 + 0.05 * spread)
                            : (wide(type) ? 1.1 + 0.3 * spread : 1.02 + 0.1 * spread);
        if (!buy && dealt(type) && i % 7 == 0) factor = 0.5;
        const int64_t location = (r >> 40) % 10 < 8 ? kStation : 60000004 + int64_t((r >> 44) % 50);
        body += fmt::format(R"({}{{"duration":90,"is_buy_order":{},"issued":"2026-08-01T10:00:00Z","location_id":{},)"
                            R"("min_volume":1,"order_id":{},"price":{:.2f},"range":"region","system_id":30000142,)"
                            R"("type_id":{},"volume_remain":{},"volume_total":100000}})",
                            i ? "," : "", buy ? "true" : "false", location, 6'900'000'000 + n,
                            base_price(type) * factor, type, 1 + (r >> 50) % 5000);
    }
    return body + "]";
}

boost::json::array history_of(int64_t type) {
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    const double p = base_price(type);
    boost::json::array days;
    for (int d = kHistoryDays - 1; d >= 0; --d)
        days.push_back({{"average", p}, {"date", domain::date_minus_days(today, d)}, {"highest", p * 1.15},
                        {"lowest", p * 0.8}, {"order_count", 40}, {"volume", 2000 + (mix(uint64_t(type + d)) % 500)}});
    return days;
}

struct World {
    std::vector<std::string> pages;
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    core::EsiClient client;
    std::vector<int64_t> history_types;   // every type that can be a flip or a deal

    World() {
        for (int p = 1; p <= kPages; ++p) pages.push_back(page_body(p));
        fake.on("GET", app::region_orders_route(kRegion), [this](const FakeRequest& req) {
            const auto at = req.query.find("page=");
            const int page = at == std::string::npos ? 1 : std::stoi(req.query.substr(at + 5));
            if (page < 1 || page > kPages) return FakeReply::json(404, R"({"error":"no such page"})");
            return FakeReply::json(200, pages[size_t(page - 1)]).with_header("X-Pages", std::to_string(kPages));
        });
        fake.on("GET", fmt::format("/markets/{}/history", kRegion), [](const FakeRequest& req) {
            const int64_t type = std::stoll(req.query.substr(req.query.find("type_id=") + 8));
            return FakeReply::json(200, boost::json::serialize(history_of(type)));
        });
        fake.on("POST", "/universe/names", [](const FakeRequest& req) {
            boost::json::array out;
            for (const auto& id : boost::json::parse(req.body).as_array())
                out.push_back({{"id", id}, {"name", fmt::format("Item {}", id.as_int64())}, {"category", "inventory_type"}});
            return FakeReply::json(200, boost::json::serialize(out));
        });
        client = core::esi_client().value();
        (void)app::set_trade_hub(kStation);
        for (int64_t t = kFirstType; t < kFirstType + kTypes; ++t)
            if (wide(t) || dealt(t)) history_types.push_back(t);
        cache_histories();
    }

    void cache_histories() {
        const auto cache = core::open_static_cache();
        for (int64_t t : history_types)
            (void)core::ttl_put(cache, app::history_cache_key(kRegion, t), history_of(t), app::kHistorySeconds);
    }
    void forget_histories() {
        auto db = core::open_connection(core::open_static_cache().path);
        if (db) (void)db->exec("DELETE FROM ttl WHERE key LIKE 'history:%'");
    }
};

World& world() {
    static World* w = new World;
    return *w;
}

void BM_FlipScan(benchmark::State& state) {
    auto& w = world();
    size_t candidates = 0;
    for (auto _ : state) {
        core::reply_memory().clear();
        app::OrderBookStore store;   // the book downloaded as every 900 seconds
        auto scan = app::run_flip_scan(store);
        if (!scan) state.SkipWithError("the scan failed");
        else candidates = scan->candidate_count;
        benchmark::DoNotOptimize(scan);
        w.fake.clear_log();
    }
    state.counters["candidates"] = double(candidates);
}

void BM_PagesAndCachedHistoriesFloor(benchmark::State& state) {
    auto& w = world();
    const auto cache_file = core::open_static_cache().path;
    for (auto _ : state) {
        core::reply_memory().clear();
        auto pages = core::esi_get_pages_parallel(w.client, app::region_orders_route(kRegion), {{"order_type", "all"}},
                                                  app::kRegionBookWorkers);
        if (!pages) state.SkipWithError("the book is incomplete");
        auto db = core::open_connection(cache_file);   // keyed, as the cache opens it
        if (!db) return state.SkipWithError(db.error().text.c_str());
        auto stmt = db->prepare("SELECT body FROM ttl WHERE key = ?1");
        if (!stmt) return state.SkipWithError(stmt.error().text.c_str());
        size_t days = 0;
        for (int64_t t : w.history_types) {
            stmt->bind(1, app::history_cache_key(kRegion, t));
            if (auto row = stmt->step(); row && *row) days += boost::json::parse(stmt->col_text(0)).as_array().size();
            stmt->reset();
        }
        benchmark::DoNotOptimize(pages);
        benchmark::DoNotOptimize(days);
        w.fake.clear_log();
    }
}

// Rescan as the Flips page's button starts it, then the page every 50 ms until it
// shows the new scan. The order-book store is emptied first, as a rescan past
// the book's life finds it.
void BM_RescanToShownPage(benchmark::State& state) {
    auto& w = world();
    const app::QueryMap query = {{"refresh", "1"}};
    for (auto _ : state) {
        state.PauseTiming();
        core::reply_memory().clear();
        for (int64_t key : app::order_book_store().keys()) app::order_book_store().book_put(key, nullptr);
        app::forget_all_snapshots();
        const auto before = app::market_view().last_scan;
        state.ResumeTiming();
        app::ensure_market_worker();
        std::string html;
        for (;;) {
            html = app::render_page_content("flips", std::nullopt, std::nullopt, query);
            const auto view = app::market_view();
            if (!view.running && view.last_scan != before && html.starts_with(app::kKeepMarker)) break;
            if (!view.running && !view.error.empty()) return state.SkipWithError(view.error.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        benchmark::DoNotOptimize(html);
        w.fake.clear_log();
    }
}

void BM_BarePagesFloor(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        core::reply_memory().clear();
        auto pages = core::esi_get_pages_parallel(w.client, app::region_orders_route(kRegion), {{"order_type", "all"}},
                                                  app::kRegionBookWorkers);
        if (!pages) state.SkipWithError("the book is incomplete");
        benchmark::DoNotOptimize(pages);
        w.fake.clear_log();
    }
}

BENCHMARK(BM_FlipScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PagesAndCachedHistoriesFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RescanToShownPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BarePagesFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The pages render through the dashboard's screens; the shell's player count
    // starts no thread to the internet.
    app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
    if (auto router = app::build_router(); !router) {
        fmt::print(stderr, "flip_scan_bench: {}\n", router.error().text);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "flip scan", "BM_FlipScan/iterations:3/real_time",
                      "BM_PagesAndCachedHistoriesFloor/iterations:3/real_time");
    test::print_ratio(rep, "rescan to the page that shows it", "BM_RescanToShownPage/iterations:5/real_time",
                      "BM_BarePagesFloor/iterations:5/real_time");

    auto& w = world();
    w.forget_histories();
    core::reply_memory().clear();
    app::OrderBookStore store;
    const auto started = std::chrono::steady_clock::now();
    auto cold = app::run_flip_scan(store);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print("cold scan (every history from ESI): {:.2f} s, {} history requests, {}\n", secs,
               w.fake.count("GET", fmt::format("/markets/{}/history", kRegion)),
               cold ? fmt::format("{} candidates", cold->candidate_count) : cold.error());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    fmt::print("peak memory: {} MiB\n", u.ru_maxrss / 1024);
    benchmark::Shutdown();
    return 0;
}
