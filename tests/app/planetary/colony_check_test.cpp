/*
 * Runs the colony check against loopback ESI and Fuzzwork servers and reads back what it stored. A
 * run turns the pilots' colony lists and layouts into three records: when extractors stop, what
 * the colonies in the chosen systems make, and the day's rows in pi_daily. The tests save pilots,
 * register replies, call refresh_pi_colonies and compare its notes and the three records. The page
 * clock is fixed, and caches and hooks shared by the process are reset around the tests. A hook
 * inside the daily write lets tests break a run halfway or watch for two that overlap.
 */
#include "app/planetary/colony_check.hpp"

#include "app/bin/wiring.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/readmodel/prices.hpp"
#include "app/records/settings_values.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "domain/planetary/planet_rules.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pi_star_map.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/saved_pilots.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;
using namespace std::chrono_literals;

constexpr double kNow = 1798203900;   // 2026-12-25T13:05:00Z
// The text and the two dates restate kNow by hand, so all four have to change together; the stop
// times in the tests are set around them too.
constexpr std::string_view kNowText = "2026-12-25T13:05:00Z";
constexpr std::string_view kToday = "2026-12-25";
constexpr std::string_view kYesterday = "2026-12-24";
constexpr int64_t kAnn = 90000001, kBob = 90000002, kCyd = 90000003, kDee = 90000004;
constexpr int64_t kJita = 30000142, kTash = 30000001;
// kUnknownPlanet has no row in the planets table; a colony there is shown by its number.
constexpr int64_t kJitaIV = 40000001, kJitaV = 40000002, kTashI = 40000003, kUnknownPlanet = 40000009;
constexpr int64_t kAqueous = 2268, kMicro = 2073, kWater = 3645, kBacteria = 2393;

const std::vector<std::string> kAll{"esi-skills.read_skills.v1", "esi-planets.manage_planets.v1"};
// With the planets scope alone a pilot's colonies are read but not the customs skill, and taxes
// count as at level 0.
const std::vector<std::string> kPlanetsOnly{"esi-planets.manage_planets.v1"};

void write_universe() {
    // Schematic 121 turns 3000 aqueous liquids into 20 water in 1800 seconds, so one factory takes
    // 6000 and makes 40 an hour; 131 does the same from microorganisms to bacteria.
    auto done = test::write_pi_star_map(
        "INSERT INTO systems VALUES (30000142, 'Jita', 0.9), (30000001, 'Tash', 0.45);"
        "INSERT INTO planets VALUES (40000001, 30000142, 2016, 4), (40000002, 30000142, 2016, 5),"
        " (40000003, 30000001, 2016, 1);"
        "INSERT INTO type_info VALUES (2268, 'Aqueous Liquids'), (2073, 'Microorganisms'), (3645, 'Water'),"
        " (2393, 'Bacteria'), (2403, 'Customs Code Expertise');"
        "INSERT INTO pi_schematics VALUES (121, 'Water', 1800, 3645, 20), (131, 'Bacteria', 1800, 2393, 20);"
        "INSERT INTO pi_inputs VALUES (121, 2268, 3000), (131, 2073, 3000);"
        "INSERT INTO pi_pins VALUES (121, 2473, 'Barren Basic Industry Facility'),"
        " (131, 2473, 'Barren Basic Industry Facility');");
    ASSERT_TRUE(done) << done.error().text;
}

std::string colony_list(std::initializer_list<std::pair<int64_t, int64_t>> colonies) {
    boost::json::array a;
    for (auto [planet, system] : colonies) {
        boost::json::object o{{"planet_id", planet}, {"planet_type", "barren"}};
        // A system of 0 leaves the field out, which gives the check a colony without a system.
        if (system != 0) o["solar_system_id"] = system;
        a.push_back(o);
    }
    return boost::json::serialize(a);
}

