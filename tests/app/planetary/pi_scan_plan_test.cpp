// The whole scan, reading through loopback fakes of ESI and Fuzzwork, planned and
// stored by the view worker with its colony templates written.
#include "app/planetary/pi_scan.hpp"

#include "app/planetary/pi_views.hpp"
#include "app/readmodel/prices.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;

constexpr int64_t kBob = 90000002;

// Builds the small universe database the scan plans from. The ASSERTs leave just this helper, so
// after a failure here SetUp carries on and later checks fail too.
void write_universe() {
    fs::create_directories(core::universe_db_path().parent_path());
    auto db = core::DbConn::open(core::universe_db_path());
    ASSERT_TRUE(db) << db.error().text;
    // Ebo is joined to Jita by one gate row in each direction, while Far has a planet but no gate.
    // That makes Ebo reachable and gives Far its route warning. Ebo's two planets share type 2016,
    // so colonies planned on both can use the same layout. The string ends without a semicolon
    // because the loop below appends more type_info rows.
    std::string sql =
        "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, constellation_id INTEGER, region_id INTEGER,"
        " security REAL, wh_class INTEGER);"
        "CREATE TABLE gates (a INTEGER, b INTEGER);"
        "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);"
        "CREATE TABLE npc_stations (id INTEGER PRIMARY KEY, system_id INTEGER);"
        "CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
        "CREATE TABLE pi_schematics (id INTEGER PRIMARY KEY, name TEXT, cycle INTEGER, output_id INTEGER,"
        " output_qty INTEGER);"
        "CREATE TABLE pi_inputs (schematic_id INTEGER, type_id INTEGER, qty INTEGER);"
        "CREATE TABLE pi_pins (schematic_id INTEGER, pin_id INTEGER, pin_name TEXT);"
        "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.95, NULL), (30000001, 'Ebo', 1, 10000002, 0.9,"
        " NULL), (30000002, 'Far', 1, 10000002, 0.3, NULL);"
        "INSERT INTO gates VALUES (30000142, 30000001), (30000001, 30000142);"
        "INSERT INTO planets VALUES (40001, 30000001, 2016, 1), (40002, 30000001, 2016, 2), (40011, 30000002, 2016, 1);"
        "INSERT INTO type_info VALUES (2267, 'Base Metals', 0.01), (2270, 'Noble Metals', 0.01),"
        " (2398, 'Reactive Metals', 0.38), (2399, 'Precious Metals', 0.38), (3689, 'Mechanical Parts', 1.5),"
        " (2495, 'Interplanetary Consolidation', 0), (2505, 'Command Center Upgrades', 0),"
        " (2403, 'Customs Code Expertise', 0), (2524, 'Barren Command Center', 1000)";
    // The loop numbers the barren pins upward from 5000: Launchpad 5000, Extractor Control Unit
    // 5001, Basic Industry Facility 5002 and Advanced Industry Facility 5003. The two industry
    // names have to match the pin_name texts in pi_pins below.
    int64_t id = 5000;
    for (const char* pin : {"Launchpad", "Extractor Control Unit", "Basic Industry Facility",
                            "Advanced Industry Facility"})
        sql += fmt::format(", ({}, 'Barren {}', 0)", id++, pin);
    // The semicolon closes the type_info insert. The recipes balance: one Mechanical Parts cycle
    // of 3600 takes 40 of each metal, and a basic facility makes 2 x 20 = 40 in the same time with
    // its cycle of 1800.
    sql += ";"
           "INSERT INTO pi_schematics VALUES (122, 'Reactive Metals', 1800, 2398, 20), (123, 'Precious Metals', 1800,"
           " 2399, 20), (65, 'Mechanical Parts', 3600, 3689, 5);"
           "INSERT INTO pi_inputs VALUES (122, 2267, 3000), (123, 2270, 3000), (65, 2398, 40), (65, 2399, 40);"
           "INSERT INTO pi_pins VALUES (122, 1, 'Barren Basic Industry Facility'),"
           " (123, 1, 'Barren Basic Industry Facility'), (65, 2, 'Barren Advanced Industry Facility');";
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << done.error().text;
}

