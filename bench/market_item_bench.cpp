// The Market page with one item chosen, about 1,000 of its orders in range, the
// Forge book held and every ESI reply (hub orders, histories, names) already in
// memory, against its floor in the same run: a bare string build of the same
// bytes from pieces cut once. Both outputs are checked to be identical.
//
// With --serve=PORT it builds the same world and serves the whole dashboard on
// 127.0.0.1:PORT instead, printing "token {session token}" once listening, until
// SIGTERM: bench/market_page_load.sh and bench/market_item_load.sh put wrk on it.
// It also answers /bench/bytes and /bench/pooled-bytes with the item page's bytes
// and no render, for the load script's floors of the server itself.
// --orders=N (before --serve) gives the item N orders in place of 1,000.
// --slow-esi=MS (before --serve) makes every render of the item view wait that
// long first, as one does while ESI answers slowly: from 250 ms on, the page is
// answered from its stored snapshot, not from a kept render.
// --pilots=N (before --serve) stores N pilots, for /finances with pilots.
#include "app/bin/wiring.hpp"
#include "app/market/market_item_view.hpp"
#include "app/market/market_page.hpp"
#include "app/market/structure_markets.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server.hpp"
#include "app/shell/players_online.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantrel;

constexpr int64_t kForge = 10000002;
constexpr int64_t kType = 34;
size_t g_orders = 1'000;
int g_slow_esi_ms = 0;
int g_pilots = 0;
const app::QueryMap kQuery = {{"type_id", "34"}, {"jumps", "Jita"}};
const int64_t kSystems[] = {30000142, 30000144};

test::FakeReply kept_json(std::string body) {
    // Far ahead of the frozen test clock, so the reply memory serves every read.
    return test::FakeReply::json(200, std::move(body)).with_header("Expires", "Thu, 31 Dec 2099 10:00:00 GMT");
}

struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    std::string reference;
    std::vector<std::string> pieces;

    World() {
        app::set_structure_scan_for_tests({});
        std::vector<domain::MarketOrder> orders;
        uint64_t x = 88172645463325252ull;
        auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
        for (size_t i = 0; i < g_orders; ++i) {
            domain::MarketOrder o;
            o.order_id = int64_t(6'000'000'000 + i);
            o.type_id = kType;
            o.is_buy_order = next() % 3 == 0;
            o.price = double(next() % 100'000) / 100.0 + 0.01;
            o.volume_remain = int64_t(next() % 5000) + 1;
            o.system_id = kSystems[next() % 2];
            o.location_id = o.system_id == 30000142 ? 60003760 : 60000000 + int64_t(o.system_id % 1000);
            o.issued = 1'699'000'000;
            o.duration = 90;
            o.range = domain::order_range_text("region");
            orders.push_back(o);
        }
        app::order_book_store().book_put(kForge, std::make_shared<const domain::OrderBook>(
                                                     domain::make_order_book(std::move(orders))));

        test::reply_hub_books_and_histories(esi, env.clock.now());
        std::string names = "[";
        for (size_t i = 1; i < 2; ++i)
            names += fmt::format(R"({}{{"id":{},"name":"Station {}","category":"station"}})", i > 1 ? "," : "",
                                 60000000 + kSystems[i] % 1000, i);
        esi.reply("POST", "/universe/names", kept_json(names + "]"));

        test::write_market_universe();
        app::set_market_item_view(app::render_item_view);
        (void)app::render_market_page(kQuery);   // fills the caches and the reply memory
        reference = app::render_market_page(kQuery);
        for (size_t at = 0; at < reference.size();) {
            size_t end = reference.find("<tr", at + 1);
            if (end == std::string::npos) end = reference.size();
            pieces.push_back(reference.substr(at, end - at));
            at = end;
        }
    }
};

World& world() {
    static World w;
    return w;
}

void BM_MarketPageItem1000Orders(benchmark::State& state) {
    auto& w = world();
    if (w.reference.find(" · first 200 shown") == std::string::npos) state.SkipWithError("the books are not full");
    for (auto _ : state) {
        auto html = app::render_market_page(kQuery);
        if (html != w.reference) state.SkipWithError("the page changed between renders");
        benchmark::DoNotOptimize(html);
    }
}

void BM_BareStringOfTheSamePage(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::string html;
        html.reserve(w.reference.size());
        for (const auto& p : w.pieces) html += p;
        if (html != w.reference) state.SkipWithError("the floor built other bytes");
        benchmark::DoNotOptimize(html);
    }
}

