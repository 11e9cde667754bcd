// cost_invention_with over a generated star map of 4,000 invention activities
// (400 of them relics) for 20 pilots, every hub price, history and ESI list
// already cached, against its floor in the same run: one prepared statement per
// table stepped once into vectors, then the inventor choice and
// best_invention_option over the same inputs in memory.
#include "app/industry/invention_cost.hpp"
#include "app/readmodel/prices.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;
using test::kept_json;

// The id ranges must not overlap, because every item shares the type_info table and the one price
// object. Cores take 20,000 to 20,019, skills 3,300 to 3,309, and each of the three blocks of
// 4,000 starts 100,000 after the last.
constexpr int kActivities = 4000, kRelicEvery = 10, kPilots = 20, kDatacores = 20, kSkills = 10;
constexpr int64_t kFirstBp = 100'000, kFirstProductBp = 200'000, kFirstProduct = 300'000;
constexpr int64_t kFirstCore = 20'000, kFirstSkill = 3'300, kMinerals[] = {34, 35, 36, 37};
// The same id is written out in the /industry/systems reply below; change both together.
constexpr int64_t kBuildSystem = 30000142;

// The two fakes come before env, which needs the ESI address when it is constructed. The
// constructor then fills the database, the caches and the inputs, and ends with one full costing
// that proves and warms them.
struct World {
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    app::InventionInputs inputs;

