// A hub's whole order book (300 pages of 1000 orders, as ESI sends The Forge)
// through the region order-book path, each step against its floor in the same run:
//   - a cold region_order_book (download, orders, type index, store) against
//     esi_get_pages_parallel alone with the same 6 workers;
//   - reading the joined pages into the book's orders and index against a bare
//     Boost.JSON parse of the same page bodies (the part of the read it adds to);
//   - a warm book_get against a shared_ptr copy under a mutex.
// After the table: the ratios, and the peak memory of a process holding the
// book (getrusage, in a process of its own since a peak only ever grows).
//
//     market_book_bench                 the table and the closing note
//     market_book_bench --peak=BASE     one cold read in this process, its peak printed
#include "app/market/region_books.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/reply_memory.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/market_book_fake.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kPages = 300;
constexpr int kOrdersPerPage = 1000;
constexpr size_t kOrders = size_t(kPages) * kOrdersPerPage;
constexpr int64_t kRegion = 10000002;
const core::QueryPairs kQuery = {{"order_type", "all"}};

test::ServedOrderBook& world() {
    static test::ServedOrderBook w(kPages, kOrdersPerPage, app::region_orders_route(kRegion));
    return w;
}

size_t order_count(const boost::json::value& v) { return v.is_array() ? v.as_array().size() : 0; }

// ---------------------------------------------------------------- cold read

void BM_PagesParallel6(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        core::reply_memory().clear();   // every page from the network, as on a cold start
        auto pages = core::esi_get_pages_parallel(w.client, app::region_orders_route(kRegion), kQuery,
                                                  app::kRegionBookWorkers);
        if (!pages || order_count(*pages) != kOrders) state.SkipWithError("the book is incomplete");
        benchmark::DoNotOptimize(pages);
        w.fake.clear_log();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

void BM_RegionOrderBookCold(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        core::reply_memory().clear();
        app::OrderBookStore store;   // nothing held: the whole download
        auto book = app::region_order_book(store, w.client, kRegion);
        if (!book || (*book)->orders.size() != kOrders) state.SkipWithError("the book is incomplete");
        benchmark::DoNotOptimize(book);
        w.fake.clear_log();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

// ---------------------------------------------------------------- reading the pages

void BM_BareJsonParse(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        size_t n = 0;
        for (const auto& body : w.book.pages) n += order_count(boost::json::parse(body));
        if (n != kOrders) state.SkipWithError("a page did not parse");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

// The joined reply as the download hands it over, parsed once.
const boost::json::value& joined_pages() {
    static const boost::json::value joined = [] {
        std::vector<boost::json::value> rest;
        const auto& pages = world().book.pages;
        for (size_t p = 1; p < pages.size(); ++p) rest.push_back(boost::json::parse(pages[p]));
        return core::esi_join_pages(boost::json::parse(pages[0]), std::move(rest));
    }();
    return joined;
}

void BM_PagesIntoBook(benchmark::State& state) {
    const auto& joined = joined_pages();
    for (auto _ : state) {
        auto book = domain::make_order_book(domain::orders_from_json_page(joined));
        if (book.orders.size() != kOrders) state.SkipWithError("orders went missing");
        benchmark::DoNotOptimize(book);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world().book.bytes));
}

// ---------------------------------------------------------------- warm read

app::SharedOrderBook held_book() {
    static app::SharedOrderBook book = [] {
        std::vector<domain::MarketOrder> orders(kOrders);
        return std::make_shared<const domain::OrderBook>(domain::make_order_book(std::move(orders)));
    }();
    return book;
}

void BM_SharedPtrUnderMutex(benchmark::State& state) {
    std::mutex m;
    app::SharedOrderBook slot = held_book();
    for (auto _ : state) {
        app::SharedOrderBook copy;
        {
            std::lock_guard lock(m);
            copy = slot;
        }
        benchmark::DoNotOptimize(copy);
    }
}

void BM_BookGetWarm(benchmark::State& state) {
    app::OrderBookStore store;
    // A few small books beside it, as the structure markets leave them.
    for (int64_t structure = 1035466617946; structure < 1035466617951; ++structure)
        store.book_put(structure, std::make_shared<const domain::OrderBook>());
    store.book_put(kRegion, held_book());
    for (auto _ : state) {
        auto book = store.book_get(kRegion);
        if (!book) state.SkipWithError("the book was not served");
        benchmark::DoNotOptimize(book);
    }
}

BENCHMARK(BM_PagesParallel6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RegionOrderBookCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PagesIntoBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SharedPtrUnderMutex)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BookGetWarm)->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------- peak memory

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;   // KiB on Linux
}

// The resident set now, from /proc/self/statm.
long resident_kib() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// One cold read in this process, the book held; prints
// "<peak before> <peak after> <resident before> <resident with the book> <orders>".
int measure_peak(const std::string& base) {
    test::EsiTempHome env(base);
    auto client = core::esi_client().value();
    app::OrderBookStore store;
    core::reply_memory().clear();
    const long before = peak_kib(), resident_before = resident_kib();
    auto book = app::region_order_book(store, client, kRegion);
    core::reply_memory().clear();   // what stays is the book itself
    ::malloc_trim(0);               // and the freed pages of the parsed reply go back
    const long after = peak_kib(), resident_after = resident_kib();
    if (!book) return 1;
    std::printf("%ld %ld %ld %ld %zu\n", before, after, resident_before, resident_after, (*book)->orders.size());
    return 0;
}

struct Peak {
    long before = 0, after = 0, resident_before = 0, resident_after = 0;
    size_t orders = 0;
};

std::optional<Peak> peak_in_child(const std::string& self, const std::string& base) {
    FILE* p = ::popen(fmt::format("'{}' --peak={}", self, base).c_str(), "r");
    if (!p) return std::nullopt;
    Peak peak;
    const int n = std::fscanf(p, "%ld %ld %ld %ld %zu", &peak.before, &peak.after, &peak.resident_before,
                              &peak.resident_after, &peak.orders);
    if (::pclose(p) != 0 || n != 5) return std::nullopt;
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--peak=")) return measure_peak(std::string(a.substr(7)));
    }
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    auto& w = world();
    fmt::print("\nthe book: {} pages, {} orders, {:.1f} MiB of JSON\n", kPages, kOrders,
               double(w.book.bytes) / (1024.0 * 1024.0));
    test::print_ratio(rep, "cold region_order_book", "BM_RegionOrderBookCold/iterations:5/real_time",
                      "BM_PagesParallel6/iterations:5/real_time");
    test::print_ratio(rep, "pages read into the book", "BM_PagesIntoBook/iterations:5/real_time",
                      "BM_BareJsonParse/iterations:5/real_time");
    test::print_ratio(rep, "warm book_get", "BM_BookGetWarm", "BM_SharedPtrUnderMutex");

    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (auto peak = peak_in_child(self, w.fake.base_url())) {
        fmt::print("peak memory of the cold read: {:.0f} MiB ({:.0f} MiB above the process before it)\n",
                   double(peak->after) / 1024, double(peak->after - peak->before) / 1024);
        fmt::print("resident with the book held: {:.0f} MiB above the process before the read, for {} orders "
                   "at {} bytes each with the type index\n",
                   double(peak->resident_after - peak->resident_before) / 1024, peak->orders,
                   sizeof(domain::MarketOrder) + sizeof(uint32_t));
    } else {
        fmt::print("peak memory with the book held: could not be measured\n");
    }
    benchmark::Shutdown();
    return 0;
}
