/*
 * Fills a report, a set of colonies as read and single planned colonies with fixed values that fit
 * together. Planned colonies point at pilots and planets by index, while held and read colonies
 * use character and planet ids, so reordering the report's vectors changes what the plans mean but
 * not what the colonies mean.
 */
#include "tests/support/pi_report_fixture.hpp"

namespace vantrel::test {

namespace {

// The 4 factories are what the read colonies are compared with: the first one in
// pi_fixture_colonies() has 3, one short.
app::PlannedColony planned(size_t pilot, size_t planet, int64_t product, int64_t schematic, int64_t resource,
                           double units_a_day) {
    app::PlannedColony c;
    c.pilot_index = pilot;
    c.planet_index = planet;
    c.row.option.type_id = product;
    c.row.option.units_a_day = units_a_day;
    c.row.option.figures.layout.factories = {{schematic, 4}};
    c.row.option.figures.layout.extractors = {{resource, 10}};
    return c;
}

}  // namespace

app::PiReport pi_fixture_report() {
    app::PiReport r;
    r.scanned_at = 1'709'600'523;   // 2024-03-05 01:02:03
    r.scan_seconds = 12.4;
    r.systems = {{"Jita", 0.9}, {"Amarr", 1.0}};
    r.planets = {{"Jita I", "Barren", kJitaI, 0, std::nullopt, 0.1},
                 {"Jita II", "Oceanic", kJitaII, 0, std::nullopt, 0.1},
                 {"Amarr III", "Barren", kAmarrIII, 1, std::nullopt, 0.1}};
    app::PiPilot ava;
    ava.name = "Ava";
    ava.character_id = kAva;
    ava.key = "5";
    ava.colony_limit = 3;
    // The planet types are in lower case here but capitalised in the planets above, so code that
    // matches the two has to ignore case.
    ava.colonies = {{kJitaI, "Jita I", "barren", 5, 10}, {kJitaII, "Jita II", "oceanic", 5, 10}};
    app::PiPilot bo;
    bo.name = "Bo";
    bo.character_id = kBo;
    bo.key = "4";
    bo.colony_limit = 2;
    r.pilots = {ava, bo};
    r.type_names = {{kBacteria, "Bacteria"}, {kWater, "Water"}, {kMicroorganisms, "Microorganisms"},
                    {kAqueous, "Aqueous Liquids"}};
    // The angle brackets and ampersand in the name must be escaped wherever it is put into HTML.
    r.schematics[kBacteriaSchematic] = {kBacteriaSchematic, "Bacteria <R&D>", {{kMicroorganisms, 3000}}, {}, 1800,
                                        kBacteria, 20};
    r.schematics[kWaterSchematic] = {kWaterSchematic, "Water", {{kAqueous, 3000}}, {}, 1800, kWater, 20};
    // Planet 1 is planned by both pilots, so a planet index alone does not identify a plan.
    r.planned_colonies = {planned(0, 0, kBacteria, kBacteriaSchematic, kMicroorganisms, 1000),
                          planned(0, 1, kWater, kWaterSchematic, kAqueous, 1000),
                          planned(1, 1, kWater, kWaterSchematic, kAqueous, 900),
                          planned(1, 2, kBacteria, kBacteriaSchematic, kMicroorganisms, 800)};
    return r;
}

// Type id, layout and units a day keep their defaults, so this suits only code that reads the name
// and the money.
app::PlannedColony valued_colony(size_t pilot, size_t planet, std::string product, double sells, double tax) {
    app::PlannedColony c{.pilot_index = pilot, .planet_index = planet};
    c.row.option.name = std::move(product);
    c.row.option.isk_a_day = sells;
    c.row.customs_tax = tax;
    return c;
}

app::CheckState pi_fixture_colonies(double read_at) {
    app::CheckState s;
    s.read_at = read_at;
    s.colonies = {{kAva, kJitaI, kBacteria, 800, {{kBacteriaSchematic, 3}}, {{kMicroorganisms, 10}}, true},
                  {kAva, kJitaII, kBacteria, 900, {{kBacteriaSchematic, 4}}, {{kMicroorganisms, 10}}, true}};
    return s;
}

}  // namespace vantrel::test
