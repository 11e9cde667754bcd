// The hauling scan over 3,000 cached Jita histories, the busiest 1,000 priced
// at the five hubs by a loopback Fuzzwork (every request made afresh each run),
// against its floor in the same run: the same 25 Fuzzwork requests on one bare
// libcurl handle with the replies parsed, plus a bare read and parse of the
// same `ttl` rows. The scan adds the history statistics, the price cache, the
// item sizes, the routes and the row rule; it must stay a small multiple.
#include "app/market/hauling.hpp"

#include "app/market/market_history.hpp"
#include "app/readmodel/prices.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

// kHistories must not fall below kPriced, as the setup cuts the sorted histories down to kPriced
// and both benchmarks check for these exact counts. Type ids run from 1000 to 3999.
constexpr int64_t kHistories = 3'000;
constexpr int64_t kPriced = 1'000;
constexpr int64_t kFirstType = 1'000;

// The gates form a star around Jita, with a row for each direction. Amarr to Hek therefore takes
// two jumps, by way of Jita.
constexpr std::string_view kUniverse =
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30002187, 'Amarr', 2, 10000043, 1.0, NULL),"
    " (30002659, 'Dodixie', 3, 10000032, 0.9, NULL), (30002510, 'Rens', 4, 10000030, 0.9, NULL),"
    " (30002053, 'Hek', 5, 10000042, 0.5, NULL);"
    "INSERT INTO gates VALUES (30000142, 30002187), (30002187, 30000142), (30000142, 30002659), (30002659, 30000142),"
    " (30000142, 30002510), (30002510, 30000142), (30000142, 30002053), (30002053, 30000142);";

// Fuzzwork's record in its own form, every figure a text.
std::string record_text(int64_t id) {
    // Both sides share volume and order count, which come from the id and not from the price. For
    // id 1000 the buy side has base 1000: average and median 1000.00, max 1100.00, min 900.00,
    // percentile 700.00, volume 10000 and 1000 % 97 + 1 = 31 orders. The sell side has base 1300.
    auto side = [&](double base) {
        return fmt::format(R"({{"weightedAverage":"{0:.2f}","max":"{1:.2f}","min":"{2:.2f}","stddev":"{3:.2f}",)"
                           R"("median":"{0:.2f}","volume":"{4}","orderCount":"{5}","percentile":"{6:.2f}"}})",
                           base, base * 1.1, base * 0.9, base * 0.05, id * 10, id % 97 + 1, base * 0.7);
    };
    return fmt::format(R"({{"buy":{},"sell":{}}})", side(static_cast<double>(id)), side(id * 1.3));
}

// Splits on the encoded comma, so "types=1000%2C1001" gives 1000 and 1001. A bare comma would not
// split: stoll stops at it, and only the number before it would be kept.
std::vector<int64_t> listed_types(const std::string& query) {
    std::vector<int64_t> ids;
    std::string list = query.substr(query.find("types=") + 6);
    for (size_t at = 0; at < list.size();) {
        const size_t next = list.find("%2C", at);
        ids.push_back(std::stoll(list.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        // The separator is three characters long; after the last id the position moves to the end
        // and stops the loop.
        at = next == std::string::npos ? list.size() : next + 3;
    }
    return ids;
}

// Thirty days, oldest first and ending today, with the same figures on each day. The volume runs
// from 10 to 509 by id, so turnover differs widely between neighbouring types: 1499 sells 509 a
// day, 1500 only 10.
std::string history_text(int64_t id, const std::string& today) {
    json::array days;
    for (int d = 29; d >= 0; --d)
        days.push_back({{"date", domain::date_minus_days(today, d)}, {"average", id * 1.2}, {"highest", id * 1.3},
                        {"lowest", id * 1.1}, {"order_count", 20}, {"volume", 10 + id % 500}});
    return json::serialize(days);
}

// Member order matters: env is built from esi's address, so esi must be declared above it.
struct World {
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    std::vector<std::string> urls;   // the floor's requests: 200 types each at the five stations

    World() {
        // Set before the first price is asked for, so that the scan's requests go to the loopback
        // server.
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        app::reset_prices_for_tests();
        // Answers with one record for each id asked for and ignores the station, so an item has
        // the same prices at all five hubs. The floor's record count relies on no id being left
        // out.
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            std::string body = "{";
            for (int64_t id : listed_types(req.query))
                body += fmt::format("{}\"{}\":{}", body.size() > 1 ? "," : "", id, record_text(id));
            return test::FakeReply::json(200, body + "}");
        });
        test::put_raw_setting("trader_fees", R"({"broker_pct":1.5,"sales_tax_pct":3.375})");

        // A failed setup step ends the program, since a ratio measured on half-filled data would
        // mean nothing.
        auto universe = core::open_universe_db(core::universe_db_path());
        if (!universe || !universe->exec(kUniverse)) std::abort();
        std::string types = "INSERT INTO type_info VALUES ";
        for (int64_t id = kFirstType; id < kFirstType + kHistories; ++id)
            types += fmt::format("{}({}, 'Item {}', 18, 'Mineral', 4, 'Material', NULL, 1, 0.5, 1)",
                                 id == kFirstType ? "" : ",", id, id);
        if (!universe->exec(types)) std::abort();

        const core::StaticCache cache = core::open_static_cache();
        const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
        // The key takes region 10000002, the one Jita has in kUniverse. These rows serve the scan
        // and are also the ones the floor reads back from `ttl`.
        for (int64_t id = kFirstType; id < kFirstType + kHistories; ++id)
            if (!core::ttl_put(cache, app::history_cache_key(10000002, id), json::parse(history_text(id, today)),
                               app::kHistorySeconds))
                std::abort();

        // The busiest 1,000, as the scan picks them, in 200-type requests.
        auto figures = app::ttl_cache_prefix_get(domain::kTradeHubs[0]);
        // Sorts by daily turnover, highest first. Type 3999, with 509 a day at an average of
        // 4,798.8, comes far ahead of type 3500, with 10 a day at 4,200.
        std::sort(figures.begin(), figures.end(), [](const auto& a, const auto& b) {
            return a.volume_per_day * a.vwap > b.volume_per_day * b.vwap;
        });
        figures.resize(kPriced);
        std::vector<int64_t> ids;
        for (const auto& f : figures) ids.push_back(f.type_id);
        std::sort(ids.begin(), ids.end());
        for (const auto& hub : domain::kTradeHubs)
            for (size_t at = 0; at < ids.size(); at += app::kTypesPerAggregateRequest) {
                // The ids are joined with the encoded comma that listed_types expects, because
                // these addresses go to libcurl ready-made. With 1,000 ids in lists of 200, each
                // hub takes five requests, 25 in all.
                std::string list;
                for (size_t i = at; i < std::min(ids.size(), at + app::kTypesPerAggregateRequest); ++i)
                    list += (list.empty() ? "" : "%2C") + std::to_string(ids[i]);
                urls.push_back(fmt::format("{}/aggregates/?station={}&types={}", fuzzwork.base_url(), hub.station_id, list));
            }
    }
};

