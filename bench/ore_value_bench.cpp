// reprocess_yield for 60 ores (three minerals each, a compressed form each) with
// three reprocessing pilots, every ESI reply and hub price already in memory,
// against its floor in the same run: the same static-data statements, prepared
// once and stepped for the same ids, plus the same price lookups in a hash map.
#include "app/mining/ore_values.hpp"
#include "app/readmodel/prices.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;
using test::kept_json;

// World writes the static data, gives one loopback fake the pilots' skills and implants and
// another the prices, stores the pilots and a setting, and then values the ores once so that the
// timed calls find the prices in memory. The measured benchmark repeats that call and checks that
// the price fake was not asked again. The floor runs its own statements on the same database with
// a price map of its own, so it touches neither fake.
constexpr int kOres = 60;
// A compressed form's id is its ore's id plus 100,000, as in 500,007 and 600,007. The floor's
// price map relies on this fixed gap.
constexpr int64_t kFirstOre = 500'000, kFirstCompressed = 600'000;
constexpr int64_t kMinerals[] = {34, 35, 36, 37, 38, 39, 40, 11399};

struct World {
    // Must stay ahead of env, whose initialiser takes this fake's address; members are built in
    // the order they are declared.
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    std::vector<int64_t> ids;

    World() {
        // Points price requests at the second fake, so it has to come before the first valuation
        // at the end of this constructor.
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        // The three skill ids are the ones the pilots' skill replies name below, and 27174 is the
        // id in their implant replies. The ore rows are appended to this string and everything is
        // executed in one call.
        std::string sql =
            "INSERT INTO type_info VALUES (3385, 'Reprocessing', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0, 0),"
            " (3389, 'Reprocessing Efficiency', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0, 0),"
            " (60377, 'Simple Ore Processing', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0, 0);"
            "INSERT INTO type_attrs VALUES (27174, 379, 2);";
        std::string prices = "{";
        // Appends one type's entry to the JSON object. The comma is left out while the string is
        // still just the opening brace, so the first entry has none before it.
        auto price = [&](int64_t id, double p) {
            prices += fmt::format(R"({}"{}":{{"buy":{{"percentile":{},"orderCount":5}}}})", prices.size() > 1 ? "," : "",
                                  id, p);
        };
        // The price is 5 plus the id's remainder by 7: mineral 34 gets 11 and mineral 35 gets 5.
        for (int64_t m : kMinerals) price(m, 5 + static_cast<double>(m % 7));
        for (int i = 0; i < kOres; ++i) {
            const int64_t ore = kFirstOre + i, compressed = kFirstCompressed + i;
            ids.push_back(ore);
            // The floor finds the compressed form by the prefix Compressed before the ore's full
            // name and by an equal portion, so both rows must keep the same number in the name and
            // the same 100.
            sql += fmt::format(
                "INSERT INTO type_info VALUES ({0}, 'Veldspar {1}', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),"
                " ({2}, 'Compressed Veldspar {1}', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.001, 1);",
                ore, i, compressed);
            for (int k = 0; k < 3; ++k) {
                // Takes three neighbouring entries and wraps at the end of the list, so the three
                // always differ. Ore 6 gets 40, 11399 and 34, in quantities of 100, 110 and 120,
                // and its compressed form gets the same.
                const int64_t mineral = kMinerals[(i + k) % std::size(kMinerals)];
                sql += fmt::format("INSERT INTO reprocess VALUES ({0}, {2}, {3}), ({1}, {2}, {3});", ore, compressed,
                                   mineral, 100 + 10 * k);
            }
            price(ore, 10 + i % 5);
            price(compressed, 11 + i % 3);
        }
        prices += "}";
        auto conn = core::open_universe_db(core::universe_db_path());
        if (!conn || !conn->exec(sql)) die("the static data could not be written");

        // This single reply holds all 128 prices: 8 minerals, 60 ores and 60 compressed forms.
        fuzzwork.reply("GET", "/aggregates/", test::FakeReply::json(200, prices));
        core::CharacterMap pilots;
        for (int64_t id : {92000001, 92000002, 92000003}) {
            auto c = test::pilot_record(id, fmt::format("Pilot {}", id));
            c.scopes = {std::string(app::kSkillsScope), std::string(app::kImplantsScope)};
            pilots[id] = c;
            // The level of skill 3385 comes from the pilot's id and differs between them: 3 for
            // 92000001, 4 for 92000002 and 5 for 92000003.
            esi.reply("GET", fmt::format("/characters/{}/skills", id),
                      kept_json(fmt::format(R"({{"skills":[{{"skill_id":3385,"trained_skill_level":{}}},)"
                                            R"({{"skill_id":3389,"trained_skill_level":4}},)"
                                            R"({{"skill_id":60377,"trained_skill_level":3}}]}})",
                                            id % 3 + 3)));
            esi.reply("GET", fmt::format("/characters/{}/implants", id), kept_json("[27174]"));
        }
        if (!core::write_character_records(core::config()->characters_file, pilots)) die("no characters file");
        test::put_raw_setting(app::kOreValueSettingKey, R"({"refinery":"npc"})");
        // This untimed call brings the prices into memory, so it must follow the replies, the
        // pilots, the setting and the static data. The size check stops the run if the result does
        // not have one entry per ore.
        if (app::reprocess_yield(ids, 0).size() != ids.size()) die("not every ore was valued");
    }

