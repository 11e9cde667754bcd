#include "app/industry/industry_scan.hpp"

#include "app/industry/industry_page.hpp"
#include "app/industry/industry_routes.hpp"
#include "app/industry/scan_readers.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_error.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using test::FakeReply;

constexpr int64_t kAnn = 90000001, kBo = 90000002, kCy = 90000003;
constexpr int64_t kJita = 60003760, kAmarr = 60008494, kPerimeter = 60000004;
// Structure ids lie far above the station ids. One structure answers with a name, and the other
// refuses each request with 403.
constexpr int64_t kLab = 1'000'000'000'001, kLocked = 1'000'000'000'002;
// Generated products 2001.. made from blueprints 3001.., only when a test writes them.
constexpr int64_t kFirstManyProduct = 2001, kManyProducts = 30;
constexpr int64_t kRifterBp = 691, kRifter = 587, kBoosterBp = 1002, kBooster = 1001, kDroneBp = 1004, kDrone = 1003;

// Jita and Perimeter are one gate apart; Amarr has no gate to them.
constexpr std::string_view kUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge'), (10000043, 'Domain');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30000144, 'Perimeter', 1, 10000002, 1.0, "
    "NULL), (30002187, 'Amarr', 2, 10000043, 1.0, NULL);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142);"
    "INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1),"
    " (60008494, 30002187, 1000086, 'Academy', 0.5, 0.05, 1, 1), (60000004, 30000144, 1000035, 'Factory', 0.5, 0.05, 1, 1);"
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),"
    " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
    " (691, 'Rifter Blueprint', 105, 'Frigate Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (1001, 'Small Booster I', 40, 'Shield Booster', 7, 'Module', 1, 1, 5, 1),"
    " (1002, 'Small Booster I Blueprint', 120, 'Shield Booster Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (1003, 'Drone II', 100, 'Combat Drone', 18, 'Drone', 2, 1, 5, 1),"
    " (1004, 'Drone II Blueprint', 176, 'Drone Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (3380, 'Industry', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0);"
    "INSERT INTO market_types VALUES (34, 'Tritanium', 18, 0.01);"
    "INSERT INTO bp_activity VALUES (691, 'manufacturing', 6000, 587, 1), (1002, 'manufacturing', 600, 1001, 1),"
    " (1004, 'manufacturing', 600, 1003, 1), (691, 'research_material', 210, NULL, NULL);"
    "INSERT INTO bp_materials VALUES (691, 34, 100), (1002, 34, 10), (1004, 34, 10);"
    "INSERT INTO bp_skills VALUES (691, 3380, 1);"
    "INSERT INTO reprocess VALUES (1230, 34, 400);";

class IndustryScanTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    // Takes the server's address while being built, so the ESI server must be declared above it.
    test::EsiTestEnv env{esi.base_url()};
    core::CharacterMap pilots;
    // Written by the history handler, whose calls can overlap, and read by the test after the
    // scan.
    std::atomic<int> history_in_flight{0}, history_peak{0};
    std::vector<std::string> statuses;

    IndustryScanTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_industry_state_for_tests();
        write_universe();
        serve_public();
        serve_prices();
    }
    // A scan still running could call the servers, and the history handler writes to this
    // fixture's counters. The threads are therefore joined first, then the servers stop, and the
    // shared prices and state are cleared last.
    ~IndustryScanTest() override {
        set_industry_scan_work({});
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
        reset_industry_state_for_tests();
    }

    // ASSERT_TRUE returns from the function it stands in and can't be used in a constructor, so
    // the filling has a function of its own.
    static void write_universe() {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec(kUniverse));
        MUST(core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)));
        MUST(core::meta_set(core::universe_db_path(), "build", "3044337"));
    }

    // Each call writes the file again with all pilots added so far. Tests must add their pilots
    // before they scan, and adding the same id twice replaces the record.
    void add(int64_t id, std::string name, std::vector<std::string_view> scopes, bool relogin = false) {
        auto c = test::pilot_record(id, std::move(name));
        for (auto s : scopes) c.scopes.emplace_back(s);
        c.needs_relogin = relogin;
        pilots[id] = c;
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    void route(int64_t id, std::string_view suffix, FakeReply reply) {
        esi.reply("GET", fmt::format("/characters/{}{}", id, suffix), std::move(reply));
    }
    size_t asked(int64_t id, std::string_view suffix) const {
        return esi.count("GET", fmt::format("/characters/{}{}", id, suffix));
    }

    // Only Perimeter has a manufacturing index. Jita lists an invention index alone, so a scan
    // that builds at Jita finds no cost index and has to say so in a note.
    void serve_public() {
        esi.reply("GET", "/markets/prices",
                  FakeReply::json(200, R"([{"type_id":34,"adjusted_price":5},{"type_id":587,"adjusted_price":400000}])"));
        esi.reply("GET", "/industry/systems",
                  FakeReply::json(200, R"([{"solar_system_id":30000144,"cost_indices":[{"activity":"manufacturing",)"
                                       R"("cost_index":0.01}]},{"solar_system_id":30000142,"cost_indices":[)"
                                       R"({"activity":"invention","cost_index":0.5}]}])"));
        esi.reply("GET", "/universe/structures/1000000000001", FakeReply::json(200, R"({"name":"Ann's Lab"})"));
        esi.reply("GET", "/universe/structures/1000000000002", test::esi_error(403, "Forbidden"));
        esi.on("POST", "/universe/names", [](const test::FakeRequest& req) {
            json::array out;
            const json::value ids = json::parse(req.body);
            // Names come back for the three stations only. Other ids are left out of the reply
            // rather than answered with an empty name.
            for (const auto& id : ids.as_array()) {
                const int64_t v = id.to_number<int64_t>();
                const char* name = v == kJita ? "Jita IV - Moon 4" : v == kAmarr ? "Amarr VIII" : v == kPerimeter ? "Perimeter II" : nullptr;
                if (name) out.push_back(json::object{{"id", v}, {"name", name}, {"category", "station"}});
            }
            return FakeReply::json(200, json::serialize(out));
        });
        esi.on("GET", "/markets/10000002/history", [this](const test::FakeRequest& req) {
            const int now = ++history_in_flight;
            int peak = history_peak.load();
            // Keeps the highest number of overlapping calls without a lock. A failed exchange
            // loads the current peak into the local copy, so the comparison is repeated with fresh
            // data. If calls 4 and 5 both see 3 and 5 is stored first, call 4 then reads 5 and
            // stops.
            while (now > peak && !history_peak.compare_exchange_weak(peak, now)) {}
            std::this_thread::sleep_for(20ms);   // long enough for the workers to overlap
            --history_in_flight;
            // The booster has no trading history, which is a valid answer and not a failure: it
            // must still be ranked, with zero daily units.
            if (test::query_value(req, "type_id") == "1001") return FakeReply::json(200, "[]");
            return FakeReply::json(
                200, fmt::format(R"([{{"date":"{}","average":900000,"volume":40,"highest":1,"lowest":1,"order_count":5}}])",
                                 "2023-11-13"));
        });
    }

    // Texts, numbers and a count of "0" as Fuzzwork writes them.
    void serve_prices() {
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            const std::string station = test::query_value(req, "station");
            json::object out;
            // Writes one type's sell side, with the buy side always at zero. The count and price
            // are passed as JSON values so that a row can use text for one and a number for the
            // other.
            auto put = [&](int64_t id, json::value count, json::value min) {
                out[std::to_string(id)] = json::object{{"sell", json::object{{"orderCount", count}, {"min", min}}},
                                                       {"buy", json::object{{"orderCount", 0}, {"max", 0}}}};
            };
            // Amarr asks 4.5 and any other station 5.0, so the price in a result tells which hub
            // it came from.
            put(34, "25", station == std::to_string(kAmarr) ? json::value("4.5") : json::value(5.0));
            put(kRifter, 7, "1000000");
            put(kRifterBp, "0", "5.5");     // no blueprint offer
            put(kBooster, 3, 2000);
            put(kBoosterBp, 1, "150000");
            // These rows are in each reply, even when the products are not in the database.
            // Product 2001 pairs with blueprint 3001, product 2030 with 3030, and the single
            // blueprint offer is what makes each product a candidate.
            for (int64_t i = 0; i < kManyProducts; ++i) {
                put(kFirstManyProduct + i, 4, 3000);
                put(kFirstManyProduct + 1000 + i, 1, 100000);
            }
            return FakeReply::json(200, json::serialize(out));
        });
    }

    // Ann: every scope; Bo: no assets scope, blueprints refused; Cy: must log in again.
    void three_pilots() {
        add(kAnn, "Ann", {kSkillsScope, kStandingsScope, kBlueprintsScope, kAssetsScope, kJobsScope, kContractsScope});
        add(kBo, "Bo", {kSkillsScope, kBlueprintsScope, kJobsScope, kContractsScope});
        add(kCy, "Cy", {kSkillsScope}, true);
        route(kAnn, "/skills", FakeReply::json(200, R"({"skills":[{"skill_id":3380,"trained_skill_level":5}]})"));
        route(kAnn, "/standings", FakeReply::json(200, R"([{"from_id":1000035,"standing":2.5}])"));
        // Ann holds two copies of the Rifter blueprint entry, one on each page: a limited one with
        // 3 runs and efficiency 4, and an unlimited one with runs -1 and efficiency 10. Missing
        // the second page would lose the better one.
        esi.on("GET", fmt::format("/characters/{}/blueprints", kAnn), [](const test::FakeRequest& req) {
            if (test::query_value(req, "page", "1") == "2")
                return FakeReply::json(200, R"([{"type_id":691,"item_id":2,"material_efficiency":10,"time_efficiency":20,"runs":-1}])")
                    .with_header("X-Pages", "2");
            return FakeReply::json(200, R"([{"type_id":691,"item_id":1,"material_efficiency":4,"time_efficiency":2,"runs":3}])")
                .with_header("X-Pages", "2");
        });
        // Two pages, the ship on the first and its cargo on the second: counted as one list.
        esi.on("GET", fmt::format("/characters/{}/assets", kAnn), [](const test::FakeRequest& req) {
            // Neither item here names a station. One lies in ship 10 and the other in container
            // 13, both listed on page one, so their place is only known once the pages are joined.
            if (test::query_value(req, "page", "1") == "2")
                return FakeReply::json(200, R"([{"item_id":11,"type_id":34,"location_id":10,"location_flag":"Cargo","quantity":10},)"
                                            R"({"item_id":14,"type_id":34,"location_id":13,"location_flag":"Locked","quantity":5}])")
                    .with_header("X-Pages", "2");
            return FakeReply::json(200, R"([{"item_id":10,"type_id":587,"location_id":60000004,"location_flag":"Hangar","quantity":1},)"
                                        R"({"item_id":12,"type_id":34,"location_id":10,"location_flag":"HiSlot0","quantity":1},)"
                                        R"({"item_id":13,"type_id":17366,"location_id":60003760,"location_flag":"Hangar"}])")
                .with_header("X-Pages", "2");
        });
        // Three manufacturing jobs are active or paused, with 2 + 3 + 1 = 6 runs of the Rifter.
        // The delivered one counts for neither figure but still tells where the pilots build.
        // Activities 3 and 5 make two other running jobs, while the delivered activity 4 adds
        // none.
        route(kAnn, "/industry/jobs",
              FakeReply::json(200, R"([{"activity_id":1,"status":"active","facility_id":60003760,"product_type_id":587,"runs":2,"end_date":"2023-11-15T00:00:00Z"},)"
                                   R"({"activity_id":1,"status":"paused","facility_id":60003760,"product_type_id":587,"runs":3,"end_date":"2023-11-16T00:00:00Z"},)"
                                   R"({"activity_id":1,"status":"delivered","facility_id":60000004,"product_type_id":587,"runs":9,"end_date":"2023-11-20T00:00:00Z"},)"
                                   R"({"activity_id":1,"status":"active","facility_id":1000000000001,"product_type_id":587,"runs":1,"end_date":"2023-12-01T00:00:00Z"},)"
                                   R"({"activity_id":3,"status":"active","facility_id":1000000000001,"end_date":"2023-11-15T00:00:00Z"},)"
                                   R"({"activity_id":4,"status":"delivered","facility_id":1000000000001,"end_date":"2023-11-15T00:00:00Z"},)"
                                   R"({"activity_id":5,"status":"active","facility_id":1000000000002,"end_date":"2023-11-15T00:00:00Z"}])"));
        // The same contract is returned to both pilots below, so the scan sees it twice and must
        // list it once.
        const std::string courier =
            R"({"type":"courier","issuer_id":90000001,"date_issued":"2023-11-10T10:00:00Z","status":"in_progress",)"
            R"("start_location_id":60003760,"end_location_id":60000004,"volume":100.5,"collateral":1e6,"reward":2000000.4})";
        // One day newer than the other courier and bound for the structure that refuses to be
        // read, so its end system stays unknown and no jumps can be counted.
        const std::string later =
            R"({"type":"courier","issuer_id":90000002,"date_issued":"2023-11-11T10:00:00Z","status":"outstanding",)"
            R"("start_location_id":60003760,"end_location_id":1000000000002,"volume":1,"collateral":1,"reward":1})";
        route(kAnn, "/contracts",
              FakeReply::json(200, "[" + courier + R"(,{"type":"item_exchange","issuer_id":90000001,"date_issued":"2023-11-12"}])"));
        // The third contract is a courier too, but its issuer is not one of the pilots, and it
        // must not appear in the result.
        route(kBo, "/contracts", FakeReply::json(200, "[" + later + "," + courier +
                                                          R"(,{"type":"courier","issuer_id":12345,"date_issued":"2023-11-12"}])"));
        route(kBo, "/skills", test::esi_error(500, "broken"));
        route(kBo, "/blueprints", test::esi_error(403, "Forbidden"));
        route(kBo, "/industry/jobs", FakeReply::json(200, "[]"));
    }

    // Clears the status lines first, so after a second scan they describe that scan alone.
    std::expected<IndustryScan, std::string> scan() {
        statuses.clear();
        return load_industry_context([this](std::string_view s) { statuses.emplace_back(s); });
    }
};