// Two water factories on an extractor of 6000 aqueous an hour: the program
// length can't be read, so the undecayed rate counts; 40 water an hour.
std::string water_colony(std::string_view expiry = "2026-12-30T00:00:00Z") {
    // 3000 every 1800 seconds is 6000 an hour, half of what the two factories could take, so the
    // extractor sets the limit: 6000 / 3000 x 20 = 40 an hour, or the 960 a day the tests expect.
    return fmt::format(R"({{"pins":[
        {{"pin_id":1,"install_time":"not a time","expiry_time":"{}",
          "extractor_details":{{"product_type_id":2268,"cycle_time":1800,"qty_per_cycle":3000,"heads":[{{}},{{}},{{}}]}}}},
        {{"pin_id":2,"schematic_id":121}},{{"pin_id":3,"schematic_id":121}}]}})",
                       expiry);
}

std::string skills(int customs) {
    return fmt::format(R"({{"skills":[{{"skill_id":2403,"trained_skill_level":{}}}]}})", customs);
}

using DailyRecord = std::tuple<std::string, int64_t, int64_t, int64_t, double, double>;

std::vector<DailyRecord> pi_daily_rows() {
    auto db = core::open_db(core::db_path());
    EXPECT_TRUE(db);
    std::vector<DailyRecord> out;
    // Sorted, so that rows can be compared by position; ISO dates sort as text, which puts
    // yesterday before today.
    auto st = db->prepare("SELECT date, character_id, planet_id, product_id, units, value FROM pi_daily ORDER BY 1, 2, 3, 4");
    EXPECT_TRUE(st);
    while (*st->step())
        out.emplace_back(st->col_text(0), st->col_int(1), st->col_int(2), st->col_int(3), st->col_double(4),
                         st->col_double(5));
    return out;
}

void put_rows(const std::vector<DailyRecord>& rows) {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db);
    for (const auto& [date, pilot, planet, product, units, value] : rows) {
        auto st = db->prepare("INSERT INTO pi_daily VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        ASSERT_TRUE(st);
        st->bind(1, date).bind(2, pilot).bind(3, planet).bind(4, product).bind(5, units).bind(6, value);
        ASSERT_TRUE(st->run());
    }
}

// Tests add pilots and then call save(); a change made after that isn't in the file the check
// reads.
class ColonyCheck : public ::testing::Test, protected test::SavedPilots {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    test::FakePageClock clock{kNow};

    void SetUp() override {
        env.home().set_env("VANTREL_FUZZWORK_BASE", fuzzwork.base_url());
        reset_prices_for_tests();   // the prices are this test's Fuzzwork's, not an earlier test's
        reset_pi_views_for_tests();
        write_universe();
        // "jita" must match Jita whatever its case. Tash isn't chosen, so its colonies count for
        // the stops alone. The 20 % is for Jita V; Jita IV pays the general 10 %.
        ASSERT_TRUE(settings_set(kPiSettingsKey, boost::json::parse(R"({"systems":["jita"],"tax_pct":10,"planet_tax":{"40000002":20}})")));
        // Stored directly: the fee form would also start the flip scan, which this test doesn't wait for.
        ASSERT_TRUE(settings_set("trader_fees", boost::json::parse(R"({"broker_pct":4,"sales_tax_pct":2.25})")));   // fees of 1/16
        fuzzwork.reply("GET", "/aggregates/",
                       FakeReply::json(200, R"({"3645":{"sell":{"min":"100","orderCount":"5"}},
                                                "2393":{"sell":{"min":50,"orderCount":0}}})"));
    }
    void TearDown() override {
        // The hooks go first: some capture variables of a test body that has already returned.
        set_pi_daily_hook_for_tests({});
        set_colony_refresh_start_for_tests({});
        reset_pi_views_for_tests();
        reset_prices_for_tests();
    }
    void serve_colonies(int64_t pilot, std::string list) {
        esi.reply("GET", fmt::format("/characters/{}/planets", pilot), FakeReply::json(200, std::move(list)));
    }
    void serve_layout(int64_t pilot, int64_t planet, FakeReply reply) {
        esi.reply("GET", fmt::format("/characters/{}/planets/{}", pilot, planet), std::move(reply));
    }
    size_t requests_naming(int64_t pilot) const {
        // Looks at whole paths, so 0 means that ESI got no request for that pilot, whether for
        // skills, the list or a layout.
        return std::ranges::count_if(esi.requests(), [&](const test::FakeRequest& r) {
            return r.path.find(std::to_string(pilot)) != std::string::npos;
        });
    }
};

