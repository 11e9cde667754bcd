// The trade ticket's state machine: a queue of market chores per mode (buy,
// sell, re-price), one current at a time, with its market window opened in the
// right pilot's client and its price put on the clipboard through a host the
// caller supplies; skips, done marks that come back after 70 minutes, and every
// text the ticket shows. Also the price and number texts of the copy buttons.
// The ticket panel, its action route and the hotkeys call it under one lock.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::trade {

inline constexpr std::string_view kBuyMode = "buy";
inline constexpr std::string_view kSellMode = "sell";
inline constexpr std::string_view kUndercutMode = "undercut";

inline constexpr std::string_view kPressNextText = "Press Next to start.";
inline constexpr std::string_view kSkipsResetText = "Skipped items will come round again.";
inline constexpr std::string_view kKeepQuantityText = "Keep the order's quantity (nothing to copy).";
inline constexpr std::string_view kPriceNotCopiedText = "Couldn't copy the price to the clipboard.";
inline constexpr std::string_view kQuantityNotCopiedText = "Couldn't copy the quantity to the clipboard.";

// A chore marked done stays away while it is at most this many whole seconds old.
inline constexpr double kDoneMarkSeconds = 4199;

struct TicketItem {
    std::optional<double> price;
    std::optional<int64_t> quantity;
    std::string key;      // the chore within its mode
    std::string name;
    std::string pilot;    // whose client opens the market window
    std::string detail;
    int64_t type_id = 0;
    bool operator==(const TicketItem&) const = default;
};

using TicketSource = std::function<std::expected<std::vector<TicketItem>, std::string>()>;

struct TicketState {
    std::optional<TicketItem> item;
    std::string mode = std::string(kBuyMode);
    std::string status = std::string(kPressNextText);
    std::map<std::string, std::set<std::string>> skipped;
    std::map<std::string, std::map<std::string, double>> done;   // key to the monotonic time it was marked
    std::map<std::string, TicketSource> sources;
    uint64_t remaining = 0;
    std::function<double()> monotonic;   // seconds; the steady clock when empty
};

struct TicketView {
    std::optional<TicketItem> item;
    std::string mode;
    std::string mode_label;
    std::string status;
    uint64_t remaining = 0;
    bool operator==(const TicketView&) const = default;
};

// What the ticket asks of the game and the desktop.
class TicketHost {
public:
    virtual ~TicketHost() = default;
    // Whether the window opened, and why not (may be empty).
    virtual std::pair<bool, std::string> open_market(std::string_view pilot, int64_t type_id) = 0;
    virtual bool copy_text(std::string_view text) = 0;
    virtual void item_done(std::string_view mode, const TicketItem& item) = 0;
};

TicketState ticket_state_new(std::map<std::string, TicketSource> sources,
                             std::function<double()> monotonic = nullptr);
TicketView ticket_view(const TicketState& state);

TicketView ticket_next(TicketState& state, TicketHost& host, bool mark_done);
TicketView ticket_skip(TicketState& state, TicketHost& host);
TicketView ticket_advance(TicketState& state, TicketHost& host);
TicketView ticket_cycle_hint(TicketState& state);
TicketView ticket_reset_skips(TicketState& state);
TicketView ticket_copy_price(TicketState& state, TicketHost& host);
TicketView ticket_quantity_note(TicketState& state, TicketHost& host);

std::string ticket_mode_label(std::string_view mode);

// Halves away from zero, grouped, two decimals: 1234.5 gives 1,234.50.
std::string format_price_text(double value);
// Two decimals, no grouping: what the game's order window accepts.
std::string format_copy_number(double value);

}  // namespace vantrel::domain::trade
