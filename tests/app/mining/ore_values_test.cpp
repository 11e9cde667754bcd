/*
 * Values ores and hangar items against two fake HTTP servers, one for ESI and one for the hub's
 * price figures, with pilots in a temporary home. The constructor sets up prices, pilots and
 * replies; a test then stores a setting, calls the valuation and compares both the basis chosen
 * and the amount. The universe database is written only by the tests that want it, so the others
 * can show what is left without static data. Prices are kept outside the fixture and have to be
 * reset whenever a test needs them fetched anew.
 */
#include "app/mining/ore_values.hpp"

#include "app/readmodel/prices.hpp"
#include "app/sync/hub_valuation.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::OreBasis;
using domain::OreBasisKind;
using domain::OreValue;
using test::FakeReply;

constexpr int64_t kAnn = 91000001, kBo = 91000002, kCy = 91000003, kDi = 91000004;
constexpr int64_t kVeldspar = 1230, kCompressedVeldspar = 28430, kArkonor = 22, kCompressedArkonor = 28367,
                  kScordite = 1228, kOmber = 1227, kTritanium = 34, kPyerite = 35;

// Veldspar and its compressed form reprocess alike; compressed Arkonor gives less
// than Arkonor, so it never counts. Scordite comes one unit a batch; Omber has no
// hub price at all.
constexpr std::string_view kOreUniverse =
    "INSERT INTO type_info VALUES (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),"
    " (28430, 'Compressed Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.001, 1),"
    " (22, 'Arkonor', 450, 'Arkonor', 25, 'Asteroid', NULL, 100, 16, 1),"
    " (28367, 'Compressed Arkonor', 450, 'Arkonor', 25, 'Asteroid', NULL, 100, 0.16, 1),"
    " (1228, 'Scordite', 460, 'Scordite', 25, 'Asteroid', NULL, 0, 0.15, 1),"
    " (1227, 'Omber', 469, 'Omber', 25, 'Asteroid', NULL, 100, 0.6, 1),"
    " (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (3385, 'Reprocessing', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0.01, 0),"
    " (3389, 'Reprocessing Efficiency', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0.01, 0),"
    " (60377, 'Simple Ore Processing', 1218, 'Resource Processing', 16, 'Skill', NULL, 1, 0.01, 0),"
    " (27174, 'Beancounter Reprocessing RX-802', 300, 'Cyber Industry', 20, 'Implant', NULL, 1, 1, 1),"
    " (27175, 'Beancounter Reprocessing RX-804', 300, 'Cyber Industry', 20, 'Implant', NULL, 1, 1, 1);"
    "INSERT INTO reprocess VALUES (1230, 34, 400), (28430, 34, 400), (22, 35, 50), (22, 34, 100),"
    " (28367, 34, 99), (1228, 35, 5), (1228, 34, 10);"
    "INSERT INTO type_attrs VALUES (27174, 379, 2), (27175, 379, 4);";

// Buy percentiles at Jita: figures as texts and as numbers; Pyerite's buy side has no orders.
constexpr std::string_view kAggregates =
    R"({"1230":{"buy":{"percentile":"12","orderCount":"9"}},)"
    R"("28430":{"buy":{"percentile":13,"orderCount":2}},)"
    R"("22":{"buy":{"percentile":300,"orderCount":1}},)"
    R"("28367":{"buy":{"percentile":900,"orderCount":1}},)"
    R"("1228":{"buy":{"percentile":"30","orderCount":"5"}},)"
    R"("34":{"buy":{"percentile":"5","orderCount":"100"}},)"
    R"("35":{"buy":{"percentile":10,"orderCount":0}}})";

class OreValuesTest : public ::testing::Test {
protected:
    // The two servers come before env, since env's initializer already needs the address of the
    // ESI one.
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTestEnv env{esi.base_url()};

    OreValuesTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        // Drops prices left by an earlier test in the same process, so the figures below are
        // really fetched from these servers.
        reset_prices_for_tests();
        // Compressed Arkonor is listed at 900 against 300 for Arkonor itself. Were it wrongly
        // taken as an equal of the raw ore, the result would be three times too high and the tests
        // would see it.
        fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, std::string(kAggregates)));
        // Omber's only price is ESI's; an entry without an average has none.
        esi.reply("GET", "/markets/prices",
                  FakeReply::json(200, R"([{"type_id":1227,"average_price":7},{"type_id":34,"adjusted_price":4}])"));
        core::CharacterMap pilots;
        auto add = [&](int64_t id, std::string name, std::vector<std::string> scopes) {
            auto c = test::pilot_record(id, std::move(name));
            c.scopes = std::move(scopes);
            pilots[id] = c;
        };
        // Each pilot stands for one way of reading skills: Ann grants both scopes, Bo lacks the
        // one for implants, Cy grants nothing, and Di grants skills but gets an error from the
        // server.
        add(kAnn, "Ann", {std::string(kSkillsScope), std::string(kImplantsScope)});
        add(kBo, "Bo <b>", {std::string(kSkillsScope)});
        add(kCy, "Cy", {});
        add(kDi, "Di", {std::string(kSkillsScope)});
        // EXPECT and not ASSERT, because ASSERT returns from the function and doesn't compile in a
        // constructor.
        EXPECT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
        // Ann: 5 / 5 / 5 and a 2 % implant (the unknown one adds nothing); Bo 5 / 5 / 5 without
        // the implant scope; Di's skills don't answer.
        const std::string trained =
            R"({"skills":[{"skill_id":3385,"trained_skill_level":5},{"skill_id":3389,"trained_skill_level":5},)"
            R"({"skill_id":60377,"trained_skill_level":5}]})";
        esi.reply("GET", fmt::format("/characters/{}/skills", kAnn), FakeReply::json(200, trained));
        esi.reply("GET", fmt::format("/characters/{}/implants", kAnn), FakeReply::json(200, "[27174, 99]"));
        esi.reply("GET", fmt::format("/characters/{}/skills", kBo), FakeReply::json(200, trained));
        // An answer that must not be used. Its 4 % implant would put Bo above Ann's 2 %, so
        // reading it would change the pilot in the results.
        esi.reply("GET", fmt::format("/characters/{}/implants", kBo), FakeReply::json(200, "[27175]"));
        esi.reply("GET", fmt::format("/characters/{}/skills", kDi), test::esi_error(503, "down"));
    }
    // The servers stop before the prices are cleared, so figures from these fakes don't carry over
    // into the next test.
    ~OreValuesTest() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
    }
    // The inserts need their tables, so they rely on open_universe_db having made them. A failed
    // ASSERT ends only this function; the calling test goes on.
    static void write_universe() {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec(kOreUniverse));
    }
};

// Deliberately not in order of id, so the sorted list in the price request has to come from the
// code under test.
const std::vector<int64_t> kOres = {kVeldspar, kArkonor, kScordite, kOmber};

// 0.5 at a station × Reprocessing 5, Efficiency 5, Simple Ore Processing 5.
constexpr double kStationYield = 0.5 * 1.15 * 1.1 * 1.1;