// Water at Jita IV: 960 units at 100 ISK less fees of 1/16 sell for 90000; the
// tax of 960 tier-1 units is 384000 x (10 % office + high-sec 10 % - level).
double water_value(int customs) { return 90000 - 384000 * (0.1 + (0.1 - 0.01 * customs)); }

TEST_F(ColonyCheck, ARunStoresTheStopsTheColonyStateAndTheDay) {
    // Four cases: Ann can be read, Bob must log in again, Cyd's list fails, and Dee lacks the
    // planets scope. The notes come in that order; Bob and Dee must not cost a request.
    add(kAnn, "Ann", kAll);
    add(kBob, "Bob", kAll).needs_relogin = true;
    add(kCyd, "Cyd", kPlanetsOnly);
    add(kDee, "Dee", {"esi-skills.read_skills.v1"});
    save();
    serve_colonies(kAnn, colony_list({{kJitaIV, kJita}, {kJitaV, kJita}, {kTashI, kTash}, {kUnknownPlanet, 0}}));
    // Level 7 is more than a skill can have; the tax below is expected at 5.
    esi.reply("GET", fmt::format("/characters/{}/skills", kAnn), FakeReply::json(200, skills(7)));
    serve_layout(kAnn, kJitaIV, FakeReply::json(200, water_colony()));
    // Bacteria whose extractor has stopped: one row at 0 units.
    serve_layout(kAnn, kJitaV, FakeReply::json(200, R"({"pins":[{"schematic_id":131},
        {"expiry_time":"2026-12-20T00:00:00Z","extractor_details":{"product_type_id":2073,"cycle_time":1800,"qty_per_cycle":10,"heads":[{}]}}]})"));
    serve_layout(kAnn, kTashI, FakeReply::json(200, water_colony("2026-12-26T00:00:00Z")));
    // Pins that aren't a list make a colony with no extractors and no stops, not a failed read, so
    // Ann gets no note.
    serve_layout(kAnn, kUnknownPlanet, FakeReply::json(200, R"({"pins":"none"})"));
    esi.reply("GET", fmt::format("/characters/{}/planets", kCyd), test::esi_error(503, "Service Unavailable"));
    // Today's old row names another product at Jita V, so it would survive if the run replaced
    // rows product by product instead of clearing them first. Yesterday's has to stay.
    put_rows({{std::string(kYesterday), kAnn, kJitaIV, kWater, 1, 1}, {std::string(kToday), kAnn, kJitaV, kMicro, 1, 1}});

    const auto notes = refresh_pi_colonies();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], "Bob: not read, press Update on EVE for them on EVE access.");
    EXPECT_TRUE(notes[1].starts_with("Cyd colonies: EVE's servers have a problem")) << notes[1];
    EXPECT_EQ(notes[2], "Dee: not read, press Update on EVE for them on EVE access.");
    EXPECT_EQ(requests_naming(kBob), 0u);
    EXPECT_EQ(requests_naming(kDee), 0u);

    const RestartState stops = pi_restart_state_load();
    EXPECT_EQ(stops.read_at, kNow);
    const std::vector<Colony> want_stops{
        {kAnn, "Ann", kJitaV, "Jita V", 1, 1797724800, 1797724800},
        {kAnn, "Ann", kTashI, "Tash I", 1, 1798243200, 1798243200},
        {kAnn, "Ann", kJitaIV, "Jita IV", 1, 1798588800, 1798588800},
        {kAnn, "Ann", kUnknownPlanet, "Planet 40000009", 0, std::nullopt, std::nullopt},
    };
    std::vector<Colony> sorted = want_stops;
    domain::order_colonies(sorted);
    EXPECT_EQ(stops.colonies, sorted);

    const CheckState check = pi_colony_state_load();
    EXPECT_EQ(check.read_at, kNow);
    // Factories are pairs of schematic and count, heads pairs of type and count. Tash isn't among
    // the chosen systems and the unknown planet has none, so both are left out here.
    EXPECT_EQ(check.colonies, (std::vector<Actual>{
                                  {kAnn, kJitaIV, kWater, 960, {{121, 2}}, {{kAqueous, 3}}, true},
                                  {kAnn, kJitaV, kBacteria, 0, {{131, 1}}, {{kMicro, 1}}, false},
                              }));

    const auto rows = pi_daily_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (DailyRecord{std::string(kYesterday), kAnn, kJitaIV, kWater, 1, 1}));
    EXPECT_EQ(rows[1], (DailyRecord{std::string(kToday), kAnn, kJitaIV, kWater, 960, water_value(5)}));
    // No price (an order count of 0), 0 units: nothing to pay either.
    EXPECT_EQ(rows[2], (DailyRecord{std::string(kToday), kAnn, kJitaV, kBacteria, 0, 0}));
}

