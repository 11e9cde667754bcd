// A hub's whole order book (300 pages of 1000 orders, as ESI sends The Forge)
// read through the loopback fake by esi_get_pages_parallel with 6 workers, the
// way the market pages read it, against its floor: the same 300 pages fetched
// by one bare libcurl loop that only collects the bytes. One page after the
// other through esi_get_paged is shown beside them. After the table: the
// throughput ratio, and the peak memory of each reader in a process of its own
// (getrusage), since a process's peak only ever grows.
//
//     esi_paging_bench                      the table and the closing note
//     esi_paging_bench --peak=paged|bare    one read in this process, its peak printed
#include "core/esi/esi_paging.hpp"
#include "core/esi/reply_memory.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_book_fake.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kPages = 300;
// Together with kPages this gives the 300,000 orders that every parsed read is checked against.
constexpr int kOrdersPerPage = 1000;
constexpr int kWorkers = 6;
constexpr std::string_view kRoute = "/markets/10000002/orders/";
const core::QueryPairs kQuery = {{"order_type", "all"}};

// ---------------------------------------------------------------- the readers

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// The floor: every page's bytes on one kept-alive handle, nothing else.
std::optional<std::vector<std::string>> bare_loop(CURL* h, const std::string& base) {
    // Sized up front because libcurl is handed a pointer to each element, and growing the vector
    // would move them.
    std::vector<std::string> bodies(kPages);
    for (int p = 1; p <= kPages; ++p) {
        std::string url = base + std::string(kRoute) + "?order_type=all";
        // The first page is asked for without a page number; p = 2 adds "&page=2".
        if (p > 1) url += fmt::format("&page={}", p);
        // libcurl copies the address, so url may go at the end of the pass. The body pointer on
        // the next line is not copied and must stay valid through the transfer.
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &bodies[size_t(p - 1)]);
        if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
    }
    return bodies;
}

// The caller owns the handle and must pass it to curl_easy_cleanup.
CURL* bare_handle() {
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    return h;
}

// Anything but an array counts as 0 orders, so a reply of the wrong shape fails the callers'
// completeness check.
size_t order_count(const boost::json::value& v) { return v.is_array() ? v.as_array().size() : 0; }

// ---------------------------------------------------------------- the table

test::ServedOrderBook& world() {
    static test::ServedOrderBook w(kPages, kOrdersPerPage, std::string(kRoute));
    return w;
}

