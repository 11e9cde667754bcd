/*
 * Checks the HTML and note texts of the market page by searching the rendered strings for exact
 * fragments. The first three tests call plain text helpers. The others share a fixture with four
 * item types, two systems and one region, and put an order book into a shared store, which the
 * renderers reach through the regions of the context's scope. A test then changes the context's
 * query, pilots or catalogue and renders again, so the expected counts and links follow from the
 * fixture's orders. The store and the structure scan state outlive a single test, which is why
 * SetUp writes both afresh.
 */
#include "app/market/market_panels.hpp"

#include "app/market/structure_markets.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/esi_test_env.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using Kind = domain::BrowserScope::Kind;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty part would match at each position and once more at the end.
size_t count_of(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Station and range are the same for all orders, so tests differ only in what they pass. Units and
// system are both int64_t and stand side by side, so swapping them would still compile.
domain::MarketOrder order(int64_t id, int64_t type, bool buy, double price, int64_t units, int64_t system) {
    domain::MarketOrder o;
    o.order_id = id;
    o.type_id = type;
    o.is_buy_order = buy;
    o.price = price;
    o.volume_remain = units;
    o.system_id = system;
    o.location_id = 60003760;
    o.range = domain::order_range_text("region");
    return o;
}

// The calm wording needs a list made up wholly of still-reading texts. One other message turns the
// alert bad, and then the still-reading ones are listed beside it, joined by a dot. Messages are
// escaped on the way in, so angle brackets and apostrophes come out as entities.
TEST(MarketPanels, AlertTellsStillReadingFromFailed) {
    const std::string reading = "The Forge: reading the order book now, this page fills in by itself";
    EXPECT_EQ(market_list_alert({}), "");
    EXPECT_EQ(market_list_alert({reading, "Domain: reading the order book now, this page fills in by itself"}),
              "<p class=\"alert\">Reading the order books now. This page fills in by itself.</p>");
    EXPECT_EQ(market_list_alert({reading, "Domain: ESI said <no>"}),
              "<p class=\"alert bad\">Some orders couldn't be read: The Forge: reading the order book now, this page "
              "fills in by itself · Domain: ESI said &lt;no&gt;</p>");
    EXPECT_EQ(market_list_alert({"Couldn't reach ESI."}),
              "<p class=\"alert bad\">Some orders couldn't be read: Couldn&#39;t reach ESI.</p>");
}

// The two notes are independent and either can be empty. The first needs more rows in total than
// are shown. The second needs a slow load: 2.9 s gives nothing, 3.1 s is told as 3 s, and 12.6 s
// is rounded up to 13 s.
TEST(MarketPanels, ShowingAndLoadedNotes) {
    struct Case {
        size_t shown, total;
        double seconds;
        std::string want;
    };
    const Case cases[] = {
        {10, 10, 2.9, ""},
        {10, 10, 3.1, " Loaded in 3 s; reused for 5 minutes."},
        {600, 601, 0.2, " Showing the first 600 of 601: pick a group on the left or search."},
        {600, 900, 12.6,
         " Showing the first 600 of 900: pick a group on the left or search. Loaded in 13 s; reused for 5 minutes."},
    };
    for (const auto& c : cases) EXPECT_EQ(market_list_notes(c.shown, c.total, c.seconds), c.want);
}

// Seconds are cut down to whole minutes, not rounded: 150 s is two and a half minutes and reads as
// 2 min. No age at all gives no note, which differs from an age below 60 s.
TEST(MarketPanels, BooksAgeInWholeMinutes) {
    EXPECT_EQ(books_age_note(std::nullopt), "");
    EXPECT_EQ(books_age_note(59), " · books under a minute old");
    EXPECT_EQ(books_age_note(60), " · books 1 min old");
    EXPECT_EQ(books_age_note(150), " · books 2 min old");
}

struct PanelsTest : testing::Test {
    test::EsiTestEnv env;
    MarketContext c;
    static constexpr int64_t kRegion = 14000001;
    // The range appears several times here, in the context, its query and its scope, and the
    // copies must agree: links are built from the query while the visible label comes from the
    // scope. A test that changes only one of them gets a page that mixes the two.
    void SetUp() override {
        set_structure_scan_for_tests({});
        auto catalogue = std::make_shared<MarketCatalogue>();
        (*catalogue)[34] = {34, "Tritanium", "Mineral", "Material"};
        (*catalogue)[35] = {35, "Pyerite", "Mineral", "Material"};
        (*catalogue)[36] = {36, "Mexallon", "Mineral", "Material"};
        (*catalogue)[587] = {587, "Rifter <T1>", "Frigate", "Ship"};
        c.catalogue = catalogue;
        c.systems = std::make_shared<SystemsMap>(SystemsMap{{30000142, {"Jita", 0.9, kRegion}},
                                                            {30000144, {"Perimeter", 1.0, kRegion}}});
        c.region_names = {{kRegion, "The Forge"}};
        // Both systems lie within the one jump asked for, so none of the orders below is left out
        // for distance.
        c.distances = {{30000142, 0}, {30000144, 1}};
        c.origin_system = 30000142;
        c.origin_name = "Jita";
        c.range = domain::RangeJumps{1};
        c.query.range = domain::RangeJumps{1};
        c.scope = {{Kind::WithinJumps, 0, 1}, "within 1 jumps of Jita", {kRegion}};
        // The book is stored under the region that the scope names. Tritanium has two sell orders
        // and one buy order, Pyerite only a buy order, Rifter only a sell order, and Mexallon
        // none, which covers the cases the item list has to tell apart.
        order_book_store().book_put(
            kRegion, std::make_shared<const domain::OrderBook>(domain::make_order_book({
                         order(1, 34, false, 5.5, 1000, 30000144),
                         order(2, 34, false, 4.25, 2500, 30000142),
                         order(3, 34, true, 4, 700, 30000142),
                         order(4, 35, true, 9, 10, 30000142),
                         order(5, 587, false, 1234567.5, 3, 30000144),
                     })));
    }
};

TEST_F(PanelsTest, ItemListRowsSummariesAndTheForSaleFilter) {
    const std::string html = render_market_item_list(c);
    EXPECT_EQ(count_of(html, "<tr><td>"), 2u);   // Pyerite is only wanted, Mexallon has nothing
    EXPECT_NE(html.find("<b>For sale</b> within 1 jumps of Jita: <b>2</b> items."), std::string::npos);
    // Rows are sorted by name. A missing Rifter would give npos and fail here; a missing Tritanium
    // would slip through this comparison but is caught by the next check.
    EXPECT_LT(html.find(">Rifter &lt;T1&gt;</a>"), html.find(">Tritanium</a>"));
    // The row sums up three orders: 1000 + 2500 units for sale make 3,500, the lowest selling
    // price is 4.25, and the one buyer wants 700 at 4.00. The 0 equals the distance of the system
    // that holds the 4.25 order. Ampersands in the link are escaped because it sits in an
    // attribute.
    EXPECT_NE(html.find("<tr><td><a href=\"/market?jumps=1&amp;avail=1&amp;type_id=34\">Tritanium</a></td>"
                        "<td class=\"muted\">Mineral</td><td class=\"num\">3,500</td><td class=\"num\">"
                        "<button type=\"button\" class=\"mini\" data-copy=\"4.25\" title=\"Copy the price\">4.25</button>"
                        "</td><td class=\"num\">0</td><td class=\"num\"><button type=\"button\" class=\"mini\" "
                        "data-copy=\"4.00\" title=\"Copy the price\">4.00</button></td><td class=\"num\">700</td></tr>"),
              std::string::npos)
        << html;
    // The box is checked because the filter is on, and its link carries the opposite value, so
    // using it switches the filter off.
    EXPECT_NE(html.find("<input type=\"checkbox\" checked data-href=\"/market?jumps=1&amp;avail=0\""), std::string::npos);
    EXPECT_EQ(html.find(" hidden"), std::string::npos);

    // Without the filter a type needs an order of either kind to be listed. Pyerite joins with
    // dashes in its selling columns, while Mexallon, which has no orders, stays out.
    c.query.avail = false;
    c.query.cat = "Material";
    const std::string all = render_market_item_list(c);
    EXPECT_EQ(count_of(all, "<tr><td>"), 2u);   // with a summary: Tritanium and Pyerite
    EXPECT_NE(all.find("<b>Material for sale</b>"), std::string::npos);
    EXPECT_NE(all.find(">Pyerite</a></td><td class=\"muted\">Mineral</td><td class=\"num\">—</td><td "
                       "class=\"num\">—</td><td class=\"num\">—</td>"),
              std::string::npos);

    c.query.cat = "Ship";
    c.query.grp = "Mineral";   // a group of another category lists nothing
    const std::string none = render_market_item_list(c);
    // An empty list still renders its table container, only hidden, with the sentence shown in its
    // place.
    EXPECT_NE(none.find("<p class=\"muted body\">Nothing within 1 jumps of Jita yet.</p><div class=\"scroll\" hidden>"),
              std::string::npos);
}

// The headline counts all 605 matches while the table stops at 600, so the total has to be taken
// before the list is cut.
TEST_F(PanelsTest, ItemListShowsAtMost600RowsOfTheFullTotal) {
    auto catalogue = std::make_shared<MarketCatalogue>();
    std::vector<domain::MarketOrder> orders;
    // The number serves as both order id and type id. Padding it to four digits makes name order
    // equal number order, so Item 0601 is the first one cut.
    for (int64_t t = 1; t <= 605; ++t) {
        (*catalogue)[t] = {t, fmt::format("Item {:04}", t), "Group", "Cat"};
        orders.push_back(order(t, t, false, 1, 1, 30000142));
    }
    c.catalogue = catalogue;
    // A region of its own keeps these 605 orders apart from the book that SetUp stores.
    c.scope.regions = {14000002};
    order_book_store().book_put(14000002, std::make_shared<const domain::OrderBook>(domain::make_order_book(orders)));
    const std::string html = render_market_item_list(c);
    EXPECT_EQ(count_of(html, "<tr><td>"), 600u);
    EXPECT_NE(html.find(": <b>605</b> items."), std::string::npos);
    EXPECT_NE(html.find(" Showing the first 600 of 605: pick a group on the left or search."), std::string::npos);
    EXPECT_EQ(html.find("Item 0601"), std::string::npos);
}

// Zero jumps is a named choice, shown as System, so its link is marked and the number box stays
// empty. With five jumps the box itself is marked and filled instead.
TEST_F(PanelsTest, RangeBarMarksTheRangeAsAsked) {
    c.query.range = domain::RangeJumps{0};
    std::string bar = render_market_range_bar(c);
    EXPECT_NE(bar.find("<span class=\"muted\">your trade hub (no pilots yet)</span>"), std::string::npos);
    EXPECT_NE(bar.find("<a class=\"on\" href=\"/market?avail=1&amp;jumps=system\">System</a>"), std::string::npos);
    EXPECT_NE(bar.find("<a class=\"\" href=\"/market?avail=1&amp;jumps=Jita\">Jita</a>"), std::string::npos);
    EXPECT_NE(bar.find("class=\"inline mb-jbox\"><input type=\"hidden\" name=\"avail\" value=\"1\"><input "
                       "type=\"number\" name=\"jumps\" min=\"1\" max=\"60\" value=\"\""),
              std::string::npos);
    // Neither choice is offered yet; both appear below, once an item and a pilot are set.
    EXPECT_EQ(bar.find("Anywhere"), std::string::npos);
    EXPECT_EQ(bar.find("All 5"), std::string::npos);
    EXPECT_NE(bar.find("<span class=\"mb-covers muted small\">The Forge · books under a minute old</span>"),
              std::string::npos)
        << bar;

    c.query.range = domain::RangeJumps{5};
    c.query.type_id = 34;
    // The pilot gets an id and a name but no location, which brings up the warning.
    MarketPilot pilot;
    pilot.character_id = 91000001;
    pilot.name = "O'Neil";
    c.pilots = {pilot};
    set_structure_scan_for_tests({3, 12, true});
    bar = render_market_range_bar(c);
    EXPECT_NE(bar.find("class=\"inline mb-jbox on\">"), std::string::npos);
    EXPECT_NE(bar.find("value=\"5\" placeholder=\"N\""), std::string::npos);
    EXPECT_NE(bar.find("<option value=\"91000001\">O&#39;Neil</option>"), std::string::npos);
    EXPECT_NE(bar.find(std::string(kNoPilotLocationWarning)), std::string::npos);
    EXPECT_NE(bar.find(">Anywhere</a>"), std::string::npos);
    EXPECT_NE(bar.find(">All 5</a>"), std::string::npos);
    EXPECT_NE(bar.find(" · finding structures 3/12</span>"), std::string::npos);
    // The scan state is shared, so it is cleared for tests that don't use this fixture's SetUp.
    set_structure_scan_for_tests({});
}

// An open category links to the page without a category, so following it closes the branch, while
// a closed one links to itself. The counts come from the catalogue, not from orders: Material
// shows 3 although Mexallon has none. The search text returns escaped in its box and is left out
// of the links.
TEST_F(PanelsTest, SidePanelTreeOpensClosesAndMarksTheGroup) {
    c.query.cat = "Material";
    c.query.grp = "Mineral";
    c.query.q = "<trit>";
    const std::string side = render_market_side_panel(c);
    EXPECT_NE(side.find("value=\"&lt;trit&gt;\" list=\"mb-types\""), std::string::npos);
    EXPECT_NE(side.find("<li class=\"open\"><a href=\"/market?jumps=1&amp;avail=1\"><span class=\"nm\">▾ "
                        "Material</span><span class=\"n\">3</span></a></li>"),
              std::string::npos)
        << side;
    EXPECT_NE(side.find("<li class=\"sub on\"><a href=\"/market?jumps=1&amp;avail=1&amp;cat=Material&amp;grp=Mineral\">"
                        "<span class=\"nm\">Mineral</span><span class=\"n\">3</span></a></li>"),
              std::string::npos);
    EXPECT_NE(side.find("<li class=\"\"><a href=\"/market?jumps=1&amp;avail=1&amp;cat=Ship\"><span "
                        "class=\"nm\">Ship</span><span class=\"n\">1</span></a></li>"),
              std::string::npos);
    EXPECT_EQ(side.find("<h4>Recent</h4>"), std::string::npos);
    // Options come in through the DOM, never as markup.
    EXPECT_EQ(side.find("innerHTML"), std::string::npos);
    EXPECT_NE(side.find("fetch('/market/types?q=' + encodeURIComponent(text))"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