TEST_F(ColonyCheck, TheHubsHistoryPricesARowWhenFuzzworkIsDown) {
    add(kAnn, "Ann", kPlanetsOnly);
    save();
    serve_colonies(kAnn, colony_list({{kJitaIV, kJita}}));
    serve_layout(kAnn, kJitaIV, FakeReply::json(200, water_colony()));
    // The ESI clock stands in mid-November 2023, so this day lies within the window.
    esi.on("GET", "/markets/10000002/history", [](const test::FakeRequest& r) {
        if (r.query.find("type_id=3645") == std::string::npos) return FakeReply::json(200, "[]");
        return FakeReply::json(200, R"([{"date":"2023-11-10","average":80,"highest":90,"lowest":70,"order_count":5,"volume":10}])");
    });
    // With no Fuzzwork the price is the average of 80 from the region's history.
    fuzzwork.stop();
    ASSERT_TRUE(refresh_pi_colonies().empty());
    const auto rows = pi_daily_rows();
    ASSERT_EQ(rows.size(), 1u);
    // 72000 after fees less 76800 of tax: the row is stored at -4800, so a loss isn't cut to 0.
    EXPECT_EQ(std::get<5>(rows[0]), 80 * 960 * 0.9375 - 384000 * (0.1 + 0.1));
}

TEST_F(ColonyCheck, PinsAreReadByTheirTimesAndNumbers) {
    add(kAnn, "Ann", kAll);
    save();
    serve_colonies(kAnn, colony_list({{kJitaIV, kJita}}));
    esi.reply("GET", fmt::format("/characters/{}/skills", kAnn), test::esi_error(403, "Forbidden"));
    // Heads that aren't a list count as 0, so the aqueous heads are 2 + 1 + 1 = 4. The schematic
    // ids 3.0, -5, 0 and 18446744073709551615 count as no factory. The second extractor ends
    // exactly at kNow and no longer runs; the last has a cycle of -1 and yields nothing, though it
    // still counts among the five extractors.
    serve_layout(kAnn, kJitaIV, FakeReply::json(200, fmt::format(R"({{"pins":[
        {{"expiry_time":"2026-12-01T00:00:00Z","extractor_details":{{"product_type_id":2268,"cycle_time":900,"qty_per_cycle":99,"heads":[{{}},{{}}]}}}},
        {{"expiry_time":"{}","extractor_details":{{"product_type_id":2268,"cycle_time":900,"qty_per_cycle":99,"heads":[{{}}]}}}},
        {{"extractor_details":{{"product_type_id":2073,"heads":"many"}}}},
        {{"schematic_id":3.0}},{{"schematic_id":-5}},{{"schematic_id":0}},{{"schematic_id":121}},{{"schematic_id":18446744073709551615}},
        {{"install_time":"2026-12-24T13:05:00Z","expiry_time":"2026-12-26T13:05:00Z",
          "extractor_details":{{"product_type_id":2268,"cycle_time":1800,"qty_per_cycle":4000,"heads":[{{}}]}}}},
        {{"install_time":"2026-12-24T13:05:00Z","expiry_time":"2026-12-26T13:05:00Z",
          "extractor_details":{{"product_type_id":2268,"cycle_time":-1,"qty_per_cycle":4000}}}}]}})",
                                                             kNowText)));
    ASSERT_TRUE(refresh_pi_colonies().empty());

    const RestartState stops = pi_restart_state_load();
    ASSERT_EQ(stops.colonies.size(), 1u);
    EXPECT_EQ(stops.colonies[0].extractors, 5u);
    EXPECT_EQ(stops.colonies[0].first_stop, 1796083200);   // the past one counts
    EXPECT_EQ(stops.colonies[0].last_stop, kNow + 86400);

    const CheckState check = pi_colony_state_load();
    ASSERT_EQ(check.colonies.size(), 1u);
    const Actual& a = check.colonies[0];
    EXPECT_EQ(a.factories, (CountPairs{{121, 1}}));
    EXPECT_EQ(a.heads, (CountPairs{{kMicro, 0}, {kAqueous, 4}}));
    EXPECT_TRUE(a.running);
    // Only the last extractor runs: 96 cycles of half an hour on its decay curve.
    const double rate = *domain::extractor_yield_curve(4000, 1800, 96, 1);
    EXPECT_EQ(a.product, kWater);
    // rate x 20 / 3000 is water an hour, held to the 40 one factory can make, times 24 hours.
    EXPECT_DOUBLE_EQ(a.per_day, std::min(40.0, rate * 20 / 3000) * 24);
}