void BM_BareCurlLoop(benchmark::State& state) {
    auto& w = world();
    CURL* h = bare_handle();
    for (auto _ : state) {
        auto bodies = bare_loop(h, w.fake.base_url());
        if (!bodies) state.SkipWithError("a bare GET failed");
        benchmark::DoNotOptimize(bodies);
        // Keeps the entries of 300 requests per pass from piling up. All three readers do it
        // inside the loop, so it weighs on each alike.
        w.fake.clear_log();
    }
    curl_easy_cleanup(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

void BM_PagesParallel6(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        core::reply_memory().clear();   // every page from the network, as on a cold start
        auto book = core::esi_get_pages_parallel(w.client, kRoute, kQuery, kWorkers);
        // A missing page would make the reader look faster than it is, so the whole count is
        // required.
        if (!book || order_count(*book) != size_t(kPages) * kOrdersPerPage) state.SkipWithError("the book is incomplete");
        benchmark::DoNotOptimize(book);
        w.fake.clear_log();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

void BM_PagesOneAfterTheOther(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        core::reply_memory().clear();
        auto book = core::esi_get_paged(w.client, kRoute, kQuery);
        if (!book || order_count(*book) != size_t(kPages) * kOrdersPerPage) state.SkipWithError("the book is incomplete");
        benchmark::DoNotOptimize(book);
        w.fake.clear_log();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.book.bytes));
}

// The fixed count becomes part of the name, as in "BM_BareCurlLoop/iterations:5/real_time".
// Changing a count here means changing the names main looks up too.
BENCHMARK(BM_BareCurlLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PagesParallel6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PagesOneAfterTheOther)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class TimeReporter : public benchmark::ConsoleReporter {
public:
    // Notes each run's time by its full name, then lets the base class print the table as usual.
    // The times are in milliseconds because every benchmark here is registered with that unit.
    void ReportRuns(const std::vector<Run>& runs) override {
        // Failed runs and aggregates are left out, so main finds no entry for a reader that failed
        // and prints no ratio for it.
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

// ---------------------------------------------------------------- peak memory

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;   // KiB on Linux
}

// One read in this process; prints "<peak before> <peak after>" in KiB.
int measure_peak(std::string_view mode, const std::string& base) {
    // Optional so that the bare mode never builds the ESI environment, whose memory would
    // otherwise count against it.
    std::optional<test::EsiTempHome> env;
    std::optional<core::EsiClient> client;
    CURL* h = nullptr;
    if (mode == "paged") {
        env.emplace(base);
        client = core::esi_client().value();
    } else {
        h = bare_handle();
    }
    // Read after the setup, so the difference from the later figure is what the read itself added
    // to the peak.
    const long before = peak_kib();
    size_t got = 0;
    if (client) {
        auto book = core::esi_get_pages_parallel(*client, kRoute, kQuery, kWorkers);
        if (book) got = order_count(*book);
    } else if (auto bodies = bare_loop(h, base)) {
        // The bare loop parses nothing, so its order count follows from the number of pages.
        got = bodies->size() * kOrdersPerPage;
    }
    // The book or the bodies are already freed here. That does no harm, as the peak never falls.
    const long after = peak_kib();
    if (h) curl_easy_cleanup(h);
    // A short read prints nothing and exits with 1, which peak_in_child takes as a failure.
    if (got != size_t(kPages) * kOrdersPerPage) return 1;
    std::printf("%ld %ld\n", before, after);
    return 0;
}

// Runs this same program again with --peak and reads the two numbers it prints. The child fetches
// from the parent's fake through --base, so the fake's own memory stays out of the child's figure.
std::optional<std::pair<long, long>> peak_in_child(const char* self, std::string_view mode, const std::string& base) {
    std::string cmd = fmt::format("'{}' --peak={} --base={}", self, mode, base);
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    long before = 0, after = 0;
    const int n = std::fscanf(p, "%ld %ld", &before, &after);
    // pclose stands first in the condition so that it runs, and the child is waited for, even when
    // the numbers could not be read.
    if (::pclose(p) != 0 || n != 2) return std::nullopt;
    return std::make_pair(before, after);
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view peak_mode;
    std::string base;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Both option names are 7 characters long with the equals sign. The view points into argv,
        // which outlives it.
        if (a.starts_with("--peak=")) peak_mode = a.substr(7);
        if (a.starts_with("--base=")) base = std::string(a.substr(7));
    }
    // The child leaves before world() is ever called, so it never builds a book of its own that
    // would raise its peak.
    if (!peak_mode.empty()) return measure_peak(peak_mode, base);

    benchmark::Initialize(&argc, argv);
    TimeReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    auto& w = world();
    const double mib = double(w.book.bytes) / (1024.0 * 1024.0);
    fmt::print("\nthe book: {} pages, {} orders, {:.1f} MiB of JSON\n", kPages, kPages * kOrdersPerPage, mib);
    auto floor = rep.ms.find("BM_BareCurlLoop/iterations:5/real_time");
    for (const auto& [name, what] : std::vector<std::pair<std::string, std::string>>{
             {"BM_PagesParallel6/iterations:5/real_time", "6 workers"},
             {"BM_PagesOneAfterTheOther/iterations:3/real_time", "one after the other"}}) {
        auto it = rep.ms.find(name);
        // An entry is absent when a filter left the benchmark out or its run failed.
        if (it == rep.ms.end() || floor == rep.ms.end()) continue;
        // The factor divides the floor's time by the reader's: 500 ms against 250 ms prints 2.00x,
        // so above 1 is faster than the floor.
        fmt::print("throughput, {}: {:.0f} MiB/s against {:.0f} MiB/s for the bare libcurl loop: {:.2f}x the floor\n",
                   what, mib / (it->second / 1000), mib / (floor->second / 1000), floor->second / it->second);
    }
    // With an error code, read_symlink does not throw. On failure the path is empty, the command
    // cannot run, and both modes are reported as not measured.
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    for (std::string_view mode : {"bare", "paged"}) {
        auto peak = peak_in_child(self.c_str(), mode, w.fake.base_url());
        if (!peak) {
            fmt::print("peak memory, {}: could not be measured\n", mode);
            continue;
        }
        fmt::print("peak memory, {}: {:.0f} MiB ({:.0f} MiB above the process before the read)\n",
                   mode == "bare" ? "bare libcurl loop (bytes only)" : "6 workers (parsed book, replies remembered)",
                   double(peak->second) / 1024, double(peak->second - peak->first) / 1024);
    }
    benchmark::Shutdown();
    return 0;
}
