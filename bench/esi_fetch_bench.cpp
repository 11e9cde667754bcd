// The ESI engine's own cost, each against a floor measured in the same run:
//   a cold esi_fetch (nothing stored) against the loopback fake, next to a bare
//   libcurl GET of the same address on one kept-alive handle;
//   a fresh reply answered from the reply memory, next to a bare hash-map
//   lookup and copy of the same body;
//   a 4 MiB reply looked up on 1 and 8 threads at once, next to a bare map of
//   shared bodies behind one mutex.
// The ratios are printed after the table.
#include "core/esi/esi_client.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/reply_memory.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/http_fake.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

using namespace vantrel;

// A market-orders page of a modest size, as ESI sends it.
std::string orders_body() {
    std::string body = "[";
    // The rows differ only in order id, price and remaining volume, with i = 2 priced at 6.5. The
    // doubled braces are fmt's escape for single ones.
    for (int i = 0; i < 100; ++i) {
        if (i) body += ',';
        body += fmt::format(
            R"({{"duration":90,"is_buy_order":false,"issued":"2026-08-01T12:00:00Z","location_id":60003760,)"
            R"("min_volume":1,"order_id":{},"price":{}.5,"range":"region","system_id":30000142,)"
            R"("type_id":34,"volume_remain":{},"volume_total":100000}})",
            6'000'000'000LL + i, 4 + i, 1000 * i);
    }
    return body + "]";
}

// The member order matters: fake comes first because env and url are built from its address, and
// body must be filled before the constructor hands it to the reply.
struct World {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    std::string body = orders_body();
    std::string url = fake.base_url() + "/markets/10000002/orders/?order_type=sell&type_id=34";
    core::EsiClient client;

    World() {
        // Date and Expires are fixed and lie 300 seconds apart. Held against today's clock alone,
        // the reply would already have expired.
        auto reply = test::FakeReply::json(200, body);
        reply.with_header("ETag", "\"bench\"");
        reply.with_header("Date", "Mon, 01 Jan 2024 00:00:00 GMT");
        reply.with_header("Expires", "Mon, 01 Jan 2024 00:05:00 GMT");
        fake.reply("GET", "/markets/10000002/orders/", reply);
        client = core::esi_client().value();
    }
};

World& world() {
    // The first benchmark to call this starts the fake, and the later ones share it.
    static World w;
    return w;
}

const core::QueryPairs kQuery = {{"type_id", "34"}, {"order_type", "sell"}};

void BM_EsiFetchCold(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // Cleared on every pass, or the second fetch could be answered from memory instead of by
        // the fake. The clearing is part of the measured time.
        core::reply_memory().clear();
        auto r = core::esi_fetch(w.client, "/markets/10000002/orders/", kQuery);
        if (!r) state.SkipWithError(core::esi_error_text(r.error()).c_str());
        benchmark::DoNotOptimize(r);
    }
}

// libcurl may call this several times for one body, so it appends. Returning anything but the full
// byte count would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

