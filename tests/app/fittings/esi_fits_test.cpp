/*
 * Pins down the text fit_from_esi_items writes for a fitting in ESI's JSON form, and the input for
 * which it gives none. text_of parses a literal and passes it on with the shared test data;
 * expected texts are compared whole, so order and blank lines count. A bad hull or item list loses
 * the entire fit, while a single unreadable item is just left out. The last test uses the overload
 * without a data argument, which must find its data itself, and so gets a home of its own.
 */
#include "app/fittings/esi_fits.hpp"

#include "app/fittings/fitting_data_loader.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/fittings/fittings_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// The literal must be valid JSON, or json::parse throws. Wrong shapes such as [587] do parse and
// reach the function under test.
std::optional<std::string> text_of(std::string_view fitting) {
    return fit_from_esi_items(*fittings_data(), json::parse(fitting));
}

TEST(EsiFits, AWholeFitIsWrittenSectionBySection) {
    const auto text = text_of(R"({"name":"Golden <fit>","ship_type_id":587,"description":"ignored","items":[
        {"flag":"HiSlot1","type_id":3101,"quantity":1},
        {"flag":"HiSlot0","type_id":3001,"quantity":1},
        {"flag":"LoSlot0","type_id":3201,"quantity":1},
        {"flag":"MedSlot0","type_id":3301,"quantity":1},
        {"flag":"RigSlot0","type_id":3401,"quantity":1},
        {"flag":"SubSystemSlot0","type_id":3501,"quantity":1},
        {"flag":"DroneBay","type_id":2486,"quantity":2},
        {"flag":"FighterBay","type_id":2900,"quantity":9},
        {"flag":"Cargo","type_id":4101,"quantity":500},
        {"flag":"Cargo","type_id":4001,"quantity":100},
        {"flag":"Cargo","type_id":4002,"quantity":300},
        {"flag":"ServiceSlot0","type_id":3201,"quantity":1},
        {"flag":"Implant","type_id":3201,"quantity":1}]})");
    // Sections follow a fixed order, low slots first and cargo last, whatever the order of the
    // input. Within the high slots the number decides, so HiSlot0's launcher precedes HiSlot1's
    // gun. The launcher takes Nova because 300 beats Scourge's 100, and the cargo lines still show
    // the full amounts in input order. The service slot and the implant have no section and
    // vanish.
    EXPECT_EQ(text, "[Rifter, Golden <fit>]\n"
                    "\n"
                    "Damage Control II\n"
                    "\n"
                    "1MN Afterburner II\n"
                    "\n"
                    "Light Missile Launcher II, Nova Light Missile\n"
                    "200mm AutoCannon II, EMP S\n"
                    "\n"
                    "Small Projectile Burst Aerator I\n"
                    "\n"
                    "Legion Core\n"
                    "\n"
                    "Warrior II x2\n"
                    "\n"
                    "Templar I x9\n"
                    "\n"
                    "EMP S x500\n"
                    "Scourge Light Missile x100\n"
                    "Nova Light Missile x300");
}

