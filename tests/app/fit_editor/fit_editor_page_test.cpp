/*
 * Renders the fit editor's page block and compares pieces of its HTML with exact text. The data is
 * built in memory by editor_data, while pilots and stored settings come from the test home that
 * the fittings fixture prepares. One test compares the whole block with a golden file, the others
 * cut out single elements and look at how the query, the settings and the data shape them. The
 * last tests cover unreadable data and the rule that turns a system effect's name into its label.
 */
#include "app/fit_editor/fit_editor_page.hpp"

#include "app/fittings/fitting_limits.hpp"
#include "app/fittings/mining_fits.hpp"
#include "app/records/settings_values.hpp"
#include "base/assets.hpp"
#include "base/json_read.hpp"
#include "tests/app/fittings/fittings_fixture.hpp"
#include "tests/support/golden_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kSystemEffectGroup = 920;

// Every target hull but the ones a test leaves out, two of them in a group
// whose name needs escaping, and system effects of every labelling rule.
std::shared_ptr<const domain::FittingData> editor_data(bool with_naglfar = true) {
    test::FittingDataBuilder b;
    int64_t id = 20000;
    for (std::string_view hull : {"Rifter", "Thrasher", "Thorax", "Hurricane", "Megathron", "Naglfar", "Fortizar"}) {
        // Skipping happens before the id is counted up, so the hulls after a missing one move
        // down: Fortizar is 20007 with Naglfar and 20006 without it. Expected ids in the tests
        // depend on this.
        if (hull == "Naglfar" && !with_naglfar) continue;
        b.type(++id, {.name = std::string(hull), .group = 25, .category = test::kShipCategory, .group_name = "Frigate"});
    }
    b.type(24700, {.name = "Myrmidon <Navy>", .group = 419, .category = test::kShipCategory,
                   .group_name = "Combat & Battlecruiser"});
    b.type(3001, {.name = "Light Missile Launcher II", .group = 507, .category = test::kModuleCategory});
    // The ids are not in label order, which lets the test see that the options are sorted by
    // label. 30003, 30004, 30006 and 30011 get no label and must not appear among the options.
    const std::pair<int64_t, std::string_view> effects[] = {
        {30001, "Class 5 Pulsar Effects"},
        {30002, "Class 6 Wolf Rayet Effects"},
        {30003, "Class 1 Effects"},                 // nothing between the number and the ending
        {30004, "Class 3 Cataclysmic Variable"},     // no " Effects" ending
        {30005, "Class 4 Black <Hole> Effects"},
        {30006, "Yoiul Storm Effects"},
        {30007, "Metaliminal Electrical Storm Metaliminal Effects"},
        {30008, "Firestorm Nebula"},
        {30009, "Triglavian Invasion System Effects Final Liminality System Effects"},
        {30010, "Triglavian Invasion"},
        {30011, "Sansha Incursion Effects"},
    };
    for (const auto& [effect, name] : effects)
        b.type(effect, {.name = std::string(name), .group = kSystemEffectGroup, .category = 2, .group_name = "Effect Beacon"});
    // A storm outside the group is no system effect.
    b.type(30099, {.name = "Gamma Storm", .group = 10, .category = 2, .group_name = "Clouds"});
    return b.build();
}

// The element that starts with `open` up to and with its closing tag.
std::string element(const std::string& page, std::string_view open, std::string_view close) {
    const size_t from = page.find(open);
    // A text that names the element, rather than an empty one, makes the failed comparison explain
    // itself.
    if (from == std::string::npos) return "missing " + std::string(open);
    const size_t to = page.find(close, from);
    // The missing closing tag is handled apart because npos plus the tag's length would wrap round
    // to a small number. In that case the rest of the page is returned, which shows where the
    // element ran on to.
    return page.substr(from, to == std::string::npos ? std::string::npos : to + close.size() - from);
}

std::string root_tag(const std::string& page) { return element(page, "<div class=\"fe\"", ">"); }

// Builds the script element as the page should contain it. A missing asset gives an empty text,
// and the caller must check for that, since any page ends with an empty text plus the closing tag
// it looks for.
std::string editor_script() {
    auto source = assets::find(kFitEditorScriptAsset);
    return source ? "<script>" + std::string(*source) + "</script>" : std::string();
}

