/*
 * Runs one trade ticket for the whole process: hotkey commands, panel buttons and the panel's HTML
 * reach the same state under the same mutex. Domain functions move the state on and are handed the
 * desk, through which a market window is opened, text copied or a mark recorded; the view they
 * return becomes the answer text. The routes read their input first and do the work inside
 * blocking replies, with a failure answer laid out beforehand. The keys held by other programs sit
 * under a mutex of their own, so that list can be read or replaced while a ticket command is still
 * running.
 */
#include "app/market/trade_ticket.hpp"

#include "app/market/mark_writes.hpp"
#include "app/market/market_actions.hpp"
#include "app/market/market_window.hpp"
#include "app/market/ticket_queues.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/query_note.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

namespace trade = domain::trade;

constexpr std::string_view kLogTarget = "vantrel::market";

// The game, the clipboard and the marks, as the ticket state calls them.
class MarketDesk final : public trade::TicketHost {
public:
    std::pair<bool, std::string> open_market(std::string_view pilot, int64_t type_id) override {
        GameActionOutcome outcome = ui_open_market_details(pilot, type_id);
        return {outcome.ok, std::move(outcome.message)};
    }
    bool copy_text(std::string_view text) override { return copy_text_task(text); }
    // A mark that can't be written is logged and nothing more: the ticket carries on, and the
    // caller isn't told that the item has no mark.
    void item_done(std::string_view mode, const trade::TicketItem& item) override {
        const MarkRecord record{.price = item.price, .key = item.key, .pilot = item.pilot, .type_id = item.type_id};
        if (auto written = record_market_mark(mode, record); !written)
            core::log_warn(kLogTarget, "the ticket's mark wasn't kept: {}", written.error().text);
    }
};

// Both state and desk start empty and are built by the first call that needs them. Emptying one
// makes its next use build it again and leaves the other alone.
struct Ticket {
    std::mutex mu;   // held for a whole command, the queue reads and desk calls included
    std::optional<trade::TicketState> state;
    std::shared_ptr<trade::TicketHost> desk;
};

// Allocated once and not deleted, so a worker thread that is still finishing a command at program
// exit doesn't meet a destroyed mutex. The local static is initialised once even when several
// threads arrive together.
Ticket& ticket() {
    static Ticket* t = new Ticket;
    return *t;
}

struct Hotkeys {
    std::mutex mu;
    std::vector<int> taken;
};

// Kept until the process ends for the same reason as the ticket.
Hotkeys& hotkeys() {
    static Hotkeys* h = new Hotkeys;
    return *h;
}

// Called with the ticket lock held.
trade::TicketState& ticket_state_get_or_init(Ticket& t) {
    // Each mode is given a function, not a finished list, so building the state reads no queue by
    // itself. Sell and undercut share one queue function and differ in its flag.
    if (!t.state)
        t.state = trade::ticket_state_new({{std::string(trade::kBuyMode), [] { return best_flips_queue(); }},
                                           {std::string(trade::kSellMode), [] { return sell_or_undercut_queue(false); }},
                                           {std::string(trade::kUndercutMode), [] { return sell_or_undercut_queue(true); }}});
    return *t.state;
}

// Needs the ticket lock, as it may write the desk. The reference stays good while that lock is
// held, because replacing the desk takes the same lock.
trade::TicketHost& desk_of(Ticket& t) {
    if (!t.desk) t.desk = std::make_shared<MarketDesk>();
    return *t.desk;
}

// With the mode label "Buy", an item "Tritanium" and the status "copied" the text is "Buy —
// Tritanium copied"; without an item the status follows the dash directly.
std::string answer_text(const trade::TicketView& v) {
    if (!v.item) return fmt::format("{} — {}", v.mode_label, v.status);
    return fmt::format("{} — {} {}", v.mode_label, v.item->name, v.status);
}

}  // namespace

// The lock covers the whole domain call, so two quick key presses are handled one after the other.
// A true flag means that the name was known; how the command went is told in the text.
TicketAnswer ticket_command(std::string_view name) {
    auto& t = ticket();
    std::scoped_lock lock(t.mu);
    trade::TicketState& state = ticket_state_get_or_init(t);
    trade::TicketView view;
    if (name == "ticket.next") view = trade::ticket_next(state, desk_of(t), true);
    else if (name == "ticket.skip") view = trade::ticket_skip(state, desk_of(t));
    else if (name == "ticket.cycle_mode") view = trade::ticket_cycle_hint(state);
    else if (name == "ticket.copy_qty") view = trade::ticket_quantity_note(state, desk_of(t));
    else return {false, fmt::format("Unknown hotkey {}.", name)};
    return {true, answer_text(view)};
}

// The first four words are passed on before this function locks anything: ticket_command takes the
// same mutex, which isn't recursive, so calling it from under the lock would deadlock.
TicketAnswer ticket_action(std::string_view word) {
    if (word == "next") return ticket_command("ticket.next");
    if (word == "skip") return ticket_command("ticket.skip");
    if (word == "mode") return ticket_command("ticket.cycle_mode");
    if (word == "qty") return ticket_command("ticket.copy_qty");
    // Past this line the word is "price" or "reset", which the choice further down relies on.
    if (word != "price" && word != "reset") return {false, std::string(kUnknownTicketActionText)};
    auto& t = ticket();
    std::scoped_lock lock(t.mu);
    trade::TicketState& state = ticket_state_get_or_init(t);
    const trade::TicketView view =
        word == "price" ? trade::ticket_copy_price(state, desk_of(t)) : trade::ticket_reset_skips(state);
    return {true, view.status};
}

