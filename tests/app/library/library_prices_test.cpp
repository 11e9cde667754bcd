/*
 * Checks how load_library_prices chooses between the prices kept in the library's database and a
 * fresh reading of two local HTTP fakes, one giving bids and the other averages. PriceWorld joins
 * the fakes, the environment and an open database. A test keeps a text, loads once at the fixed
 * time kNow, then compares the returned maps, the kept text and the number of requests. Kept and
 * fresh prices differ in value, so a wrong source shows up at once.
 */
#include "app/library/library_prices.hpp"

#include "app/library/library_store.hpp"
#include "app/readmodel/prices.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using domain::library::OreFact;
using test::FakeReply;
using test::FakeRequest;

// The half second reappears in kFreshText as 1700000000.5, so a time cut to whole seconds would
// fail the comparison.
constexpr double kNow = 1'700'000'000.5;
constexpr double kHour = 3600;

// Two ores, one with a material: the wanted ids are 9, 10 and 11.
const std::vector<OreFact> kOres = {{10, "Veldspar", "Veldspar", 0.1, 100, {{9, 400}}}, {11, "Gas", "Harvestable Cloud", 5, 1, {}}};

// The percentiles Fuzzwork gives: a text, a number, a text that is no number.
const std::map<int64_t, std::string> kPercentiles = {{9, "\"12.5\""}, {10, "20"}, {11, "\"lots\""}};

// Only the first two entries may count. The id written as 10.0 must not replace 21.5 with 5, type
// 99 isn't wanted, and type 11 comes once without a price and once with its id as a text, so it
// ends up with no average.
constexpr std::string_view kAverages =
    R"([{"type_id":9,"average_price":11},{"type_id":10,"average_price":21.5},{"type_id":10.0,"average_price":5},)"
    R"({"type_id":99,"average_price":1},{"type_id":11},{"type_id":"11","average_price":3}])";

// What every fresh reading of the services above gives.
const std::string kFreshText =
    R"({"at":1700000000.5,"averages":{"10":21.5,"9":11.0},"bids":{"10":20.0,"11":0.0,"9":12.5}})";

// Gives the ids in the order they were asked for, which lets a test check the sorting too. Without
// a "types=" in the query the result is empty.
std::vector<int64_t> asked_types(const FakeRequest& req) {
    std::vector<int64_t> ids;
    const size_t at = req.query.find("types=");
    if (at == std::string::npos) return ids;
    std::string list = req.query.substr(at + 6);
    // The commas may arrive escaped: "9%2C10%2C11" becomes "9,10,11" before the split below. Each
    // replacement shortens the text by one escape, so the loop ends.
    for (size_t comma; (comma = list.find("%2C")) != std::string::npos;) list.replace(comma, 3, ",");
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        ids.push_back(std::stoll(list.substr(start, end - start)));
        start = end + 1;
    }
    return ids;
}

// The order of the fields matters: env is built from the address of esi, so esi has to be declared
// before it.
struct PriceWorld {
    test::HttpFake fuzzwork;
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
    core::DbConn db;