class FitEditorPage : public FittingsFixture {
protected:
    // Passes the data in directly, so these pages don't need an installed universe.db.
    std::string render(const QueryMap& query = {}, bool with_naglfar = true) {
        return render_fit_editor_page(*editor_data(with_naglfar), query);
    }
};

TEST_F(FitEditorPage, TheBlockWithTwoPilotsAndAStoredMiningChoice) {
    add_pilot(2112000002, "Zed");
    // The quotes, ampersand and angle brackets in this name make the golden text cover escaping of
    // pilot names.
    add_pilot(2112000001, "Bob \"B&B\" <Alt>");
    save_pilots();
    ASSERT_TRUE(settings_set(kFittingMiningKey, *parse_json(R"({"class":"barges","kind":"ice"})")));

    const std::string page = render();
    // The script goes in whole at the block's end; the golden text stops before it.
    const std::string script = editor_script();
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(page.ends_with(script + "</div>"));
    // The closing tag is 9 characters long, so the first match must be the one editor_script
    // added. An earlier match inside the source would end the element there in a browser and spill
    // the remaining script onto the page as text.
    EXPECT_EQ(script.find("</script"), script.size() - 9) << "the script may not close its own element early";
    // The 6 is the length of the block's closing div tag. With it and the script taken off, the
    // golden file doesn't change whenever the script does; the added newline lets that file end in
    // one.
    test::check_golden(page.substr(0, page.size() - script.size() - 6) + "\n", "app/fit_editor/golden/fit_editor_page.html");
}

TEST_F(FitEditorPage, ChoicesFollowTheQueryTheCharactersAndTheStoredSettings) {
    struct Case {
        std::string name;
        QueryMap query;
        std::string_view open, close;
        std::string want;
    };
    // Nothing is stored and no pilot is added, so these are the defaults plus whatever the query
    // sets. Tabs are matched by exact text, with lab turned into sets and an unknown one into an
    // empty tab. Rifter is the first hull the data builder numbers, hence 20001, and a name that
    // finds no ship gives hull 0. The space options are sorted by label, so Triglavian Invasion
    // comes before its longer Final Liminality form although its id is higher.
    const Case cases[] = {
        {"lab opens the faction sets", {{"tab", "lab"}}, "<div class=\"fe\"", ">",
         R"(<div class="fe" id="fe" data-tab="sets" data-hull="0">)"},
        {"the tab is matched exactly", {{"tab", "Sets"}}, "<div class=\"fe\"", ">",
         R"(<div class="fe" id="fe" data-tab="" data-hull="0">)"},
        {"a kept tab", {{"tab", "popular"}}, "<div class=\"fe\"", ">",
         R"(<div class="fe" id="fe" data-tab="popular" data-hull="0">)"},
        {"the ship is trimmed, then looked up exactly", {{"ship", " Rifter "}}, "<div class=\"fe\"", ">",
         R"(<div class="fe" id="fe" data-tab="" data-hull="20001">)"},
        {"a ship's name in another case is no ship", {{"ship", "rifter"}}, "<div class=\"fe\"", ">",
         R"(<div class="fe" id="fe" data-tab="" data-hull="0">)"},
        {"without a characters file only All skills V flies", {}, "<select id=\"fePilot\"", "</select>",
         R"(<select id="fePilot" aria-label="Pilot"><option value="all5">All skills V</option></select>)"},
        {"and nobody can be saved for", {}, "<select id=\"feSaver\"", "</select>",
         R"(<select id="feSaver" aria-label="Save for"></select>)"},
        {"no stored activity: the fit's guess", {}, "<select id=\"feFor\"", "</select>",
         R"(<select id="feFor"><option value="auto" selected>Guess from the fit</option>)"
         R"(<option value="pve">PvE (missions, ratting, sites)</option><option value="pvp">PvP</option>)"
         R"(<option value="mining">Mining</option></select>)"},
        {"no mining setting marks no option", {}, "<div class=\"fe-form\" id=\"feMining\"", "</div>",
         R"(<div class="fe-form" id="feMining" hidden><label>Mining<select id="feMine">)"
         R"(<option value="ore">Ore (asteroid belts, anomalies)</option><option value="moon">Moon ore</option>)"
         R"(<option value="ice">Ice</option><option value="gas">Gas</option><option value="mercoxit">Mercoxit</option>)"
         R"(</select></label><label>Ships<select id="feClass"><option value="all">All mining ships</option>)"
         R"(<option value="frigates">Mining frigates</option><option value="barges">Mining barges</option>)"
         R"(<option value="exhumers">Exhumers</option><option value="command">Industrial command ships</option>)"
         R"(</select></label></div>)"},
        {"space: the listed system effects by label", {}, "<select id=\"feSpace\"", "</select>",
         R"(<select id="feSpace"><option value="">Normal</option>)"
         R"(<option value="30005">C4 Black &lt;Hole&gt;</option><option value="30001">C5 Pulsar</option>)"
         R"(<option value="30002">C6 Wolf Rayet</option><option value="30007">Electrical Storm Effects</option>)"
         R"(<option value="30008">Firestorm Nebula</option>)"
         R"(<option value="30010">Triglavian Invasion</option>)"
         R"(<option value="30009">Triglavian Invasion Final Liminality</option></select>)"},
    };
    for (const Case& c : cases) {
        const std::string page = render(c.query);
        EXPECT_EQ(element(page, c.open, c.close), c.want) << c.name;
    }
}

