/*
 * Checks how a scan turns ESI replies and saved pilots into a report. The first tests call the
 * asset climb and the note texts directly, with small hand-made inputs. The PiScanReading tests
 * then run pi_scan_run against loopback servers, a temporary home and a tiny universe database,
 * and look at pilots, warnings, requests and waits. Reports, status and the sleep hook are shared
 * by the whole process, so the fixture resets them before and after each test. Pilots must be
 * added and saved before a scan starts.
 */
#include "app/planetary/pi_scan.hpp"

#include "app/planetary/pi_views.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/saved_pilots.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr int64_t kJita = 30000142;
constexpr int64_t kStation = 60003760;
// Too large for 32 bits, so location ids have to stay 64-bit all the way through the scan.
constexpr int64_t kStructure = 1'035'466'617'946;
// The climb tests bring their own name maps, so this id need not match the 2390 that Water has in
// the database written further down.
constexpr int64_t kWater = 3645;
constexpr int64_t kContainer = 3467;
constexpr int64_t kBarrenCenter = 2524;

// An item is summed by commodity name when its type is in this map. Containers and command centers
// are left out of it and appear just in kAllNames.
const std::unordered_map<int64_t, std::string> kCommodities{{kWater, "Water"}};
const std::unordered_map<int64_t, std::string> kAllNames{
    {kWater, "Water"}, {kContainer, "Small Secure Container"}, {kBarrenCenter, "Barren Command Center"}};

// Takes the quantity before the location type so that the type can default, while PiAsset itself
// has the type first.
PiAsset item(int64_t item_id, int64_t type_id, int64_t location, int64_t qty, std::string type = "other") {
    return PiAsset{item_id, type_id, location, std::move(type), qty};
}

// Each case places 5 units of water somewhere and checks which system the climb credits them to.
TEST(PiAssetClimb, FindsEachItemsPlace) {
    struct Case {
        const char* what;
        std::vector<PiAsset> items;
        int64_t system;   // where the 5 units of water end up
    };
    // Builds containers 100 to 110, each inside the next, with 110 in the station hangar and the
    // water in 100. That puts the water 11 containers deep.
    std::vector<PiAsset> eleven_deep;
    for (int64_t i = 0; i < 11; ++i) eleven_deep.push_back(item(100 + i, kContainer, i == 10 ? kStation : 101 + i, 1));
    eleven_deep.push_back(item(1, kWater, 100, 5));
    // Drops container 100 and the old water, then puts new water in 101. Containers 101 to 110
    // remain, which is exactly ten and the deepest chain that still resolves.
    std::vector<PiAsset> ten_deep(eleven_deep.begin() + 1, eleven_deep.end() - 1);
    ten_deep.push_back(item(1, kWater, 101, 5));

    // Two keys are not systems: -1 gathers what can't be placed, because the chain is too deep or
    // the location unknown, and 0 takes what lies in a container out in space. An item loose in
    // space counts for the system itself.
    const std::vector<Case> cases{
        {"in a station hangar", {item(1, kWater, kStation, 5)}, kJita},
        {"in a container in a hangar", {item(9, kContainer, kStation, 1), item(1, kWater, 9, 5)}, kJita},
        {"ten containers deep", ten_deep, kJita},
        {"eleven containers deep", eleven_deep, -1},
        {"in a container in space", {item(9, kContainer, kJita, 1, "solar_system"), item(1, kWater, 9, 5, "item")}, 0},
        {"loose in space", {item(1, kWater, kJita, 5, "solar_system")}, kJita},
        {"in a structure", {item(1, kWater, kStructure, 5)}, 30002187},
        {"somewhere unknown", {item(1, kWater, 40009077, 5)}, -1},
    };
    for (const Case& c : cases) {
        // Counts lookups per location, so a climb that asks twice for the same place is caught,
        // also when the answer was nullopt.
        std::map<int64_t, int> asked;
        const LocationSystemFn system_of = [&](int64_t loc) -> std::optional<int64_t> {
            ++asked[loc];
            if (loc == kJita) return kJita;
            if (loc == kStation) return kJita;
            if (loc == kStructure) return 30002187;
            return std::nullopt;
        };
        const ClimbedAssets got = pi_climb_assets(c.items, kCommodities, kAllNames, system_of);
        // One entry is expected even where containers are present, since their own type is not a
        // commodity and must not open a system.
        ASSERT_EQ(got.by_system.size(), 1u) << c.what;
        EXPECT_EQ(got.by_system.begin()->first, c.system) << c.what;
        EXPECT_EQ(got.by_system.begin()->second, (std::map<std::string, int64_t>{{"Water", 5}})) << c.what;
        for (const auto& [loc, n] : asked) EXPECT_EQ(n, 1) << c.what << " asked twice for " << loc;
    }
}