    [[noreturn]] static void die(const char* why) {
        std::fprintf(stderr, "ore_value_bench: %s\n", why);
        std::exit(1);
    }
};

World& world() {
    static World w;
    return w;
}

void BM_ReprocessYield60Ores(benchmark::State& state) {
    auto& w = world();
    // Counted after world() returns, because building the World has already asked for prices. An
    // unchanged count after the loop shows that no timed call went out for them.
    const size_t asked = w.fuzzwork.count("GET", "/aggregates/");
    for (auto _ : state) {
        auto values = app::reprocess_yield(w.ids, 0);
        benchmark::DoNotOptimize(values);
    }
    if (w.fuzzwork.count("GET", "/aggregates/") != asked) state.SkipWithError("the hub prices were not warm");
}

void BM_SameStatementsAndLookups(benchmark::State& state) {
    auto& w = world();
    std::unordered_map<int64_t, double> prices;
    // Flat prices will do, since only the cost of the lookups matters here. The map holds every id
    // looked up later, so operator[] inserts nothing during timing.
    for (int64_t m : kMinerals) prices[m] = 5;
    for (int64_t id : w.ids) prices[id] = prices[id + (kFirstCompressed - kFirstOre)] = 10;
    for (auto _ : state) {
        // The connection and the four statements are made afresh in each iteration, so their cost
        // counts in the floor; within it each statement is reused for all 60 ores.
        auto db = core::universe_db_connect();
        if (!db) state.SkipWithError("no static data");
        auto names = db->prepare("SELECT name, id FROM type_info WHERE category_id = 16");
        auto ore_row = db->prepare("SELECT name, group_name, portion FROM type_info WHERE id = ?1");
        auto materials = db->prepare("SELECT material_id, qty FROM reprocess WHERE type_id = ?1 ORDER BY material_id");
        auto compressed = db->prepare("SELECT id FROM type_info WHERE name = ?1 AND portion = ?2 AND market = 1");
        if (!names || !ore_row || !materials || !compressed) state.SkipWithError("a statement failed");
        double sum = 0;
        while (names->step().value_or(false)) sum += static_cast<double>(names->col_int(1));
        // Adds quantity times price over one type's materials. It serves both the ore and its
        // compressed form with one statement, hence the reset before the new id is bound.
        auto each_material = [&](int64_t id) {
            materials->reset();
            materials->bind(1, id);
            while (materials->step().value_or(false))
                sum += static_cast<double>(materials->col_int(1)) * prices[materials->col_int(0)];
        };
        for (int64_t id : w.ids) {
            ore_row->reset();
            ore_row->bind(1, id);
            if (!ore_row->step().value_or(false)) continue;
            const std::string name = ore_row->col_text(0);
            const int64_t portion = ore_row->col_int(2);
            each_material(id);
            compressed->reset();
            compressed->bind(1, "Compressed " + name).bind(2, portion);
            if (compressed->step().value_or(false)) {
                const int64_t cid = compressed->col_int(0);
                each_material(cid);
                sum += prices[cid];
            }
            sum += prices[id];
        }
        // Everything read above feeds into sum, so keeping it alive stops the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ReprocessYield60Ores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameStatementsAndLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio is looked up by benchmark name, so renaming a function means changing its string
    // here too.
    vantrel::test::print_ratio(reporter, "ore values of 60 ores", "BM_ReprocessYield60Ores",
                               "BM_SameStatementsAndLookups");
    benchmark::Shutdown();
    return 0;
}