BENCHMARK(BM_MarketPageItem1000Orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStringOfTheSamePage)->Unit(benchmark::kMicrosecond);

// The dashboard over the warm world until SIGTERM or SIGINT.
int serve(std::uint16_t port) {
    // The shell asks for the player count: no thread goes to the internet here.
    app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
    ::setenv("VANTREL_PORT", std::to_string(port).c_str(), 1);
    auto& w = world();
    if (g_orders >= 1'000 && w.reference.find(" · first 200 shown") == std::string::npos) {
        std::fputs("market_item_bench: the books are not full\n", stderr);
        return 1;
    }
    auto router = app::build_router();
    if (!router) {
        std::fprintf(stderr, "market_item_bench: %s\n", router.error().text.c_str());
        return 1;
    }
    if (g_slow_esi_ms > 0) {
        // The same page, each render first waiting as it would on a slow ESI.
        app::add_screen_for_tests("market", [](const app::ScreenRequest& request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(g_slow_esi_ms));
            return app::render_market_page(request.query);
        });
    }
    if (g_pilots > 0) {
        core::CharacterMap pilots;
        for (int i = 0; i < g_pilots; ++i)
            pilots[90000001 + i] = test::pilot_record(90000001 + i, fmt::format("Pilot {}", i + 1));
        if (!core::write_character_records(core::config()->characters_file, pilots)) {
            std::fputs("market_item_bench: the pilots could not be stored\n", stderr);
            return 1;
        }
    }
    // The served page's very bytes answered by the same server with no render: on
    // the I/O thread, and through the blocking pool as pages are. The load script
    // measures them as the server's own floor.
    static std::string served_page;
    {
        app::Request probe = app::Request::make("GET", "/market?type_id=34");
        probe.headers.add("x-vantrel-token", app::session_token());
        probe.headers.add("host", fmt::format("127.0.0.1:{}", port));
        served_page = app::serve_request_now(*router, std::move(probe)).body;
    }
    auto bytes_response = [] {
        app::Response r = app::html_response(served_page);
        r.headers.set("cache-control", "no-cache");
        return r;
    };
    router->get("/bench/bytes", [bytes_response](app::Request, const app::ServerState&) { return bytes_response(); });
    router->get("/bench/pooled-bytes", [bytes_response](app::Request, const app::ServerState&) {
        return app::Reply::blocking(bytes_response);
    });
    app::Runtime runtime;
    auto served = app::serve_router(runtime, port, *router, [] {
        std::printf("token %s\n", app::session_token().c_str());
        std::fflush(stdout);
    });
    if (!served) {
        std::fprintf(stderr, "market_item_bench: %s\n", served.error().text.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--orders=")) g_orders = std::strtoull(argv[i] + 9, nullptr, 10);
        if (arg.starts_with("--slow-esi=")) g_slow_esi_ms = std::atoi(argv[i] + 11);
        if (arg.starts_with("--pilots=")) g_pilots = std::atoi(argv[i] + 9);
        if (arg.starts_with("--serve=")) return serve(app::parse_port(arg.substr(8)));
    }
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "market page of an item with 1,000 orders", "BM_MarketPageItem1000Orders",
                               "BM_BareStringOfTheSamePage");
    benchmark::Shutdown();
    return 0;
}