// Members are built in declaration order, so the fake ESI has to stand before env, which takes its
// address.
class PiScanPlan : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTempHome env{esi.base_url()};
    fs::path folder;

    void SetUp() override {
        reset_pi_views_for_tests();
        reset_prices_for_tests();
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        // The worker writes templates under the user's home, so HOME moves into the temporary
        // root. The folder on the next line has to follow the same path or files() would look in
        // the wrong place.
        env.home().set_env("HOME", (env.home().root() / "user").string());
        folder = env.home().root() / "user" / "Documents" / "EVE" / "PlanetaryInteractionTemplates";
        write_universe();
        core::CharacterMap pilots;
        core::Character& bob = pilots[kBob] = test::pilot_record(kBob, "Bob");
        // With the skills scope alone Bob's colonies and assets are not read, so the fake needs no
        // replies for them.
        bob.scopes = {"esi-skills.read_skills.v1"};
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
        // Skill 2505 at 4 gives command center level 4, and skill 2495 at 1 gives room for 1 + 1 =
        // 2 colonies.
        esi.reply("GET", fmt::format("/characters/{}/skills", kBob),
                  FakeReply::json(200, R"({"skills":[{"skill_id":2505,"trained_skill_level":4},
                      {"skill_id":2495,"trained_skill_level":1}],"total_sp":1})"));
        esi.reply("GET", "/markets/10000002/history", FakeReply::json(404, R"({"error":"Type not found!"})"));
        fuzzwork.reply("GET", "/aggregates/",
                       FakeReply::json(200, R"({"3689":{"sell":{"min":"25000","orderCount":5}}})"));
    }
    void TearDown() override {
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
        reset_pi_views_for_tests();
    }

    // Runs the worker directly on the test's thread, so the report is in place when it returns.
    // The EXPECT does not stop the test and a null report is still handed back, which is why
    // callers assert on it again before using it.
    std::shared_ptr<const PiReport> scan(std::string_view settings) {
        test::put_raw_setting("pi", settings);
        pi_view_worker({std::nullopt});
        auto report = pi_view_report("");
        EXPECT_TRUE(report) << pi_shared().error;
        return report;
    }

    // Directory order is unspecified, hence the sort. The early return covers a scan that wrote
    // nothing, where iterating a missing folder would throw.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::ranges::sort(out);
        return out;
    }
};

TEST_F(PiScanPlan, ADefaultScanWritesTheSinglePlanetTemplates) {
    auto report = scan(R"({"systems":["Ebo","Far","Nowhere"]})");
    ASSERT_TRUE(report);
    // Nowhere is not in the systems table, and Far has no gate. Both are reported as warnings, and
    // the plan for Ebo still goes ahead.
    EXPECT_EQ(report->scan_warnings, (std::vector<std::string>{"No k-space system with planets called Nowhere.",
                                                               "No route from Jita to Far: hauling isn't priced."}));
    ASSERT_EQ(report->planned_colonies.size(), 2u);
    const std::string name = report->planned_colonies[0].template_name;
    // The head count inside the name is left open, so just the text before and after it is pinned.
    EXPECT_TRUE(name.starts_with("Ebo Barren - Mechanical Parts (CC4, ")) << name;
    EXPECT_TRUE(name.ends_with(" heads)")) << name;
    EXPECT_EQ(files(), std::vector<std::string>{name + ".json"});   // both colonies share one layout
    EXPECT_EQ(report->templates_written, std::vector<std::string>{name});
    std::ifstream in(folder / (name + ".json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The template has to be a single line with this key order and spacing, and its Cmt value has
    // to equal the name the file is stored under.
    EXPECT_TRUE(text.starts_with(R"({"CmdCtrLv": 4, "Cmt": ")" + name + "\"")) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(report->command_center_level, 4);
    EXPECT_EQ(report->hub_name, "Jita");
}

TEST_F(PiScanPlan, AFactorySystemWithoutCommandCenterPilotsWritesNothing) {
    // Replaces the skills reply from SetUp with an empty list, leaving Bob no command center level
    // to plan with.
    esi.reply("GET", fmt::format("/characters/{}/skills", kBob), FakeReply::json(200, R"({"skills":[],"total_sp":1})"));
    auto report = scan(R"({"systems":["Ebo"],"factory_systems":["ebo"]})");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->factory_system_plans.size(), 1u);
    // A factory plan is still made, for a generic pilot instead of Bob: 6 planets is the top level
    // 5 plus one. The setting says "ebo", so the name is matched without regard to case.
    EXPECT_EQ(report->factory_system_plans[0].caption, "a pilot with 6 planets at CC5");
    EXPECT_TRUE(report->pilot_choices.empty());
    EXPECT_TRUE(report->planned_colonies.empty());
    EXPECT_TRUE(report->templates.empty());
    EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace vantrel::app
