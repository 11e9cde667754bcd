/*
 * Checks the functions that turn ESI answers and database rows into the lookups an industry scan
 * works with, such as prices, asset counts and station data. The first tests feed literal JSON
 * with malformed entries mixed in, to pin down what a reader keeps, defaults or drops.
 * SingleValues runs queries against an in-memory SQLite database. CachedReads talks to a fake HTTP
 * server under a movable clock and counts requests, which is how a cached answer is told from a
 * new one.
 */
#include "app/industry/scan_readers.hpp"

#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/lp/lp_offers.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

TEST(IndustryReaders, PricesAndCostIndicesFromEsiLists) {
    // A repeated type keeps its last price, so 34 ends at 5. A missing price reads as 0, and so
    // does a type_id given as a string, which is how the price of 1 lands under key 0.
    EXPECT_EQ(collect_adjusted_prices(json::parse(R"([{"type_id":34,"adjusted_price":4.5},{"type_id":35},)"
                                                  R"({"type_id":36,"adjusted_price":7},{"type_id":34,"adjusted_price":5},)"
                                                  R"({"type_id":"37","adjusted_price":1}])")),
              (domain::PriceMap{{34, 5}, {35, 0}, {36, 7}, {0, 1}}));
    EXPECT_TRUE(collect_adjusted_prices(json::parse(R"({"type_id":34})")).empty());

    const auto systems = json::parse(
        R"([{"solar_system_id":1,"cost_indices":[{"activity":"invention","cost_index":0.2},)"
        R"({"activity":"manufacturing","cost_index":0.05},{"activity":"manufacturing","cost_index":0.9}]},)"
        R"({"solar_system_id":2,"cost_indices":[{"activity":"copying","cost_index":0.1}]},)"
        R"({"solar_system_id":3,"cost_indices":[{"activity":"manufacturing","cost_index":1}]},)"
        R"({"solar_system_id":4,"cost_indices":{"activity":"manufacturing"}},)"
        R"({"solar_system_id":5,"cost_indices":[{"activity":"manufacturing"}]}])");
    // Here the first match wins, unlike with the prices above: system 1 keeps 0.05, not 0.9.
    // Systems 2 and 4 drop out, having no manufacturing entry or no list to look in, while system
    // 5 has the entry without a number and stays with 0.
    EXPECT_EQ(manufacturing_cost_indices(systems, kManufacturingActivity),
              (std::unordered_map<int64_t, double>{{1, 0.05}, {3, 1}, {5, 0}}));
    EXPECT_EQ(manufacturing_cost_indices(systems, kInventionActivity), (std::unordered_map<int64_t, double>{{1, 0.2}}));
}

TEST(IndustryReaders, AssetIndexAndHolders) {
    const auto list = json::parse(R"([{"item_id":1,"location_id":60003760,"location_type":"station"},)"
                                  R"({"item_id":2,"location_id":1},{"item_id":1,"location_id":7,"location_type":3}])");
    // The later entry for item 1 replaces the earlier one, and its numeric location_type becomes
    // an empty string, as a missing one does.
    EXPECT_EQ(asset_locations(list), (std::unordered_map<int64_t, AssetPlace>{{1, {7, ""}}, {2, {1, ""}}}));
    // The ids come from all the entries, so 60003760 survives here although the map above has lost
    // it.
    EXPECT_EQ(asset_location_ids(list), (std::unordered_set<int64_t>{60003760, 1, 7}));
    EXPECT_TRUE(asset_locations(json::parse("{}")).empty());
}

