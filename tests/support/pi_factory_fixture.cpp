/*
 * Builds planetary-industry reports, settings and layout candidates from fixed values. The helpers
 * in the unnamed namespace each make one plan, chain value or feeder row, and factory_report()
 * puts them together. Its records refer to one another by position: chains name their pilot,
 * factory system and planets by index into the report's vectors, so an entry inserted in the
 * middle of a vector shifts what they point at. factory_layouts_section() draws its blocks from
 * that report, the settings and two candidates.
 */
#include "tests/support/pi_factory_fixture.hpp"

#include "app/planetary/pi_fragments.hpp"

namespace vantrel::test {


namespace {

// Only the inputs and the power used vary between callers. Against the fixed limit of 19000, the
// figures passed below come to none (0), half (9500) and more than the whole (21000).
domain::FactoryPlan robotics_plan(std::vector<domain::InputFlow> inputs, double power_used) {
    domain::FactoryPlan plan;
    plan.product = kRobotics;
    plan.factory_planet_type = "Lava";
    plan.feeders = {{"Barren", {}, kUranium}, {"Gas", {}, kCoolant}, {"Barren", {}, kUranium}};
    plan.factory = {.factories = {{90, 2}, {91, 1}}, .rate = 1, .power_used = power_used, .cpu_used = 5000,
                    .power_limit = 19000, .cpu_limit = 25415, .launchpads = 2};
    plan.inputs = std::move(inputs);
    return plan;
}

// Revenue is set by itself and not worked out from units and price: 24 x 60000 would be 1,440,000
// against the 1,200,000 here. Changing one figure therefore leaves the others as they are, and an
// expected value in a test has to start from the field the tested code reads.
domain::ChainValue robotics(std::vector<domain::InputFlow> inputs, double power_used, double m3_a_day) {
    domain::ChainValue v;
    v.name = "Robotics";
    v.plan = robotics_plan(std::move(inputs), power_used);
    v.units_per_day = 24;
    v.price = 60000;
    v.revenue = 1'200'000;
    v.feeder_tax = 50'000;
    v.import_tax = 20'000;
    v.product_tax = 30'000;
    v.inputs_per_day = 96;
    v.inputs_m3_per_day = m3_a_day;
    v.volume = 6;
    v.traded_per_day = 512.4;
    v.tier = 3;
    return v;
}

// `planet` is an index into the report's planets. The layout is the same for each feeder and uses
// schematic ids 90 and 91, which factory_report() defines.
app::FeederRow feeder(size_t planet, int64_t product, std::string name, std::vector<uint32_t> heads, double a_day) {
    app::FeederRow f{.planet_index = planet, .product = product, .product_name = std::move(name), .heads = heads,
                .units_a_day = a_day, .unit_volume = 0.75, .office_rate = 0.1};
    f.layout.factories = {{90, 1}, {91, 2}};
    return f;
}

}  // namespace

app::PiReport factory_report() {
    app::PiReport r;
    r.hub_name = "Jita";
    // The ampersand here and in "Bo & Co" is a character HTML has to escape, so markup that holds
    // these names shows whether it was.
    r.systems = {{"Perimeter", 0.9}, {"Amarr & Co", 1.0}};
    // One entry for each of the two systems, made before the writes by index below. The second
    // keeps its default values.
    r.system_yields.resize(2);
    r.system_yields[0].row.tax = 0.1;
    r.system_yields[0].row.security = 0.9;
    // The last number of each row is the index of the planet's system: 0 for Perimeter, 1 for
    // Amarr & Co.
    r.planets = {{"Perimeter I", "Barren", 4001, 0},
                 {"Perimeter II", "Gas", 4002, 0},
                 {"Perimeter III", "Lava", 4003, 0},
                 {"Perimeter IV", "Barren", 4004, 0},
                 {"Amarr I", "Ice", 4005, 1}};
    // Chains refer to these by position, 0 for Ann and 1 for Bo & Co. Cy, at 2, has no chain and
    // no pilot choice.
    r.pilots = {app::PiPilot{.name = "Ann", .command_center_level = 5, .colony_limit = 4, .customs_level = 3},
                app::PiPilot{.name = "Bo & Co", .command_center_level = 4, .colony_limit = 4, .customs_level = 5},
                app::PiPilot{.name = "Cy", .command_center_level = 0, .colony_limit = 6, .customs_level = 5}};
    r.type_names = {{kUranium, "Enriched Uranium"}, {kCoolant, "Coolant"}, {kRobotics, "Robotics"},
                    {kWetware, "Wetware Mainframe"}, {kSupercomputers, "Supercomputers"}};
    // The map key repeats the record's own id, and the tiers below use the same keys, so an id has
    // to change in all three places.
    r.schematics[90] = {.id = 90, .name = "Robotics", .cycle = 3600, .output_id = kRobotics, .output_qty = 1};
    r.schematics[91] = {.id = 91, .name = "Consumer Electronics", .cycle = 3600, .output_id = 9836, .output_qty = 5};
    r.schematic_tiers = {{90, 3}, {91, 2}};

    // The lowered name is the text factory_settings() uses for its set and its pick. If the two
    // differ, the pick no longer belongs to this system.
    app::FactorySystemPlan plan{.system_index = 0, .lowered_name = "perimeter", .caption = "a pilot with 6 planets at CC5"};
    plan.options.push_back(robotics({}, 0, 60));
    domain::ChainValue wetware;
    wetware.name = "Wetware Mainframe";
    wetware.plan.product = kWetware;
    wetware.plan.feeders = {{"Lava", {}, kSupercomputers}};
    wetware.units_per_day = 0.5;
    wetware.price = 1'000'000;
    wetware.revenue = 450'000;
    wetware.product_tax = 25'000;
    wetware.inputs_m3_per_day = 10;
    wetware.volume = 100;
    wetware.traded_per_day = 3;
    wetware.tier = 4;
    plan.options.push_back(wetware);
    plan.unmakeable = {{.type_id = 2867, .name = "Broadcast Node", .tier = 4, .reason = "no planet here makes Neocoms on its own"}};
    r.factory_system_plans.push_back(plan);

    // Ann: Coolant arrives barely faster than used, so it holds the factory back.
    app::PlannedChain ann{.pilot_index = 0, .factory_system = 0, .factory_planet = 2, .extraction_planets = {0, 1}};
    ann.value = robotics({{kUranium, 2.0, 2.4}, {kCoolant, 2.0, 2.001}}, 21000, 1500);
    // Uranium arrives at 2.4 an hour against 2.0 used, and the spare 0.4 x 24 hours gives 9.6 a
    // day. The coolant's spare 0.001 an hour is not listed.
    ann.value.surplus = {{kUranium, 9.6}};
    ann.value.surplus_value = 90'000;
    // The daily units follow the hourly flows above: 2.4 x 24 = 57.6 uranium and 2.0 x 24 = 48
    // coolant.
    ann.feeders = {feeder(0, kUranium, "Enriched Uranium", {5, 4}, 57.6), feeder(1, kCoolant, "Coolant", {6}, 48)};
    ann.possible_an_hour = 1.5;
    ann.planned_an_hour = 1;
    ann.slots_left = 1;
    // Bo shares Ann's gas feeder; the factory is full.
    app::PlannedChain bo{.pilot_index = 1, .factory_system = 0, .factory_planet = 3, .extraction_planets = {1}};
    bo.value = robotics({{kCoolant, 1.0, 1.0}}, 9500, 100);
    bo.feeders = {feeder(1, kCoolant, "Coolant", {3, 3}, 24)};
    bo.possible_an_hour = 1;
    bo.planned_an_hour = 1;
    bo.slots_left = 2;
    r.planned_chains = {ann, bo};
    // Comes after the chains are stored, because the names are worked out from the chain inside
    // the report and from the report itself. Only the factory's and the first feeder's names are
    // kept, so Ann has two template names for three colonies, and Bo's list stays empty.
    const app::ChainTemplateNames ann_names = app::planned_chain_template_names(r.planned_chains[0], r);
    r.planned_chains[0].template_names = {ann_names.factory, ann_names.feeders[0]};
    r.pilot_choices = {{0, "Robotics", 2'000'000, 1'000'000}, {1, "", 0, 500'000}};
    return r;
}

// The pick is stored unchecked, so a test can pass a product that no option makes. The tax is
// keyed by planet id, not by index.
app::PiSettings factory_settings(int64_t pick) {
    app::PiSettings s;
    s.factory_systems = {"perimeter"};
    s.factory_product = {{"perimeter", pick}};
    s.planet_tax = {{4002, 0.05}};
    return s;
}

// Only the name varies. The type id, tier and money figures stay the same, so a candidate named
// "Robotics & Co" still carries type 9836.
app::ChainCandidate layout_chain(std::string name) {
    app::ChainCandidate c;
    c.option.name = std::move(name);
    c.option.type_id = 9836;
    c.option.tier = 2;
    c.option.units_a_day = 120;
    c.option.isk_a_day = 900'000;
    c.option.volume = 1.5;
    c.option.figures.layout = {.extractors = {{kUranium, 5}, {kCoolant, 4}}, .factories = {{91, 2}, {90, 1}},
                               .rate = 5};
    c.customs_tax = 100'000;
    c.units_per_head = 250;
    return c;
}

std::string factory_layouts_section() {
    const app::PiReport report = factory_report();
    const app::PiSettings settings = factory_settings(kRobotics);
    app::PiLayoutMap layouts;
    // A key pairs a pilot index with a planet type, spelled as in the report's planets: 0 with
    // "Barren" is Ann, 1 with "Gas" is Bo & Co.
    layouts[{0, "Barren"}] = layout_chain("Consumer Electronics");
    layouts[{1, "Gas"}] = layout_chain("Robotics & Co");
    // The section around the blocks is written out here, so a change to the page's own wrapper has
    // to be repeated in this string.
    return R"(<section class="panel pi-sec"><details data-pi="how-to-lay-it-out" open><summary><h2>How to lay it out</h2></summary><div class="pi-layouts">)" +
           app::pi_layout_blocks(layouts, report, settings, true) + "</div></details></section>";
}

}  // namespace vantrel::test
