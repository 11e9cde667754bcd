/*
 * Drives the ticket by direct calls and over its routes, with a fake desk in place of the pilot's
 * client and the clipboard. The desk records what was copied and which items were finished, so a
 * test can compare those lists with the answer text. Ticket, market scan and desk are process-wide
 * state, which is why the fixture resets them both before and after a test. A test that needs an
 * item publishes a scan first, then presses Next.
 */
#include "app/market/trade_ticket.hpp"

#include "app/market/market_state.hpp"
#include "app/shell/templates.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::trade::TicketItem;

bool has(std::string_view html, std::string_view part) { return html.find(part) != std::string_view::npos; }

// Opens in the named pilot's client unless told otherwise, and keeps what it copied.
class FakeDesk : public domain::trade::TicketHost {
public:
    // False makes open_market answer "Unknown character.", the text that then shows up in the
    // ticket's answer.
    bool opens = true;
    std::vector<std::string> copied;
    std::vector<std::string> done;
    std::pair<bool, std::string> open_market(std::string_view, int64_t) override {
        return {opens, opens ? "" : "Unknown character."};
    }
    bool copy_text(std::string_view text) override {
        copied.emplace_back(text);
        return true;
    }
    // Records mode and key joined by a space, so a finished Tritanium buy reads "buy 34", the key
    // being the type id.
    void item_done(std::string_view mode, const TicketItem& item) override {
        done.push_back(std::string(mode) + " " + item.key);
    }
};

class TradeTicket : public ::testing::Test {
protected:
    test::TempHome home;
    Router router;
    std::shared_ptr<FakeDesk> desk = std::make_shared<FakeDesk>();

    TradeTicket() {
        reset_market_state_for_tests();
        reset_ticket_for_tests();
        set_ticket_desk_for_tests(desk);
        auto state = std::make_shared<ServerState>();
        auto templates = load_shell_templates();
        EXPECT_TRUE(templates);
        if (templates) state->shell_templates = *templates;
        router.set_state(state);
        add_ticket_routes(router);
    }
    ~TradeTicket() override {
        // The busy hotkeys set by the route test would otherwise still put their warning on the
        // panel in later tests.
        set_ticket_desk_for_tests(nullptr);
        set_hotkeys_in_use({});
        reset_ticket_for_tests();
        reset_market_state_for_tests();
    }
    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    // Sends JSON rather than a form, so the body goes through as typed, including whatever follows
    // the object.
    Response hotkey(std::string body) {
        Request req = Request::make("POST", "/hotkey");
        req.headers.set("content-type", "application/json");
        req.body = std::move(body);
        return finish_now(router.dispatch(std::move(req)));
    }
    // Publishes a scan with one candidate, so a pass holds a single item. The claim has to come
    // before the finish. A failed ASSERT here leaves this helper, not the test that called it.
    static void seed_flip(double price) {
        MarketScan scan;
        scan.trader_name = "X";
        scan.hub = domain::kTradeHubs[0];
        domain::FlipCandidate c;
        c.name = "Tritanium";
        c.type_id = 34;
        c.buy_at = price;
        c.profit_per_unit = 100'000;
        c.margin_pct = 10;
        c.volume_per_day = 1000;
        c.units_per_day = 1000;
        c.buy_fraction = 0.5;
        scan.candidates = {c};
        ASSERT_TRUE(claim_market_scan());
        finish_market_scan(std::make_shared<const MarketScan>(scan));
    }
};

TEST_F(TradeTicket, AFreshPanelAndModesThatGoRound) {
    const std::string panel = render_ticket_panel();
    EXPECT_TRUE(has(panel, R"(<div class="kpi"><h3>Buy (Best flips)</h3><div class="big">Nothing queued</div><p class="muted small">0 left in this pass</p></div><div class="kpi"><h3>Price</h3><div class="big">—</div></div><div class="kpi"><h3>Quantity</h3><div class="big">—</div></div></div><p>Press Next to start.</p>)"))
        << panel;
    EXPECT_EQ(ticket_command("ticket.cycle_mode"),
              (TicketAnswer{true, "Sell (Ready to sell) — Sell (Ready to sell): press Next for the first item."}));
    // Second of three steps round: Buy to Sell, Sell to Re-price, and the next call is back at
    // Buy.
    ticket_command("ticket.cycle_mode");
    EXPECT_EQ(ticket_command("ticket.cycle_mode").second, "Buy (Best flips) — Buy (Best flips): press Next for the first item.");
    EXPECT_EQ(ticket_command("ticket.nxt"), (TicketAnswer{false, "Unknown hotkey ticket.nxt."}));
    EXPECT_EQ(ticket_action("jump"), (TicketAnswer{false, "Unknown ticket action."}));
    EXPECT_EQ(ticket_command("ticket.copy_qty").second, "Buy (Best flips) — Buy (Best flips): press Next for the first item.");
    // No scan was published, so Next reports the failed load and stays usable for a retry.
    EXPECT_EQ(ticket_command("ticket.next").second,
              "Buy (Best flips) — Couldn't load buy (best flips): No flip scan yet. Press Next to retry.");
}