    // `missing`: a type Fuzzwork leaves out of its answer.
    explicit PriceWorld(std::optional<int64_t> missing = std::nullopt, std::optional<FakeReply> averages = std::nullopt) {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        // The handler runs after the constructor has returned, so it holds its own copy of
        // `missing`.
        fuzzwork.on("GET", "/aggregates/", [missing](const FakeRequest& req) {
            std::string body;
            for (int64_t id : asked_types(req)) {
                // An empty optional equals no id, so without a missing type nothing is skipped.
                if (id == missing) continue;
                auto p = kPercentiles.find(id);
                // The percentile goes in as raw JSON. The quotes inside kPercentiles therefore
                // make 9 and 11 texts, while 10 stays a number.
                body += fmt::format("{}\"{}\":{{\"buy\":{{\"percentile\":{}}}}}", body.empty() ? "" : ",", id,
                                    p == kPercentiles.end() ? "1" : p->second);
            }
            return FakeReply::json(200, "{" + body + "}");
        });
        esi.reply("GET", "/markets/prices", averages.value_or(FakeReply::json(200, std::string(kAverages))));
        auto opened = open_library_db();
        EXPECT_TRUE(opened) << opened.error().text;
        if (opened) db = std::move(*opened);
    }
    ~PriceWorld() {
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
    }
    // One request to each service makes 2, and 0 proves that the kept prices served alone.
    size_t asked() const { return fuzzwork.count("GET", "/aggregates/") + esi.count("GET", "/markets/prices"); }
    std::optional<std::string> kept() { return library_kept_text(db, kKeptPrices); }
    bool warned() const {
        for (const std::string& line : env.log_lines())
            if (line == "WARN vantrel::library: Library: prices couldn't be read, the last ones stay") return true;
        return false;
    }
};

// The average of 1.0 for type 9 marks a kept text, because a fresh reading gives 11 for it.
std::string kept_at(double at, std::string_view bids) {
    return fmt::format(R"({{"at":{},"averages":{{"9":1.0}},"bids":{}}})", at, bids);
}

TEST(LibraryPrices, KeptPricesServeForADayWhileTheyHoldBids) {
    struct Case {
        std::string name;
        std::optional<std::string> kept;
        bool refreshed;
    };
    // The day is over at exactly 24 hours: 23 hours still serve, 24 don't. One bad bid spoils the
    // whole kept text, even beside a good one, and so does an empty set of bids.
    const Case cases[] = {
        {"none kept", std::nullopt, true},
        {"23 hours old", kept_at(kNow - 23 * kHour, R"({"9":5,"10":6,"11":7})"), false},
        {"24 hours old", kept_at(kNow - 24 * kHour, R"({"9":5,"10":6,"11":7})"), true},
        {"no bids", kept_at(kNow - kHour, "{}"), true},
        {"a bid named by no number", kept_at(kNow - kHour, R"({"9":5,"x":6})"), true},
        {"a bid that is a text", kept_at(kNow - kHour, R"({"9":5,"10":"6"})"), true},
        {"a time that is a text", R"({"at":"1700000000","averages":{},"bids":{"9":5}})", true},
        {"no JSON", "{", true},
        {"a negative id is still an id", kept_at(kNow - kHour, R"({"-9":5})"), false},
    };
    for (const Case& c : cases) {
        // A world for each case starts the request counts at zero.
        PriceWorld world;
        if (c.kept) ASSERT_TRUE(library_kept_put(world.db, kKeptPrices, *c.kept));
        LibraryPrices got = load_library_prices(world.db, kOres, kNow);
        if (c.refreshed) {
            const auto asked = world.fuzzwork.requests_to("GET", "/aggregates/");
            ASSERT_EQ(asked.size(), 1u) << c.name;
            EXPECT_TRUE(asked[0].query.starts_with("station=60003760&")) << asked[0].query;
            // Type 9 is only a material of ore 10, yet it comes first, since the ids are asked in
            // ascending order and not in the order of kOres.
            EXPECT_EQ(asked_types(asked[0]), (std::vector<int64_t>{9, 10, 11})) << c.name;
            EXPECT_EQ(world.esi.count("GET", "/markets/prices"), 1u) << c.name;
            // The keys are compared as texts, which puts "10" and "11" before "9".
            EXPECT_EQ(world.kept(), kFreshText) << c.name;
            // The text "12.5" is read as a number, and the text "lots" becomes a bid of 0 and
            // doesn't fail the reading.
            EXPECT_EQ(got.bids, (LibraryPriceMap{{9, 12.5}, {10, 20}, {11, 0}})) << c.name;
            EXPECT_EQ(got.averages, (LibraryPriceMap{{9, 11}, {10, 21.5}})) << c.name;
        } else {
            EXPECT_EQ(world.asked(), 0u) << c.name;
            EXPECT_EQ(world.kept(), c.kept) << c.name;
            EXPECT_EQ(got.averages, (LibraryPriceMap{{9, 1}})) << c.name;
        }
    }
}