TEST_F(IndustryScanTest, PilotsAreReadOnlyWithTheirScopesAndEveryOneIsListed) {
    three_pilots();
    auto got = scan();
    ASSERT_TRUE(got.has_value()) << got.error();
    const IndustryScan& s = *got;

    // A pilot who needs a new login is still listed, though nothing is read for them.
    ASSERT_EQ(s.pilots.size(), 3u);
    EXPECT_EQ(s.pilots[0].name, "Ann");
    EXPECT_EQ(s.pilots[2].name, "Cy");
    const ScanPilot& ann = s.pilots[0];
    EXPECT_EQ(ann.skills, (std::unordered_map<int64_t, int64_t>{{3380, 5}}));
    EXPECT_EQ(ann.standings, (std::unordered_map<int64_t, double>{{1000035, 2.5}}));
    ASSERT_EQ(ann.blueprints.size(), 2u);
    EXPECT_EQ(ann.blueprints[0].runs, 3);
    EXPECT_EQ(ann.blueprints[1].runs, -1) << "the original's runs stay -1";
    EXPECT_EQ(ann.blueprints[1].owner, "Ann");
    EXPECT_EQ(ann.running_mfg_jobs, 3);
    EXPECT_EQ(ann.running_other_jobs, 2);
    EXPECT_EQ(ann.in_production, (std::unordered_map<int64_t, int64_t>{{kRifter, 6}})) << "the delivered job is not running";
    EXPECT_TRUE(s.pilots[1].skills.empty()) << "a failed skills read is silent";

    // The failure's own sentence with its status and route, as every ESI note writes it.
    EXPECT_TRUE(s.notes[0].starts_with("Bo blueprints: " + std::string(core::kEsiForbiddenText) + " [403 ")) << s.notes[0];
    EXPECT_EQ(s.notes[1], "Cy needs a new login.");
    // The materials hub is Amarr, which has no gates in the test universe, so no route to Jita can
    // exist.
    EXPECT_EQ(s.notes[2], "No high-sec route from the materials hub to Jita; courier cost left out.");
    EXPECT_EQ(s.notes.size(), 3u);

    EXPECT_EQ(asked(kBo, "/assets"), 0u) << "no scope, no read, no note";
    EXPECT_EQ(asked(kBo, "/standings"), 0u);
    EXPECT_EQ(asked(kCy, "/skills"), 0u);
    const auto jobs = esi.requests_to("GET", fmt::format("/characters/{}/industry/jobs", kAnn));
    ASSERT_EQ(jobs.size(), 1u);
    // Finished jobs have to be requested explicitly. Without them the delivered job would be
    // missing and the build station below would come out differently.
    EXPECT_EQ(jobs[0].query, "include_completed=true");

    // Assets: the ship isn't counted, its hold and the container's contents are; the fitted module isn't.
    EXPECT_EQ(s.assets, (AssetCounts{{kPerimeter, {{34, 10}}}, {kJita, {{34, 5}}}}));

    // The courier both pilots see is listed once; newest first.
    ASSERT_EQ(s.couriers.size(), 2u);
    // The time of day is cut off, leaving the date.
    EXPECT_EQ(s.couriers[0].date_issued, "2023-11-11");
    EXPECT_FALSE(s.couriers[0].jumps.has_value()) << "a structure with no known system";
    EXPECT_EQ(s.couriers[1].date_issued, "2023-11-10");
    EXPECT_EQ(s.couriers[1].jumps, 1);
    EXPECT_DOUBLE_EQ(s.couriers[1].reward, 2000000.4);
    EXPECT_DOUBLE_EQ(s.couriers[1].volume, 100.5);

    // The delivered job at Perimeter ended last among the NPC stations: the pilots build there.
    EXPECT_EQ(s.build_station, kPerimeter);
    EXPECT_EQ(s.home_system, 30000144);
    EXPECT_EQ(s.structure, (domain::StructureFactors{1, 1, 1}));
    EXPECT_DOUBLE_EQ(s.facility_tax, 0.0025);
    EXPECT_DOUBLE_EQ(s.cost_index, 0.01);
    // The same 10 units as in the assets at Perimeter: the home stock is what lies at the build
    // station.
    EXPECT_EQ(s.home_stock, (std::unordered_map<int64_t, int64_t>{{34, 10}}));
    EXPECT_EQ(s.materials_hub, kAmarr);
    EXPECT_EQ(s.sell_hub.station_id, kJita);

    // One research structure: the lab once, the locked one not at all.
    EXPECT_EQ(s.research_structures, (std::vector<std::pair<int64_t, std::string>>{{kLab, "Ann's Lab"}}));
    auto name = [&](int64_t id) { return s.names.contains(id) ? s.names.at(id) : "(none)"; };
    EXPECT_EQ(name(kPerimeter), "Perimeter II");
    EXPECT_EQ(name(kAmarr), "Amarr VIII");
    EXPECT_EQ(name(34), "Tritanium");
    EXPECT_EQ(name(kRifterBp), "Rifter Blueprint");
    EXPECT_FALSE(s.names.contains(kLocked));
    ASSERT_TRUE(s.research_times.contains(kRifterBp));
    EXPECT_EQ(s.research_times.at(kRifterBp).first, 210);

    // Jita's 5.0 for the same material is not used, because Amarr already had a price.
    EXPECT_EQ(s.material_prices, (std::unordered_map<int64_t, double>{{34, 4.5}})) << "the materials hub's price first";
    EXPECT_EQ(s.adjusted_prices, (std::unordered_map<int64_t, double>{{34, 5}, {kRifter, 400000}}));

    // The Rifter is owned (and priced); the booster is not owned, its blueprint sells;
    // the drone is Tech II and no candidate.
    std::vector<int64_t> ideas;
    for (const auto& i : s.ideas) ideas.push_back(i.product_type_id);
    // The scan returns ideas in its own ranking, so the ids are sorted to check only which
    // products were chosen.
    std::sort(ideas.begin(), ideas.end());
    EXPECT_EQ(ideas, (std::vector<int64_t>{kRifter, kBooster}));
    const auto rifter = std::find_if(s.ideas.begin(), s.ideas.end(), [](const MakeIdea& i) { return i.product_type_id == kRifter; });
    EXPECT_EQ(rifter->builders, std::vector<std::string>{"Ann"});
    // The hub asks 1,000,000 and the month's average is 900,000; the lower one is used.
    EXPECT_DOUBLE_EQ(rifter->sell_price, 900000) << "the 30-day average under the hub price";
    // The reply has a blueprint price of 5.5, but with an order count of "0", so it is treated as
    // no offer.
    EXPECT_FALSE(rifter->bp_price.has_value());
    // The better of Ann's two blueprints is used, efficiency 10 over 4.
    EXPECT_EQ(rifter->me, 10);

    // One history read per examined product.
    EXPECT_EQ(esi.count("GET", "/markets/10000002/history"), 2u);

    const std::vector<std::string> want_status = {"Reading Ann…", "Reading Bo…", "Reading Cy…", "Reading prices…",
                                                  "Reading materials-hub prices…", "Reading Jita prices…",
                                                  "Checking how fast items sell in Jita… 0 / 2"};
    // Compares the opening lines only, since later progress lines may follow. The smaller of the
    // two lengths keeps the range inside the vector when fewer lines were recorded, and the
    // comparison then fails instead of reading past the end.
    EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + std::min(statuses.size(), want_status.size())),
              want_status);
    EXPECT_DOUBLE_EQ(s.scanned_at, env.clock.now());
    EXPECT_GE(s.elapsed, 0);
}