// Water adds up to 5 + 7 = 12; the entry of -4 is skipped, as counting it would give 8. Command
// centers are counted apart, under the planet type taken from their name, and one at an unknown
// place goes to -1.
TEST(PiAssetClimb, SumsPerSystemAndCountsCommandCenters) {
    const std::vector<PiAsset> items{
        item(1, kWater, kStation, 5),          item(2, kWater, kStation, 7),
        item(3, kWater, kStation, -4),         item(4, kBarrenCenter, kStation, 2),
        item(5, kBarrenCenter, 40009077, 1),   item(6, kContainer, kStation, 3),
    };
    // Six items lie in two places, the station and an unknown one. Two lookups therefore mean that
    // the failed answer is remembered as well.
    int lookups = 0;
    const ClimbedAssets got = pi_climb_assets(items, kCommodities, kAllNames, [&](int64_t loc) -> std::optional<int64_t> {
        ++lookups;
        return loc == kStation ? std::optional<int64_t>(kJita) : std::nullopt;
    });
    EXPECT_EQ(got.by_system, (std::map<int64_t, std::map<std::string, int64_t>>{{kJita, {{"Water", 12}}}}));
    EXPECT_EQ(got.command_centers,
              (std::map<int64_t, CommandCenterCounts>{{kJita, {{"Barren", 2}}}, {-1, {{"Barren", 1}}}}));
    EXPECT_EQ(lookups, 2);   // one per place, remembered for the pilot
}

// The scan tests below repeat these wordings as literals, so a changed text has to be changed
// there too.
TEST(PiScanTexts, NotesReadAsWritten) {
    EXPECT_EQ(pi_reading_text("Ann"), "Reading Ann…");
    EXPECT_EQ(pi_needs_login_note("Ann"), "Ann needs a new EVE login (EVE access): left out of the plan.");
    EXPECT_EQ(pi_sign_in_note("Ann", "EVE refused the login"),
              "Ann: couldn't sign in to ESI (EVE refused the login), left out of this plan. Rescan to try again.");
    EXPECT_EQ(pi_skills_lost_note("Ann"), "Ann: skills couldn't be read, left out of this plan. Rescan to try again.");
    EXPECT_EQ(pi_skills_last_known_note("Ann"), "Ann: skills couldn't be read, so this plan uses the last known ones.");
}


namespace fs = std::filesystem;
using test::FakeReply;

// Ids appear in the request paths, which is how the tests tell whose data was asked for. The
// sign-in test reuses kAnn for a pilot named Eve.
constexpr int64_t kAnn = 90000001, kBob = 90000002, kCyd = 90000003, kDee = 90000004;

// A leaner database than a full plan uses, without gates, regions or volumes. The npc_stations row
// lets station 60003760 resolve to Jita without a request, whereas structures have to be asked
// from ESI.
void write_universe() {
    fs::create_directories(core::universe_db_path().parent_path());
    auto db = core::DbConn::open(core::universe_db_path());
    ASSERT_TRUE(db) << db.error().text;
    auto done = db->exec(
        "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, security REAL);"
        "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);"
        "CREATE TABLE npc_stations (id INTEGER PRIMARY KEY, system_id INTEGER);"
        "CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TABLE pi_schematics (id INTEGER PRIMARY KEY, name TEXT, cycle INTEGER, output_id INTEGER, output_qty "
        "INTEGER);"
        "CREATE TABLE pi_inputs (schematic_id INTEGER, type_id INTEGER, qty INTEGER);"
        "CREATE TABLE pi_pins (schematic_id INTEGER, pin_id INTEGER, pin_name TEXT);"
        "INSERT INTO systems VALUES (30000142, 'Jita', 0.9), (30002187, 'Amarr', 1.0);"
        "INSERT INTO planets VALUES (40009077, 30000142, 11, 1), (40139999, 30002187, 11, 7);"
        "INSERT INTO npc_stations VALUES (60003760, 30000142);"
        "INSERT INTO type_info VALUES (2268, 'Aqueous Liquids'), (2390, 'Water'), (2524, 'Barren Command Center'),"
        " (2495, 'Interplanetary Consolidation'), (2505, 'Command Center Upgrades'),"
        " (2403, 'Customs Code Expertise'), (3467, 'Small Secure Container');"
        "INSERT INTO pi_schematics VALUES (121, 'Water', 1800, 2390, 20);"
        "INSERT INTO pi_inputs VALUES (121, 2268, 3000);"
        "INSERT INTO pi_pins VALUES (121, 2473, 'Barren Basic Industry Facility');");
    ASSERT_TRUE(done) << done.error().text;
}

