// The Market page's item list for "within 10 jumps" over a held 300,000-order
// Forge book (the order reader, per-type summaries, nearest sellers, 600 rows)
// against its floor in the same run: one bare pass over the same book folding
// units and best prices per type.
#include "app/market/market_panels.hpp"
#include "app/market/structure_markets.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <unordered_map>

namespace {

using namespace vantrel;

// Two benchmarks share one World, built on first use: a generated order book, kept in the World
// and also put in the order book store under its region id, and a MarketContext with the names,
// distances and scope for the renderer. The list benchmark passes only that context, which holds
// no book, while the floor walks the World's own pointer to the same book. main runs both through
// one reporter, then asks it for the ratio by benchmark name, so those strings must match the
// registered functions.
constexpr size_t kOrders = 300'000;
constexpr int64_t kTypes = 12'000;
constexpr int64_t kForge = 10000002;
// The first entry is the origin system. The distance loop gives it 0 jumps and the last entry 5,
// so every generated order lies inside the 10-jump scope and none is dropped for distance.
const int64_t kSystems[] = {30000142, 30000144, 30000139, 30000145, 30000140, 30000143};

struct World {
    test::EsiTempHome env{"http://127.0.0.1:9"};   // nothing is asked: the book is held
    app::MarketContext context;
    app::SharedOrderBook book;
    World() {
        std::vector<domain::MarketOrder> orders;
        orders.reserve(kOrders);
        // A fixed non-zero seed gives the same book on every run; a xorshift state of 0 would stay
        // 0 for good.
        uint64_t x = 88172645463325252ull;
        auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
        for (size_t i = 0; i < kOrders; ++i) {
            domain::MarketOrder o;
            o.order_id = int64_t(6'000'000'000 + i);
            // Ids run from 18 to 12,017, about 25 orders per type. The catalogue loop below covers
            // the same range, so every order's type has a name.
            o.type_id = 18 + int64_t(next() % kTypes);
            o.is_buy_order = next() % 3 == 0;
            // Prices run from 0.01 to 1,000,000.00, never zero.
            o.price = double(next() % 100'000'000) / 100.0 + 0.01;
            o.volume_remain = int64_t(next() % 5000) + 1;
            o.system_id = kSystems[next() % 6];
            o.location_id = o.system_id == 30000142 ? 60003760 : 60000000 + int64_t(o.system_id % 1000);
            o.range = domain::order_range_text("region");
            orders.push_back(o);
        }
        book = std::make_shared<const domain::OrderBook>(domain::make_order_book(std::move(orders)));
        app::order_book_store().book_put(kForge, book);

        auto catalogue = std::make_shared<app::MarketCatalogue>();
        // Because 30 divides 300, a group always falls in a single category: types 18 and 318 are
        // both in Group 18 and Category 18.
        for (int64_t t = 18; t < 18 + kTypes; ++t)
            (*catalogue)[t] = {t, fmt::format("Item {:05}", t), fmt::format("Group {}", t % 300),
                               fmt::format("Category {}", t % 30)};
        auto systems = std::make_shared<app::SystemsMap>();
        for (size_t i = 0; i < 6; ++i) (*systems)[kSystems[i]] = {fmt::format("System {}", i), 0.9, kForge};
        context.catalogue = catalogue;
        context.systems = systems;
        context.region_names[kForge] = "The Forge";
        for (size_t i = 0; i < 6; ++i) context.distances[kSystems[i]] = int32_t(i);
        context.origin_system = 30000142;
        context.origin_name = "Jita";
        context.scope = {{domain::BrowserScope::Kind::WithinJumps, 0, 10}, "within 10 jumps of Jita", {kForge}};
        context.range = domain::RangeJumps{10};
    }
};

World& world() {
    static World w;
    return w;
}

void BM_ItemListWithin10Jumps(benchmark::State& state) {
    // The first call builds the World, so it stays ahead of the timed loop.
    auto& w = world();
    for (auto _ : state) {
        auto html = app::render_market_item_list(w.context);
        // An empty list would be quick to render and flatter the ratio, so a page without a row
        // counts as an error.
        if (html.find("<tr><td>") == std::string::npos) state.SkipWithError("no rows");
        benchmark::DoNotOptimize(html);
    }
}

void BM_FoldBookPerType(benchmark::State& state) {
    auto& w = world();
    struct Fold {
        int64_t sell_units = 0, buy_units = 0;
        double best_sell = 0, best_buy = 0;
        bool has_sell = false, has_buy = false;
    };
    for (auto _ : state) {
        // Built anew in each iteration, so the cost of growing the map is part of the floor.
        std::unordered_map<int64_t, Fold> folds;
        for (const auto& o : w.book->orders) {
            auto& f = folds[o.type_id];
            if (o.is_buy_order) {
                f.buy_units += o.volume_remain;
                // The flag lets the first order set the best price whatever it is, so the initial
                // 0 is never taken for a real price. On the sell side, 12.50 is stored first,
                // 13.00 leaves it and 11.90 replaces it.
                if (!f.has_buy || o.price > f.best_buy) f.best_buy = o.price, f.has_buy = true;
            } else {
                f.sell_units += o.volume_remain;
                if (!f.has_sell || o.price < f.best_sell) f.best_sell = o.price, f.has_sell = true;
            }
        }
        benchmark::DoNotOptimize(folds);
    }
}

BENCHMARK(BM_ItemListWithin10Jumps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldBookPerType)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "item list within 10 jumps", "BM_ItemListWithin10Jumps",
                               "BM_FoldBookPerType");
    benchmark::Shutdown();
    return 0;
}