// The first two scans happen at the same fake time, so a second request can't be put down to age.
// Moving the clock 3601 seconds, one past the hour, makes the price list stale and the third scan
// asks for it again.
TEST_F(IndustryScanTest, ASecondScanWithinTheHourReadsTheListsFromTheCache) {
    three_pilots();
    ASSERT_TRUE(scan().has_value());
    ASSERT_TRUE(scan().has_value());
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);
    EXPECT_EQ(esi.count("GET", "/industry/systems"), 1u);
    // The lab answered and is kept a day. The locked structure: both pilots asked as a
    // research facility (not kept), then for its name (kept empty); the second scan
    // takes both from the cache.
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000001"), 1u);
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000002"), 4u);
    env.clock.advance(3601);
    ASSERT_TRUE(scan().has_value());
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 2u);
}

TEST_F(IndustryScanTest, AnUnreadableHomeStructureIsAskedForItsSystemEveryScanAndItsNameOnceADay) {
    add(kAnn, "Ann", {});
    // The configured home is used although it can't be read. It stays the build station, with
    // system 0 standing for unknown, and without a system there is no cost index.
    MUST(core::setting_set(core::db_path(), "industry", json::parse(R"({"home":1000000000002,"facility":"raitaru"})")));
    for (int i = 0; i < 2; ++i) {
        auto got = scan();
        ASSERT_TRUE(got.has_value()) << got.error();
        EXPECT_EQ(got->build_station, kLocked);
        EXPECT_EQ(got->home_system, 0);
        // Both rounds expect the same two notes, so notes must not pile up from one scan to the
        // next.
        EXPECT_EQ(got->notes, (std::vector<std::string>{std::string(kNoCostIndexNote),
                                                        "No high-sec route from the materials hub to Jita; courier cost left out."}));
    }
    // Scan one: as build station, then for its name; scan two: as build station only.
    EXPECT_EQ(esi.count("GET", "/universe/structures/1000000000002"), 3u);
}