// Arguments fill skills 2505, 2495 and 2403 in that order. Doubled braces are fmt's escape for
// literal ones in the JSON.
std::string skills(int cc, int consolidation, int customs) {
    return fmt::format(R"({{"skills":[{{"skill_id":2505,"trained_skill_level":{}}},{{"skill_id":2495,"trained_skill_level":{}}},{{"skill_id":2403,"trained_skill_level":{}}}],"total_sp":1}})",
                       cc, consolidation, customs);
}

// SavedPilots supplies add() and save(); a change to a record counts once save() has written it.
class PiScanReading : public ::testing::Test, protected test::SavedPilots {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};

    void SetUp() override {
        reset_pi_views_for_tests();
        // Replaces the scan's sleep, so waits are recorded and cost no time. The hook captures
        // this fixture, so TearDown has to clear it before the fixture is gone.
        set_pi_scan_sleep_for_tests([this](std::chrono::milliseconds d) { waited.push_back(d); });
        write_universe();
    }
    void TearDown() override {
        set_pi_scan_sleep_for_tests({});
        reset_pi_views_for_tests();
    }
    std::vector<std::chrono::milliseconds> waited;
};

const std::vector<std::string> kAll{"esi-skills.read_skills.v1", "esi-planets.manage_planets.v1",
                                    "esi-assets.read_assets.v1"};