TEST_F(FitEditorPage, AStoredActivityIsTheSelectedOne) {
    ASSERT_TRUE(fitting_limits_save("pvp", "", ""));
    // Exactly one option is marked: storing pvp has to take the mark away from auto as well as set
    // it on PvP.
    EXPECT_EQ(element(render(), "<select id=\"feFor\"", "</select>"),
              R"(<select id="feFor"><option value="auto">Guess from the fit</option>)"
              R"(<option value="pve">PvE (missions, ratting, sites)</option><option value="pvp" selected>PvP</option>)"
              R"(<option value="mining">Mining</option></select>)");
}

TEST_F(FitEditorPage, TargetHullsTheDataLacksAreLeftOut) {
    // The entry for the missing hull goes away entirely, and the others keep their order. The
    // first and last entries are no hulls, so they don't depend on the data.
    const std::string want =
        R"(<select id="feAgainst"><option value="own">My own numbers</option>)"
        R"(<option value="20001">Frigate (Rifter)</option><option value="20002">Destroyer (Thrasher)</option>)"
        R"(<option value="20003">Cruiser (Thorax)</option><option value="20004">Battlecruiser (Hurricane)</option>)"
        R"(<option value="20005">Battleship (Megathron)</option><option value="20006">Citadel (Fortizar)</option>)"
        R"(<option value="eft" hidden>The pasted fit</option></select>)";
    EXPECT_EQ(element(render({}, false), "<select id=\"feAgainst\"", "</select>"), want);
}

TEST_F(FitEditorPage, UnreadableFittingDataReplacesTheWholeBlock) {
    // No universe.db in the test home: the block gives way to the reason.
    const std::string page = render_fit_editor_page(QueryMap{});
    EXPECT_TRUE(page.starts_with("<p class=\"bad\">")) << page;
    EXPECT_TRUE(page.ends_with("</p>")) << page;
    // The error paragraph stands alone: neither the block nor its script may come along, because
    // the script's elements would not be there.
    EXPECT_EQ(page.find("id=\"fe\""), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

// An empty label is the sign for leaving a system effect out of the list, so every case that wants
// an empty text is a name the page must not offer.
TEST(SystemEffectLabel, ListsOnlyTheNamesItCanLabel) {
    struct Case {
        std::string_view name, want;
    };
    // The wormhole form needs the number, something after it and the Effects ending: Class 2
    // Magnetar Effects becomes C2 Magnetar, while two spaces with nothing between them count as
    // nothing. The bare Class with a space guards the parsing of a name that stops too early.
    // Storm names lose the word Metaliminal, but Yoiul storms are excluded. Triglavian Invasion
    // has to start the name, so a single letter before it is enough to leave it out.
    const Case cases[] = {
        {"Class 2 Magnetar Effects", "C2 Magnetar"},
        {"Class 13 Red Giant Effects", "C13 Red Giant"},
        {"Class 1 Effects", ""},
        {"Class 1  Effects", ""},
        {"Class 3 Cataclysmic Variable", ""},
        {"Class ", ""},
        {"Yoiul Storm", ""},
        {"Metaliminal Plasma Firestorm", "Plasma Firestorm"},
        {"Triglavian Invasion System Effects", "Triglavian Invasion"},
        {"A Triglavian Invasion System Effects", ""},
        {"Pulsar Effect Beacon", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(system_effect_label(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace vantrel::app