TEST_F(IndustryScanTest, EveryExaminedProductsHistoryIsReadOnceAtMostSixAtATime) {
    {
        // The block closes the database connection before the scan opens its own.
        auto db = MUST(core::open_universe_db(core::universe_db_path()));
        for (int64_t i = 0; i < kManyProducts; ++i) {
            const int64_t product = kFirstManyProduct + i, bp = product + 1000;
            // The format reuses {0} for the product and {1} for its blueprint across three
            // inserts, giving each pair its type rows, an activity and one material.
            MUST(db.exec(fmt::format("INSERT INTO type_info VALUES ({0}, 'Item {0}', 40, 'Shield Booster', 7, 'Module', "
                                     "NULL, 1, 5, 1), ({1}, 'Item {0} Blueprint', 120, 'Blueprint', 9, 'Blueprint', NULL, "
                                     "1, 0.01, 1); INSERT INTO bp_activity VALUES ({1}, 'manufacturing', 600, {0}, 1);"
                                     "INSERT INTO bp_materials VALUES ({1}, 34, 10);",
                                     product, bp)));
        }
    }
    ASSERT_TRUE(scan().has_value());
    const auto reads = esi.requests_to("GET", "/markets/10000002/history");
    // The expected total is 30 + 1 = 31. The Rifter is not among them: no pilot owns its blueprint
    // here, and none is on offer.
    std::vector<std::string> asked;
    for (const auto& r : reads) asked.push_back(test::query_value(r, "type_id"));
    std::sort(asked.begin(), asked.end());
    // After sorting, equal ids stand side by side, so finding no equal neighbours proves that no
    // product was asked for twice.
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "no product is read twice";
    EXPECT_EQ(asked.size(), static_cast<size_t>(kManyProducts) + 1) << "the generated products and the booster";
    // Checks the upper limit only. How many reads really overlap depends on thread timing, so an
    // exact peak can't be expected.
    EXPECT_LE(history_peak.load(), 6);
}

