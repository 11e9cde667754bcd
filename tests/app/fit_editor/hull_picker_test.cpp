/*
 * Compares the text that hull_picker_options writes for the hull select with whole expected
 * strings, so order, escaping and the place of the selected mark are all pinned at once. Each case
 * gives a chosen hull and a list of owned hulls; ships_of turns that list into ships, and
 * hulls_data supplies the types to offer. The output has two parts: the owned ships, or a prompt
 * when nothing is chosen or owned, and then the ships of the data by group. The second part is the
 * same in all cases but for the selected mark.
 */
#include "app/fit_editor/hull_picker.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::kShipCategory;

// Frigates (two named "Rifter"), a cruiser group whose name needs escaping, a
// ship of a group without a name, a ship without a name and a module.
std::shared_ptr<const domain::FittingData> hulls_data() {
    test::FittingDataBuilder b;
    b.type(587, {.name = "Rifter", .group = 25, .category = kShipCategory, .group_name = "Frigate"});
    b.type(589, {.name = "Rifter", .group = 25, .category = kShipCategory, .group_name = "Frigate"});
    b.type(586, {.name = "Probe", .group = 25, .category = kShipCategory, .group_name = "Frigate"});
    b.type(608, {.name = "Atron", .group = 25, .category = kShipCategory, .group_name = "Frigate"});
    b.type(622, {.name = "Stabber \"Fleet\"", .group = 26, .category = kShipCategory, .group_name = "Cruiser <Navy> & Co"});
    // Without a group name the ship lands under an empty label, which sorts ahead of Cruiser and
    // Frigate.
    b.type(700, {.name = "Mystery", .group = 27, .category = kShipCategory});
    // The nameless ship is left out of the groups but still gets an option, with empty text, once
    // it is owned.
    b.type(701, {.group = 25, .category = kShipCategory, .group_name = "Frigate"});
    // Shares group 25 with the frigates, so only its category can keep it out of the Frigate list.
    b.type(100, {.name = "Gun", .group = 25, .category = test::kModuleCategory, .group_name = "Frigate"});
    return b.build();
}

std::vector<ShipFit> ships_of(std::vector<int64_t> hulls) {
    std::vector<ShipFit> ships;
    // Repeats and order are kept, as the cases depend on both.
    for (int64_t hull : hulls) ships.push_back(ShipFit{.pilot = "Ana", .type_id = hull});
    return ships;
}

TEST(HullPicker, OffersTheOwnedHullsThenEveryShipByGroupAndName) {
    auto data = hulls_data();
    // Groups run by label and ships by name, so Atron (608) precedes Probe (586) despite its
    // higher id. The two Rifters tie on name and stand as 587, 589.
    const std::string groups_none_chosen =
        R"(<optgroup label=""><option value="700">Mystery</option></optgroup>)"
        R"(<optgroup label="Cruiser &lt;Navy&gt; &amp; Co"><option value="622">Stabber &quot;Fleet&quot;</option></optgroup>)"
        R"(<optgroup label="Frigate"><option value="608">Atron</option><option value="586">Probe</option>)"
        R"(<option value="587">Rifter</option><option value="589">Rifter</option></optgroup>)";
    const std::string groups_rifter_chosen =
        R"(<optgroup label=""><option value="700">Mystery</option></optgroup>)"
        R"(<optgroup label="Cruiser &lt;Navy&gt; &amp; Co"><option value="622">Stabber &quot;Fleet&quot;</option></optgroup>)"
        R"(<optgroup label="Frigate"><option value="608">Atron</option><option value="586">Probe</option>)"
        R"(<option value="587" selected>Rifter</option><option value="589">Rifter</option></optgroup>)";
    struct Case {
        std::string name;
        int64_t chosen;
        std::vector<int64_t> owned;
        std::string want;
    };
    // Owned hulls are sorted by name first and then lose neighbouring repeats. In the second case
    // 587, 608, 587, 701, 587 becomes 701 (empty name), 608, and three 587 in a row that shrink to
    // one. In the third case all names are equal, so 587, 589, 587 stays as it is and 587 is
    // selected twice.
    const Case cases[] = {
        {"nothing chosen, nothing owned", 0, {},
         R"(<option value="0" selected>Pick a hull</option>)" + groups_none_chosen},
        {"the chosen hull selected in both places; two ships of a hull give one option", 587,
         {587, 608, 587, 701, 587},
         R"(<optgroup label="Your ships"><option value="701"></option><option value="608">Atron</option>)"
         R"(<option value="587" selected>Rifter</option></optgroup>)" + groups_rifter_chosen},
        {"only repeats next to each other go: equal names keep their order", 587, {587, 589, 587},
         R"(<optgroup label="Your ships"><option value="587" selected>Rifter</option><option value="589">Rifter</option>)"
         R"(<option value="587" selected>Rifter</option></optgroup>)" + groups_rifter_chosen},
        {"a hull the data doesn't know", 4242, {4242},
         R"(<optgroup label="Your ships"><option value="4242" selected></option></optgroup>)" + groups_none_chosen},
    };
    for (const Case& c : cases) {
        const std::vector<ShipFit> owned = ships_of(c.owned);
        EXPECT_EQ(hull_picker_options(*data, c.chosen, owned), c.want) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::app