TEST_F(ColonyCheck, AFailedColonyKeepsItsSystemsRecordsAndAnEmptyListDropsThePilots) {
    add(kAnn, "Ann", kPlanetsOnly);
    add(kBob, "Bob", kPlanetsOnly);
    save();
    pi_restart_state_save(RestartState{.colonies = {{kAnn, "Ann", kJitaIV, "Jita IV", 1, 5, 5},
                                                    {kAnn, "Ann", kJitaV, "Jita V", 1, 6, 6},
                                                    {kBob, "Bob", kJitaIV, "Jita IV", 1, 7, 7},
                                                    {kCyd, "Cyd", kJitaIV, "Jita IV", 1, 8, 8}},
                                       .read_at = 3});
    // The small amounts mark which record is which: a 2 that comes back was kept, a 960 was read
    // anew. Cyd isn't among the saved pilots.
    pi_colony_state_save(CheckState{.colonies = {{kAnn, kJitaIV, kWater, 1}, {kAnn, kJitaV, kWater, 2},
                                                 {kAnn, kTashI, kWater, 3}, {kBob, kJitaIV, kWater, 4},
                                                 {kCyd, kJitaIV, kWater, 5}},
                                    .read_at = 3});
    const std::string today(kToday);
    put_rows({{today, kAnn, kJitaIV, kWater, 1, 1}, {today, kAnn, kJitaV, kWater, 2, 2}, {today, kAnn, kTashI, kWater, 3, 3},
              {today, kBob, kJitaIV, kWater, 4, 4}, {today, kCyd, kJitaIV, kWater, 5, 5},
              {std::string(kYesterday), kBob, kJitaIV, kWater, 6, 6}});
    serve_colonies(kAnn, colony_list({{kJitaIV, kJita}, {kJitaV, kJita}, {kTashI, kTash}}));
    serve_layout(kAnn, kJitaIV, test::esi_error(503, "Service Unavailable"));
    serve_layout(kAnn, kJitaV, FakeReply::json(200, water_colony()));
    serve_layout(kAnn, kTashI, FakeReply::json(200, water_colony()));
    // An empty list that was read is an answer: Bob has no colonies left, so his stored ones go.
    // That differs from Jita IV's 503, which says nothing about the colony.
    serve_colonies(kBob, "[]");
    ASSERT_TRUE(settings_set(kPiSettingsKey, boost::json::parse(R"({"systems":["Jita","Tash"]})")));

    EXPECT_EQ(refresh_pi_colonies(), std::vector<std::string>{colony_unread_note("Ann")});

    // Stops: the failed colony keeps its old one, its neighbour takes the new one.
    std::vector<std::pair<int64_t, int64_t>> stop_keys;
    for (const Colony& c : pi_restart_state_load().colonies) stop_keys.emplace_back(c.character_id, c.planet_id);
    // Sorted by stop time: 5 and 8 were kept, and the two new ones tie at 2026-12-30.
    EXPECT_EQ(stop_keys, (std::vector<std::pair<int64_t, int64_t>>{
                             {kAnn, kJitaIV}, {kCyd, kJitaIV}, {kAnn, kJitaV}, {kAnn, kTashI}}));
    // The colony check keeps the whole system of the failed colony.
    const CheckState check = pi_colony_state_load();
    EXPECT_EQ(check.read_at, kNow);
    std::vector<std::tuple<int64_t, int64_t, double>> kept;
    for (const Actual& a : check.colonies) kept.emplace_back(a.character_id, a.planet_id, a.per_day);
    // Jita V was read and would be 960, yet it keeps 2: taking it would mix old and new figures
    // within Jita, where the other colony failed.
    EXPECT_EQ(kept, (std::vector<std::tuple<int64_t, int64_t, double>>{
                        {kAnn, kJitaIV, 1}, {kAnn, kJitaV, 2}, {kCyd, kJitaIV, 5}, {kAnn, kTashI, 960}}));
    // pi_daily: Jita's rows of Ann stay, Tash's is replaced; Bob's day is gone, Cyd (not read) keeps his.
    std::vector<std::tuple<std::string, int64_t, int64_t, double>> rows;
    for (const auto& [date, pilot, planet, product, units, value] : pi_daily_rows()) rows.emplace_back(date, pilot, planet, units);
    EXPECT_EQ(rows, (std::vector<std::tuple<std::string, int64_t, int64_t, double>>{
                        {std::string(kYesterday), kBob, kJitaIV, 6},
                        {today, kAnn, kJitaIV, 1},
                        {today, kAnn, kJitaV, 2},
                        {today, kAnn, kTashI, 960},
                        {today, kCyd, kJitaIV, 5}}));
}

