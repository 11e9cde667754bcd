/*
 * Runs the invention costing end to end on a small universe database, with one fake server for the
 * ESI lists and another for hub prices. The fixture seeds two candidates: Ion II, which can be
 * costed, and Legion Hull, whose relic has no seller. cost_invention_with then combines the
 * database, the cached price histories and the servers' replies with the inputs it is given. Each
 * test changes a reply, an input or a table and checks the counts, the row or the error that
 * follows. Replies are cached by the fake clock, so a new one counts only once that clock has
 * moved on.
 */
#include "app/industry/invention_cost.hpp"

#include "app/industry/industry_scan.hpp"
#include "app/industry/industry_state.hpp"
#include "app/readmodel/prices.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

constexpr int64_t kJita = 60003760, kAmarr = 60008494, kBuildSystem = 30000144;
constexpr int64_t kIon = 2001, kLegion = 2002, kRelic = 30000, kMechCore = 20171, kAmarrCore = 20172;

// Ion II: a T2 item from a T1 copy; its Amarr datacore sells only in Jita.
// Legion Hull: a T3 item from a relic that nobody sells.
constexpr std::string_view kUniverse =
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (1000, 'Ion I Blueprint', 1, 'Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (1001, 'Ion II Blueprint', 1, 'Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (1002, 'Legion Hull Blueprint', 1, 'Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (2001, 'Ion II', 2, 'Hybrid', 7, 'Module', 2, 1, 5, 1),"
    " (2002, 'Legion Hull', 3, 'Subsystem', 32, 'Subsystem', 14, 1, 5, 1),"
    " (30000, 'Intact Hull Section', 4, 'Hull Relic', 34, 'Ancient Relics', NULL, 1, 1, 1),"
    " (20171, 'Datacore - Mechanical Engineering', 5, 'Datacores', 17, 'Commodity', NULL, 1, 0.1, 1),"
    " (20172, 'Datacore - Amarr Starship Engineering', 5, 'Datacores', 17, 'Commodity', NULL, 1, 0.1, 1),"
    " (3392, 'Mechanical Engineering', 6, 'Science', 16, 'Skill', NULL, 1, 0.01, 0),"
    " (3408, 'Amarr Encryption Methods', 6, 'Science', 16, 'Skill', NULL, 1, 0.01, 0),"
    " (34201, 'Accelerant Decryptor', 7, 'Decryptors', 17, 'Commodity', NULL, 1, 0.1, 1);"
    "INSERT INTO bp_activity VALUES (1001, 'manufacturing', 600, 2001, 1), (1002, 'manufacturing', 600, 2002, 1);"
    "INSERT INTO bp_materials VALUES (1001, 34, 100), (1002, 34, 200);"
    "INSERT INTO inv_activity VALUES (1000, 1001, 10, 0.3, 100), (30000, 1002, 3, 0.26, 100);"
    "INSERT INTO inv_materials VALUES (1000, 20171, 2), (1000, 20172, 1), (30000, 20171, 3), (30000, 20172, 3);"
    "INSERT INTO inv_skills VALUES (1000, 3392, 1), (30000, 3392, 1), (30000, 3408, 1);";

// Puts another system first, with an invention index of 0.9, so a reader that took the first entry
// instead of the build system's would get a different cost. The second argument goes in as raw
// JSON, which lets a test pass a wrong shape.
std::string systems_reply(std::string_view cost_indices) {
    return fmt::format(R"([{{"solar_system_id":30000142,"cost_indices":[{{"activity":"invention","cost_index":0.9}}]}},)"
                       R"({{"solar_system_id":{},"cost_indices":{}}}])",
                       kBuildSystem, cost_indices);
}

class InventionCost : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    // Needs the address of esi, so it has to be declared after it: members are built in the order
    // they are declared.
    test::EsiTestEnv env{esi.base_url()};

    InventionCost() {
        // Points the price lookups at the second fake server, so it has to be set before the first
        // costing.
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_industry_state_for_tests();
        // The costing later opens the database by this same path, so the rows must be in place
        // before it runs.
        auto conn = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(conn.exec(kUniverse));
        const auto cache = core::open_static_cache();
        const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
        // The fake servers have no history reply set up, so the averages have to be in the cache
        // under each type's key. Both lie below the sell orders further down: 900,000 against
        // 1,000,000 for Ion II.
        for (auto [id, average] : {std::pair{kIon, 900'000.0}, std::pair{kLegion, 40'000'000.0}})
            MUST(core::ttl_put(cache, fmt::format("history:{}", id),
                               json::parse(fmt::format(R"([{{"date":"{}","average":{},"volume":300,"highest":0,"lowest":0}}])", today, average)),
                               86'400));
        esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([{"type_id":34,"adjusted_price":5}])"));
        esi.reply("GET", "/industry/systems", FakeReply::json(200, systems_reply(R"([{"activity":"invention","cost_index":0.05}])")));
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            const bool jita = test::query_value(req, "station") == std::to_string(kJita);
            json::object out;
            // Takes JSON values because counts and prices arrive as text for some types and as
            // numbers for others, and both forms have to be read.
            auto put = [&](int64_t id, json::value count, json::value min) {
                out[std::to_string(id)] = json::object{{"sell", json::object{{"orderCount", count}, {"min", min}}}};
            };
            put(34, "25", "4.5");
            put(kMechCore, 3, 100.0);
            // The Amarr reply has no entry for this datacore, which forces a second lookup in
            // Jita.
            if (jita) put(kAmarrCore, 2, "250");
            // Has a price but an order count of zero, so it is the count that tells whether anyone
            // sells.
            put(kRelic, "0", 1'000'000);   // no seller
            put(34201, 1, 5000);
            put(kIon, 4, 1'000'000);
            put(kLegion, 2, 50'000'000);
            return FakeReply::json(200, json::serialize(out));
        });
    }
    ~InventionCost() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
    }

    InventionInputs inputs() const {
        InventionInputs in;
        // Ion II needs only skill 3392, which Ann and Bo both have at 3. Legion Hull also needs
        // 3408, which only Bo has, so no candidate fails for lack of skills. Cy has neither and
        // can't invent.
        in.pilots = {{"Ann", {{3392, 3}}}, {"Bo", {{3392, 3}, {3408, 1}}}, {"Cy", {}}};
        in.sell_hub = domain::kTradeHubs[0];
        // Not the sell hub, so materials and products are priced at different stations.
        in.materials_hub = kAmarr;
        in.home_system = kBuildSystem;
        // The scan's manufacturing index. It differs from the 0.05 the server gives for invention,
        // so the two can be told apart in the cost.
        in.cost_index = 0.02;
        in.facility_tax = 0.01;
        in.fee_rate = 0.05;
        in.share = 0.1;
        return in;
    }
    // Counts the price requests to Jita that name the type. The id is matched as plain text within
    // the list, so use it only for an id that is not part of another one asked for.
    size_t jita_asks_for(int64_t type_id) const {
        size_t n = 0;
        for (const auto& r : fuzzwork.requests())
            if (test::query_value(r, "station") == std::to_string(kJita) &&
                test::query_value(r, "types").find(std::to_string(type_id)) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(InventionCost, CostsTheTradedCandidatesWithTheScansPilotsAndHubs) {
    const auto report = cost_invention_with(inputs());
    ASSERT_TRUE(report) << report.error().text;
    // Both candidates pass the skill check, and only one is left to cost.
    EXPECT_EQ(report->counts, (domain::InventionCounts{.candidates = 2, .need_skills = 0, .no_seller = 1, .lose_money = 0}))
        << "the relic nobody sells drops Legion Hull";
    ASSERT_EQ(report->rows.size(), 1u);
    const auto& ion = report->rows[0];
    EXPECT_EQ(ion.product, "Ion II");
    EXPECT_EQ(ion.tech, "T2");
    EXPECT_EQ(ion.inventor, "Bo") << "Ann and Bo tie; the later pilot invents";
    // The price used is the lower of the day's average, 900,000, and the lowest sell order,
    // 1,000,000.
    EXPECT_EQ(ion.sell_price, 900'000) << "the average, below the ask";
    EXPECT_EQ(ion.units_per_day, 10);
    EXPECT_EQ(report->trade_hub, "Jita");
    EXPECT_EQ(report->materials_hub, "Amarr");
    EXPECT_EQ(report->costed_at, env.clock.now());
    EXPECT_EQ(jita_asks_for(kAmarrCore), 1u) << "the datacore Amarr lacks is looked up in Jita";
}

TEST_F(InventionCost, TheInventionIndexFallsBackToTheScansManufacturingIndex) {
    struct Case {
        std::string what;
        FakeReply reply;
        bool fallback;
    };
    // An index counts whether it is written as 1 or as 0.3. A build system that lists only
    // manufacturing falls back to the scan's 0.02, not to the 0.3 in that reply, and a malformed
    // or refused list does the same instead of failing the costing.
    const Case cases[] = {
        {"integer index", FakeReply::json(200, systems_reply(R"([{"activity":"invention","cost_index":1}])")), false},
        {"float index", FakeReply::json(200, systems_reply(R"([{"activity":"invention","cost_index":0.3}])")), false},
        {"none for the system", FakeReply::json(200, systems_reply(R"([{"activity":"manufacturing","cost_index":0.3}])")), true},
        {"empty indices", FakeReply::json(200, systems_reply("[]")), true},
        {"indices not an array", FakeReply::json(200, systems_reply(R"({"activity":"invention"})")), true},
        {"not an array", FakeReply::json(200, R"({"solar_system_id":30000144})"), true},
        {"refused", test::FakeReply::json(503, R"({"error":"down"})"), true},
    };
    auto costed = [&](FakeReply reply) {
        env.clock.advance(kIndustryListSeconds + 1);   // past the cached systems reply
        esi.reply("GET", "/industry/systems", std::move(reply));
        auto report = cost_invention_with(inputs());
        // Gives -1 when there is no report or not exactly one row, so the checks for a cost above
        // zero catch a failed costing before costs are compared.
        return report && report->rows.size() == 1 ? report->rows[0].option.invention_cost : -1.0;
    };
    // The same index as the scan's manufacturing index costs what the fallback costs.
    const double at_scan_index =
        costed(FakeReply::json(200, systems_reply(R"([{"activity":"invention","cost_index":0.02}])")));
    ASSERT_GT(at_scan_index, 0);
    for (const auto& c : cases) {
        const double got = costed(c.reply);
        ASSERT_GT(got, 0) << c.what;
        // Exact comparison of doubles is meant here: the same index goes through the same
        // arithmetic and gives the same bits, while 1 or 0.3 gives another cost.
        EXPECT_EQ(got == at_scan_index, c.fallback) << c.what;
    }
}

// The relic has no seller, so it is a type that would be looked up again in Jita. With Jita
// already the materials hub, that second request would bring nothing new, and the count must stay
// at 1.
TEST_F(InventionCost, OneHubLooksUpNothingTwice) {
    auto in = inputs();
    in.materials_hub = kJita;
    const auto report = cost_invention_with(in);
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(jita_asks_for(kRelic), 1u);
    EXPECT_EQ(report->materials_hub, "Jita");
}

TEST_F(InventionCost, FailuresBeforeAnyCandidate) {
    // The fixture has reset the industry state, so there is no scan to take the inputs from.
    EXPECT_EQ(cost_invention().error().text, kRunIndustryScanFirstText);

    // Failed price requests are no error of the costing: it still returns a report, in which both
    // candidates count as having no seller.
    fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) { return FakeReply::text(503, "down"); });
    auto unpriced = cost_invention_with(inputs());
    ASSERT_TRUE(unpriced);
    EXPECT_EQ(unpriced->counts, (domain::InventionCounts{.candidates = 2, .no_seller = 2}));

    // Done last, because the table stays gone for the rest of the test. Missing invention data
    // does end in an error, unlike missing prices.
    MUST(MUST(core::open_universe_db(core::universe_db_path())).exec("DROP TABLE inv_activity"));
    EXPECT_EQ(cost_invention_with(inputs()).error().text, kNoInventionDataText);
}

}  // namespace
}  // namespace vantrel::app
