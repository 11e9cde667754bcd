/*
 * Checks the Fittings tab of the character page and the comparison that puts its rows in order.
 * The page tests sign a pilot in, set the names of hulls and the reply of the fittings route, and
 * compare the finished HTML. An "Open in Fittings" button appears only in the test that also loads
 * type and dogma data, and only for the hull it knows. The last test calls the comparison
 * directly, without a page or ESI.
 */
#include "app/character/fittings_tab.hpp"

#include "app/character/character_page.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "tests/app/character/tabs_fixture.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// The count is passed apart from the rows because they can differ: with no fits the count is 0,
// yet the table still has one row with a message. The rows must be finished, escaped HTML.
std::string fittings_body(size_t count, std::string_view rows) {
    return fmt::format("<p class=\"muted small\">{} fits saved in game. Open in Fittings shows resources, resists, EHP, "
                       "capacitor, and DPS for this pilot; weapons get the matching charge from the fit's cargo.</p>"
                       "<table><thead><tr><th>Ship</th><th>Fit</th><th></th></tr></thead><tbody>{}</tbody></table>",
                       count, rows);
}

// A row whose last cell is empty, as for a fit that can't be opened.
std::string fit_row(std::string_view ship, std::string_view fit) {
    return fmt::format("<tr><td>{}</td><td>{}</td><td class=\"acts\"></td></tr>", ship, fit);
}

class FittingsTabTest : public TabsFixture {
protected:
    // Fitting data is reset after the base is set up and again before it is torn down, so that
    // data loaded in one test can't decide whether the next one shows a button.
    void SetUp() override {
        TabsFixture::SetUp();
        reset_fitting_data_for_tests();
    }
    void TearDown() override {
        reset_fitting_data_for_tests();
        TabsFixture::TearDown();
    }
};

TEST_F(FittingsTabTest, FitsSortByHullThenNameWithUnknownHullsFirst) {
    ana_signed_in();
    market_types("(638, 'Raven', 27, 1), (24690, 'Drake', 419, 1)");
    // A hull without a name sorts as empty text and so comes first: 99999999 is unknown, and 638.5
    // is no integer id even though 638 is the Raven. Within that group "no hull id" precedes "odd
    // hull". Fit 5 has no name and stands before "Drake & co" for the same reason. Entries without
    // items are listed like the rest.
    esi.reply("GET", "/characters/90000001/fittings",
              FakeReply::json(200, R"([{"fitting_id":1,"name":"Zeta","ship_type_id":587,"items":[]},)"
                                   R"({"fitting_id":2,"name":"L4 <blitz>","ship_type_id":638,"items":[]},)"
                                   R"({"fitting_id":3,"name":"Alpha","ship_type_id":587,"items":[]},)"
                                   R"({"fitting_id":4,"name":"odd hull","ship_type_id":99999999,"items":[]},)"
                                   R"({"fitting_id":5,"ship_type_id":24690},)"
                                   R"({"fitting_id":6,"name":"no hull id","ship_type_id":638.5},)"
                                   R"({"fitting_id":7,"name":"Drake & co","ship_type_id":24690}])"));
    EXPECT_EQ(render_character_page(kAna, "fittings", false),
              panel("Fittings", fittings_body(7, fit_row("", "no hull id") + fit_row("", "odd hull") +
                                                     fit_row("Drake", "") + fit_row("Drake", "Drake &amp; co") +
                                                     fit_row("Raven", "L4 &lt;blitz&gt;") + fit_row("Rifter", "Alpha") +
                                                     fit_row("Rifter", "Zeta"))));
}

TEST_F(FittingsTabTest, NoFitsSavedIsOneRowWithTheCountZero) {
    ana_signed_in();
    // The route's reply may be a bare array or an object holding one; both count as no fits and
    // not as a failure.
    for (std::string_view reply : {"[]", R"({"fittings":[]})"}) {
        esi.reply("GET", "/characters/90000001/fittings", FakeReply::json(200, std::string(reply)));
        EXPECT_EQ(render_character_page(kAna, "fittings", false),
                  panel("Fittings", fittings_body(0, "<tr><td colspan=\"3\" class=\"muted\">No fits saved in game.</td></tr>")))
            << reply;
    }
}

