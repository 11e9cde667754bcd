/*
 * Drives the order ticket, a small state machine that hands out trade chores one by one, against a
 * host that records what it is asked to do. A TicketState carries the mode, the current item, the
 * done and skipped marks and the last status from call to call, so the order of calls within a
 * test matters. Item lists come from one provider per mode and the time from a clock callback,
 * which lets a test change either between two calls.
 */
#include "domain/trade/order_ticket.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::trade {
namespace {

// Opens and copies as told, and remembers every call.
class FakeHost : public TicketHost {
public:
    bool opens = true;
    std::string why;
    bool copies = true;
    std::vector<std::string> calls;

    // Logs before answering, so refused calls show up in the log too; the outcome comes from the
    // flags a test sets beforehand.
    std::pair<bool, std::string> open_market(std::string_view pilot, int64_t type_id) override {
        calls.push_back("open " + std::string(pilot) + " " + std::to_string(type_id));
        return {opens, why};
    }
    bool copy_text(std::string_view text) override {
        calls.push_back("copy " + std::string(text));
        return copies;
    }
    void item_done(std::string_view mode, const TicketItem& item) override {
        calls.push_back("done " + std::string(mode) + " " + item.key);
    }
};

// Every chore shares pilot and type, so the key is what tells items apart; passing nullopt as the
// price makes a chore with nothing to copy.
TicketItem chore(std::string key, std::optional<double> price = 1234.5, std::optional<int64_t> quantity = std::nullopt) {
    return {.price = price, .quantity = quantity, .key = key, .name = "Item " + key, .pilot = "Ava", .type_id = 34};
}

class Ticket : public ::testing::Test {
protected:
    double now = 1000;
    std::vector<TicketItem> buys = {chore("a"), chore("b"), chore("c", std::nullopt)};
    std::expected<std::vector<TicketItem>, std::string> sells = std::vector<TicketItem>{};
    FakeHost host;
    // The callbacks capture the fixture and read its fields when called, so changing now, buys or
    // sells in a test takes effect on the next ticket call. The third mode, for re-pricing, has no
    // provider on purpose; a test below relies on that.
    TicketState state = ticket_state_new(
        {{"buy", [this] { return std::expected<std::vector<TicketItem>, std::string>(buys); }},
         {"sell", [this] { return sells; }}},
        [this] { return now; });
};

TEST_F(Ticket, AFreshTicketAndTheModesGoRound) {
    EXPECT_EQ(ticket_view(state), (TicketView{std::nullopt, "buy", "Buy (Best flips)", "Press Next to start.", 0}));
    // With no current item yet, the true flag has nothing to mark as done.
    ticket_next(state, host, true);
    ASSERT_TRUE(state.item);
    EXPECT_EQ(ticket_cycle_hint(state).status, "Sell (Ready to sell): press Next for the first item.");
    EXPECT_FALSE(state.item) << "the mode drops the current item";
    EXPECT_EQ(ticket_cycle_hint(state).mode_label, "Re-price undercut orders");
    EXPECT_EQ(ticket_cycle_hint(state).mode, "buy");
    // An unknown mode cycles on to sell, just as buy does, and its label is the mode's own text.
    state.mode = "odd";
    EXPECT_EQ(ticket_cycle_hint(state).mode, "sell");
    EXPECT_EQ(ticket_mode_label("odd"), "odd");
}

TEST_F(Ticket, NextOpensCopiesAndHidesWhatIsDoneFor70Minutes) {
    TicketView v = ticket_next(state, host, true);
    EXPECT_EQ(v.item->key, "a");
    EXPECT_EQ(v.remaining, 3u);
    EXPECT_EQ(v.status, "Opened in Ava's client. price 1,234.50 copied.");
    // The copied number has no thousands separator, unlike the 1,234.50 in the status. The log
    // also proves that no item_done was sent on this first press.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open Ava 34", "copy 1234.50"}));

    // Passing true reports the current item as done before moving on, which is why the count falls
    // from 3 to 2 and the host hears about a.
    v = ticket_next(state, host, true);
    EXPECT_EQ(v.item->key, "b");
    EXPECT_EQ(v.remaining, 2u);
    EXPECT_EQ(host.calls[2], "done buy a");

    now += 4199.9;   // 4,199 whole seconds: still done
    // Passing false leaves b unmarked, so it is offered again for as long as a stays hidden. Once
    // 4,200 seconds have passed, a is back at the head of the list.
    EXPECT_EQ(ticket_next(state, host, false).item->key, "b");
    now += 0.2;      // 4,200
    EXPECT_EQ(ticket_next(state, host, false).item->key, "a");
}

TEST_F(Ticket, SkipsStayUntilResetInTheirOwnMode) {
    ticket_next(state, host, true);
    EXPECT_EQ(ticket_skip(state, host).item->key, "b");
    EXPECT_EQ(ticket_skip(state, host).item->key, "c");
    // Three steps lead from buy through sell and re-price back to buy, where a and b are still
    // skipped.
    ticket_cycle_hint(state);
    ticket_cycle_hint(state);
    ticket_cycle_hint(state);
    EXPECT_EQ(ticket_next(state, host, false).item->key, "c") << "skips survive mode changes";
    ticket_cycle_hint(state);
    // This reset is pressed in sell, so the two skips made in buy must outlive it; the reset
    // further down, pressed in buy, brings a back.
    EXPECT_EQ(ticket_reset_skips(state).status, "Skipped items will come round again.");
    ticket_cycle_hint(state);
    ticket_cycle_hint(state);
    EXPECT_EQ(ticket_next(state, host, false).item->key, "c") << "reset only the mode it was pressed in";
    ticket_reset_skips(state);
    EXPECT_EQ(ticket_next(state, host, false).item->key, "a");
}

TEST_F(Ticket, TextsOfEmptyListsFailuresAndWindowsThatDontOpen) {
    ticket_cycle_hint(state);
    EXPECT_EQ(ticket_next(state, host, true).status, "Nothing left to do in sell (ready to sell).");
    // The provider's error is put into the status as it stands, full stop included, and the
    // previous item is not kept.
    sells = std::unexpected(std::string("No flip scan yet."));
    const TicketView failed = ticket_next(state, host, true);
    EXPECT_EQ(failed.status, "Couldn't load sell (ready to sell): No flip scan yet. Press Next to retry.");
    EXPECT_FALSE(failed.item);

    ticket_cycle_hint(state);
    EXPECT_EQ(ticket_next(state, host, true).status, "Nothing left to do in re-price undercut orders.") << "no provider";

    ticket_cycle_hint(state);
    host.opens = false;
    host.why = "Unknown character.";
    // The price is copied even though the window did not open, so the host's reason and the copy
    // note share one status.
    EXPECT_EQ(ticket_next(state, host, true).status, "Unknown character. price 1,234.50 copied.");
    host.why = "";
    host.copies = false;
    // True marks a as done, so this is b: its copy is refused and the host gives no reason, which
    // leaves the fallback text alone. The next press reaches c, which has no price.
    EXPECT_EQ(ticket_next(state, host, true).status, "Couldn't open it.");
    EXPECT_EQ(ticket_next(state, host, true).status, "Couldn't open it.") << "no price: nothing copied";
}

TEST_F(Ticket, CopyingAgainSaysSoOnlyWhenTheClipboardTookIt) {
    // The price 2.999 shows rounding to cents, and z shows that zero counts as nothing to copy for
    // both price and quantity.
    buys = {chore("q", 2.999, 1500), chore("z", 0, 0)};
    ticket_next(state, host, true);
    EXPECT_EQ(ticket_copy_price(state, host).status, "Price 3.00 copied again.");
    EXPECT_EQ(ticket_quantity_note(state, host).status, "Quantity 1,500 copied: paste it with Ctrl+V.");
    EXPECT_EQ(host.calls.back(), "copy 1500");
    host.copies = false;
    EXPECT_EQ(ticket_copy_price(state, host).status, "Couldn't copy the price to the clipboard.");
    EXPECT_EQ(ticket_quantity_note(state, host).status, "Couldn't copy the quantity to the clipboard.");

    // Moves on from q to z.
    ticket_next(state, host, true);
    const std::string before = state.status;
    EXPECT_EQ(ticket_copy_price(state, host).status, before) << "a price of 0 is nothing to copy";
    EXPECT_EQ(ticket_quantity_note(state, host).status, "Keep the order's quantity (nothing to copy).");
}

TEST(TicketNumbers, PriceTextsHalvesAwayFromZero) {
    struct Case { double x; std::string text, copy; };
    // 0.125 is an exact binary half, so it separates the two formats: the display text rounds it
    // away from zero to 0.13, the copied number to the even digit, 0.12.
    const Case cases[] = {{1234.5, "1,234.50", "1234.50"}, {2.999, "3.00", "3.00"}, {-0.5, "-0.50", "-0.50"},
                          {0, "0.00", "0.00"},             {0.125, "0.13", "0.12"}, {1234567.891, "1,234,567.89", "1234567.89"}};
    for (const Case& c : cases) {
        EXPECT_EQ(format_price_text(c.x), c.text) << c.x;
        EXPECT_EQ(format_copy_number(c.x), c.copy) << c.x;
    }
}

}  // namespace
}  // namespace vantrel::domain::trade