void BM_BareCurlGet(benchmark::State& state) {
    auto& w = world();
    // One handle serves all passes, which lets libcurl keep the connection open between them.
    CURL* h = curl_easy_init();
    std::string out;
    curl_easy_setopt(h, CURLOPT_URL, w.url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    for (auto _ : state) {
        // collect only appends, so without this each pass would add its body to the last one.
        out.clear();
        if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("bare GET failed");
        benchmark::DoNotOptimize(out);
    }
    curl_easy_cleanup(h);
}

// The shared HTTP layer alone, to tell its share of the cold fetch from the engine's.
void BM_HttpClientGet(benchmark::State& state) {
    auto& w = world();
    core::HttpRequest req;
    req.url = w.url;
    for (auto _ : state) {
        // Goes through the transport the engine's client holds, but past esi_fetch, so no reply is
        // looked up or parsed here.
        auto r = w.client.transport->http->send(req);
        if (!r) state.SkipWithError(r.error().text.c_str());
        benchmark::DoNotOptimize(r);
    }
}

void BM_EsiFetchFromMemory(benchmark::State& state) {
    auto& w = world();
    // Starts from an empty memory and fills it with one fetch outside the loop, so the request to
    // the fake is not timed.
    core::reply_memory().clear();
    if (!core::esi_fetch(w.client, "/markets/10000002/orders/", kQuery)) state.SkipWithError("first fetch failed");
    for (auto _ : state) {
        auto r = core::esi_fetch(w.client, "/markets/10000002/orders/", kQuery);
        benchmark::DoNotOptimize(r);
    }
}

// Leaves out the JSON parse that BM_EsiFetchFromMemory includes. The key is built inside the loop
// because a real lookup has to build it too.
void BM_ReplyLookupFromMemory(benchmark::State& state) {
    auto& w = world();
    core::reply_memory().clear();
    if (!core::esi_fetch(w.client, "/markets/10000002/orders/", kQuery)) state.SkipWithError("first fetch failed");
    for (auto _ : state) {
        auto key = core::esi_reply_key("/markets/10000002/orders/", kQuery, std::nullopt);
        auto r = core::esi_reply_lookup(key, false);
        benchmark::DoNotOptimize(r);
    }
}

void BM_BareMapLookupAndCopy(benchmark::State& state) {
    auto& w = world();
    std::unordered_map<std::string, std::string> map;
    // A thousand other entries, so the lookup does not run on a map of one. None of them has a
    // type_id, so none collides with the key searched for.
    for (int i = 0; i < 1000; ++i) map.emplace(fmt::format("/markets/1000{:04}/orders/?order_type=sell", i), "x");
    const std::string key = "/markets/10000002/orders/?order_type=sell&type_id=34";
    map.emplace(key, w.body);
    for (auto _ : state) {
        auto it = map.find(key);
        // The copy is the point of this floor: the whole body is duplicated, not just found.
        std::string copy = it->second;
        benchmark::DoNotOptimize(copy);
    }
}

// The largest body the memory keeps, looked up by many page threads at once.
constexpr size_t kLargeBody = 4'194'304;
const std::string kLargeKey = "/markets/10000002/orders/?order_type=all&page=1";

void BM_ReplyLookupLargeBody(benchmark::State& state) {
    // Only the first thread stores the reply. The library holds all threads at the start of the
    // loop until each has arrived, so no lookup runs before the body is in place.
    if (state.thread_index() == 0) {
        world();
        core::reply_memory().clear();
        core::StoredReply reply;
        reply.body.assign(kLargeBody, 'x');
        reply.expires = 1e12;
        core::reply_memory_put(kLargeKey, reply);
    }
    for (auto _ : state) {
        auto r = core::esi_reply_lookup(kLargeKey, false);
        if (!r) state.SkipWithError("the large reply was not found");
        benchmark::DoNotOptimize(r);
    }
}

// The statics are shared by all threads: the first to arrive builds the map while the others wait.
// Only a shared pointer is copied under the lock, never the 4 MiB, so the cost is the lock and the
// reference count.
void BM_BareSharedLookupLargeBody(benchmark::State& state) {
    static std::mutex mu;
    static const auto map = [] {
        std::unordered_map<std::string, std::shared_ptr<const std::string>> m;
        for (int i = 0; i < 1000; ++i) m.emplace(fmt::format("/k{}?", i), std::make_shared<const std::string>("x"));
        m.emplace(kLargeKey, std::make_shared<const std::string>(kLargeBody, 'x'));
        return m;
    }();
    for (auto _ : state) {
        // Declared outside the locked block so that the reference is dropped after the mutex is
        // released.
        std::shared_ptr<const std::string> got;
        {
            std::lock_guard lock(mu);
            got = map.find(kLargeKey)->second;
        }
        benchmark::DoNotOptimize(got);
    }
}

// The requests are answered by the fake, and waiting for it costs this thread no CPU time, so wall
// time is measured. It also adds "/real_time" to the name, which main has to spell out.
BENCHMARK(BM_BareCurlGet)->UseRealTime();
BENCHMARK(BM_HttpClientGet)->UseRealTime();
BENCHMARK(BM_EsiFetchCold)->UseRealTime();
BENCHMARK(BM_BareMapLookupAndCopy);
BENCHMARK(BM_ReplyLookupFromMemory);
BENCHMARK(BM_EsiFetchFromMemory);
// Each thread count is a run of its own, with "/threads:1" or "/threads:8" at the end of its name.
BENCHMARK(BM_BareSharedLookupLargeBody)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_ReplyLookupLargeBody)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using vantrel::test::print_ratio;
    vantrel::test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    print_ratio(rep, "cold fetch", "BM_EsiFetchCold/real_time", "BM_BareCurlGet/real_time");
    print_ratio(rep, "HTTP layer alone", "BM_HttpClientGet/real_time", "BM_BareCurlGet/real_time");
    print_ratio(rep, "memory lookup", "BM_ReplyLookupFromMemory", "BM_BareMapLookupAndCopy");
    print_ratio(rep, "fetch from memory (with JSON parse)", "BM_EsiFetchFromMemory", "BM_BareMapLookupAndCopy");
    // Each thread count is set against the floor with the same count, so waiting for a lock weighs
    // on both sides.
    for (const char* threads : {"threads:1", "threads:8"})
        print_ratio(rep, fmt::format("4 MiB lookup, {}", threads),
              fmt::format("BM_ReplyLookupLargeBody/real_time/{}", threads),
              fmt::format("BM_BareSharedLookupLargeBody/real_time/{}", threads));
    benchmark::Shutdown();
    return 0;
}