TEST_F(TradeTicket, NextOpensTheFlipAndCopiesItsPrice) {
    seed_flip(1234.5);
    EXPECT_EQ(ticket_action("next"),
              (TicketAnswer{true, "Buy (Best flips) — Tritanium Opened in X's client. price 1,234.50 copied."}));
    // The clipboard gets the price without the thousands comma that the answer shows: 1234.50
    // against 1,234.50.
    EXPECT_EQ(desk->copied, std::vector<std::string>{"1234.50"});
    EXPECT_EQ(ticket_action("price"), (TicketAnswer{true, "Price 1,234.50 copied again."}));
    EXPECT_TRUE(has(render_ticket_panel(), R"(<div class="big">1,234.50</div>)"));
    // The second Next finishes the current item, which is when item_done is called, and then finds
    // the pass empty.
    EXPECT_EQ(ticket_action("next").second, "Buy (Best flips) — Nothing left to do in buy (best flips).");
    EXPECT_EQ(desk->done, std::vector<std::string>{"buy 34"});
    EXPECT_EQ(ticket_action("reset"), (TicketAnswer{true, "Skipped items will come round again."}));

    desk->opens = false;
    // Makes the same flip come up again. The scan and the desk both survive this reset, so neither
    // is set again.
    reset_ticket_for_tests();
    // A client that doesn't open changes the message, but the price is still copied.
    EXPECT_EQ(ticket_action("next").second, "Buy (Best flips) — Tritanium Unknown character. price 1,234.50 copied.");
}

TEST_F(TradeTicket, RoutesAnswerWithANoteJsonOrThePage) {
    Response r = post("/ticket/action", "action=mode");
    EXPECT_EQ(r.status, 303u);
    // The note is percent-encoded UTF-8, so the dash takes three bytes: %E2%80%94.
    EXPECT_EQ(r.headers.get("location").value_or(""),
              "/ticket?note=Sell%20%28Ready%20to%20sell%29%20%E2%80%94%20Sell%20%28Ready%20to%20sell%29%3A%20press%20Next%20for%20the%20first%20item.");
    r = post("/ticket/action", "action=nope");
    EXPECT_EQ(r.headers.get("location").value_or(""), "/ticket?note=Unknown%20ticket%20action.&bad=1");

    // The form post above already moved Buy to Sell, so this step lands on Re-price: both routes
    // work on the same ticket. The newline after the object is accepted.
    r = hotkey("{\"command\":\"ticket.cycle_mode\"}\n");
    EXPECT_EQ(r.status, 200u);
    EXPECT_TRUE(has(r.body, "\"ok\":true")) << r.body;
    EXPECT_TRUE(has(r.body, "Re-price undercut orders")) << r.body;
    EXPECT_GE(hotkey("{\"command\":\"ticket.skip\"}x").status, 400u) << "another character after the object";

    // Numbers of the F keys: 10 and 12 are shown as Ctrl+Alt+F10 and Ctrl+Alt+F12.
    set_hotkeys_in_use({10, 12});
    r = finish_now(router.dispatch(Request::make("GET", "/ticket?note=Hello&bad=1")));
    EXPECT_EQ(r.status, 200u);
    EXPECT_TRUE(has(r.body, "Hello")) << r.body.substr(0, 200);
    EXPECT_TRUE(has(r.body, "<h2>Trade ticket</h2>"));
    EXPECT_TRUE(has(r.body, R"(<p class="warnc">Another program already uses Ctrl+Alt+F10, Ctrl+Alt+F12. Use the buttons instead.</p>)"));
}

}  // namespace
}  // namespace vantrel::app
