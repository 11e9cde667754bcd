// The Assets tab's body over 20,000 assets in 40 places (one of them another
// hub's station, so it is judged for hauling), with names, prices, item sizes
// and routes all answered locally once the first render has learnt them,
// against its floor in the same run: parsing the same reply text into JSON.
#include "app/character/assets_panel.hpp"
#include "app/readmodel/prices.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <cstdlib>

namespace {

using namespace vantrel;
namespace json = boost::json;

// The 40 containers are included, which leaves 19,960 ordinary items.
constexpr int kAssets = 20'000;
constexpr int kPlaces = 40;
constexpr int kTypes = 2'000;
constexpr int64_t kFirstType = 100'000;
constexpr int64_t kFirstStation = 60'000'001;   // the last place is Amarr's hub station instead
constexpr int64_t kAmarrStation = 60008494;

[[noreturn]] void die(std::string_view why) {
    fmt::print(stderr, "assets bench setup failed: {}\n", why);
    std::abort();
}

// Places 0 to 38 are stations 60,000,001 to 60,000,039; place 39 is the Amarr station.
int64_t place_id(int p) { return p == kPlaces - 1 ? kAmarrStation : kFirstStation + p; }

// Holds two fake servers, one for ESI and one for the market prices, with the assets both as text
// and as parsed JSON. esi has to be declared before env, which takes its address. The constructor
// fills the database, the replies and the settings before the first render, because that render is
// what learns from them.
struct World {
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    core::EsiClient client;
    std::string reply_text;
    json::value reply;

    World() {
        // Points the price lookups at the second fake; set before anything asks for a price.
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        app::reset_prices_for_tests();
        std::string types_sql, info_sql;
        json::object records;
        for (int t = 0; t < kTypes; ++t) {
            const int64_t id = kFirstType + t;
            types_sql += fmt::format("{}({}, 'Item {}', 18, 0.5)", t ? "," : "", id, t);
            // Sizes run from 0.1 to 5.0 and repeat every 50 types: type 57 gets 0.1 * (7 + 1) =
            // 0.8.
            info_sql += fmt::format("{}({}, 'Item {}', 18, 'G', 4, 'C', NULL, 1, {}, 1)", t ? "," : "", id, t, 0.1 * (t % 50 + 1));
            // The lowest sell price is a JSON number and the highest buy price a string, so the
            // price reader meets both forms. Selling stays 2 above buying: type 5 has 15 and 13.
            records[std::to_string(id)] = json::object{{"sell", json::object{{"min", 10.0 + t}, {"orderCount", 5}}},
                                                       {"buy", json::object{{"max", std::to_string(8.0 + t)}, {"orderCount", 5}}}};
        }
        {
            auto conn = core::open_universe_db(core::universe_db_path());
            if (!conn) die(conn.error().text);
            // Three systems in a line, Amarr, Mid and Jita, with each gate entered in both
            // directions, so the two hubs are two jumps apart either way.
            if (!conn->exec("INSERT INTO market_types VALUES " + types_sql + "; INSERT INTO type_info VALUES " + info_sql +
                            "; INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.95, NULL),"
                            " (30002187, 'Amarr', 2, 10000043, 1.0, NULL), (30000001, 'Mid', 1, 10000002, 0.9, NULL);"
                            "INSERT INTO gates VALUES (30002187, 30000001), (30000001, 30002187), (30000001, 30000142),"
                            " (30000142, 30000001);"))
                die("the static data could not be written");
        }
        const std::string body = json::serialize(records);
        // The same body answers whichever types are asked for; it holds all 2,000 of them.
        fuzzwork.reply("GET", "/aggregates/", test::FakeReply::json(200, body));
        esi.reply("GET", "/markets/prices", test::FakeReply::json(200, "[]"));
        // Builds each name from the id in the request, so any station can be named without a
        // table.
        esi.on("POST", "/universe/names", [](const test::FakeRequest& req) {
            json::array out;
            const json::value ids = json::parse(req.body);
            for (const auto& v : ids.as_array())
                out.push_back(json::object{{"category", "station"}, {"id", v}, {"name", fmt::format("Station {}", v.to_number<int64_t>())}});
            return test::FakeReply::json(200, json::serialize(out));
        });
        test::put_raw_setting("trader_fees", R"({"broker_pct":3,"sales_tax_pct":5})");
        test::put_raw_setting("industry", "{}");

        // A container in every place, and every fifth item inside one.
        json::array assets;
        // Containers come first and get ids from 1,000,000 up, which the items below use as their
        // location_id.
        for (int p = 0; p < kPlaces; ++p)
            assets.push_back(json::object{{"item_id", 1'000'000 + p}, {"type_id", kFirstType}, {"location_id", place_id(p)},
                                          {"quantity", 1}, {"is_singleton", true}});
        for (int i = 0; assets.size() < kAssets; ++i) {
            const int p = i % kPlaces;
            // An i that divides by 5 goes into the container of its place: i = 45 gives place 5
            // and container 1,000,005. As 40 is a multiple of 5, the nested items all fall in
            // places 0, 5, 10 and so on up to 35, and the Amarr station holds its items directly.
            const int64_t where = i % 5 == 0 ? 1'000'000 + p : place_id(p);
            assets.push_back(json::object{{"item_id", 2'000'000 + i},
                                          {"type_id", kFirstType + (i * 7) % kTypes},
                                          {"location_id", where},
                                          {"location_flag", "Hangar"},
                                          {"location_type", "station"},
                                          {"quantity", 1 + i % 100},
                                          {"is_singleton", false}});
        }
        // The text is kept for the floor, which parses it; the panel gets the parsed value, so its
        // time does not include the parsing.
        reply_text = json::serialize(assets);
        reply = json::parse(reply_text);
        client = core::esi_client_public().value();
        // Learns the names and prices the measured renders then read locally.
        const std::string first = app::render_assets_panel(client, reply);
        // This is place 0, so finding its name shows that the name lookup and the rendering both
        // worked.
        if (first.find("Station 60000001") == std::string::npos) die(first.substr(0, 300));
    }
    // The prices are kept outside this object, so they are cleared here as well as at the start.
    ~World() { app::reset_prices_for_tests(); }
};

// One world for both benchmarks, since the library may call each function several times while it
// settles on an iteration count.
World& world() {
    static World w;
    return w;
}

void BM_AssetsPanel(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::string html = app::render_assets_panel(w.client, w.reply);
        // Keeps the compiler from dropping a render whose result is not used.
        benchmark::DoNotOptimize(html);
    }
}

void BM_ParseAssetsReply(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // The value is also destroyed in each turn, so the floor covers building and freeing the
        // whole tree.
        json::value v = json::parse(w.reply_text);
        benchmark::DoNotOptimize(v);
    }
}

// The "/real_time" in main's lookup comes from UseRealTime; dropping it here would leave
// print_ratio without a matching name.
BENCHMARK(BM_ParseAssetsReply)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetsPanel)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The panel's time is set against the parse time from the same run, so it comes after both
    // have reported to rep.
    test::print_ratio(rep, "assets panel", "BM_AssetsPanel/real_time", "BM_ParseAssetsReply/real_time");
    benchmark::Shutdown();
    return 0;
}