TEST_F(ColonyCheck, APilotWhoseLoginCantBeRenewedIsLeftAsStored) {
    core::Character& eve = add(kAnn, "Eve", kPlanetsOnly);
    // No access token and an expiry of 0 force a renewal, which the fake login server answers with
    // a 500. The edits have to come before save().
    eve.access_token.clear();
    eve.expires_at = 0;
    eve.refresh_token = "refresh-secret-123";
    save();
    test::HttpFake sso;
    sso.reply("POST", "/v2/oauth/token", test::esi_error(500, "Internal error"));
    env.home().set_env(std::string(core::kSsoBaseVar), sso.base_url());
    pi_colony_state_save(CheckState{.colonies = {{kAnn, kJitaIV, kWater, 1}}, .read_at = 3});

    const auto notes = refresh_pi_colonies();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].starts_with("Eve: ")) << notes[0];
    // Notes can end up in the log, so the refresh token must not appear in one.
    EXPECT_EQ(notes[0].find("refresh-secret-123"), std::string::npos) << notes[0];
    EXPECT_EQ(requests_naming(kAnn), 0u);
    // Equal down to read_at = 3: a run that reads nobody doesn't claim a newer time.
    EXPECT_EQ(pi_colony_state_load(), (CheckState{.colonies = {{kAnn, kJitaIV, kWater, 1}}, .read_at = 3}));
}

TEST_F(ColonyCheck, SettingsThatNameNoKnownSystemStillRecordTheStops) {
    add(kAnn, "Ann", kPlanetsOnly);
    save();
    // The stops don't depend on the chosen systems. With none known there is nothing to price,
    // hence no request to Fuzzwork below.
    ASSERT_TRUE(settings_set(kPiSettingsKey, boost::json::parse(R"({"systems":["Nowhere"]})")));
    serve_colonies(kAnn, colony_list({{kJitaIV, kJita}}));
    serve_layout(kAnn, kJitaIV, FakeReply::json(200, water_colony()));
    EXPECT_TRUE(refresh_pi_colonies().empty());
    EXPECT_EQ(pi_restart_state_load().colonies.size(), 1u);
    EXPECT_TRUE(pi_colony_state_load().colonies.empty());
    EXPECT_TRUE(pi_daily_rows().empty());
    EXPECT_EQ(fuzzwork.requests().size(), 0u);
}

