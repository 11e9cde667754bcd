/*
 * Checks the HTML choices offered for hulls and boosting ships. The first test passes hand-made
 * ships to boosting_ship_options, and the second runs fit_editor_ship_task on installed data and a
 * pilot's served ship.
 */
#include "app/fit_editor/ship_choices.hpp"

#include "base/json_text.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/installed_universe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kAna = 90000001;

TEST(ShipChoices, OffersTheOwnedShipsThatCarryABurst) {
    auto data = fittings_data();
    auto ship = [](std::string name, std::string eft, int64_t type, int64_t item, std::string pilot = "Ana Pilot") {
        return ShipFit{.pilot = std::move(pilot), .name = std::move(name), .eft = std::move(eft),
                       .item_id = item, .type_id = type};
    };
    // Ship 12 has no name and takes its hull's, and 13 has a hull the data doesn't know, so it
    // becomes "Ship". Ship 14 carries no burst. Ship 15 has the words at the very start of its
    // text, where they don't count as a fitted module.
    const std::vector<ShipFit> ships = {
        ship("Boss <1>", "[Rifter, ]\n\nShield Command Burst II", kRifter, 11),
        ship("", "[Rifter, ]\n\nMining Foreman Burst II", kRifter, 12, "Bea & Co"),
        ship("", "[Hull, ]\n\nArmor Command Burst I", 123456, 13),
        ship("Plain", "[Rifter, ]\n\nDamage Control II", kRifter, 14),
        ship("At the start", "Command Burst", kRifter, 15),
    };
    EXPECT_EQ(boosting_ship_options(*data, ships),
              R"(<optgroup label="Your ships"><option value="ship:11">Boss &lt;1&gt; (Ana Pilot)</option>)"
              R"(<option value="ship:12">Rifter (Bea &amp; Co)</option><option value="ship:13">Ship (Ana Pilot)</option>)"
              R"(</optgroup>)");
    // From index 3 on, the list holds just the two ships without a burst. With nothing to offer,
    // the group heading is left out as well.
    EXPECT_EQ(boosting_ship_options(*data, std::vector<ShipFit>(ships.begin() + 3, ships.end())), "");
    EXPECT_EQ(boosting_ship_options(*data, {}), "");
}

class ShipChoicesTask : public FitEditorFixture {};

TEST_F(ShipChoicesTask, GivesTheHullsAndTheBoostersOfThePilotsShips) {
    // Must run before the universe is written below: without data the task gives an empty object,
    // not an error.
    EXPECT_EQ(fit_editor_ship_task(kRifter), boost::json::object{}) << "no fitting data";

    test::write_installed_universe(
        "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
        " (4201, 'Shield Command Burst II', 1770, 'Command Burst', 7, 'Module', NULL, 1, 10, 1);"
        "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');");
    clock.advance(61);   // the fitting data looks at the file again
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    // The ship carries the burst from the rows above, which is what earns it a place among the
    // boosters.
    serve_ship(kAna, 1000000000001, kRifter, 4201);
    // The hull appears under both the pilot's ships and its group, and is marked selected in each.
    EXPECT_EQ(json_text(fit_editor_ship_task(kRifter)),
              R"({"boosts":"<optgroup label=\"Your ships\"><option value=\"ship:1000000000001\">Rifter (Ana Pilot))"
              R"(</option></optgroup>","hulls":"<optgroup label=\"Your ships\"><option value=\"587\" selected>Rifter)"
              R"(</option></optgroup><optgroup label=\"Frigate\"><option value=\"587\" selected>Rifter</option>)"
              R"(</optgroup>"})");
}

}  // namespace
}  // namespace vantrel::app
