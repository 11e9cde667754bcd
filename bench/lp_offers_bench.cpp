// Ranking a large scan's LP offers: 9,000 offers of 60 corporations with hand-in
// items, the history from a map. Against its floor in the same run: one pass of
// the same price lookups plus a stable sort of 9,000 doubles. Then the "All
// offers" tab over the ranked lines against appending the same escaped pieces.
#include "app/lp/lp_tabs.hpp"
#include "app/pagekit/format.hpp"
#include "domain/lp/lp_offers.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain::lp;

constexpr int64_t kOffers = 9'000;
constexpr int64_t kCorporations = 60;
constexpr int64_t kTypes = 3'000;

// Scrambles a number into repeatable pseudo-random bits, so each run ranks the same data.
// Different inputs give different outputs, and 0 stays 0.
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

// Type ids run from 1 to kTypes and corporation ids from 1 to kCorporations in all the tables, and
// the offers draw only from those ranges. The floors rely on this: they look up with at(), which
// throws on a missing key.
struct World {
    std::vector<LpStoreOffer> offers;
    std::unordered_map<int64_t, LpItem> items;
    PriceMap sell, buy;
    std::unordered_map<int64_t, std::optional<uint32_t>> jumps;
    std::vector<LpBalance> balances;
    std::map<int64_t, domain::trade::HistoryStats> history;

    World() {
        for (int64_t t = 1; t <= kTypes; ++t) {
            // The angle brackets and ampersand give html_escape something to replace when these
            // names are rendered.
            items[t] = {fmt::format("Item <{}> & co", t), t % 10 == 0 ? "Ship" : "Module", double(t % 50) + 1};
            sell[t] = 1'000 + double(mix(uint64_t(t)) % 50'000'000);
            buy[t] = sell[t] * 0.8;
            history[t] = {.daily_volume = double(mix(uint64_t(t) * 7) % 500), .vwap = sell[t] * 0.95};
        }
        for (int64_t c = 1; c <= kCorporations; ++c) {
            // Every fifth corporation has no jump count, 12 of the 60. The others get 1 to 19: c %
            // 20 is 0 only for multiples of 20, which are multiples of 5 too.
            jumps[c] = c % 5 == 0 ? std::nullopt : std::optional<uint32_t>(uint32_t(c % 20));
            balances.push_back({fmt::format("Pilot {}", c % 7), c, int64_t(mix(uint64_t(c)) % 500'000)});
        }
        for (int64_t i = 0; i < kOffers; ++i) {
            // Different shifts of one mixed number supply the fields. Shifting before the cast to
            // int64_t clears the top bits, so the remainders can't be negative.
            const uint64_t r = mix(uint64_t(i) + 99);
            LpStoreOffer o;
            o.offer_id = i;
            o.corporation_id = 1 + i % kCorporations;
            o.type_id = 1 + int64_t(r % kTypes);
            o.quantity = 1 + int64_t(r >> 40) % 5;
            // From 100 to 10,099, never 0, so the floor can divide by it.
            o.lp_cost = 100 + int64_t(r >> 20) % 10'000;
            o.isk_cost = double((r >> 10) % 1'000'000);
            // Offers 0, 3, 6 and so on, 3,000 in all, ask for two units of one item type.
            if (i % 3 == 0) o.required = {{1 + int64_t((r >> 5) % kTypes), 2}};
            offers.push_back(std::move(o));
        }
    }
    // The history callback answers from the map in memory, so no fetching enters the timing. Types
    // without history are left out of its answer, and a type asked for twice is returned once.
    std::vector<LpOfferLine> rank() const {
        return rank_lp_offers(offers, items, sell, buy, jumps, balances, 1.5, 3.375, {1'100'000, 18'000, 1.5e9, 0.1},
                              [this](const std::vector<int64_t>& types) {
                                  std::map<int64_t, domain::trade::HistoryStats> out;
                                  for (auto t : types)
                                      if (auto it = history.find(t); it != history.end()) out.emplace(*it);
                                  return out;
                              });
    }
};

// Built on first use and shared read-only; the benchmarks call it before their loops, which keeps
// the building out of the timing.
const World& world() {
    static const World w;
    return w;
}

void BM_RankLpOffers(benchmark::State& state) {
    const auto& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(w.rank());
}
BENCHMARK(BM_RankLpOffers)->Unit(benchmark::kMillisecond);

void BM_PriceLookupsAndSortFloor(benchmark::State& state) {
    const auto& w = world();
    for (auto _ : state) {
        // Made afresh in each pass, so every sort starts from the offers' order rather than from
        // figures already sorted.
        std::vector<double> figures;
        figures.reserve(w.offers.size());
        for (const auto& o : w.offers) {
            // With a sell price of 2,000,000, an ISK cost of 500,000, two required items at
            // 300,000 and 1,000 LP, the figure is (2,000,000 - 500,000 - 600,000) / 1,000 = 900
            // ISK per LP.
            double f = w.sell.at(o.type_id) - o.isk_cost;
            for (const auto& r : o.required) f -= w.sell.at(r.type_id) * double(r.quantity);
            figures.push_back(f / double(o.lp_cost));
        }
        std::stable_sort(figures.begin(), figures.end(), std::greater<>());
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_PriceLookupsAndSortFloor)->Unit(benchmark::kMillisecond);

// Ranks once and adds a record for each corporation id the offers can carry. Both rendering
// benchmarks call this before timing, so they work on equal lines.
app::LpSnapshot ranked_snapshot() {
    const auto& w = world();
    app::LpSnapshot s;
    s.hub = domain::kTradeHubs[0];
    s.offers = w.rank();
    s.balances = w.balances;
    for (int64_t c = 1; c <= kCorporations; ++c) {
        app::LpCorporation corp;
        corp.name = fmt::format("Corp {} & sons", c);
        corp.faction = fmt::format("Faction {}", c % 4);
        // Set for every corporation, because the floor dereferences it without a check.
        corp.nearest_store = fmt::format("Station {}", c);
        corp.hub_jumps = w.jumps.at(c);
        s.corporations[c] = corp;
    }
    return s;
}

void BM_AllOffersRender(benchmark::State& state) {
    const auto s = ranked_snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(app::lp_tab_body(s, "offers", std::nullopt));
    // Reports how many ranked lines the tab was given, which puts the render time in proportion.
    state.counters["offers"] = double(s.offers.size());
}
BENCHMARK(BM_AllOffersRender)->Unit(benchmark::kMillisecond);

// The same texts escaped and appended, without the page's layout.
void BM_EscapedPiecesFloor(benchmark::State& state) {
    const auto s = ranked_snapshot();
    for (auto _ : state) {
        std::string out;
        for (const auto& o : s.offers) {
            const auto& c = s.corporations.at(o.corporation_id);
            // The item name is escaped three times per line, so it counts three times in the
            // floor.
            for (int k = 0; k < 3; ++k) out += app::html_escape(o.item_name);
            out += app::html_escape(c.name);
            out += app::html_escape(c.faction);
            out += app::html_escape(*c.nearest_store);
            for (const auto& b : o.buyers) out += app::html_escape(b.pilot);
            out += app::format_short_amount(o.value);
            out += app::format_decimal(o.daily, 1);
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EscapedPiecesFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The ratios can be printed only after the run, once the reporter has the times. The names
    // passed must equal the registered ones; these carry no suffix, as no iteration count or
    // minimum time is set.
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "rank LP offers", "BM_RankLpOffers", "BM_PriceLookupsAndSortFloor");
    test::print_ratio(rep, "All offers render", "BM_AllOffersRender", "BM_EscapedPiecesFloor");
    return 0;
}
