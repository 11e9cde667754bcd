/*
 * Checks which traded items are suggested as staples and how the staples tab is written out as
 * HTML. The suggestion rule is tested on a plain ledger, the tab with settings and a fake ESI
 * server. The markup is compared as text, so a changed word or attribute in those parts fails the
 * test.
 */
#include "app/market/staples_tab.hpp"

#include "app/market/flips_screen.hpp"
#include "app/pagekit/page_cache.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

bool has(std::string_view html, std::string_view part) { return html.find(part) != std::string_view::npos; }

TEST(StapleSuggestionRows, TheRuleChoosesAndTheFirstEightAreNamed) {
    // A hash map has no order of its own, so the ranking must come from the profits. Types 12 down
    // to 5 fill the eight places and 4 to 1 fall off the end.
    std::unordered_map<int64_t, domain::TradeTypeSummary> ledger;
    for (int64_t id = 1; id <= 12; ++id)
        ledger[id] = {.profit = 1'000'000.0 * static_cast<double>(id), .sales = 1};
    ledger[20] = {.profit = 900'000, .sales = 5};      // too little
    ledger[21] = {.profit = 50'000'000, .sales = 3};   // already a staple
    const NameTable names = {{12, "Twelve"}};
    const auto got = staple_suggestion_rows(ledger, {21}, names);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], (StapleSuggestion{12, "Twelve", 12'000'000}));
    // Type 11 has no entry in the name table, so its id stands in as the name.
    EXPECT_EQ(got[1], (StapleSuggestion{11, "11", 11'000'000}));
    EXPECT_EQ(got[7].type_id, 5);
}

class StaplesTab : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    ForegroundRender foreground;
};

TEST_F(StaplesTab, WithoutStaplesTheTableInvitesOne) {
    const std::string html = render_flips_screen("staples", std::nullopt, {});
    EXPECT_TRUE(html.starts_with("<div class=\"ind-bar\">")) << "no marker";
    EXPECT_TRUE(has(html, R"(<section class="panel"><header><h2>Staples</h2></header><div class="scroll"><p class="muted small">Kept on buy while the price stays within 10% of what you paid and the margin stays at least 5%. Due staples lead the trade ticket.</p><div class="staple-bar"><form class="inline staple-add" method="post" action="/staples/add"><input name="item" placeholder="Item name" required autocomplete="off" list="staple-types"><datalist id="staple-types"></datalist><button class="btn sm">Add staple</button></form></div><script>)"))
        << html;
    EXPECT_TRUE(has(html, R"(<tr><td colspan="7">No staples yet. Add an item by name, or pin one of the suggestions.</td></tr>)"));
    EXPECT_TRUE(has(html, "querySelector('input[name=\"item\"]')"));
    // With no staples there is nothing to price, so drawing the tab costs no request.
    EXPECT_EQ(esi.requests().size(), 0u);
}

TEST_F(StaplesTab, RowsCarryTheirStatusClassPriceAndRemoveForm) {
    // The name contains markup on purpose: it must come out as text, not as a tag.
    test::put_raw_setting("staples", R"({"34":{"name":"Trit <b>"}})");
    // The book has a sell order and no bid, and the history is missing too. The row gives the
    // one-sided book as its reason, so that is the one that counts when both apply, and the price
    // is a dash.
    esi.reply("GET", "/markets/10000002/orders",
              test::FakeReply::json(200, R"([{"order_id":1,"type_id":34,"price":100,"volume_remain":5,"location_id":60003760,"is_buy_order":false}])"));
    esi.reply("GET", "/markets/10000002/history", test::FakeReply::json(404, R"({"error":"Type not found!"})"));
    const std::string html = render_staples_tab();
    EXPECT_TRUE(has(html, R"(<tr><td>Trit &lt;b&gt;</td><td class="warnc">paused</td><td class="num">—</td><td class="num">0.0%</td><td class="num">0</td><td>No competing orders on one side: no spread to trade.</td><td class="acts"><form class="inline" method="post" action="/staples/remove"><input type="hidden" name="type_id" value="34"><button class="btn sm">Remove</button></form></td></tr>)"))
        << html;
}

}  // namespace
}  // namespace vantrel::app