TEST_F(IndustryScanTest, WithoutPilotsTheScanStillRanksAndTheSellHubIsTheBuildStation) {
    // Buying at Jita makes the materials hub and the sell hub the same station, which is why the
    // route note must be absent.
    MUST(core::setting_set(core::db_path(), "industry", json::parse(R"({"buy_hub":60003760})")));
    auto got = scan();
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_TRUE(got->pilots.empty());
    EXPECT_TRUE(got->couriers.empty());
    // With no setting and no jobs there is nothing to tell where to build, so the scan falls back
    // to the sell hub.
    EXPECT_EQ(got->build_station, kJita);
    EXPECT_EQ(got->home_system, 30000142);
    EXPECT_EQ(got->notes, std::vector<std::string>{std::string(kNoCostIndexNote)}) << "same hub: no route note";
    // Without an owned blueprint only products whose blueprint is for sale remain, which leaves
    // the booster.
    ASSERT_EQ(got->ideas.size(), 1u);
    EXPECT_EQ(got->ideas[0].product_type_id, kBooster);
    EXPECT_DOUBLE_EQ(got->ideas[0].hub_daily_units, 0) << "its history is empty";
    EXPECT_DOUBLE_EQ(got->ideas[0].units_per_day, 0);
    // With a single product, no further progress line follows the opening one.
    EXPECT_EQ(statuses.back(), "Checking how fast items sell in Jita… 0 / 1");
}