TEST(LibraryPrices, FreshPricesThatFallShortLeaveTheKeptOnes) {
    // At 30 hours these prices are too old to serve by right, so each case below tries for fresh
    // ones first and falls back.
    const std::string kept = kept_at(kNow - 30 * kHour, R"({"9":5})");
    struct Case {
        std::string name;
        std::optional<int64_t> missing;
        std::optional<FakeReply> averages;
        // Only the last case gives its own list, an empty one. The others take kOres from here.
        std::vector<OreFact> ores = kOres;
    };
    // A type left out of the answer fails the reading, unlike a type whose percentile is
    // unreadable, which counts as 0 in the test above.
    const Case cases[] = {
        {"a type without a bid", 11, std::nullopt},
        {"ESI down", std::nullopt, test::esi_error(503, "down")},
        {"ESI gives no list", std::nullopt, FakeReply::json(200, R"({"type_id":9,"average_price":11})")},
        {"ESI gives none of the wanted types", std::nullopt, FakeReply::json(200, R"([{"type_id":99,"average_price":1}])")},
        {"no ores", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        PriceWorld world(c.missing, c.averages);
        ASSERT_TRUE(library_kept_put(world.db, kKeptPrices, kept));
        LibraryPrices got = load_library_prices(world.db, c.ores, kNow);
        EXPECT_TRUE(world.warned()) << c.name;
        EXPECT_EQ(world.kept(), kept) << c.name;
        EXPECT_EQ(got.bids, (LibraryPriceMap{{9, 5}})) << c.name;
        EXPECT_EQ(got.averages, (LibraryPriceMap{{9, 1}})) << c.name;
    }
}

TEST(LibraryPrices, AFreshReadingThatCantBeKeptIsDroppedQuietly) {
    PriceWorld world;
    const std::string kept = kept_at(kNow - 30 * kHour, R"({"9":5})");
    ASSERT_TRUE(library_kept_put(world.db, kKeptPrices, kept));
    // The trigger comes after the first put, which it would have refused too. From here on the
    // kept prices can be read but not replaced.
    ASSERT_TRUE(world.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON kept WHEN NEW.key = 'prices' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    LibraryPrices got = load_library_prices(world.db, kOres, kNow);
    // Both services answered well, so there is no warning, yet the caller gets the old bid of 5
    // and not the fresh 12.5: what couldn't be kept isn't handed out either.
    EXPECT_EQ(world.asked(), 2u);
    EXPECT_FALSE(world.warned());
    EXPECT_EQ(world.kept(), kept);
    EXPECT_EQ(got.bids, (LibraryPriceMap{{9, 5}}));
}

TEST(LibraryPrices, TheWantedIdsAreEveryOreAndMaterialOnceInOrder) {
    // Type 35 is a material of two ores, and 34 is both a material and an ore. Each may appear
    // once.
    const std::vector<OreFact> ores = {{30, "", "", 0, 1, {{34, 1}, {35, 1}}}, {20, "", "", 0, 1, {{35, 1}}}, {34, "", "", 0, 1, {}}};
    EXPECT_EQ(library_wanted_ids(ores), (std::vector<int64_t>{20, 30, 34, 35}));
    // Keys go out in byte order, "-1", "10", "9", and whole numbers get a decimal, so equal prices
    // give equal texts.
    EXPECT_EQ(kept_prices_text(5, {}, {{10, 1}, {9, 2.5}, {-1, 3}}), R"({"at":5.0,"averages":{},"bids":{"-1":3.0,"10":1.0,"9":2.5}})");
}

}  // namespace
}  // namespace vantrel::app
