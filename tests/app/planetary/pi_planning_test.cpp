/*
 * Runs the colony planner against a tiny invented universe and checks what lands in the report:
 * chosen systems, warnings, prices, planned colonies, factory chains and templates. The first
 * fixture swaps the services for lambdas that answer from its own tables and record calls, so
 * tests can check how often and in what order the planner asks. Tests change settings or prices,
 * call plan() and read the report. The second fixture uses the real price and history readers
 * against two local HTTP servers. Both draw on recipes(), star_map() and write_universe(), whose
 * type ids have to agree.
 */
#include "app/planetary/pi_planning.hpp"

#include "app/planetary/pi_templates.hpp"
#include "core/sde/universe_db.hpp"
#include "app/readmodel/prices.hpp"
#include "core/esi/esi_clock.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// The route stub knows a way to kEbo but none to kFar, so one system can earn and the other can't.
// kJitaSystem is the origin the planner must ask routes from.
constexpr int64_t kEbo = 30000001, kFar = 30000002, kJitaSystem = 30000142;
// These ids also stand as plain numbers in the type_info rows of write_universe(), so change both
// together.
constexpr int64_t kMechanicalParts = 3689, kCoolant = 9832, kRobotics = 9848;

// The braces take the values in another order than the parameters: inputs and planets come before
// cycle, output and quantity. Three of the arguments are int64_t, so a swap between them would
// still compile.
domain::PiSchematic recipe(int64_t id, std::string name, int64_t output, int64_t qty, double cycle,
                           std::vector<std::pair<int64_t, int64_t>> inputs, std::vector<std::string> planets) {
    return domain::PiSchematic{id, std::move(name), std::move(inputs), std::move(planets), cycle, output, qty};
}

// Barren makes Mechanical Parts alone, Gas makes Coolant alone; Robotics takes both.
std::vector<domain::PiSchematic> recipes() {
    // One Robotics cycle takes 10 Mechanical Parts and 10 Coolant, which is two cycles of each at
    // 5 a cycle. Precious Metals come only from Barren and Electrolytes only from Gas, so neither
    // planet type can supply Robotics alone. The factory tests rest on that split.
    return {
        recipe(121, "Water", 3645, 20, 1800, {{2268, 3000}}, {"Barren", "Gas"}),
        recipe(122, "Reactive Metals", 2398, 20, 1800, {{2267, 3000}}, {"Barren", "Gas"}),
        recipe(123, "Precious Metals", 2399, 20, 1800, {{2270, 3000}}, {"Barren"}),
        recipe(124, "Electrolytes", 2390, 20, 1800, {{2309, 3000}}, {"Gas"}),
        recipe(65, "Mechanical Parts", kMechanicalParts, 5, 3600, {{2398, 40}, {2399, 40}}, {"Barren"}),
        recipe(66, "Coolant", kCoolant, 5, 3600, {{2390, 40}, {3645, 40}}, {"Gas"}),
        recipe(97, "Robotics", kRobotics, 3, 3600, {{kMechanicalParts, 10}, {kCoolant, 10}}, {"Barren", "Gas"}),
    };
}

// The path comes from universe_db_path(), so a temporary home must already be in place. A failed
// ASSERT leaves only this function, and the caller carries on.
void write_universe() {
    fs::create_directories(core::universe_db_path().parent_path());
    auto db = core::DbConn::open(core::universe_db_path());
    ASSERT_TRUE(db) << db.error().text;
    // The text stops without a semicolon on purpose: the loop below appends more rows to the same
    // INSERT before it is closed.
    std::string sql = "CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
                      "INSERT INTO type_info VALUES (2268, 'Aqueous Liquids', 0.01), (2267, 'Base Metals', 0.01),"
                      " (2270, 'Noble Metals', 0.01), (2309, 'Ionic Solutions', 0.01), (3645, 'Water', 0.38),"
                      " (2398, 'Reactive Metals', 0.38), (2399, 'Precious Metals', 0.38), (2390, 'Electrolytes', 0.38),"
                      " (3689, 'Mechanical Parts', 1.5), (9832, 'Coolant', 1.5), (9848, 'Robotics', 6),"
                      " (2524, 'Barren Command Center', 1000), (2533, 'Gas Command Center', 1000)";
    // Eight buildings get the ids 5000 to 5007: Barren Launchpad is 5000, Gas Launchpad 5004. None
    // of them meets an id used above, which the primary key would refuse.
    int64_t id = 5000;
    for (const char* type : {"Barren", "Gas"})
        for (const char* pin : {"Launchpad", "Extractor Control Unit", "Basic Industry Facility",
                                "Advanced Industry Facility"})
            sql += fmt::format(", ({}, '{} {}', 0)", id++, type, pin);
    sql += ";";
    ASSERT_TRUE(db->exec(sql));
}