// Four pilots cover four outcomes: Ann is read in full, Bob needs a new login, Cyd has just the
// planets scope, and Dee's skills request fails. Ann and Cyd stay in the report; Bob and Dee are
// left out with a note.
TEST_F(PiScanReading, PilotsAreReadByTheirScopesWithNotesInOrder) {
    add(kAnn, "Ann", kAll);
    add(kBob, "Bob", kAll).needs_relogin = true;
    add(kCyd, "Cyd", {"esi-planets.manage_planets.v1"});
    add(kDee, "Dee", kAll);
    save();
    std::vector<std::string> statuses;
    // Called from the fake's handlers while the scan waits for that reply. It takes the shared
    // lock, so the scan must not hold the lock across a request, or both would stall.
    auto status_now = [&statuses] {
        std::scoped_lock lock(pi_shared_lock());
        statuses.push_back(pi_shared().status);
    };
    esi.on("GET", fmt::format("/characters/{}/skills", kAnn), [&](const test::FakeRequest&) {
        status_now();
        // Level 7 is beyond the game's top level of 5, to exercise the clamp behind the colony
        // limit.
        return FakeReply::json(200, skills(4, 7, 2));
    });
    esi.on("GET", fmt::format("/characters/{}/skills", kDee), [&](const test::FakeRequest&) {
        status_now();
        return test::esi_error(500, "Internal error");
    });
    esi.reply("GET", fmt::format("/characters/{}/planets", kAnn),
              FakeReply::json(200, R"([{"planet_id":40009077,"planet_type":"barren","solar_system_id":30000142,"upgrade_level":3,"num_pins":-2}])"));
    // Pin 1 is a usable extractor running from 1 to 8 January. Pin 2 has an install time that
    // can't be parsed, pin 3 a cycle time of zero, and pin 4 is no extractor at all. One measured
    // extractor with 7 days is what should be left.
    std::string colony = R"({"pins":[
                {"pin_id":1,"type_id":2848,"install_time":"2026-01-01T00:00:00Z","expiry_time":"2026-01-08T00:00:00Z",
                 "extractor_details":{"qty_per_cycle":6000,"cycle_time":1800,"heads":[{"head_id":0},{"head_id":1}]}},
                {"pin_id":2,"install_time":"not a time","expiry_time":"2026-01-08T00:00:00Z",
                 "extractor_details":{"qty_per_cycle":6000,"cycle_time":1800,"heads":[{"head_id":0}]}},
                {"pin_id":3,"install_time":"2026-01-01T00:00:00Z","expiry_time":"2026-01-08T00:00:00Z",
                 "extractor_details":{"qty_per_cycle":6000,"cycle_time":0,"heads":[{"head_id":0}]}},
                {"pin_id":4,"type_id":2473}]})";
    // The 50 Water sit in container 1 in the station and count for Jita. The 5 lie in a structure
    // that ESI places in system 30002187. The 9 lie in a structure that answers 403, so they end
    // up under -1. Both structures come with the location type "item", so that type alone does not
    // prove a container.
    esi.reply("GET", fmt::format("/characters/{}/assets", kAnn),
              FakeReply::json(200, fmt::format(R"([{{"item_id":1,"type_id":3467,"location_id":60003760,"location_type":"station","quantity":1}},
                {{"item_id":2,"type_id":2390,"location_id":1,"location_type":"item","quantity":50}},
                {{"item_id":3,"type_id":2390,"location_id":{},"location_type":"item","quantity":5}},
                {{"item_id":4,"type_id":2524,"location_id":60003760,"location_type":"station","quantity":2}},
                {{"item_id":5,"type_id":2390,"location_id":{},"location_type":"item","quantity":9}}])",
                                               kStructure, kStructure + 1)));
    esi.reply("GET", fmt::format("/universe/structures/{}", kStructure + 1), test::esi_error(403, "Forbidden"));
    esi.reply("GET", fmt::format("/universe/structures/{}", kStructure),
              FakeReply::json(200, R"({"name":"Keep","solar_system_id":30002187})"));
    // A failed colony list costs Cyd a warning but not the place in the report, unlike Dee's
    // failed skills.
    esi.reply("GET", fmt::format("/characters/{}/planets", kCyd), test::esi_error(500, "Internal error"));
    esi.on("GET", fmt::format("/characters/{}/planets/40009077", kAnn), [&, body = std::move(colony)](const test::FakeRequest&) {
        status_now();
        return FakeReply::json(200, body);
    });

    auto report = pi_scan_run(std::string("Jita"));
    ASSERT_TRUE(report) << report.error().text;
    ASSERT_EQ(report->pilots.size(), 2u);
    const PiPilot& ann = report->pilots[0];
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.command_center_level, 4);
    EXPECT_EQ(ann.colony_limit, 6);   // clamped to 5, plus one
    EXPECT_EQ(ann.customs_level, 2);
    ASSERT_EQ(ann.colonies.size(), 1u);
    EXPECT_EQ(ann.colonies[0].upgrade_level, 3);
    EXPECT_EQ(ann.colonies[0].num_pins, 0);
    EXPECT_TRUE(ann.assets_read);
    EXPECT_EQ(ann.assets_by_system,
              (std::map<int64_t, std::map<std::string, int64_t>>{
                  {-1, {{"Water", 9}}}, {30000142, {{"Water", 50}}}, {30002187, {{"Water", 5}}}}));
    EXPECT_EQ(ann.command_centers_here, (CommandCenterCounts{{"Barren", 2}}));
    const PiPilot& cyd = report->pilots[1];
    EXPECT_EQ(cyd.name, "Cyd");
    // Without the skills scope the levels count as zero, which still leaves 0 + 1 = 1 colony.
    EXPECT_EQ(cyd.command_center_level, 0);
    EXPECT_EQ(cyd.colony_limit, 1);
    EXPECT_FALSE(cyd.assets_read);
    EXPECT_EQ(report->command_center_level, 4);
    // The first three notes are pinned in pilot order; further warnings may follow them, so the
    // count is a lower bound.
    ASSERT_GE(report->scan_warnings.size(), 3u);
    EXPECT_EQ(report->scan_warnings[0], "Bob needs a new EVE login (EVE access): left out of the plan.");
    EXPECT_TRUE(report->scan_warnings[1].starts_with("Cyd colonies: ")) << report->scan_warnings[1];
    EXPECT_EQ(report->scan_warnings[2], "Dee: skills couldn't be read, left out of this plan. Rescan to try again.");
    EXPECT_EQ(report->systems_label, "Jita");
    // One extractor of the three passes the rules.
    ASSERT_EQ(report->measured_yields.size(), 1u);
    EXPECT_EQ(report->measured_yields.at(30000142).extractors, 1u);
    EXPECT_NEAR(report->measured_yields.at(30000142).days, 7.0, 1e-9);

    // The structure's system must have been cached, which the second scan relies on. The outer
    // check is for a failed read, the inner one for a missing entry.
    auto cached = core::ttl_get(core::open_static_cache(), fmt::format("structure:{}", kStructure));
    ASSERT_TRUE(cached && *cached);
    EXPECT_TRUE(waited.empty());
    // Lists what the recording handlers saw. Cyd's colony request has a plain reply without a
    // recorder, so no status for Cyd shows up here.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Reading Ann…", "Reading Dee…", "Reading your extractors…"}));

    // A second scan finds the structure in the cache; a pilot without the scopes asks nothing.
    auto structure_reads = [&] {
        return std::ranges::count_if(esi.requests(), [](const test::FakeRequest& r) {
            return r.path.starts_with("/universe/structures/");
        });
    };
    // The first scan asks once for each of the two structures, the refused one included.
    EXPECT_EQ(structure_reads(), 2);
    ASSERT_TRUE(pi_scan_run(std::nullopt));
    EXPECT_EQ(structure_reads(), 3);   // only the refused one is asked again
    // Goes over the requests of both scans: nothing may be asked for Bob, and neither skills nor
    // assets for Cyd, whose scopes don't cover them.
    for (const test::FakeRequest& r : esi.requests()) {
        EXPECT_EQ(r.path.find(std::to_string(kBob)), std::string::npos) << r.path;
        EXPECT_FALSE(r.path.ends_with(fmt::format("{}/skills", kCyd))) << r.path;
        EXPECT_FALSE(r.path.ends_with(fmt::format("{}/assets", kCyd))) << r.path;
    }
}