TEST_F(FittingsTabTest, AFitOfAKnownHullOpensInFittings) {
    ana_signed_in();
    market_types("(587, 'Rifter', 25, 1)");
    // Gives the hull and its gun the type data that a fit needs to open. The test with the sorted
    // rows doesn't add it, and there even known hulls have no button.
    universe_sql("INSERT OR REPLACE INTO meta VALUES ('build', '1'), ('schema', '15');"
                 "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');"
                 "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 1, 1),"
                 "(3101, '200mm AutoCannon II', 55, 'Projectile Weapon', 7, 'Module', NULL, 1, 1, 1);");
    esi.reply("GET", "/characters/90000001/fittings",
              FakeReply::json(200, R"([{"fitting_id":1,"name":"Tackle & go","ship_type_id":587,)"
                                   R"("items":[{"flag":"HiSlot0","type_id":3101,"quantity":1}]},)"
                                   R"({"fitting_id":2,"name":"odd hull","ship_type_id":99999999,"items":[]}])"));
    // The form carries the fit as EFT text: hull and fit name in square brackets, a blank line,
    // then the module from HiSlot0. The line breaks stand as they are inside the attribute, and
    // only the & is escaped. The pilot's id goes along so that the calculation is made for this
    // pilot.
    const std::string open =
        "<form method=\"post\" action=\"/fittings/calc\" class=\"inline\"><input type=\"hidden\" name=\"eft\" "
        "value=\"[Rifter, Tackle &amp; go]\n\n200mm AutoCannon II\"><input type=\"hidden\" name=\"pilot\" "
        "value=\"90000001\"><button class=\"btn sm\">Open in Fittings</button></form>";
    // The fit with the unknown hull keeps its row but gets no button.
    EXPECT_EQ(render_character_page(kAna, "fittings", false),
              panel("Fittings", fittings_body(2, fit_row("", "odd hull") +
                                                     fmt::format("<tr><td>Rifter</td><td>Tackle &amp; go</td>"
                                                                 "<td class=\"acts\">{}</td></tr>",
                                                                 open))));
}

// The comparison has to act as a strict "less than": two equal fits give false, as a standard sort
// requires of its predicate.
TEST(FittingOrder, ComparesHullNamesThenFitNamesByBytes) {
    const NameTable hulls = {{1, "Raven"}, {2, "Raven Navy Issue"}, {3, "raven"}};
    auto fit = [](std::string_view v) { return json::parse(v); };
    struct Case {
        std::string_view a, b;
        bool before;
    };
    // The fit's name counts only when the hull names are equal. In the first row "Raven" is a
    // prefix of "Raven Navy Issue" and goes first, although its fit B would come after A. Id 9
    // isn't in the table, so its hull is empty and precedes "Raven". In the last row the number 7
    // reads as an empty name, which equals "" and gives false.
    const Case cases[] = {
        {R"({"ship_type_id":1,"name":"B"})", R"({"ship_type_id":2,"name":"A"})", true},   // a prefix first
        {R"({"ship_type_id":3})", R"({"ship_type_id":1})", false},                        // bytes: "r" after "R"
        {R"({"ship_type_id":9,"name":"Z"})", R"({"ship_type_id":1,"name":"A"})", true},   // unknown hull is empty
        {R"({"ship_type_id":1,"name":"A"})", R"({"ship_type_id":1,"name":"B"})", true},
        {R"({"ship_type_id":1,"name":"A"})", R"({"ship_type_id":1,"name":"A"})", false},
        {R"({"ship_type_id":1,"name":7})", R"({"ship_type_id":1,"name":""})", false},     // a name that is no text is empty
    };
    for (const Case& c : cases) EXPECT_EQ(cmp_fittings_by_hull_and_name(fit(c.a), fit(c.b), hulls), c.before) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vantrel::app