// Tests address planets by their place in the report's flat list: 0 and 1 are Ebo's Barren
// planets, 2 and 3 its Gas planets, 4 is Far's only one. Adding or reordering planets here shifts
// those indexes.
std::map<int64_t, PlanetSystem> star_map() {
    return {
        {kEbo, PlanetSystem{kEbo, "Ebo", 0.9,
                            {{"Barren", 40001, 1}, {"Barren", 40002, 2}, {"Gas", 40003, 3}, {"Gas", 40004, 4}}}},
        {kFar, PlanetSystem{kFar, "Far", 0.3, {{"Barren", 40011, 1}}}},
    };
}

// Members not named here keep their defaults, among them the key, which a test later expects to
// read "4" for a pilot of level 4.
PiPilot pilot(std::string name, int64_t id, int64_t cc, int64_t colonies, uint8_t customs) {
    return PiPilot{.name = std::move(name), .character_id = id, .command_center_level = cc, .colony_limit = colonies,
                   .customs_level = customs};
}

class PiPlanning : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: the database connection below closes before the
    // temporary home goes away.
    test::TempHome home;
    core::DbConn db;
    std::vector<domain::PiSchematic> schematics = recipes();
    domain::TypeNames names;
    std::map<int64_t, PlanetSystem> systems = star_map();
    PiSettings settings;
    // Each inner vector holds the type ids of one call, so the outer size is the number of calls
    // made.
    std::vector<std::vector<int64_t>> price_reads;
    std::vector<std::vector<int64_t>> speed_reads;
    std::vector<std::string> progress;
    // 2524 is the Barren Command Center. The Gas one, 2533, is left out so that a missing price is
    // covered too.
    HubPrices hub_prices{{kMechanicalParts, 20'000}, {kCoolant, 20'000}, {kRobotics, 300'000}, {2524, 75'000}};
    PlanningServices services;

    // The order counts: the database file must exist before the connection opens, and the names
    // are read through that connection.
    void SetUp() override {
        write_universe();
        db = MUST(core::universe_db_connect());
        names = read_type_names(db);
        // Ebo appears twice in different case, Far in lower case, and Nowhere is not on the map.
        // Together they test matching without regard to case, dropping of repeats and the warning
        // for unknown names.
        settings.systems = {"Ebo", "far", "EBO", "Nowhere"};
        services.hub = [] { return domain::kTradeHubs[0]; };
        // Both figures are percentages: 1.5 and 3.5 add up to the fee rate of 0.05 checked below.
        services.fees = [] { return std::pair{1.5, 3.5}; };
        // hub_prices is looked up when the planner calls, so a test may still change it after
        // SetUp. Types without a price are left out of the answer rather than given as 0.
        services.prices = [this](int64_t, std::span<const int64_t> types) {
            price_reads.emplace_back(types.begin(), types.end());
            HubPrices out;
            for (int64_t t : types)
                if (auto p = hub_prices.find(t); p != hub_prices.end()) out.insert(*p);
            return out;
        };
        // Every type sells equally fast, so differences between products come from prices and
        // recipes. The text reported here arrives in the same progress list as the planner's own,
        // which lets a test check the order of the steps.
        services.sell_speeds = [this](const std::vector<int64_t>& types, const ProgressFn& report) {
            speed_reads.push_back(types);
            report("Checking how fast items sell…");
            domain::SellSpeeds out;
            domain::trade::HistoryStats s;
            s.daily_volume = 500;
            s.vwap = 0;
            for (int64_t t : types) out[t] = s;
            return out;
        };
        // Far is missing from the map, and that is how "no route" is expressed. Ebo's first
        // number, 3, comes back as its jumps.
        services.route_jumps = [](int64_t origin) {
            EXPECT_EQ(origin, kJitaSystem);
            return std::unordered_map<int64_t, RouteJumps>{{kEbo, {3, 0}}};
        };
        services.progress = [this](const std::string& text) { progress.push_back(text); };
    }

    // Without pilots the report's level is 5; with pilots it is their highest. Levels 0, 4 and 5
    // give 5, and Ann alone gives 0. The reset to 0 is needed because the maximum would otherwise
    // never fall below 5.
    PiReport plan(std::vector<PiPilot> pilots) {
        PiReport report;
        report.pilots = std::move(pilots);
        report.command_center_level = 5;
        if (!report.pilots.empty()) {
            report.command_center_level = 0;
            for (const PiPilot& p : report.pilots)
                report.command_center_level = std::max(report.command_center_level, p.command_center_level);
        }
        pi_plan_report(report, settings, db, PlanningStatic{schematics, names, systems}, services);
        return report;
    }
};

