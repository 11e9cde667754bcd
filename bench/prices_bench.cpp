// Pricing 2,000 types that are all in the price cache (no request is made),
// against its floor in the same run: a bare unordered_map lookup and copy of
// the same 2,000 records. The reader adds the cache's lock and key hashing,
// the JSON pointer reads of the sell figures (texts, as Fuzzwork gives them)
// and the result map; it must stay a small multiple of the floor.
#include "app/readmodel/prices.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>

#include <cstdlib>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

constexpr int64_t kJita = 60003760;
constexpr int64_t kTypes = 2'000;

// A record in Fuzzwork's own form: eight figures a side, every one a text.
std::string record_text(int64_t id) {
    auto side = [&](double base) {
        return fmt::format(R"({{"weightedAverage":"{0:.2f}","max":"{1:.2f}","min":"{2:.2f}","stddev":"{3:.2f}",)"
                           R"("median":"{0:.2f}","volume":"{4}","orderCount":"{5}","percentile":"{1:.2f}"}})",
                           base, base * 1.1, base * 0.9, base * 0.05, id * 1000, id % 97 + 1);
    };
    return fmt::format(R"({{"buy":{},"sell":{}}})", side(id * 1.5), side(id * 1.7));
}

struct World {
    test::HttpFake fuzzwork;
    test::TempHome home;
    std::vector<int64_t> ids = std::vector<int64_t>(kTypes);

    World() {
        std::iota(ids.begin(), ids.end(), int64_t{1});
        home.set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            // "types=1%2C2%2C..." after "station=...&".
            std::string list = req.query.substr(req.query.find("types=") + 6);
            std::string body = "{";
            for (size_t at = 0; at < list.size();) {
                size_t next = list.find("%2C", at);
                const std::string id = list.substr(at, next == std::string::npos ? std::string::npos : next - at);
                body += (body.size() > 1 ? ",\"" : "\"") + id + "\":" + record_text(std::stoll(id));
                at = next == std::string::npos ? list.size() : next + 3;
            }
            return test::FakeReply::json(200, body + "}");
        });
        if (app::lookup_item_prices(kJita, ids).size() != ids.size()) std::abort();
        fuzzwork.stop();   // from here on every price comes from the cache
    }
};

World& world() {
    static World* w = new World;   // kept to the end: the benchmarks share it
    return *w;
}

void BM_PriceCachedTypes2000(benchmark::State& state) {
    const auto& ids = world().ids;
    for (auto _ : state) {
        auto prices = app::lookup_item_prices(kJita, ids);
        if (prices.size() != ids.size()) std::abort();
        benchmark::DoNotOptimize(prices);
    }
}

// The floor: the same records in a bare map, each looked up and copied out.
void BM_BareMapLookupAndCopy2000(benchmark::State& state) {
    const auto& ids = world().ids;
    std::unordered_map<int64_t, json::value> records;
    for (int64_t id : ids) records.emplace(id, json::parse(record_text(id)));
    for (auto _ : state) {
        std::unordered_map<int64_t, json::value> out;
        for (int64_t id : ids)
            if (auto it = records.find(id); it != records.end()) out.emplace(id, it->second);
        if (out.size() != ids.size()) std::abort();
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_BareMapLookupAndCopy2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriceCachedTypes2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "2,000 cached prices", "BM_PriceCachedTypes2000", "BM_BareMapLookupAndCopy2000");
    benchmark::Shutdown();
    return 0;
}