// An item is credited to the place reached by following location_id from holder to holder, and an
// item that holds something isn't counted itself.
TEST(IndustryReaders, AssetsCountWhereTheyFinallySit) {
    constexpr int64_t kStation = 60003760;
    struct Case { const char* what; std::string assets; AssetCounts want; };
    // A bay's name has to match in full, so DroneBayExtra still counts its 3, while slots and
    // tubes match with a number behind them. A negative, zero or missing quantity counts as 1,
    // which makes the third case 1 + 1 + 7 = 9. In the loop case the climb starts at 1 and
    // alternates between 2 and 1, so the ninth step ends on 2.
    const Case cases[] = {
        {"a ship is not counted, its hold is; a fitted module of the same type is not",
         R"([{"item_id":10,"type_id":587,"location_id":60003760,"location_flag":"Hangar","quantity":1},)"
         R"({"item_id":11,"type_id":34,"location_id":10,"location_flag":"Cargo","quantity":10},)"
         R"({"item_id":12,"type_id":34,"location_id":10,"location_flag":"HiSlot0","quantity":1}])",
         {{kStation, {{34, 10}}}}},
        {"skills, implants, drone and fighter bays and every slot kind are skipped",
         R"([{"item_id":1,"type_id":1,"location_id":5,"location_flag":"Skill"},)"
         R"({"item_id":2,"type_id":1,"location_id":5,"location_flag":"Implant"},)"
         R"({"item_id":3,"type_id":1,"location_id":5,"location_flag":"DroneBay"},)"
         R"({"item_id":4,"type_id":1,"location_id":5,"location_flag":"FighterBay"},)"
         R"({"item_id":5,"type_id":1,"location_id":5,"location_flag":"MedSlot3"},)"
         R"({"item_id":6,"type_id":1,"location_id":5,"location_flag":"LoSlot1"},)"
         R"({"item_id":7,"type_id":1,"location_id":5,"location_flag":"RigSlot0"},)"
         R"({"item_id":8,"type_id":1,"location_id":5,"location_flag":"SubSystemSlot2"},)"
         R"({"item_id":9,"type_id":1,"location_id":5,"location_flag":"ServiceSlot0"},)"
         R"({"item_id":10,"type_id":1,"location_id":5,"location_flag":"FighterTube1"},)"
         R"({"item_id":11,"type_id":1,"location_id":5,"location_flag":"DroneBayExtra","quantity":3},)"
         R"({"item_id":12,"type_id":2,"location_id":5,"quantity":-1}])",
         {{5, {{1, 3}, {2, 1}}}}},
        {"quantities of 0 and 1 count 1, and the same type adds up",
         R"([{"item_id":1,"type_id":34,"location_id":5,"quantity":0},{"item_id":2,"type_id":34,"location_id":5},)"
         R"({"item_id":3,"type_id":34,"location_id":5,"quantity":7}])",
         {{5, {{34, 9}}}}},
        {"nine steps up at most: a loop in the data ends",
         R"([{"item_id":1,"type_id":9,"location_id":2},{"item_id":2,"type_id":9,"location_id":1},)"
         R"({"item_id":3,"type_id":34,"location_id":1}])",
         {{2, {{34, 1}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(count_pilot_assets(json::parse(c.assets)), c.want) << c.what;

    // A container nested ten deep stops nine steps up.
    json::array deep;
    // Item i lies in item i + 1, and item 10 in the station. The stack with id 100 starts at 1 and
    // nine steps bring it to 10, one short of the station, so 10 gets the credit.
    for (int64_t i = 1; i <= 10; ++i)
        deep.push_back(json::object{{"item_id", i}, {"type_id", 17366}, {"location_id", i == 10 ? kStation : i + 1}});
    deep.push_back(json::object{{"item_id", 100}, {"type_id", 34}, {"location_id", 1}, {"quantity", 5}});
    EXPECT_EQ(count_pilot_assets(deep), (AssetCounts{{10, {{34, 5}}}}));

    AssetCounts all{{5, {{34, 1}}}};
    // Merging adds to a type that is already there, 1 + 2 = 3, and creates missing types and
    // places.
    add_asset_counts(all, AssetCounts{{5, {{34, 2}, {35, 1}}}, {6, {{34, 4}}}});
    EXPECT_EQ(all, (AssetCounts{{5, {{34, 3}, {35, 1}}}, {6, {{34, 4}}}}));
}

TEST(IndustryReaders, HaulVolumesPackShips) {
    domain::TypeInfoMap types;
    types[34] = domain::TypeInfo{"Tritanium", "Mineral", "Material", 1, 0.01, std::nullopt, true};
    types[587] = domain::TypeInfo{"Rifter", "Frigate", "Ship", 1, 27289, std::nullopt, true};
    // The mineral keeps its volume, while the ship gets the packaged one. The last comparison
    // catches a packaged_volume that returns its input, which the equality alone would accept.
    const auto volumes = haul_volumes(types);
    EXPECT_DOUBLE_EQ(volumes.at(34), 0.01);
    EXPECT_DOUBLE_EQ(volumes.at(587), domain::lp::packaged_volume("Ship", "Frigate", 27289));
    EXPECT_LT(volumes.at(587), 27289);
}

class SingleValues : public ::testing::Test {
protected:
    core::DbConn db;
    SingleValues() {
        db = MUST(core::DbConn::open(":memory:"));
        // The columns have no declared type, so SQLite stores values as written: 1 and 0 stay
        // integers and 'x' stays text, which the station checks depend on.
        MUST(db.exec("CREATE TABLE npc_stations (id, system_id, owner_id, reprocess_eff, reprocess_take);"
                     "INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 0.5, 0.05), (60000001, 3, 4, 1, 0),"
                     "(60000002, 'x', 4, 0.5, 0);"
                     "CREATE TABLE industry_jobs (activity, facility_id, start_date);"));
    }
};

TEST_F(SingleValues, StationRowsAndTheQueryFrame) {
    EXPECT_EQ(MUST(query_station_row(db, 60003760)), (StationRow{30000142, 1000035, 0.5, 0.05}));
    EXPECT_EQ(MUST(query_station_row(db, 60000001)), (StationRow{3, 4, 1.0, 0.0}));   // integers read as numbers
    EXPECT_FALSE(query_station_row(db, 60000002).has_value());
    EXPECT_FALSE(query_station_row(db, 1).has_value()) << "no row is an error";

    // The cases hold spans, which don't own their numbers, so these arrays have to outlive the
    // loop.
    const std::array<int64_t, 1> one{60003760};
    const std::array<int64_t, 2> two{1, 2};
    // The type held in want picks the reader to check; false means that both readers have to fail.
    struct Case { std::string sql; std::span<const int64_t> params; std::variant<int64_t, double, bool> want; };
    const Case cases[] = {
        {"SELECT system_id FROM npc_stations WHERE id = ?1", one, int64_t{30000142}},
        {"SELECT reprocess_eff FROM npc_stations WHERE id = ?1", one, 0.5},
        {"SELECT system_id FROM npc_stations WHERE id = ?1", {}, false},      // too few parameters
        {"SELECT system_id FROM npc_stations WHERE id = ?1", two, false},     // too many
        {"SELECT system_id FROM npc_stations WHERE id = 5", {}, false},       // no row
        {"SELECT 'text'", {}, false},
    };
    for (const auto& c : cases) {
        // A failed query turns into -1, a value no case expects, so it shows up as a mismatch
        // along with its SQL.
        if (auto* i = std::get_if<int64_t>(&c.want)) {
            EXPECT_EQ(single_int_query(db, c.sql, c.params).value_or(-1), *i) << c.sql;
        } else if (auto* d = std::get_if<double>(&c.want)) {
            EXPECT_DOUBLE_EQ(single_real_query(db, c.sql, c.params).value_or(-1), *d) << c.sql;
        } else {
            EXPECT_FALSE(single_int_query(db, c.sql, c.params).has_value()) << c.sql;
            EXPECT_FALSE(single_real_query(db, c.sql, c.params).has_value()) << c.sql;
        }
    }
    // The conversion goes one way: an integer is accepted as a real number, but a fraction is
    // refused as an integer.
    EXPECT_DOUBLE_EQ(MUST(single_real_query(db, "SELECT 3")), 3.0);
    EXPECT_FALSE(single_int_query(db, "SELECT 2.5").has_value());
}

TEST_F(SingleValues, LatestManufacturingFacilityByStartDate) {
    EXPECT_FALSE(latest_manufacturing_facility(db).has_value()) << "an empty table knows no facility";
    // The job with the latest date has activity 3 and is passed over, so the later of the two with
    // activity 1 wins. Dates in this form sort by time even as text.
    MUST(db.exec("INSERT INTO industry_jobs VALUES (1, 60000001, '2026-01-02T00:00:00Z'),"
                 "(1, 60003760, '2026-01-03T00:00:00Z'), (3, 1000000000001, '2026-02-01T00:00:00Z')"));
    EXPECT_EQ(MUST(latest_manufacturing_facility(db)), 60003760);
    // The newest manufacturing job decides alone: when it has no facility, the reader fails and
    // doesn't fall back to 60003760.
    MUST(db.exec("INSERT INTO industry_jobs VALUES (1, NULL, '2026-03-01T00:00:00Z')"));
    EXPECT_FALSE(latest_manufacturing_facility(db).has_value()) << "a job without a facility names none";
}

class CachedReads : public ::testing::Test {
protected:
    // Members are built in the order of declaration, and env needs the server's address, so esi
    // has to come first.
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
    ~CachedReads() override { esi.stop(); }

    // Writes the records of all pilots before asking for a client, because client_for looks a
    // character up by id and expects to find it.
    std::vector<core::EsiClient> pilots(std::initializer_list<int64_t> ids) {
        core::CharacterMap map;
        for (int64_t id : ids) map[id] = test::pilot_record(id, "P" + std::to_string(id));
        EXPECT_TRUE(core::write_character_records(core::config()->characters_file, map));
        std::vector<core::EsiClient> out;
        for (int64_t id : ids) out.push_back(client_for(id));
        return out;
    }
    static core::EsiClient client_for(int64_t id) {
        auto c = core::esi_client_for_character(id);
        EXPECT_TRUE(c.has_value());
        return *c;
    }
};

TEST_F(CachedReads, AListIsReadOnceWhileItLasts) {
    esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([{"type_id":34,"adjusted_price":5}])"));
    // The second round has to come from the cache, so the count stays at 1. After 3601 seconds the
    // entry has outlived its 3600 and a second request goes out.
    for (int i = 0; i < 2; ++i) {
        auto got = esi_get_cached_ttl("industry:adjusted", 3600, "/markets/prices");
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(collect_adjusted_prices(*got), (domain::PriceMap{{34, 5}}));
    }
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);
    env.clock.advance(3601);
    EXPECT_TRUE(esi_get_cached_ttl("industry:adjusted", 3600, "/markets/prices").has_value());
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 2u);

    esi.reply("GET", "/industry/systems", test::esi_error(503, "down"));
    EXPECT_FALSE(esi_get_cached_ttl("industry:systems", 3600, "/industry/systems").has_value());
    EXPECT_FALSE(esi_get_cached_ttl("industry:systems", 3600, "/industry/systems").has_value());
    EXPECT_GE(esi.count("GET", "/industry/systems"), 2u) << "a failure is not kept";

    // The key below hasn't been used before, which rules out a cached answer, and clearing the log
    // limits the count to this one call.
    env.set_contact("");
    esi.clear_log();
    EXPECT_FALSE(esi_get_cached_ttl("industry:other", 3600, "/industry/systems").has_value());
    EXPECT_EQ(esi.requests().size(), 0u) << "no anonymous client, no request";
}

TEST_F(CachedReads, AStructureNoPilotMayReadIsAskedForAgainForItsSystem) {
    const int64_t kOpen = 1'000'000'000'001, kLocked = 1'000'000'000'002;
    const auto clients = pilots({90000001, 90000002});
    esi.reply("GET", "/universe/structures/1000000000001",
              FakeReply::json(200, R"({"name":"Forge","solar_system_id":30000142})"));
    esi.reply("GET", "/universe/structures/1000000000002", test::esi_error(403, "Forbidden"));

    EXPECT_EQ(structure_system_cached(clients, kOpen), 30000142);
    EXPECT_EQ(structure_system_cached(clients, kOpen), 30000142);
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000001"), 1u) << "the first pilot answered, kept a day";

    // The names step keeps the refusal, so the name is not asked for again...
    EXPECT_FALSE(structure_record_cached(clients, kLocked, true).has_value());
    // The call that stores the empty record still reports failure; the next one gets the record
    // back without a request.
    const size_t asked = esi.count("GET", "/universe/structures/1000000000002");
    EXPECT_EQ(asked, 2u) << "every pilot was asked";
    auto kept = structure_record_cached(clients, kLocked, true);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(json::serialize(*kept), R"({"name":""})");
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000002"), asked);

    // ...but the build station's system is: the empty-name record counts as missing.
    EXPECT_FALSE(structure_system_cached(clients, kLocked).has_value());
    // Both pilots are asked once more, hence + 2. When a reply comes at last, the full record
    // overwrites the empty one, so the name step sees it too.
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000002"), asked + 2);
    esi.reply("GET", "/universe/structures/1000000000002",
              FakeReply::json(200, R"({"name":"Now open","solar_system_id":30000144})"));
    EXPECT_EQ(structure_system_cached(clients, kLocked), 30000144);
    EXPECT_EQ(json::serialize(*structure_record_cached(clients, kLocked, true)),
              R"({"name":"Now open","solar_system_id":30000144})")
        << "the pilot's reply replaced the empty record";

    // Without keeping the refusal nothing is stored.
    const int64_t kOther = 1'000'000'000'003;
    esi.reply("GET", "/universe/structures/1000000000003", test::esi_error(403, "Forbidden"));
    EXPECT_FALSE(structure_record_cached(clients, kOther, false).has_value());
    EXPECT_FALSE(structure_record_cached(clients, kOther, false).has_value());
    // Two calls with two pilots each make 4 requests, where a kept refusal would have stopped at
    // 2.
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000003"), 4u);

    struct Case { const char* record; std::optional<int64_t> want; };
    // A usable system id is a whole number above 0; a string or a fraction isn't converted.
    const Case systems[] = {{R"({"solar_system_id":0})", std::nullopt},
                            {R"({"solar_system_id":-5})", std::nullopt},
                            {R"({"solar_system_id":"30000142"})", std::nullopt},
                            {R"({"solar_system_id":30000142.5})", std::nullopt},
                            {R"({"solar_system_id":30002187})", 30002187}};
    int64_t id = 1'000'000'000'100;
    for (const auto& c : systems) {
        // A new id per case keeps the record cached for one case from answering the next.
        ++id;
        esi.reply("GET", "/universe/structures/" + std::to_string(id), FakeReply::json(200, c.record));
        EXPECT_EQ(structure_system_cached(clients, id), c.want) << c.record;
    }
    EXPECT_FALSE(structure_system_cached({}, 1'000'000'000'999).has_value()) << "no pilot, no answer";
}

}  // namespace
}  // namespace vantrel::app