// The four names in the settings shrink to two systems, in the order they were first given.
TEST_F(PiPlanning, SystemsAreChosenOnceWithTheirNotes) {
    const PiReport r = plan({pilot("Bob", 2, 4, 2, 0)});
    ASSERT_EQ(r.systems.size(), 2u);
    EXPECT_EQ(r.systems[0].name, "Ebo");
    EXPECT_EQ(r.systems[1].name, "Far");
    EXPECT_EQ(r.scan_warnings, (std::vector<std::string>{"No k-space system with planets called Nowhere.",
                                                         "No route from Jita to Far: hauling isn't priced."}));
    // Four planets of Ebo plus one of Far, in one list across both systems. Far's planet therefore
    // has index 4 and system index 1.
    ASSERT_EQ(r.planets.size(), 5u);
    EXPECT_EQ(r.planets[1].name, "Ebo II");
    EXPECT_EQ(r.planets[4].system_index, 1u);
    EXPECT_EQ(r.system_yields[0].jumps, 3);
    EXPECT_FALSE(r.system_yields[1].has_route());
    // at() throws on a missing key, so this also demands that the planet has an entry, though an
    // empty one.
    EXPECT_TRUE(r.chains_by_planet.at(40011).empty());   // no route, no rows
    EXPECT_EQ(r.hub_name, "Jita");
    EXPECT_DOUBLE_EQ(r.fee_rate, 0.05);
    EXPECT_EQ(r.command_center_prices, (std::map<std::string, double>{{"Barren", 75'000}}));
    // One price read and one history read for every type.
    ASSERT_EQ(price_reads.size(), 1u);
    ASSERT_EQ(speed_reads.size(), 1u);
    // Robotics is not asked for: no factory system is set, and one planet can't make it alone.
    EXPECT_EQ(speed_reads[0], (std::vector<int64_t>{kMechanicalParts, kCoolant}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading trade hub prices…", "Checking how fast items sell…",
                                                  "Modelling the money…"}));
}

TEST_F(PiPlanning, SinglePlanetColoniesAndTheirTemplates) {
    const PiReport r = plan({pilot("Ann", 1, 0, 6, 0), pilot("Bob", 2, 4, 2, 0), pilot("Cyd", 3, 5, 6, 3)});
    EXPECT_EQ(r.pilots[1].key, "4");
    // Ann has no command centre skill and gets nothing; Bob two planets, Cyd the rest of Ebo's.
    std::map<size_t, int> per_pilot;
    for (const PlannedColony& c : r.planned_colonies) ++per_pilot[c.pilot_index];
    // count() is used because [] would add an entry for Ann while asking.
    EXPECT_EQ(per_pilot.count(0), 0u);
    // Bob's colony limit of 2 binds before Ebo's four planets run out.
    EXPECT_EQ(per_pilot[1], 2);
    EXPECT_GE(per_pilot[2], 1);
    for (const PlannedColony& c : r.planned_colonies) {
        const PiPlanet& planet = r.planets[c.planet_index];
        EXPECT_EQ(planet.system_index, 0u) << "Far has no route and no rows";
        ASSERT_TRUE(r.templates.contains(c.template_name)) << c.template_name;
        const std::string& text = r.templates.at(c.template_name);
        const int64_t level = r.pilots[c.pilot_index].command_center_level;
        // Doubled braces print as one, so a level 4 pilot's text must open with {"CmdCtrLv": 4,
        // "Cmt": " and then the template's own name.
        EXPECT_TRUE(text.starts_with(fmt::format(R"({{"CmdCtrLv": {}, "Cmt": "{}")", level, c.template_name))) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_TRUE(c.template_name.starts_with(fmt::format("Ebo {} - ", planet.planet_type))) << c.template_name;
        EXPECT_TRUE(c.template_name.ends_with(" heads)")) << c.template_name;
    }
    EXPECT_TRUE(r.pilot_choices.empty());
    EXPECT_TRUE(r.planned_chains.empty());
    ASSERT_FALSE(r.programme_figures.empty());
    EXPECT_EQ(r.own_programme_days, 7);
    // The figures for the pilots' own seven-day programme must agree with the colonies actually
    // planned. The tolerance is relative, one part in a million, because sums of doubles may
    // differ in their last digits.
    const auto own = std::ranges::find(r.programme_figures, 7.0, &domain::ProgrammeFigures::days);
    ASSERT_NE(own, r.programme_figures.end());
    double planned = 0;
    for (const PlannedColony& c : r.planned_colonies) planned += domain::chain_row_net(c.row);
    EXPECT_NEAR(own->net_a_day[1], planned, 1e-6 * planned);
}

TEST_F(PiPlanning, FactorySystemWithoutCommandCenterPilots) {
    // Systems are named in lower case here. The chosen product 9999 is not in any recipe, so it
    // must be kept as the choice but marked as not makeable.
    settings.factory_systems = {"ebo", "far"};
    settings.factory_product = {{"ebo", 9999}};
    const PiReport r = plan({pilot("Ann", 1, 0, 6, 0)});
    ASSERT_EQ(r.factory_system_plans.size(), 1u);   // Far has no route
    const FactorySystemPlan& f = r.factory_system_plans[0];
    // Ann's level is 0, yet the system is still planned, for level 5. Her own lists further down
    // stay empty.
    EXPECT_EQ(f.caption, "a pilot with 6 planets at CC5");
    EXPECT_EQ(f.makeable, std::vector<int64_t>{kRobotics});
    ASSERT_EQ(f.options.size(), 1u);
    EXPECT_EQ(f.options[0].name, "Robotics");
    EXPECT_EQ(f.chosen_product, 9999);
    EXPECT_FALSE(f.chosen_makeable);
    EXPECT_TRUE(r.pilot_choices.empty());
    EXPECT_TRUE(r.planned_chains.empty());
    EXPECT_TRUE(r.planned_colonies.empty());
    EXPECT_TRUE(r.templates.empty());
    EXPECT_NE(std::ranges::find(progress, std::string("Planning factory planets in Ebo…")), progress.end());
    // Every product of the tiers is priced once factories are planned.
    ASSERT_EQ(speed_reads.size(), 1u);
    EXPECT_NE(std::ranges::find(speed_reads[0], kRobotics), speed_reads[0].end());
}

TEST_F(PiPlanning, FactoryChainsShareUseCountsAcrossPilots) {
    settings.systems = {"Ebo"};
    settings.factory_systems = {"ebo"};
    // At the fixture's 300,000 the chain is not certain to win. This price puts the factory total
    // above the single-planet total, which is what makes both pilots choose a chain.
    hub_prices[kRobotics] = 5'000'000;
    // Three colonies each make six over Ebo's four planets, so the pilots have to share some.
    const PiReport r = plan({pilot("Bob", 2, 4, 3, 0), pilot("Cyd", 3, 4, 3, 0)});
    ASSERT_EQ(r.pilot_choices.size(), 2u);
    EXPECT_EQ(r.pilot_choices[0].product_name, "Robotics");
    ASSERT_EQ(r.planned_chains.size(), 2u);
    const PlannedChain& a = r.planned_chains[0];
    const PlannedChain& b = r.planned_chains[1];
    // Both plans use a Barren factory and feeders of both types; the second takes
    // the Gas planet the first left unused.
    auto used = [](const PlannedChain& c) {
        // A set makes the comparison independent of order, and of whether the factory planet is
        // listed among the extraction planets as well.
        std::set<size_t> s(c.extraction_planets.begin(), c.extraction_planets.end());
        s.insert(c.factory_planet);
        return s;
    };
    EXPECT_EQ(used(a), (std::set<size_t>{0, 1, 2}));
    EXPECT_EQ(used(b), (std::set<size_t>{0, 1, 3}));
    EXPECT_EQ(r.planets[a.factory_planet].planet_type, a.value.plan.factory_planet_type);
    EXPECT_GT(r.pilot_choices[0].factory_total, r.pilot_choices[0].single_total);
    EXPECT_FALSE(a.template_names.empty());
    for (const std::string& name : a.template_names) EXPECT_TRUE(r.templates.contains(name)) << name;
    EXPECT_TRUE(a.template_names[0].starts_with("Ebo ")) << a.template_names[0];
    // Their planets count 0 for them, and the system is a factory system: no single-planet colonies.
    EXPECT_TRUE(r.planned_colonies.empty());
}

TEST_F(PiPlanning, PlanetValuesPerPilot) {
    const PiReport r = plan({pilot("Bob", 2, 4, 2, 0), pilot("Cyd", 3, 5, 6, 3)});
    const size_t both[] = {0, 1};
    // The outer index follows the pilots asked for, the inner one the report's planets.
    auto values = pilot_planet_values(both, r, settings);
    ASSERT_EQ(values.size(), 2u);
    ASSERT_EQ(values[0].size(), r.planets.size());
    for (size_t i = 0; i < r.planets.size(); ++i) {
        // A planet with no row counts as 0.0. Otherwise the value must be exactly the net of that
        // pilot's first row.
        const auto first = first_haul_row(r, i, 0);
        EXPECT_EQ(values[0][i], first ? domain::chain_row_net(first->row) : 0.0) << i;
    }
    EXPECT_GT(values[0][0], 0);
    EXPECT_EQ(values[0][4], 0);                         // Far: no route, no row
    EXPECT_FALSE(first_haul_row(r, 4, 0));
    EXPECT_EQ(pi_first_planet_margin(r, 0, 0), values[0][0]);
    EXPECT_FALSE(pi_first_planet_margin(r, 0, 1));
    // A planet of the pilot's own chain counts 0, and every planet of a factory system.
    values = pilot_planet_values(both, r, settings, {{1, {0}}});
    EXPECT_GT(values[0][0], 0);
    EXPECT_EQ(values[1][0], 0);
    // The report is not made again: the function reads the settings passed to it. Ebo's planets
    // are now 0 as factory planets, and Far's already was for lack of a route.
    settings.factory_systems = {"ebo"};
    values = pilot_planet_values(both, r, settings);
    for (double v : values[1]) EXPECT_EQ(v, 0);
}

TEST_F(PiPlanning, NoPricesGiveEmptyMoneyTables) {
    hub_prices.clear();
    // The history is emptied along with the hub prices, because an average alone can price a type,
    // as the last test of the second fixture shows.
    services.sell_speeds = [](const std::vector<int64_t>&, const ProgressFn&) { return domain::SellSpeeds{}; };
    settings.factory_systems = {"ebo"};
    const PiReport r = plan({pilot("Bob", 2, 4, 2, 0)});
    for (const auto& [key, rows] : r.chains_by_type) EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(r.planned_colonies.empty());
    // The factory system keeps its plan even with nothing to offer; only its options are empty.
    ASSERT_EQ(r.factory_system_plans.size(), 1u);
    EXPECT_TRUE(r.factory_system_plans[0].options.empty());
}

// The real readers against loopback fakes: Fuzzwork figures as numbers and as
// texts, a type Fuzzwork leaves out, market history for one type and none for another.
class PiPlanningReads : public ::testing::Test {
protected:
    test::HttpFake fuzzwork;
    test::HttpFake esi;
    // Built from the address of the esi server, so it has to be declared after it.
    test::EsiTestEnv env{esi.base_url()};

    // The price reader must be pointed at the fake server before the first read. The reset keeps
    // prices read by an earlier test out of this one.
    PiPlanningReads() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
    }
    ~PiPlanningReads() override {
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
    }
};

// Gives one entry a day, oldest first and ending today: 10 days run from nine days ago to day 0.
// The date comes from esi_now(), the clock of the ESI code. Highest, lowest and average are equal,
// so an average over any of the days is that same number.
std::string history_body(int days, double average) {
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    boost::json::array out;
    // Boost.JSON turns a braced list of pairs that start with a string into an object. One element
    // of another shape would make the whole entry an array.
    for (int d = days - 1; d >= 0; --d)
        out.push_back({{"date", domain::date_minus_days(today, d)}, {"average", average}, {"highest", average},
                       {"lowest", average}, {"order_count", 30}, {"volume", 100}});
    return boost::json::serialize(out);
}

TEST_F(PiPlanningReads, PricesAndSellSpeedsComeFromTheHub) {
    write_universe();
    auto db = MUST(core::universe_db_connect());
    const auto names = read_type_names(db);
    const auto schematics = recipes();
    const auto systems = star_map();
    fuzzwork.reply("GET", "/aggregates/",
                   test::FakeReply::json(200, R"({"3689":{"sell":{"min":"21000.5","orderCount":"4"}},
                                                  "9832":{"sell":{"min":19000,"orderCount":2}},
                                                  "2524":{"sell":{"min":70000,"orderCount":0}}})"));
    // History is answered by the type id in the query. All other types get a 404, which has to
    // count as "no history" and not stop the plan.
    esi.on("GET", "/markets/10000002/history", [](const test::FakeRequest& req) {
        if (req.query.find("type_id=3689") != std::string::npos)
            return test::FakeReply::json(200, history_body(10, 20'000));
        return test::FakeReply::json(404, R"({"error":"Type not found!"})");
    });
    PiSettings settings;
    settings.systems = {"Ebo"};
    settings.factory_systems = {"ebo"};
    PlanningServices services = pi_planning_services();
    services.route_jumps = [](int64_t) { return std::unordered_map<int64_t, RouteJumps>{{kEbo, {1, 0}}}; };
    // An empty function: the planner has to run with nobody listening to its progress.
    services.progress = {};
    PiReport report;
    pi_plan_report(report, settings, db, PlanningStatic{schematics, names, systems}, services);
    EXPECT_EQ(report.hub_name, "Jita");
    // The average caps the text price; the number stands alone; no orders, no price.
    EXPECT_EQ(report.product_prices,
              (std::map<int64_t, double>{{kMechanicalParts, 20'000}, {kCoolant, 19'000}}));
    EXPECT_TRUE(report.command_center_prices.empty());
    // Products and command centers are priced in a single request.
    EXPECT_EQ(fuzzwork.count("GET", "/aggregates/"), 1u);

    // An empty answer leaves every table empty and the plan goes on.
    reset_prices_for_tests();
    fuzzwork.reply("GET", "/aggregates/", test::FakeReply::json(200, "{}"));
    PiReport bare;
    pi_plan_report(bare, settings, db, PlanningStatic{schematics, names, systems}, services);
    // Mechanical Parts keep 20,000 from their history alone, while Coolant, with neither history
    // nor hub price, drops out.
    EXPECT_EQ(bare.product_prices, (std::map<int64_t, double>{{kMechanicalParts, 20'000}}));
    EXPECT_TRUE(bare.raw_prices.empty());
}

}  // namespace
}  // namespace vantrel::app
