/*
 * Renders the orders tab from stored pilots and fake ESI replies, and looks for exact pieces of
 * the HTML. Each test starts from the fixture's pilots, own orders and hub books, then changes a
 * setting, a reply or the character file before it renders. The attributes are checked along with
 * the text, as they carry the values for copying, opening and marking an order. The order book
 * store is shared by the process and is emptied around each test.
 */
#include "app/market/orders_tab.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kAna = 90000001, kZed = 90000002, kBea = 90000003, kCal = 90000004;
constexpr int64_t kJitaStation = 60003760;

bool has(std::string_view html, std::string_view part) { return html.find(part) != std::string_view::npos; }

// The location defaults to the Jita station; an order that the tab should leave out passes another
// one.
std::string order(int64_t id, int64_t type_id, double price, bool buy, int64_t location = kJitaStation) {
    return fmt::format(R"({{"order_id":{},"type_id":{},"price":{},"volume_remain":5,"is_buy_order":{},)"
                       R"("location_id":{},"issued":"2020-01-01T00:00:00Z"}})",
                       id, type_id, price, buy ? "true" : "false", location);
}

// Ana has a bid on Tritanium (34) outbid, an ask on Pyerite (35) undercut, a bid
// on Mexallon (36) whose book can't be read and one order at another station;
// Zed's list can't be read, Bea and Cal must log in again.
class OrdersTab : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Built from the address of esi, which therefore has to be declared first.
    test::EsiTempHome env{esi.base_url()};

    OrdersTab() {
        test::clear_order_books();   // the hub's prices come from this test's replies
        core::CharacterMap pilots;
        pilots[kAna] = test::pilot_record(kAna, "Ana");
        // By id the unread pilots run Zed, Bea, Cal, while the page must list Bea, Cal, Zed, so
        // the order of the stored map won't do.
        pilots[kZed] = test::pilot_record(kZed, "Zed", "Alt");
        pilots[kBea] = test::pilot_record(kBea, "Bea", "Alt");
        pilots[kCal] = test::pilot_record(kCal, "Cal", "Alt");
        pilots[kBea].needs_relogin = true;
        pilots[kCal].needs_relogin = true;
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        // A constructor can't use gtest's fatal assertions, so a failed write is recorded here and
        // the test still goes on.
        EXPECT_TRUE(core::write_character_records(file, pilots));

        esi.reply("GET", fmt::format("/characters/{}/orders", kAna),
                  FakeReply::json(200, "[" + order(10, 34, 1000.00, true) + "," + order(11, 35, 12.50, false) + "," +
                                           order(12, 36, 50, true) + "," + order(13, 34, 1, true, 1) + "]"));
        esi.reply("GET", fmt::format("/characters/{}/orders", kZed), test::esi_error(403, "forbidden"));
        // The rival bid of 1000.01 beats Ana's 1000 and the rival ask of 12.34 is below her 12.50.
        // Type 36 falls through to the 503, so the page has to tell a book that couldn't be read
        // from one where her order is the best.
        esi.on("GET", "/markets/10000002/orders", [](const FakeRequest& req) {
            const std::string type = test::query_value(req, "type_id");
            if (type == "34") return test::expired_json(200, "[" + order(10, 34, 1000, true) + "," + order(1, 34, 1000.01, true) + "]");
            if (type == "35") return test::expired_json(200, "[" + order(11, 35, 12.5, false) + "," + order(2, 35, 12.34, false) + "]");
            return test::expired_json(503, R"({"error":"down"})");
        });
        // Names type 34 alone; the rows of other types show "item".
        esi.reply("POST", "/universe/names",
                  FakeReply::json(200, R"([{"id":34,"name":"Tritanium","category":"inventory_type"}])"));
    }
    ~OrdersTab() override { test::clear_order_books(); }
};