TEST_F(ColonyCheck, WithoutStaticDataNothingIsReadOrStored) {
    add(kAnn, "Ann", kPlanetsOnly);
    save();
    {
        // The inner block closes this connection before the check opens the file and before it is
        // removed. The recipes are taken away first, since without the file the other note comes.
        auto db = core::DbConn::open(core::universe_db_path());
        ASSERT_TRUE(db->exec("DROP TABLE pi_schematics"));
    }
    EXPECT_EQ(refresh_pi_colonies(), std::vector<std::string>{std::string(kPiRecipesMissingNote)});
    fs::remove(core::universe_db_path());
    EXPECT_EQ(refresh_pi_colonies(), std::vector<std::string>{std::string(kStarMapMissingNote)});
    // The check itself asks nothing of the pilots.
    for (const auto& r : esi.requests()) EXPECT_FALSE(r.path.starts_with("/characters/")) << r.target;
    // Holds for a setting that isn't there and for a read that fails alike, as value_or folds both
    // into nullopt.
    EXPECT_FALSE(core::setting_text(core::db_path(), kPiRestartStateKey).value_or(std::nullopt));
}

TEST_F(ColonyCheck, NoPilotsStoresTheOldRecordsSortedWithTheirTime) {
    save();
    // The stop at 9 is stored ahead of the one at 2 and has to come back after it. Nothing was
    // read, so read_at stays 3, and with no pilot saved Ann's records aren't dropped.
    pi_restart_state_save(RestartState{.colonies = {{kAnn, "Ann", kJitaIV, "Jita IV", 1, 9, 9},
                                                    {kAnn, "Ann", kJitaV, "Jita V", 1, 2, 2}},
                                       .read_at = 3});
    EXPECT_TRUE(refresh_pi_colonies().empty());
    const RestartState stops = pi_restart_state_load();
    EXPECT_EQ(stops.read_at, 3);
    EXPECT_EQ(stops.colonies.front().planet_id, kJitaV);
}

// Starts with a day already written. Ann's list has just Jita IV, so a run that completes replaces
// today's two rows with one.
class ColonyCheckDay : public ColonyCheck {
protected:
    const std::string today{kToday};
    const std::vector<DailyRecord> before{{std::string(kYesterday), kAnn, kJitaIV, kWater, 6, 6},
                                          {today, kAnn, kJitaIV, kWater, 1, 1},
                                          {today, kAnn, kJitaV, kBacteria, 2, 2}};
    void SetUp() override {
        ColonyCheck::SetUp();
        add(kAnn, "Ann", kPlanetsOnly);
        save();
        serve_colonies(kAnn, colony_list({{kJitaIV, kJita}}));
        serve_layout(kAnn, kJitaIV, FakeReply::json(200, water_colony()));
        put_rows(before);
    }
};

TEST_F(ColonyCheckDay, ACrashBetweenClearingAndWritingLeavesTheDayAsItWas) {
    // The hook runs inside the write's transaction, after the day was cleared. The throw has to be
    // caught within the run and the clearing rolled back.
    set_pi_daily_hook_for_tests([](core::DbConn&) { throw std::runtime_error("power cut"); });
    (void)refresh_pi_colonies();
    EXPECT_EQ(pi_daily_rows(), before);
    set_pi_daily_hook_for_tests({});
    (void)refresh_pi_colonies();
    EXPECT_EQ(pi_daily_rows().size(), 2u);   // yesterday's and the new one: Jita V left the list
}

TEST_F(ColonyCheckDay, AFullDiskWhileWritingLeavesTheDayAsItWas) {
    set_pi_daily_hook_for_tests([](core::DbConn& db) {
        // Fill the file up to a limit just above its size, inside the run's transaction.
        auto pages = db.query_int("PRAGMA page_count");
        ASSERT_TRUE(pages && *pages);
        // The limit belongs to this connection, so the read afterwards isn't bound by it. It also
        // ends the loop below, which has no bound of its own.
        ASSERT_TRUE(db.exec(fmt::format("PRAGMA max_page_count = {}", **pages + 2)));
        for (int i = 0;; ++i) {
            auto done = db.exec(fmt::format("INSERT INTO pi_daily VALUES ('filler {:06}', 1, 1, 1, 0, 0)", i));
            if (!done) {
                // The low byte of an extended SQLite code is the primary one. The filler rows
                // share the run's transaction, so they must be gone afterwards too.
                ASSERT_EQ(done.error().code & 0xff, SQLITE_FULL) << done.error().text;
                break;
            }
        }
    });
    (void)refresh_pi_colonies();
    EXPECT_EQ(pi_daily_rows(), before);
    const auto lines = env.log_lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) {
        return l.starts_with("WARN vantrel::planetary: pi_daily not written: ");
    }));
}

