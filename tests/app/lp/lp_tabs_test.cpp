/*
 * Checks the planner and the text builders of the LP page on snapshots made by hand, with no
 * network, database or threads. A test takes snapshot(), adds offer() lines and balances, and
 * compares fragments of the HTML that lp_tab_body returns; the plan, the offer figures and the
 * small fragments are also called directly. Names hold characters such as & and < so that the
 * expected texts prove the escaping. With the share at 0.1, a week takes daily × 0.7 units of an
 * item.
 */
#include "app/lp/lp_tabs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::app {
namespace {

using domain::lp::LpBalance;
using domain::lp::LpBuyer;
using domain::lp::LpHandIn;
using domain::lp::LpOfferLine;

// The corporation is fixed at 1, the one snapshot() knows. value is for a whole redemption, not
// one unit, and is already net of fees: seven at 1,000 show as 7.00K although the snapshot's fee
// is 4.75%.
LpOfferLine offer(int64_t id, int64_t type_id, int64_t lp_cost, double value, double daily, int64_t quantity = 1) {
    LpOfferLine o;
    o.offer_id = id;
    o.corporation_id = 1;
    o.type_id = type_id;
    o.lp_cost = lp_cost;
    o.value = value;
    o.daily = daily;
    o.quantity = quantity;
    o.item_name = "Gun";
    o.category = "Module";
    return o;
}

LpSnapshot snapshot() {
    LpSnapshot s;
    s.hub = domain::kTradeHubs[0];
    s.share = 0.1;
    s.fee = 0.0475;
    LpCorporation c;
    c.name = "Corp & Co";
    c.faction = "Caldari State";
    c.nearest_store = "Jita IV";
    // The jumps from the origin are printed after the store as "· 2 j". A set hub_jumps means
    // there is a route to the hub, which keeps the hauling note away.
    c.origin_jumps = 2;
    c.hub_jumps = 3;
    s.corporations[1] = c;
    return s;
}

size_t count(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

TEST(LpBuyTab, RowHoldsTheBestMoveAndRoundsTheDaysToSell) {
    struct Case {
        int64_t points;
        std::string days;
    };
    // 5 units sell a day at a 10% share of 50.
    const Case cases[] = {{700, "1 d"}, {800, "2 d"}, {200, "1 d"}, {1'000, "2 d"}};
    // Days are rounded to the nearest, with one as the least. At 5 units a day, 700 LP buy 7
    // units, 1.4 days, shown as 1; 8 units are 1.6 and show as 2; 2 units are 0.4 and still show
    // as 1.
    for (const auto& c : cases) {
        auto s = snapshot();
        s.offers = {offer(5, 10, 100, 1'000, 50)};
        s.offers[0].buyers = {{"Ann", c.points, c.points / 100}};
        s.balances = {{"Ann", 1, c.points}};
        const auto html = lp_tab_body(s, "buy", std::nullopt);
        EXPECT_NE(html.find("<td class=\"num\">" + c.days + "</td>"), std::string::npos) << c.points;
    }
    auto s = snapshot();
    // No buyers are set this time: the row and its pilot come from the balance alone.
    s.offers = {offer(5, 10, 100, 1'000, 50)};
    s.balances = {{"Ann", 1, 700}};
    const auto html = lp_tab_body(s, "buy", std::nullopt);
    EXPECT_NE(
        html.find(
            R"(<tr data-faction="Caldari State" data-has="|Ann|" data-afford="|Ann|" data-can="1" data-best="Ann: redeem 7 × Gun from Corp &amp; Co at Jita IV (700 LP), courier to Jita and list for about 7.00K profit (10 ISK/LP), selling over about 1 day."><td><b>Ann</b></td><td><img src="https://images.evetech.net/types/10/icon?size=32" width="20" height="20" alt="" loading="lazy"> <b>7 ×</b> <a href="/lp?tab=offers&amp;offer=1000005">Gun</a></td><td>Corp &amp; Co<div class="muted small">Caldari State</div></td><td class="num">700<div class="muted small">100 each</div></td><td class="num">-<div class="muted small">0 each</div></td><td class="num">10</td><td class="num"><b class="good">7.00K</b></td><td class="num">1 d</td><td>Jita IV <span class="muted small">· 2 j</span></td></tr>)"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<p data-lp-best></p>"), std::string::npos);
    EXPECT_NE(html.find("<b data-lp-count>1</b> purchases"), std::string::npos);
}

TEST(LpBuyTab, HandInQuantityAndSharedMarket) {
    auto s = snapshot();
    // Five units a redemption, so Bo's line reads "5 × 5 × Gun": 500 LP buy 5 redemptions, which
    // need 5 × 1,000 ISK and 5 × 2 tags.
    auto o = offer(5, 10, 100, 10'000, 50, 5);
    o.isk_cost = 1'000;
    o.hand_in = {{"Tag <b>", 2, 10}};
    s.offers = {o};
    // Two pilots of one store share the item's market: 35 units a week, 7 redemptions of 5.
    s.balances = {{"Ann", 1, 400}, {"Bo", 1, 500}};
    const auto html = lp_tab_body(s, "buy", std::nullopt);
    EXPECT_NE(html.find("<b>5 ×</b> <a href=\"/lp?tab=offers&amp;offer=1000005\">5 × Gun</a><div class=\"muted "
                        "small\">hand in 10 × Tag &lt;b&gt;</div>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("redeem 5 × 5 × Gun from Corp &amp; Co at Jita IV (500 LP + 5.00K + 10 × Tag &lt;b&gt; bought "
                        "in Jita)"),
              std::string::npos);
    // Bo's 5 redemptions (25 units) sell first; Ann's 2 more take the item to 35 units: 7 days.
    EXPECT_NE(html.find("<b>2 ×</b>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">7 d</td>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">5 d</td>"), std::string::npos);
}

TEST(LpBuyTab, NothingToBuy) {
    auto s = snapshot();
    // A balance with no offer to spend it on still gives a page: one row across the nine columns,
    // and a sentence where the best move would be.
    s.balances = {{"Ann", 1, 10}};
    const auto html = lp_tab_body(s, "buy", std::nullopt);
    EXPECT_NE(html.find("<tr><td colspan=\"9\" class=\"muted\">None of your balances buys anything profitable that "
                        "Jita will take this week.</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<p data-lp-best>Nothing to buy right now.</p>"), std::string::npos);
}

TEST(LpPlan, SpendsLargestBalanceFirstAndSharesUnits) {
    auto s = snapshot();
    // The first offer pays 1,000 / 100 = 10 ISK per LP and the second 300 / 50 = 6, so the first
    // is bought first. Bo's 1,000 LP go entirely into ten of it, leaving him a single line.
    s.offers = {offer(1, 10, 100, 1'000, 50), offer(2, 11, 50, 300, 1'000)};
    s.balances = {{"Ann", 1, 450}, {"Bo", 1, 1'000}};
    const auto plan = plan_lp_purchases(s);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].balance.pilot, "Bo");
    ASSERT_EQ(plan[0].lines.size(), 1u);
    EXPECT_EQ(plan[0].lines[0].second, 10);
    ASSERT_EQ(plan[1].lines.size(), 2u);
    // Of the week's 35 units of type 10 Bo took 10; Ann's 450 LP buy 4, and 50 LP go to the next offer.
    EXPECT_EQ(plan[1].lines[0].second, 4);
    EXPECT_EQ(plan[1].lines[1].first->offer_id, 2);
}

TEST(LpPointsTab, CountsAndSaturatedTotals) {
    auto s = snapshot();
    constexpr auto top = std::numeric_limits<int64_t>::max();
    s.balances = {{"Ann", 1, top}};
    auto html = lp_tab_body(s, "points", std::nullopt);
    EXPECT_NE(html.find("LP across 1 balance · worth"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"muted\">Nothing profitable you can afford yet.</span>"), std::string::npos);
    // Adding two balances of the largest int64_t would overflow, so the total has to stay at that
    // maximum.
    s.balances.push_back({"Bo", 99, top});
    html = lp_tab_body(s, "points", std::nullopt);
    EXPECT_NE(html.find("<b>9,223,372,036,854,775,807</b> LP across 2 balances"), std::string::npos) << html;
    // An unknown corporation shows its id and no store.
    EXPECT_NE(html.find("<td>99<div class=\"muted small\"></div></td>"), std::string::npos);
    // Just Bo's row has the note: corporation 99 isn't in the snapshot, while Ann's has a route to
    // the hub.
    EXPECT_EQ(count(html, "Hauling not priced</div>"), 1u);
}

TEST(LpOffersTab, EmptyAndSingularHandIn) {
    auto s = snapshot();
    auto html = lp_tab_body(s, "offers", std::nullopt);
    EXPECT_NE(html.find("<b data-lp-count>0</b> shown of 0 offers"), std::string::npos);
    EXPECT_NE(html.find("<tbody><tr><td colspan=\"10\" class=\"muted\">Nothing profitable in your stores right "
                        "now.</td></tr></tbody>"),
              std::string::npos)
        << "an empty table says so";
    EXPECT_NE(html.find("<aside class=\"inspector\" id=\"lp-insp\"><p class=\"muted body\">Nothing profitable in your "
                        "stores right now.</p></aside>"),
              std::string::npos);
    auto o = offer(5, 10, 100, 1'000, 5);
    o.hand_in = {{"Tag", 1, 10}};
    // Ann's 50 LP don't cover the cost of 100. She is listed in data-has but not in data-afford,
    // and her chip is muted with ×0.
    o.buyers = {{"Ann", 50, 0}, {"Bo", 500, 5}};
    s.offers = {o, offer(6, 11, 100, 500, 20)};
    s.warnings = {"A <1>", "B"};
    // The key is corporation 1 × 1,000,000 + offer 6. It makes the second row current in place of
    // the first, while offer 5 keeps its details in a template.
    html = lp_tab_body(s, "offers", 1'000'006);
    EXPECT_NE(html.find("<td class=\"num\">0 + 1 item</td>"), std::string::npos);
    EXPECT_NE(html.find("data-can=\"1\" data-has=\"|Ann|Bo|\" data-afford=\"|Bo|\""), std::string::npos);
    EXPECT_NE(html.find("<span class=\"chip muted\">Ann ×0</span><span class=\"chip\">Bo ×5</span>"), std::string::npos);
    EXPECT_NE(html.find("data-daily=\"20.0\" class=\"current\""), std::string::npos);
    EXPECT_NE(html.find("<p class=\"summary warnc\">A &lt;1&gt; B</p>"), std::string::npos);
    EXPECT_NE(html.find("<template data-insp=\"1000005\">"), std::string::npos);
    EXPECT_NE(html.find("<dt>1 × Tag</dt><dd>10</dd>"), std::string::npos);
    EXPECT_NE(html.find("fees 4.75%"), std::string::npos);
}

TEST(LpFragments, OfferFiguresDeductPlannedUnitsBeforeSplitting) {
    constexpr auto top = std::numeric_limits<int64_t>::max();
    struct Case {
        double value, daily;
        int64_t quantity, deduction;
        double isk_cost;
        double margin;
        int64_t cap;
    };
    // share 0.1: a week is daily × 0.7 units.
    const Case cases[] = {
        {1'000, 10, 1, 0, 100, 900, 7},          // 7 units, one each
        {1'000, 10, 3, 0, 0, 1'000, 2},          // 7 units, 3 a redemption
        {1'000, 10, 0, 0, 0, 1'000, 7},          // a quantity below 2 counts as 1
        {1'000, 10, 1, 5, 0, 1'000, 2},          // 5 already planned
        {1'000, 10, 1, 9, 0, 1'000, 0},          // more planned than the week takes
        {500, 1e300, 1, 0, 600, -100, top},      // saturates
        {500, std::nan(""), 1, 0, 0, 500, 0},    // not a number gives 0
    };
    std::vector<LpOfferLine> lines;
    for (const auto& c : cases) {
        // Each case gets a type id of its own, 40 upwards, because deductions go by type and would
        // otherwise reach other cases.
        auto o = offer(static_cast<int64_t>(lines.size()), 40 + static_cast<int64_t>(lines.size()), 10, c.value,
                       c.daily, c.quantity);
        o.isk_cost = c.isk_cost;
        lines.push_back(o);
    }
    // Pointers are taken after lines is complete, as a later push_back could move the elements and
    // leave them dangling.
    std::vector<const LpOfferLine*> refs;
    std::unordered_map<int64_t, int64_t> deduction;
    for (size_t i = 0; i < lines.size(); ++i) {
        refs.push_back(&lines[i]);
        // Cases with nothing planned get no entry, so a type missing from the map must count as 0.
        if (cases[i].deduction) deduction[lines[i].type_id] = cases[i].deduction;
    }
    deduction[999] = 1'000;   // a type no offer has changes nothing
    const auto got = lp_offer_figures(refs, 0.1, deduction);
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].offer, refs[i]) << i;
        EXPECT_EQ(got[i].margin, cases[i].margin) << i;
        EXPECT_EQ(got[i].weekly_cap, cases[i].cap) << i;
    }
}

TEST(LpFragments, FactionBoxesStoreCellAndHandInTexts) {
    std::string out;
    // The boxes come out in name order, Amarr first, whatever order they are written in here.
    lp_faction_checkboxes(out, {{"Sisters & Co's", 1'500}, {"Amarr", 2}});
    EXPECT_EQ(out,
              R"(<label title="2 LP"><input type="checkbox" data-faction-box value="Amarr" checked> Amarr</label>)"
              R"(<label title="1,500 LP"><input type="checkbox" data-faction-box value="Sisters &amp; Co&#39;s" checked> Sisters &amp; Co&#39;s</label>)");

    constexpr std::string_view kWarn = R"(<div class="warnc small" title="No high-sec route from a store to the trade hub, so the profit leaves the courier out">Hauling not priced</div>)";
    LpCorporation priced;
    priced.nearest_store = "A & B";
    priced.hub_jumps = 1;
    LpCorporation no_route = priced;
    no_route.hub_jumps.reset();
    // The jumps to the store and the route to the hub are separate facts: this store can be
    // reached in 4 jumps and still gets the hauling note.
    no_route.origin_jumps = 4;
    struct Case {
        const LpCorporation* corp;
        std::string want;
    };
    const Case cases[] = {
        {&priced, "A &amp; B"},
        {&no_route, "A &amp; B <span class=\"muted small\">· 4 j</span>" + std::string(kWarn)},
        {nullptr, "<span class=\"muted\">no high-sec store</span>" + std::string(kWarn)},
    };
    for (const auto& c : cases) EXPECT_EQ(lp_store_cell(c.corp), c.want);

    // Quantities are multiplied by the redemptions, 2 × 3 = 6 and 1,000 × 3 = 3,000. The names
    // come back unescaped, so a caller that puts them into HTML has to escape them.
    EXPECT_EQ(lp_required_items_text({{"A & B", 2, 0}, {"C", 1'000, 0}}, 3),
              (std::vector<std::string>{"6 × A & B", "3,000 × C"}));
}

}  // namespace
}  // namespace vantrel::app