// Each row stores its own setting, values the same four ores and expects one result for each: the
// highest of raw, compressed and reprocessed, or ESI's average where the hub has no price.
TEST_F(OreValuesTest, EachOreCountsAtWhatPaysMost) {
    write_universe();
    const OreValue average{{OreBasisKind::Average, 0, {}}, 7};
    struct Case {
        std::string_view what, setting;
        // In percent, and handed in with the call instead of being read from the setting. It
        // lowers each kind of value alike: 8 leaves a factor of 0.92, also on the average price.
        double sales_tax;
        std::vector<std::pair<int64_t, OreValue>> want;
    };
    // The winners by number for Veldspar, which is worth 12 raw and 13 compressed: Ann's yield of
    // 0.709665 gives 20 × 0.709665 = 14.19. Bo's gives 13.92, which still beats 13 before the
    // sales tax. The Tatara's yield is about 0.8714, so 0.9 × 20 × 0.8714 = 15.69. The refinery's
    // tax lowers the value only; the yield in the basis stays as it was before tax. Arkonor's
    // minerals bring at most 100 × 5 / 100 = 5 a unit, so it stays raw at 300.
    const std::vector<Case> cases = {
        {"no setting: compressed Veldspar, Arkonor raw (its compressed form differs)", "", 0,
         {{kVeldspar, {{OreBasisKind::Compressed, 0, {}}, 13}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite, {{OreBasisKind::Raw, 0, {}}, 30}},
          {kOmber, average}}},
        {"no compressing", R"({"compress":false})", 0,
         {{kVeldspar, {{OreBasisKind::Raw, 0, {}}, 12}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite, {{OreBasisKind::Raw, 0, {}}, 30}},
          {kOmber, average}}},
        // Veldspar: 400 Tritanium at 5 over 100 units, × 1.02 for Ann's implant: Ann beats Bo.
        // Scordite: one unit a batch; its Pyerite has no buy order, so 10 × 5.
        {"at a station", R"({"refinery":"npc","compress":false})", 0,
         {{kVeldspar, {{OreBasisKind::Reprocessed, kStationYield * 1.02, "Ann"}, 20 * kStationYield * 1.02}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite, {{OreBasisKind::Reprocessed, kStationYield * 1.02, "Ann"}, 50 * kStationYield * 1.02}},
          {kOmber, average}}},
        // Bo alone: the same skills without an implant, so 0.69575; his name as stored.
        {"the chosen pilot, 8 % sales tax", R"({"refinery":"npc","pilot":91000002})", 8,
         {{kVeldspar, {{OreBasisKind::Reprocessed, kStationYield, "Bo <b>"}, 20 * kStationYield * 0.92}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300 * 0.92}},
          {kScordite, {{OreBasisKind::Reprocessed, kStationYield, "Bo <b>"}, 50 * kStationYield * 0.92}},
          {kOmber, {{OreBasisKind::Average, 0, {}}, 7 * 0.92}}}},
        {"the chosen pilot can't be read", R"({"refinery":"npc","pilot":91000004,"compress":false})", 0,
         {{kVeldspar, {{OreBasisKind::Raw, 0, {}}, 12}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite, {{OreBasisKind::Raw, 0, {}}, 30}},
          {kOmber, average}}},
        {"a refinery tax of 150 % is worth nothing", R"({"refinery":"npc","tax_pct":150,"compress":false})", 0,
         {{kVeldspar, {{OreBasisKind::Raw, 0, {}}, 12}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite, {{OreBasisKind::Raw, 0, {}}, 30}},
          {kOmber, average}}},
        // A Tatara with a Tech II rig in null-sec and 10 % tax: 1.055 × 1.12 × 0.53 × the skills.
        {"a Tatara", R"({"refinery":"tatara","rig":"t2","space":"null","tax_pct":10,"pilot":91000002})", 0,
         {{kVeldspar,
           {{OreBasisKind::Reprocessed, 1.055 * 1.12 * 0.53 * 1.15 * 1.1 * 1.1, "Bo <b>"},
            0.9 * 20 * 1.055 * 1.12 * 0.53 * 1.15 * 1.1 * 1.1}},
          {kArkonor, {{OreBasisKind::Raw, 0, {}}, 300}},
          {kScordite,
           {{OreBasisKind::Reprocessed, 1.055 * 1.12 * 0.53 * 1.15 * 1.1 * 1.1, "Bo <b>"},
            0.9 * 50 * 1.055 * 1.12 * 0.53 * 1.15 * 1.1 * 1.1}},
          {kOmber, average}}},
    };
    for (const auto& c : cases) {
        // JSON null stands for a row without a setting: it isn't an object, so the defaults apply,
        // with compressing on and no refinery.
        if (c.setting.empty())
            test::put_raw_setting(kOreValueSettingKey, "null");
        else
            test::put_raw_setting(kOreValueSettingKey, c.setting);
        const auto got = reprocess_yield(kOres, c.sales_tax);
        // The same size, together with the contains check for each id, also rules out extra ores.
        // Both are ASSERTs because at() below would throw on a missing one.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (const auto& [id, want] : c.want) {
            ASSERT_TRUE(got.contains(id)) << c.what << " " << id;
            const OreValue& v = got.at(id);
            EXPECT_EQ(v.basis.kind, want.basis.kind) << c.what << " " << id;
            EXPECT_EQ(v.basis.pilot, want.basis.pilot) << c.what << " " << id;
            // The expected products are multiplied in a different order than the code may use, so
            // the last bits can differ; kind and pilot are compared exactly.
            EXPECT_NEAR(v.basis.yield, want.basis.yield, 1e-12) << c.what << " " << id;
            EXPECT_NEAR(v.value, want.value, 1e-9) << c.what << " " << id;
        }
    }
    // Cy's login lacks the skills scope: he is never asked.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/skills", kCy)), 0u);
    // Bo's implants need a scope he didn't grant.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/implants", kBo)), 0u);
    // One price request: every ore, the usable compressed form and the minerals, sorted.
    const auto asked = fuzzwork.requests_to("GET", "/aggregates/");
    // Guards the index below, which would be undefined on an empty list.
    ASSERT_FALSE(asked.empty());
    // This is the request of the first row, since the constructor cleared the prices. It names
    // Tritanium and Pyerite although that row has no refinery. 28367 is absent: compressed Arkonor
    // gives 99 Tritanium and no Pyerite, against 100 and 50 from the raw ore.
    EXPECT_EQ(asked[0].query, "station=60003760&types=22%2C34%2C35%2C1227%2C1228%2C1230%2C28430");
}