TEST_F(ColonyCheckDay, TwoChecksStartedTogetherStoreOneRunsPicture) {
    // inside goes up when a run asks for the list and down in its daily write, so a second run
    // that asks in between is counted in overlapped. The wait of 100 ms gives it the time to do
    // so.
    std::atomic<int> inside{0}, overlapped{0};
    esi.on("GET", fmt::format("/characters/{}/planets", kAnn), [&](const test::FakeRequest&) {
        if (inside.fetch_add(1) > 0) ++overlapped;
        std::this_thread::sleep_for(100ms);
        return FakeReply::json(200, colony_list({{kJitaIV, kJita}}));
    });
    set_pi_daily_hook_for_tests([&](core::DbConn&) { inside.fetch_sub(1); });
    std::thread first([] { (void)refresh_pi_colonies(); });
    std::thread second([] { (void)refresh_pi_colonies(); });
    first.join();
    second.join();
    EXPECT_EQ(overlapped.load(), 0);
    // Two requests: the second call waits for the first and then runs itself, it isn't skipped.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/planets", kAnn)), 2u);
    const auto rows = pi_daily_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<4>(rows[1]), 960);
    EXPECT_EQ(pi_colony_state_load().colonies.size(), 1u);
}

TEST_F(ColonyCheckDay, TenRefreshesAtOnceReadTheColoniesOnce) {
    std::vector<std::thread> workers;
    std::mutex mu;
    std::atomic<int> starts{0};
    set_colony_refresh_start_for_tests([&](std::function<void()> body) {
        ++starts;
        std::scoped_lock lock(mu);
        workers.emplace_back(std::move(body));
        return true;
    });
    esi.on("GET", fmt::format("/characters/{}/planets", kAnn), [](const test::FakeRequest&) {
        // Keeps the run going while the other presses arrive, so they meet a refresh under way.
        std::this_thread::sleep_for(300ms);
        return FakeReply::json(200, colony_list({{kJitaIV, kJita}}));
    });
    std::vector<std::thread> presses;
    std::atomic<int> answered{0};
    for (int i = 0; i < 10; ++i)
        presses.emplace_back([&] { answered += start_pi_colony_refresh().has_value(); });
    for (auto& t : presses) t.join();
    EXPECT_EQ(answered.load(), 10);
    EXPECT_EQ(starts.load(), 1);
    {
        std::scoped_lock lock(mu);
        for (auto& t : workers) t.join();
        workers.clear();
    }
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/planets", kAnn)), 1u);

    // Once it has ended a press starts another; a thread that can't start says so and blocks nothing.
    set_colony_refresh_start_for_tests([](std::function<void()>) { return false; });
    auto refused = start_pi_colony_refresh();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, kColonyRefreshNoThreadText);
    // Runs the body on the calling thread, so the second read is done when start_pi_colony_refresh
    // returns.
    set_colony_refresh_start_for_tests([&](std::function<void()> body) {
        body();
        return true;
    });
    EXPECT_TRUE(start_pi_colony_refresh());
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/planets", kAnn)), 2u);
}

TEST_F(ColonyCheck, ThePiSyncJobLogsItsNotesOnce) {
    reset_sync_jobs_for_tests();
    install_pi_colony_check();
    // Bob gives the same note in both runs without a request to ESI, so the second run has nothing
    // new to log.
    add(kBob, "Bob", kAll).needs_relogin = true;
    save();
    run_job("pi-sync");
    run_job("pi-sync");
    const auto lines = env.log_lines();
    EXPECT_EQ(std::ranges::count(lines, "WARN vantrel::sync: pi-sync: Bob: not read, press Update on EVE for them on EVE access."),
              1);
    reset_sync_jobs_for_tests();
}

}  // namespace
}  // namespace vantrel::app