std::string render_ticket_panel() {
    trade::TicketView v;
    {
        // The view is taken under the lock and the HTML is built after its release, so formatting
        // doesn't hold up a hotkey.
        auto& t = ticket();
        std::scoped_lock lock(t.mu);
        v = trade::ticket_view(ticket_state_get_or_init(t));
    }
    // Points into v, which lives to the end of the function; null when the view has no item.
    const auto* item = v.item ? &*v.item : nullptr;
    const std::string price = item && item->price ? format_decimal(*item->price, 2) : "—";
    const std::string quantity =
        item && item->quantity ? format_decimal(static_cast<double>(*item->quantity), 0) : "—";
    std::string warning;
    if (const auto taken = hotkeys_in_use(); !taken.empty()) {
        std::string names;
        // Keys 9 and 11 give "Ctrl+Alt+F9, Ctrl+Alt+F11". With no keys taken the warning stays
        // empty and adds no paragraph.
        for (int key : taken) names += fmt::format("{}Ctrl+Alt+F{}", names.empty() ? "" : ", ", key);
        warning = fmt::format(R"~(<p class="warnc">Another program already uses {}. Use the buttons instead.</p>)~", names);
    }
    // Makes a small form per button that posts its word as the field "action", to be read by
    // ticket_action. The arguments go in unescaped, so pass fixed text as the calls below do.
    auto button = [](std::string_view action, std::string_view label, std::string_view css, std::string_view title) {
        return fmt::format(
            R"~(<form class="inline" method="post" action="/ticket/action"><input type="hidden" name="action" value="{}"><button class="{}"{}>{}</button></form>)~",
            action, css, title.empty() ? std::string() : fmt::format(R"~( title="{}")~", title), label);
    };
    const std::string buttons = button("next", "Next", "btn sm primary", "") + button("price", "Copy price", "btn sm", "") +
                                button("qty", "Copy quantity", "btn sm", "") + button("mode", "Mode", "btn sm", "") +
                                button("skip", "Skip", "btn sm", "") +
                                button("reset", "Bring back skipped", "btn sm", "Skipped items come round again in this mode");
    // Names and texts from the view are escaped here, while the buttons and the warning are
    // finished HTML and must not be.
    return fmt::format(
        R"~(<section class="panel"><header><h2>Trade ticket</h2></header><div class="scroll"><p class="muted small">Ctrl+Alt+F9 next, F10 quantity, F11 mode, F12 skip. Keys only copy a price or ask ESI to open the market window.</p><div class="kpis"><div class="kpi"><h3>{}</h3><div class="big">{}</div><p class="muted small">{} left in this pass</p></div><div class="kpi"><h3>Price</h3><div class="big">{}</div></div><div class="kpi"><h3>Quantity</h3><div class="big">{}</div></div></div><p>{}</p><p class="muted small">{}</p><div class="btn-row">{}</div>{}</div></section>)~",
        html_escape(v.mode_label), item ? html_escape(item->name) : "Nothing queued", v.remaining, price, quantity,
        html_escape(v.status), item ? html_escape(item->pilot) : "", buttons, warning);
}

std::vector<int> hotkeys_in_use() {
    auto& h = hotkeys();
    std::scoped_lock lock(h.mu);
    return h.taken;
}

// Replaces the whole list; an empty one removes the warning from the next panel rendered.
void set_hotkeys_in_use(std::vector<int> keys) {
    auto& h = hotkeys();
    std::scoped_lock lock(h.mu);
    h.taken = std::move(keys);
}

void add_ticket_routes(Router& router) {
    router.get("/ticket", [](Request request, const ServerState& state) -> Reply {
        // Read before the work is handed over, since the request ends with this handler; the
        // closure keeps its own copies of what it needs.
        QueryMap query = read_query_input(request);
        return Reply::blocking([state, query = std::move(query)] {
            // Assigned again only after rendering has returned, so a rendering that breaks off
            // leaves the failure text, still shown inside the normal page.
            std::string panel(kTicketFailedHtml);
            run_contained("rendering the trade ticket", [&] { panel = render_ticket_panel(); });
            return shell_page_render(state, "flips", "/flips", std::nullopt, std::nullopt, std::nullopt,
                                     render_query_note(query) + panel);
        });
    });
    router.post("/ticket/action", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<TicketActionForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([action = std::move(form->action)] {
            TicketAnswer answer{false, std::string(kTicketActionFailedText)};
            run_contained("a ticket action", [&] { answer = ticket_action(action); });
            // Answering with a redirect means that reloading the page fetches the ticket and
            // doesn't repeat the button press.
            return redirect_with_note("/ticket", answer.second, answer.first);
        });
    });
    // Takes the full command names of ticket_command, so the panel's "price" and "reset" can't be
    // reached here, and answers in JSON instead of a redirect.
    router.post("/hotkey", [](Request request, const ServerState&) -> Reply {
        auto body = read_hotkey_body(request.headers.get("content-type"), request.body);
        if (!body) return rejection(body.error());
        return Reply::blocking([command = std::move(body->command)] {
            TicketAnswer answer{false, std::string(kHotkeyFailedText)};
            run_contained("a ticket hotkey", [&] { answer = ticket_command(command); });
            return json_reply(answer.first, answer.second, false);
        });
    });
}

// Waits for the ticket lock, so a desk isn't swapped while a command holds a reference to it.
void set_ticket_desk_for_tests(std::shared_ptr<domain::trade::TicketHost> desk) {
    auto& t = ticket();
    std::scoped_lock lock(t.mu);
    t.desk = std::move(desk);
}

// Drops the state alone; a desk that a test has put in stays in use.
void reset_ticket_for_tests() {
    auto& t = ticket();
    std::scoped_lock lock(t.mu);
    t.state.reset();
}

}  // namespace vantrel::app
