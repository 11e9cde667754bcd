/*
 * Moves a caller-owned state from chore to chore. Marking done and skipping both record the
 * current item's key under the current mode, then run the same advance, which loads that mode's
 * list afresh, removes recorded keys, takes the first item left, opens its market and copies its
 * price. The other actions change mode, clear skips or copy again without loading a list. Nothing
 * here locks, so calls that share a state must not overlap.
 */
#include "domain/trade/order_ticket.hpp"

#include "base/number_text.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace vantrel::domain::trade {

namespace {

// The steady clock never runs backwards, so changing the system time can't shorten or extend a
// done mark.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double now_of(const TicketState& state) { return state.monotonic ? state.monotonic() : steady_seconds(); }

// The loaders' and the opener's texts are sentences already; joined into the
// ticket's own sentence they would end in "..".
std::string_view without_final_point(std::string_view text) {
    if (text.ends_with('.')) text.remove_suffix(1);
    return text;
}

std::string lower_label(std::string_view mode) { return unicode_lower(ticket_mode_label(mode)); }

}  // namespace

TicketState ticket_state_new(std::map<std::string, TicketSource> sources, std::function<double()> monotonic) {
    TicketState s;
    for (std::string_view mode : {kBuyMode, kSellMode, kUndercutMode}) {
        s.skipped[std::string(mode)];
        s.done[std::string(mode)];
    }
    s.sources = std::move(sources);
    s.monotonic = std::move(monotonic);
    return s;
}

TicketView ticket_view(const TicketState& state) {
    return {state.item, state.mode, ticket_mode_label(state.mode), state.status, state.remaining};
}

TicketView ticket_advance(TicketState& state, TicketHost& host) {
    const double now = now_of(state);
    // Expired marks go before the exclusions are gathered, so a chore can return in this same
    // call. The age is floored: at 4199.9 seconds a mark still holds, at 4200 it is dropped. Only
    // the current mode's marks are swept.
    if (auto done = state.done.find(state.mode); done != state.done.end())
        std::erase_if(done->second, [&](const auto& mark) { return std::floor(now - mark.second) > kDoneMarkSeconds; });

    std::set<std::string> excluded;
    if (auto it = state.skipped.find(state.mode); it != state.skipped.end()) excluded = it->second;
    if (auto it = state.done.find(state.mode); it != state.done.end())
        for (const auto& [key, at] : it->second) excluded.insert(key);

    std::vector<TicketItem> items;
    // A mode with no source, or with an empty function, leaves the list empty and ends in the
    // "Nothing left" text rather than an error.
    if (auto source = state.sources.find(state.mode); source != state.sources.end() && source->second) {
        auto listed = source->second();
        if (!listed) {
            // Without a current item, a later press of done or skip records nothing and simply
            // tries the load again. Skips and done marks survive the failure.
            state.item.reset();
            state.remaining = 0;
            state.status = fmt::format("Couldn't load {}: {}. Press Next to retry.", lower_label(state.mode),
                                       without_final_point(listed.error()));
            return ticket_view(state);
        }
        items = std::move(*listed);
    }
    std::erase_if(items, [&](const TicketItem& i) { return excluded.contains(i.key); });
    if (items.empty()) {
        state.item.reset();
        state.remaining = 0;
        state.status = fmt::format("Nothing left to do in {}.", lower_label(state.mode));
        return ticket_view(state);
    }

    // Counts the chore being taken as well as those behind it, so the last one shows 1.
    state.remaining = items.size();
    state.item = std::move(items.front());
    const TicketItem& item = *state.item;
    const auto [opened, why] = host.open_market(item.pilot, item.type_id);
    // The price is copied even when the window didn't open, and the item stays current either way;
    // the status reports the two results separately.
    const bool copied = item.price && host.copy_text(format_copy_number(*item.price));
    std::string status = opened        ? fmt::format("Opened in {}'s client", item.pilot)
                         : !why.empty() ? std::string(without_final_point(why))
                                        : std::string("Couldn't open it");
    if (copied) status += fmt::format(". price {} copied", format_price_text(*item.price));
    state.status = status + ".";
    return ticket_view(state);
}