TEST_F(PiScanReading, ASkillsFailureFallsBackToAnEarlierReport) {
    add(kDee, "Dee", {"esi-skills.read_skills.v1"});
    save();
    esi.reply("GET", fmt::format("/characters/{}/skills", kDee), test::esi_error(500, "Internal error"));
    {
        // Plants an earlier report as the last known state. The inner block releases the lock
        // before the scan, which updates the same shared state.
        PiReport older;
        older.pilots.push_back(PiPilot{.name = "Dee", .character_id = kDee, .command_center_level = 3,
                                       .colony_limit = 4, .customs_level = 1});
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().views[""] = std::make_shared<const PiReport>(std::move(older));
    }
    auto report = pi_scan_run(std::nullopt);
    ASSERT_TRUE(report) << report.error().text;
    ASSERT_EQ(report->pilots.size(), 1u);
    EXPECT_EQ(report->pilots[0].command_center_level, 3);
    // The old limit is taken as it stands, without another plus one.
    EXPECT_EQ(report->pilots[0].colony_limit, 4);
    EXPECT_EQ(report->scan_warnings,
              std::vector<std::string>{"Dee: skills couldn't be read, so this plan uses the last known ones."});
}

TEST_F(PiScanReading, ASignInThatFailsTwiceLeavesThePilotOutAfterOneWait) {
    core::Character& eve = add(kAnn, "Eve", kAll);
    // An empty access token with an expiry of zero forces a refresh before the first ESI request.
    eve.access_token.clear();
    eve.expires_at = 0;
    eve.refresh_token = "refresh-secret-123";
    save();
    // Sign-in has its own server here, failing with a 500, so that the esi fake can show that no
    // game data was requested.
    test::HttpFake sso;
    sso.reply("POST", "/v2/oauth/token", test::esi_error(500, "Internal error"));
    env.home().set_env(std::string(core::kSsoBaseVar), sso.base_url());

    auto report = pi_scan_run(std::nullopt);
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_TRUE(report->pilots.empty());
    ASSERT_EQ(report->scan_warnings.size(), 1u);
    const std::string& note = report->scan_warnings[0];
    EXPECT_TRUE(note.starts_with("Eve: couldn't sign in to ESI (")) << note;
    EXPECT_TRUE(note.ends_with("), left out of this plan. Rescan to try again.")) << note;
    // The note is shown to the user, so the reason inside it must not carry the refresh token.
    EXPECT_EQ(note.find("refresh-secret-123"), std::string::npos) << note;
    // One recorded wait of 2 seconds means a single pause between the attempts and none after the
    // last.
    EXPECT_EQ(waited, std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)});
    EXPECT_TRUE(esi.requests().empty());
}

}  // namespace
}  // namespace vantrel::app
