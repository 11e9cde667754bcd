#include "app/lp/lp_scan.hpp"

#include "app/readmodel/prices.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAnn = 90000001, kBo = 90000002, kCy = 90000003;

class LpScanTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTestEnv env{esi.base_url()};
    core::CharacterMap pilots;

    LpScanTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    ~LpScanTest() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    void add(int64_t id, std::string name, bool scope, std::string role = "") {
        auto c = test::pilot_record(id, std::move(name), "Main", std::move(role));
        if (scope) c.scopes.push_back(std::string(kLpScope));
        pilots[id] = c;
    }
    void save() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }
};

TEST_F(LpScanTest, WithoutBalancesTheScanFailsWithItsText) {
    save();
    auto got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kNoLpText);

    // A pilot without the scope is skipped silently; one whose read fails warns.
    add(kAnn, "Ann", false);
    add(kBo, "Bo", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kBo), test::esi_error(503, "down"));
    got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with("Bo LP: ")) << got.error();
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 0u);
}

TEST_F(LpScanTest, StoresAndCorporationsAreReadOnceADay) {
    add(kAnn, "Ann", true, "trader");
    add(kCy, "Cy", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":1500},)"
                                   R"({"corporation_id":1000036,"loyalty_points":0},)"
                                   R"({"corporation_id":1000037,"loyalty_points":2.5}])"));
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kCy),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":20},)"
                                   R"({"corporation_id":1000040,"loyalty_points":7}])"));
    esi.reply("GET", "/universe/factions", FakeReply::json(200, R"([{"faction_id":500001,"name":"Caldari State"}])"));
    esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy","faction_id":500001})"));
    esi.reply("GET", "/corporations/1000040", FakeReply::json(200, R"({"name":"Nobody"})"));
    esi.reply("GET", "/loyalty/stores/1000035/offers",
              FakeReply::json(200, R"([{"offer_id":1,"type_id":34,"lp_cost":100,"isk_cost":1000,"quantity":0}])"));
    esi.reply("GET", "/loyalty/stores/1000040/offers", test::esi_error(404, "no store"));

    for (int scan = 0; scan < 2; ++scan) {
        auto got = build_lp_snapshot();
        ASSERT_FALSE(got);   // no static data here: no item is known, so Fuzzwork prices nothing
        EXPECT_EQ(got.error(), "Couldn't read Jita prices from Fuzzwork. Try Rescan in a minute.");
    }
    for (const char* route : {"/universe/factions", "/corporations/1000035", "/corporations/1000040",
                              "/loyalty/stores/1000035/offers", "/loyalty/stores/1000040/offers"})
        EXPECT_EQ(esi.count("GET", route), 1u) << route;
    EXPECT_EQ(esi.count("GET", "/corporations/1000036"), 0u);
    EXPECT_EQ(esi.count("GET", "/corporations/1000037"), 0u);
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 2u);

    // The 404 store was kept as an empty list.
    auto store = cached_public_get("lpoffers:1000040", kLpOffersSeconds, "/loyalty/stores/1000040/offers");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->is_array() && store->get_array().empty());
    EXPECT_EQ(esi.count("GET", "/loyalty/stores/1000040/offers"), 1u);
}

TEST_F(LpScanTest, CachedPublicGetKeepsNothingOfAFailure) {
    esi.reply("GET", "/corporations/5", test::esi_error(503, "down"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_GE(esi.count("GET", "/corporations/5"), 2u);
}

}  // namespace
}  // namespace vantrel::app