World& world() {
    static World* w = new World;   // kept to the end: the benchmarks share it
    return *w;
}

// libcurl may deliver one reply in several pieces, none of them null-terminated, so each is
// appended by its length. Returning anything other than the full byte count would make libcurl
// fail the transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

void BM_HaulScan(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        app::reset_prices_for_tests();   // every record from Fuzzwork, as on the first scan
        auto scan = app::haul_flip_candidates();
        // A scan that checked fewer items would look faster than it is, so it is reported as an
        // error instead of a time.
        if (!scan || scan->checked != size_t(kPriced)) state.SkipWithError("the scan failed");
        benchmark::DoNotOptimize(scan);
        // Cleared within the timed loop here and in the floor, so the cost falls on both sides of
        // the ratio.
        w.fuzzwork.clear_log();
    }
}

// The floor: the same requests on a bare handle, each reply parsed, and the
// history rows read and parsed.
void BM_BareRequestsAndRows(benchmark::State& state) {
    auto& w = world();
    // One handle serves the whole run, which lets libcurl reuse its connections. The handle and
    // the database connection are opened before the timed loop.
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    auto db = core::open_connection(core::open_static_cache().path);
    if (!db) std::abort();
    for (auto _ : state) {
        size_t records = 0;
        for (const auto& url : w.urls) {
            std::string body;
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            // The body is a new string for each address, so the target has to be set again before
            // each transfer.
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
            if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("a bare GET failed");
            // A reply is one object with a member per type, so its size is the number of records:
            // 25 replies of 200 make 5,000.
            records += json::parse(body).as_object().size();
        }
        auto st = db->prepare("SELECT key, body FROM ttl WHERE key LIKE 'history:%'");
        if (!st) std::abort();
        size_t rows = 0;
        // Two things end this loop: a step that fails, and a step that succeeds but has no row
        // left. A failure partway leaves the row count short, which the check below catches.
        while (auto row = st->step()) {
            if (!*row) break;
            const json::value v = json::parse(st->col_text(1));
            rows += v.is_array() ? 1 : 0;
        }
        if (records != 5 * size_t(kPriced) || rows != size_t(kHistories)) state.SkipWithError("the floor read too little");
        benchmark::DoNotOptimize(records);
        w.fuzzwork.clear_log();
    }
    curl_easy_cleanup(h);
}

BENCHMARK(BM_BareRequestsAndRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaulScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Both names must be those of the functions registered above.
    test::print_ratio(rep, "hauling scan of 1,000 items", "BM_HaulScan", "BM_BareRequestsAndRows");
    benchmark::Shutdown();
    return 0;
}