    World() {
        // Set before anything asks for prices, so that hub price requests go to the local fake.
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        // All rows are gathered into one script and run in a single transaction at the end, which
        // saves a commit for each of the many thousands of inserts.
        std::string sql = "BEGIN;";
        boost::json::object prices;
        // Adds one entry to the aggregates reply, keyed by the type id as text. It captures the
        // object by reference, so the reply may only be serialized after the last call.
        auto price = [&](int64_t id, double p) {
            prices[std::to_string(id)] = boost::json::object{{"sell", boost::json::object{{"orderCount", 5}, {"min", p}}}};
        };
        for (int64_t m : kMinerals) {
            sql += fmt::format("INSERT INTO type_info VALUES ({0}, 'Mineral {0}', 18, 'Mineral', 4, 'Material', NULL, 1, "
                               "0.01, 1);", m);
            price(m, 5);
        }
        for (int i = 0; i < kDatacores; ++i) {
            sql += fmt::format("INSERT INTO type_info VALUES ({0}, 'Datacore {0}', 5, 'Datacores', 17, 'Commodity', NULL, "
                               "1, 0.1, 1);", kFirstCore + i);
            price(kFirstCore + i, 100 + i);
        }
        // Skills 0, 3, 6 and 9 are Encryption Methods and the others Engineering. An activity
        // takes three neighbouring skills, so most need one encryption skill and two others; where
        // i % 10 is 8 or 9 the range wraps and two of the three are encryption.
        for (int i = 0; i < kSkills; ++i)
            sql += fmt::format("INSERT INTO type_info VALUES ({}, '{} {}', 6, 'Science', 16, 'Skill', NULL, 1, 0.01, 0);",
                               kFirstSkill + i, i % 3 == 0 ? "Encryption Methods" : "Engineering", i);
        // Names come from the domain's own decryptor table, so the rows cannot drift from it.
        // Prices rise by 100 from 3,000, so no two decryptors cost the same.
        for (size_t d = 0; d < domain::kDecryptors.size(); ++d) {
            sql += fmt::format("INSERT INTO type_info VALUES ({}, '{}', 7, 'Decryptors', 17, 'Commodity', NULL, 1, 0.1, 1);",
                               34'200 + d, domain::kDecryptors[d].name);
            price(34'200 + static_cast<int64_t>(d), 3000 + 100 * static_cast<double>(d));
        }
        const auto cache = core::open_static_cache();
        // Taken from the environment's clock, so the history entry is dated today by the time the
        // test home uses, whatever the real date is.
        const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
        for (int i = 0; i < kActivities; ++i) {
            const bool relic = i % kRelicEvery == 0;
            const int64_t bp = kFirstBp + i, product_bp = kFirstProductBp + i, product = kFirstProduct + i;
            // Each activity adds three types: the source, the blueprint it invents and that
            // blueprint's product. The manufacturing row belongs to the invented blueprint, the
            // invention row to the source. A relic differs by its group name and by meta group 14
            // in place of 2.
            sql += fmt::format(
                "INSERT INTO type_info VALUES ({0}, 'Source {0}', 1, '{1}', 9, '{1}', NULL, 1, 0.01, 1),"
                " ({2}, 'Blueprint {2}', 1, 'Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
                " ({3}, 'Product {3}', 2, 'Module', 7, 'Module', {4}, 1, 5, 1);"
                "INSERT INTO bp_activity VALUES ({2}, 'manufacturing', 600, {3}, 1);"
                "INSERT INTO inv_activity VALUES ({0}, {2}, 10, 0.3, 100);",
                bp, relic ? "Ancient Relics" : "Blueprint", product_bp, product, relic ? 14 : 2);
            for (int k = 0; k < 3; ++k) {
                // For i = 19 the cores wrap round: 20,019, 20,000 and 20,001, in quantities 1, 2
                // and 3.
                sql += fmt::format("INSERT INTO inv_materials VALUES ({}, {}, {});", bp, kFirstCore + (i + k) % kDatacores,
                                   1 + k);
                // For i = 19 this asks for skill 3,309 at level 4, 3,300 at level 1 and 3,301 at
                // level 2.
                sql += fmt::format("INSERT INTO inv_skills VALUES ({}, {}, {});", bp, kFirstSkill + (i + k) % kSkills,
                                   1 + (i + k) % 4);
            }
            // Stored under the invented blueprint, as these are what its product is built from;
            // the datacores above are stored under the source.
            for (int64_t m : kMinerals) sql += fmt::format("INSERT INTO bp_materials VALUES ({}, {}, {});", product_bp, m, 100);
            price(product, 200'000 + 10 * i);
            // Among the sources only relics get a hub price; an ordinary source blueprint has none
            // in the reply.
            if (relic) price(bp, 20'000);
            // Puts each product's history straight into the cache, since the fake has no reply for
            // it. Daily volume runs from 60 to 240: i = 0 gives 60 and i = 6 gives 240.
            if (!core::ttl_put(cache, fmt::format("history:{}", product),
                               boost::json::parse(fmt::format(R"([{{"date":"{}","average":190000,"volume":{},"highest":0,"lowest":0}}])",
                                                              today, 30 * (2 + i % 7))),
                               1e9))
                die("no history");
        }
        sql += "COMMIT;";
        // The script creates no tables, so it relies on open_universe_db to have set up the
        // schema.
        auto conn = core::open_universe_db(core::universe_db_path());
        if (!conn || !conn->exec(sql)) die("the static data could not be written");

        // Serialized only here, once every price has been added; registered earlier, the reply
        // would lack the later ones.
        fuzzwork.reply("GET", "/aggregates/", test::FakeReply::json(200, boost::json::serialize(prices)));
        esi.reply("GET", "/markets/prices", kept_json(R"([{"type_id":34,"adjusted_price":5}])"));
        esi.reply("GET", "/industry/systems",
                  kept_json(R"([{"solar_system_id":30000142,"cost_indices":[{"activity":"invention","cost_index":0.04}]}])"));

        for (int p = 0; p < kPilots; ++p) {
            app::InventionPilot pilot{fmt::format("Pilot {}", p), {}};
            // Spreads levels 0 to 5 across pilots and skills, so that the choice of inventor
            // depends on the activity. Pilot 7, for instance, has skill 3,304 at level 5, since 11
            // % 6 is 5.
            for (int s = 0; s < kSkills; ++s) pilot.skills[kFirstSkill + s] = (p + s) % 6;
            inputs.pilots.push_back(std::move(pilot));
        }
        // Selling and buying use two different hubs, so prices for both have to be looked up.
        inputs.sell_hub = domain::kTradeHubs[0];
        inputs.materials_hub = domain::kTradeHubs[1].station_id;
        inputs.home_system = kBuildSystem;
        inputs.cost_index = 0.03;
        inputs.facility_tax = 0.01;
        inputs.fee_rate = 0.05;
        // Must stay last, as it needs everything above. It fetches and caches the prices ahead of
        // timing, and stops the program unless all 4,000 activities were candidates and at least
        // one row came out.
        auto report = app::cost_invention_with(inputs);
        if (!report || report->counts.candidates != kActivities || report->rows.empty()) die("the costing found nothing");
    }

    [[noreturn]] static void die(const char* why) {
        std::fprintf(stderr, "invention_cost_bench: %s\n", why);
        std::exit(1);
    }
};

World& world() {
    static World w;
    return w;
}

void BM_CostInvention4000(benchmark::State& state) {
    auto& w = world();
    // Counted after the warm-up in World. If the number has grown once the loop ends, some timed
    // pass fetched prices over HTTP and the result is marked as an error.
    const size_t asked = w.fuzzwork.requests().size();
    for (auto _ : state) {
        auto report = app::cost_invention_with(w.inputs);
        benchmark::DoNotOptimize(report);
    }
    if (w.fuzzwork.requests().size() != asked) state.SkipWithError("the hub prices were not warm");
}

using Rows3 = std::vector<std::tuple<int64_t, int64_t, int64_t>>;

// A failed prepare gives an empty list, and a failed step ends the list with the rows read so far,
// because value_or(false) treats an error like the end of the rows.
Rows3 step_three(core::DbConn& db, std::string_view sql) {
    Rows3 out;
    auto st = db.prepare(sql);
    while (st && st->step().value_or(false)) out.emplace_back(st->col_int(0), st->col_int(1), st->col_int(2));
    return out;
}

void BM_TablesOnceAndTheChoiceInMemory(benchmark::State& state) {
    auto& w = world();
    // Repeats the prices World put in the reply for minerals and datacores, the only ids the two
    // material tables refer to, so the lookups below find each one.
    std::unordered_map<int64_t, double> prices;
    for (int64_t m : kMinerals) prices[m] = 5;
    for (int i = 0; i < kDatacores; ++i) prices[kFirstCore + i] = 100 + i;
    std::vector<domain::Inventor> pilots;
    // Each Inventor keeps a pointer to the pilot's skills. The loop variable has to be a
    // reference, since a copy would be gone after its pass and leave the pointer dangling.
    for (const auto& p : w.inputs.pilots) pilots.push_back(domain::Inventor{p.name, &p.skills});
    for (auto _ : state) {
        // Connecting is part of each timed pass, as are preparing the statements and building the
        // maps.
        auto db = core::universe_db_connect();
        if (!db) state.SkipWithError("no static data");
        std::vector<std::tuple<int64_t, int64_t, int64_t, double>> activities;
        auto inv = db->prepare("SELECT bp_id, product_bp, runs, probability FROM inv_activity");
        while (inv && inv->step().value_or(false))
            activities.emplace_back(inv->col_int(0), inv->col_int(1), inv->col_int(2), inv->col_double(3));
        // The products, like the names below, play no part in the choice. They are read because
        // the floor covers one pass over each table, and DoNotOptimize at the end keeps them from
        // being dropped.
        const Rows3 products = step_three(*db, "SELECT bp_id, product_id, product_qty FROM bp_activity");
        std::unordered_map<int64_t, std::string> names;
        auto types = db->prepare("SELECT id, name, category_name FROM type_info");
        while (types && types->step().value_or(false)) names.emplace(types->col_int(0), types->col_text(1));
        const Rows3 inv_materials = step_three(*db, "SELECT bp_id, material_id, qty FROM inv_materials");
        const Rows3 inv_skills = step_three(*db, "SELECT bp_id, skill_id, level FROM inv_skills");
        const Rows3 bp_materials = step_three(*db, "SELECT bp_id, material_id, qty FROM bp_materials");

        // Groups the flat rows by blueprint, so the loop over the activities finds each one's
        // lines by key.
        std::unordered_map<int64_t, std::vector<domain::PricedLine>> cores, materials;
        std::unordered_map<int64_t, std::vector<domain::RequiredSkill>> skills;
        for (auto [bp, id, qty] : inv_materials) cores[bp].push_back({qty, prices[id]});
        for (auto [bp, id, qty] : bp_materials) materials[bp].push_back({qty, prices[id]});
        for (auto [bp, id, level] : inv_skills) skills[bp].push_back({id, static_cast<int32_t>(level)});
        double sum = 0;
        for (auto [bp, product_bp, runs, probability] : activities) {
            domain::InventionModel model;
            model.datacores = cores[bp];
            // Looked up by the invented blueprint, whereas datacores and skills go by the source.
            model.materials = materials[product_bp];
            model.base_chance = probability;
            model.base_runs = runs;
            model.unit_price = 200'000;
            domain::InventionCandidate c;
            c.skills = skills[bp];
            c.probability = probability;
            const auto split = domain::split_invention_skills(c.skills, {});
            // If no pilot qualifies, the model keeps its default skill levels and is still priced,
            // so every activity costs one call to best_invention_option.
            if (auto who = domain::find_inventor(pilots, c, split)) {
                model.science_a = who->levels.science_a;
                model.science_b = who->levels.science_b;
                model.encryption = who->levels.encryption;
            }
            if (auto o = domain::best_invention_option(model, {})) sum += o->profit_per_unit;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(products);
        benchmark::DoNotOptimize(names);
    }
}

BENCHMARK(BM_CostInvention4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesOnceAndTheChoiceInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both names must match the registered functions, with the full costing first and its floor
    // second.
    vantrel::test::print_ratio(reporter, "invention costing of 4,000 activities", "BM_CostInvention4000",
                               "BM_TablesOnceAndTheChoiceInMemory");
    benchmark::Shutdown();
    return 0;
}