TEST_F(OreValuesTest, WithoutStaticDataOnlyRawAndAverageRemain) {
    // Without ores there is nothing to price, so neither server may be asked. This has to come
    // before the next call, which does send requests.
    EXPECT_TRUE(reprocess_yield({}, 0).empty());
    EXPECT_TRUE(fuzzwork.requests().empty());
    EXPECT_TRUE(esi.requests().empty());

    // A refinery is chosen, yet without the database there are no batch sizes or minerals to work
    // with, so the pilots' skills aren't requested either.
    test::put_raw_setting(kOreValueSettingKey, R"({"refinery":"npc"})");
    const auto got = reprocess_yield(kOres, 0);
    // Raw at 12 although compressing is on by default: finding the compressed form at 13 takes the
    // static data.
    EXPECT_EQ(got.at(kVeldspar), (OreValue{{OreBasisKind::Raw, 0, {}}, 12}));
    EXPECT_EQ(got.at(kOmber), (OreValue{{OreBasisKind::Average, 0, {}}, 7}));
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/skills", kAnn)), 0u);
    // Looking for the database must not create it, or a later look would find an empty one.
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));
}

TEST_F(OreValuesTest, HangarsValueOreAtItsBestBasis) {
    // Without the static data an ore is priced like any item, and no file is made.
    fuzzwork.reply("GET", "/aggregates/",
                   FakeReply::json(200, R"({"1230":{"sell":{"min":15,"orderCount":3},"buy":{"max":11,"orderCount":2,)"
                                        R"("percentile":12}},"34":{"sell":{"min":6,"orderCount":3},)"
                                        R"("buy":{"max":5,"percentile":5,"orderCount":100}}})"));
    const std::vector<int64_t> ids = {kTritanium, kVeldspar};
    auto got = value_items_at_hub(ids);
    // 15 is the lowest sell price in the reply, so neither the highest buy order at 11 nor the
    // percentile at 12 was used.
    EXPECT_EQ(got.unit_prices.at(kVeldspar), 15);
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));

    write_universe();
    // Without this the second valuation could work from prices fetched by the first.
    reset_prices_for_tests();
    test::put_raw_setting(kOreValueSettingKey, R"({"refinery":"npc","compress":false})");
    got = value_items_at_hub(ids);
    EXPECT_TRUE(got.all_priced);
    // Ann's yield again: 20 × 0.709665 = 14.19, above the raw percentile of 12. The expected
    // figure has no sales tax in it, and it is lower than the sell price of 15 used before, so the
    // ore's basis replaces the ordinary price even when that is higher.
    EXPECT_NEAR(got.unit_prices.at(kVeldspar), 20 * kStationYield * 1.02, 1e-9);
    EXPECT_EQ(got.unit_prices.at(kTritanium), 5);
}

}  // namespace
}  // namespace vantrel::app