TEST_F(IndustryScanTest, RescanShowsTheScanOrWhyItFailedAndKeepsTheLastOne) {
    Router router;
    ScreenTable screens;
    router.set_state(std::make_shared<ServerState>());
    add_industry_routes(router, screens);   // the real scan behind Rescan
    three_pilots();
    // The redirect is 303 whether or not the scan later succeeds, since the post only starts it.
    // The outcome can be read from the state after the join.
    auto run = [&] {
        EXPECT_EQ(test::post_form(router, "/industry/rescan", "tab=ledger").status, 303);
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 30s);
    };
    run();
    // Keeps the result of the first scan so that its pointer can be compared after the failed one.
    const auto view = industry_view();
    ASSERT_TRUE(view.last_scan) << view.error;
    const std::string page = render_industry_page("ledger", {}, {}, "");
    EXPECT_NE(page.find(fmt::format("<!--keep--><span class=\"muted small\">Scanned 2023-11-14 · {:.0f}s</span>",
                                    view.last_scan->elapsed)),
              std::string::npos)
        << page;

    fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) { return FakeReply::text(503, "down"); });
    // The first run already read prices. They are cleared so that the next run has to ask the
    // server, which now answers 503.
    reset_prices_for_tests();
    env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
    run();
    EXPECT_EQ(industry_view().error, kNoHubPricesText);
    // Compares pointers, so this must be the very same result and not an equal new one.
    EXPECT_EQ(industry_view().last_scan, view.last_scan) << "the previous scan stays";
    EXPECT_NE(render_industry_page("ledger", {}, {}, "")
                  .find("<span class=\"bad\">Couldn&#39;t read hub prices from Fuzzwork. Try Rescan in a minute.</span>"),
              std::string::npos);

    // Takes away the item data while prices still fail. The missing database must be the reason
    // reported, so it has to be noticed before the hub prices are.
    std::filesystem::remove(core::universe_db_path());
    run();
    EXPECT_NE(render_industry_page("ledger", {}, {}, "").find("<span class=\"bad\">EVE&#39;s item data isn&#39;t downloaded yet."),
              std::string::npos)
        << render_industry_page("ledger", {}, {}, "");
}

}  // namespace
}  // namespace vantrel::app