// The hull must be a whole number with a known name: 587.0 parses as a double and is refused
// although the value is equal. Items must be present and an array, but may be empty. The fit's
// name is optional, and a missing or non-text one leaves "[Rifter, ]".
TEST(EsiFits, EdgeCasesOfTheFitAndItsItems) {
    struct Case {
        std::string_view name, fitting;
        // nullopt means that no text at all is expected, which is not the same as a fit with
        // nothing but its header.
        std::optional<std::string_view> want;
    };
    // Slot numbers are unsigned 64-bit: 18446744073709551615 is read, one more overflows and drops
    // the item. A single "+" before digits is accepted, and "00" equals 0. Items in the same slot
    // are ordered by name, hence 200mm AutoCannon II, Damage Control II, Light Neutron Blaster I.
    // The charge is the fitting cargo stack with the largest quantity, the later one on a tie. If
    // that stack has no name, the gun shows no charge: two of 4199 beat one EMP S, which is not
    // used instead.
    const Case cases[] = {
        {"no items", R"({"ship_type_id":587,"name":"Empty","items":[]})", "[Rifter, Empty]"},
        {"no name", R"({"ship_type_id":587,"items":[]})", "[Rifter, ]"},
        {"a name that is no text", R"({"ship_type_id":587,"name":5,"items":[]})", "[Rifter, ]"},
        {"a hull without a name", R"({"ship_type_id":9999,"name":"x","items":[]})", std::nullopt},
        {"an unknown hull", R"({"ship_type_id":1,"name":"x","items":[]})", std::nullopt},
        {"a fraction for the hull", R"({"ship_type_id":587.0,"name":"x","items":[]})", std::nullopt},
        {"a text for the hull", R"({"ship_type_id":"587","name":"x","items":[]})", std::nullopt},
        {"no items key", R"({"ship_type_id":587,"name":"x"})", std::nullopt},
        {"items not an array", R"({"ship_type_id":587,"name":"x","items":{}})", std::nullopt},
        {"not an object", R"([587])", std::nullopt},
        {"slot flags that don't read",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot","type_id":3201},{"flag":"HiSlotx","type_id":3201},
            {"flag":"HiSlot-1","type_id":3201},{"flag":"HiSlot++2","type_id":3201},{"flag":"HiSlot+","type_id":3201},
            {"flag":"HiSlot 1","type_id":3201},{"flag":"HiSlot18446744073709551616","type_id":3201},
            {"flag":"hislot0","type_id":3201}]})",
         "[Rifter, f]"},
        {"slot numbers and equal slots",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot18446744073709551615","type_id":3102},
            {"flag":"HiSlot+2","type_id":3301},{"flag":"HiSlot0","type_id":3201},{"flag":"HiSlot0","type_id":3102},
            {"flag":"HiSlot00","type_id":3101}]})",
         "[Rifter, f]\n\n200mm AutoCannon II\nDamage Control II\nLight Neutron Blaster I\n1MN Afterburner II\n"
         "Light Neutron Blaster I"},
        {"items that don't read or have no name",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":9999},{"flag":5,"type_id":3201},
            {"flag":"LoSlot0","type_id":"3201"},{"flag":"LoSlot0"},{"flag":"Cargo","type_id":9999,"quantity":4},
            {"type_id":3201},7]})",
         "[Rifter, f]"},
        {"equal charges: the later one",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3001},
            {"flag":"Cargo","type_id":4001,"quantity":200},{"flag":"Cargo","type_id":4002,"quantity":200}]})",
         "[Rifter, f]\n\nLight Missile Launcher II, Nova Light Missile\n\nScourge Light Missile x200\n"
         "Nova Light Missile x200"},
        {"equal charges the other way round",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3001},
            {"flag":"Cargo","type_id":4002,"quantity":200},{"flag":"Cargo","type_id":4001,"quantity":200}]})",
         "[Rifter, f]\n\nLight Missile Launcher II, Scourge Light Missile\n\nNova Light Missile x200\n"
         "Scourge Light Missile x200"},
        {"no charge of the turret's size",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3101},
            {"flag":"Cargo","type_id":4102,"quantity":50},{"flag":"Cargo","type_id":4001,"quantity":50}]})",
         "[Rifter, f]\n\n200mm AutoCannon II\n\nEMP M x50\nScourge Light Missile x50"},
        {"a charge without attributes goes by its group",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3101},
            {"flag":"Cargo","type_id":4102,"quantity":900},{"flag":"Cargo","type_id":4103,"quantity":1}]})",
         "[Rifter, f]\n\n200mm AutoCannon II, Fusion S\n\nEMP M x900\nFusion S x1"},
        {"the best charge has no name",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3101},
            {"flag":"Cargo","type_id":4101,"quantity":1},{"flag":"Cargo","type_id":4199,"quantity":2}]})",
         "[Rifter, f]\n\n200mm AutoCannon II\n\nEMP S x1"},
        {"a charge in a slot is a line of its own, not a cargo charge",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"HiSlot0","type_id":3101},
            {"flag":"HiSlot0","type_id":4101,"quantity":100}]})",
         "[Rifter, f]\n\n200mm AutoCannon II\nEMP S"},
        {"quantities that are no whole numbers",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"Cargo","type_id":4101},
            {"flag":"Cargo","type_id":4101,"quantity":2.5},
            {"flag":"Cargo","type_id":4101,"quantity":18446744073709551615},
            {"flag":"Cargo","type_id":4101,"quantity":"7"},{"flag":"Cargo","type_id":4101,"quantity":-4}]})",
         "[Rifter, f]\n\nEMP S x1\nEMP S x1\nEMP S x1\nEMP S x1\nEMP S x-4"},
        {"bays are not merged",
         R"({"ship_type_id":587,"name":"f","items":[{"flag":"DroneBay","type_id":2486,"quantity":1},
            {"flag":"DroneBay","type_id":2486,"quantity":1},{"flag":"DroneBay","type_id":2486,"quantity":1},
            {"flag":"dronebay","type_id":2486,"quantity":1},{"flag":"DroneBay2","type_id":2486,"quantity":1}]})",
         "[Rifter, f]\n\nWarrior II x1\nWarrior II x1\nWarrior II x1"},
    };
    // Two more rules from the table: a quantity that is missing or doesn't fit a signed 64-bit
    // integer counts as 1, while -4 is kept and written as "x-4". Bay flags must match exactly, so
    // "dronebay" and "DroneBay2" are dropped, and three stacks of one drone stay three lines.
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which
        // row it was.
        EXPECT_EQ(text_of(c.fitting), c.want ? std::optional<std::string>(*c.want) : std::nullopt) << c.name;
    }
}

TEST(EsiFits, WithoutFittingDataThereIsNoText) {
    test::TempHome home;
    // The new home has to exist before the reset, so that the next lookup starts afresh and finds
    // no database there, instead of reusing data that an earlier test loaded.
    reset_fitting_data_for_tests();
    EXPECT_EQ(fit_from_esi_items(json::parse(R"({"ship_type_id":587,"name":"x","items":[]})")), std::nullopt);
    // Asking for a fit must not create the database file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));
    // Resets once more, so that the outcome of this empty home isn't carried into later tests.
    reset_fitting_data_for_tests();
}

}  // namespace
}  // namespace vantrel::app