TicketView ticket_next(TicketState& state, TicketHost& host, bool mark_done) {
    if (mark_done && state.item) {
        // The item must be reported and marked before the advance, which replaces it. Marking a
        // key again renews its time.
        host.item_done(state.mode, *state.item);
        state.done[state.mode].insert_or_assign(state.item->key, now_of(state));
    }
    return ticket_advance(state, host);
}

TicketView ticket_skip(TicketState& state, TicketHost& host) {
    // A skip carries no time, so unlike a done mark it lasts until the skips of this mode are
    // reset.
    if (state.item) state.skipped[state.mode].insert(state.item->key);
    return ticket_advance(state, host);
}

TicketView ticket_cycle_hint(TicketState& state) {
    // Goes buy, sell, undercut and back to buy; an unknown mode goes to sell.
    if (state.mode == kBuyMode) state.mode = kSellMode;
    else if (state.mode == kSellMode) state.mode = kUndercutMode;
    else if (state.mode == kUndercutMode) state.mode = kBuyMode;
    else state.mode = kSellMode;
    // Dropping the item keeps the next done or skip from recording the old mode's key under the
    // new mode.
    state.item.reset();
    state.remaining = 0;
    state.status = fmt::format("{}: press Next for the first item.", ticket_mode_label(state.mode));
    return ticket_view(state);
}

TicketView ticket_reset_skips(TicketState& state) {
    // Clears the current mode only and leaves done marks and the current item alone; the skipped
    // chores show up at the next advance.
    if (auto it = state.skipped.find(state.mode); it != state.skipped.end()) it->second.clear();
    state.status = kSkipsResetText;
    return ticket_view(state);
}

TicketView ticket_copy_price(TicketState& state, TicketHost& host) {
    // A missing or zero price copies nothing and leaves the status as it was.
    if (!state.item || !state.item->price || *state.item->price == 0) return ticket_view(state);
    const double price = *state.item->price;
    // Copied first: a status saying it was copied would have the player paste an older clipboard.
    state.status = host.copy_text(format_copy_number(price))
                       ? fmt::format("Price {} copied again.", format_price_text(price))
                       : std::string(kPriceNotCopiedText);
    return ticket_view(state);
}

TicketView ticket_quantity_note(TicketState& state, TicketHost& host) {
    if (!state.item) return ticket_view(state);
    if (!state.item->quantity || *state.item->quantity == 0) {
        state.status = kKeepQuantityText;
        return ticket_view(state);
    }
    const int64_t quantity = *state.item->quantity;
    state.status = host.copy_text(std::to_string(quantity))
                       ? fmt::format("Quantity {} copied: paste it with Ctrl+V.", format_int_grouped(quantity))
                       : std::string(kQuantityNotCopiedText);
    return ticket_view(state);
}

std::string ticket_mode_label(std::string_view mode) {
    if (mode == kBuyMode) return "Buy (Best flips)";
    if (mode == kSellMode) return "Sell (Ready to sell)";
    if (mode == kUndercutMode) return "Re-price undercut orders";
    return std::string(mode);
}

std::string format_price_text(double value) {
    // Rounding to whole cents before splitting lets the carry reach the units: 1.999 becomes 200
    // cents and prints 2.00. For 1234.5 the 123450 cents split into 1234 and 50.
    const double cents = std::round(std::fabs(value) * 100);
    const auto whole = static_cast<int64_t>(std::floor(cents / 100));
    const auto rest = static_cast<int64_t>(cents - static_cast<double>(whole) * 100);
    return fmt::format("{}{}.{:02}", value < 0 ? "-" : "", format_int_grouped(whole), rest);
}

std::string format_copy_number(double value) { return fmt::format("{:.2f}", value); }

}  // namespace vantrel::domain::trade