TEST_F(OrdersTab, EveryOrderAtTheHubWithItsStatusAndThePriceToBeat) {
    const std::string html = render_orders_tab(domain::kTradeHubs[0]);
    EXPECT_TRUE(has(html, R"(<p class="warnc">Not read, so missing here: Bea, Cal, Zed. If it stays, press Update on EVE for them on <a href="/access">EVE access</a>.</p>)"))
        << html;
    // The raw string has ~ in its delimiter because the text itself contains a bracket followed by
    // a quote, in "(Enter)", which would end a plain one. Beating 1000.01 at four significant
    // digits takes 1001.00. The visible prices have a thousands separator, while the copied values
    // leave it out.
    EXPECT_TRUE(has(html, R"~(<tr data-key="10" data-copyv="1001.00"><td>Ana</td><td>Tritanium</td><td>buy</td><td class="num"><button type="button" class="mini" data-copy="1000.00" title="Copy your price">1,000.00</button></td><td class="num"><button type="button" class="mini" data-copy="1001.00" title="Copy the price to beat">1,001.00</button></td><td class="bad">Outbid</td><td class="acts"><span class="a"><button type="button" class="mini ghost" data-open-type="34" data-open-char="Ana" data-price="1001.00" title="Open the market and copy the price to beat (Enter)">Open</button><button type="button" class="mini ghost" data-mark="/flips/repriced" data-order="10" data-type="34" data-price="1001.00" title="I've re-priced it: stop flagging it until the market data catches up">✓ Re-priced</button></span></td></tr>)~"))
        << html;
    EXPECT_TRUE(has(html, R"(<td class="bad">Undercut</td>)"));
    EXPECT_TRUE(has(html, R"(data-copy="12.33" title="Copy the price to beat")"));
    // With no book there is no price to beat, so the row's copy value falls back to the order's
    // own price, 50.00.
    EXPECT_TRUE(has(html, R"(<tr data-key="12" data-copyv="50.00"><td>Ana</td><td>item</td><td>buy</td>)"));
    EXPECT_TRUE(has(html, R"(<td class="num">—</td><td class="muted">Couldn't check</td>)"));
    EXPECT_FALSE(has(html, R"(data-key="13")")) << "another station";
    EXPECT_TRUE(has(html, "<th>At Jita</th>"));
}

TEST_F(OrdersTab, ARepricedOrderIsDimmedWithUndo) {
    // The mark is keyed by order id and is 600 seconds old, so it still counts although the book
    // shows the rival bid on top.
    test::put_raw_setting("orders_modified", fmt::format(R"({{"10":{{"at":{},"price":1001,"type_id":34}}}})",
                                                         core::unix_now_f64() - 600));
    const std::string html = render_orders_tab(domain::kTradeHubs[0]);
    // The row stays in the table and keeps its price to beat; only its look, status and buttons
    // change.
    EXPECT_TRUE(has(html, R"(<tr data-key="10" data-copyv="1001.00" class="dim">)")) << html;
    EXPECT_TRUE(has(html, R"(<td class="muted">Re-priced</td>)"));
    EXPECT_TRUE(has(html, R"(<form class="inline" method="post" action="/flips/unmark"><input type="hidden" name="order_id" value="10"><button class="mini ghost" title="Pressed by mistake: flag this order again">Undo</button></form>)"));
    // The button that marks an order carries data-order, so its absence shows that Undo has taken
    // its place.
    EXPECT_FALSE(has(html, R"(data-order="10")"));
}

TEST_F(OrdersTab, NoOrdersAtTheHubAndNoCharacterFile) {
    // Replaces the fixture's reply: Ana's only order is now at location 1, which belongs to
    // neither hub. The unread pilots don't matter to the row looked for.
    esi.reply("GET", fmt::format("/characters/{}/orders", kAna), FakeReply::json(200, "[" + order(13, 34, 1, true, 1) + "]"));
    EXPECT_TRUE(has(render_orders_tab(domain::kTradeHubs[1]),
                    R"(<tr><td colspan="7" class="muted">No open orders at Amarr. Orders at other stations aren't listed: change the trade hub above.</td></tr>)"));
    // The file has to go first, since a folder can't be created where a file of the same name
    // stands.
    std::filesystem::remove(core::config()->characters_file);
    std::filesystem::create_directories(core::config()->characters_file);   // a folder can't be read as the file
    // Compared as a whole: the message replaces the tab, with no table or warning around it.
    EXPECT_EQ(render_orders_tab(domain::kTradeHubs[0]), "<p>Couldn't open the character file.</p>");
}

}  // namespace
}  // namespace vantrel::app
