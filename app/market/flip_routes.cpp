/*
 * Wires the flip finder's addresses to its work and holds the starters of the scans that depend on
 * fees and hub. A POST handler reads its form first and answers at once with the form's error; the
 * rest runs inside Reply::blocking. There each step that may throw goes through run_contained with
 * a failure answer already set, so the player gets a redirect or JSON either way. Other features
 * register starters through set_fee_follower, possibly from other threads, so the slots sit behind
 * a mutex.
 */
#include "app/market/flip_routes.hpp"

#include "app/market/flips_screen.hpp"
#include "app/market/mark_writes.hpp"
#include "app/market/market_worker.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fee_form.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"

#include "base/ascii.hpp"

#include <array>
#include <optional>
#include <mutex>

namespace vantrel::app {

namespace {

// One starter per FeeFollower value, indexed by it; mu guards every read and write of the array.
// An empty function means nothing is registered.
struct FollowerSlots {
    std::mutex mu;
    std::array<std::function<void()>, static_cast<size_t>(FeeFollower::Count)> start;
};

// Allocated once and never destroyed, so a thread still running while the program exits can't meet
// a destroyed mutex.
FollowerSlots& follower_slots() {
    static FollowerSlots* slots = new FollowerSlots;
    return *slots;
}

// Returns a copy, so the starter runs after the lock is released. Run under the lock, a starter
// that called set_fee_follower would deadlock.
std::function<void()> follower(FeeFollower scan) {
    auto& s = follower_slots();
    std::scoped_lock lock(s.mu);
    return s.start[static_cast<size_t>(scan)];
}

// A starter not registered yet (its feature hasn't landed) starts nothing; one
// that throws is logged and the next step and the answer go ahead.
void start(std::string_view what, const std::function<void()>& starter) {
    if (starter) run_contained(what, starter);
}

void start_fee_followers() {
    start("starting the loyalty-point scan", follower(FeeFollower::LoyaltyPoints));
    start("starting the industry scan", follower(FeeFollower::Industry));
    start("starting the hauling scan", follower(FeeFollower::Haul));
}

// Expects a normalised tab. "haul" starts the hauling scan; "flips", "deals", "orders" and
// "staples" start the flip scan. The redirect doesn't wait for a scan's result.
Response rescan_task(const std::string& tab) {
    if (tab == "haul")
        start("starting the hauling scan", follower(FeeFollower::Haul));
    else
        start("starting the flip scan", ensure_market_worker);
    return redirect_with_note(flip_tab_address(tab), "", true);
}

Response fees_task(const FlipFeesForm& form) {
    const std::string target = flip_tab_address(form.tab);
    // A save that throws keeps this answer.
    std::expected<std::string, std::string> saved = std::unexpected(std::string(kFeesNotSavedText));
    run_contained("saving the trader fees", [&] { saved = save_trader_fees(form.broker, form.tax); });
    // A refused or throwing save returns here with its text, before any follower is started.
    if (!saved) return redirect_with_note(target, saved.error(), false);
    start_fee_followers();
    return redirect_with_note(target, *saved, true);
}

Response hub_task(const FlipHubForm& form) {
    // Starts as false so that a throw counts as no change; the followers start only when the call
    // reports true.
    std::expected<bool, std::string> changed = false;
    run_contained("choosing the trade hub", [&] { changed = set_trade_hub_and_rescan(form.station_id); });
    if (changed && *changed) start_fee_followers();
    // Whatever happened, the answer is the tab's page: the hub form there shows the hub in force.
    return redirect_with_note(flip_tab_address(form.tab), "", true);
}

// An unsigned decimal, a leading plus allowed; anything else is no item.
std::optional<int64_t> query_type_id(const QueryMap& query) {
    auto it = query.find("type_id");
    if (it == query.end()) return std::nullopt;
    std::string_view text = it->second;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The first character must be a digit, which turns away a minus sign, also one behind the
    // plus: "-5" and "+-5" are no item.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    return parse_decimal_i64(text);
}

// A fixed tab wins over the query's, so the "orders" screen shows My orders whatever `tab` says.
std::string flips_page(const ScreenRequest& request, std::optional<std::string_view> tab) {
    std::string_view asked;
    if (tab) asked = *tab;
    else if (auto it = request.query.find("tab"); it != request.query.end()) asked = it->second;
    return render_flips_screen(asked, query_type_id(request.query), request.query);
}

// The job captures kind as a view, so it must point at text that outlives the request; the routes
// below pass literals.
Reply mark_reply(Request& request, std::string_view kind) {
    auto form = read_form_input<FlipOrderForm>(request);
    if (!form) return std::move(form.error());
    return Reply::blocking([kind, form = std::move(*form)] {
        std::pair<bool, std::string> answer{false, std::string(kMarkNotSavedText)};
        run_contained("saving a mark", [&] {
            // A buy mark is kept without a character or order id, because the order isn't known
            // yet; the other kinds pass the form's own.
            answer = kind == "buy" ? market_mark_action("buy", "", form.type_id, 0, form.price)
                                   : market_mark_action(kind, form.character, form.type_id, form.order_id, form.price);
        });
        return json_reply(answer.first, answer.second, false);
    });
}

}  // namespace

std::string_view normalised_flip_tab(std::string_view tab) {
    // Returns the literal, not the argument, so the result stays valid after the caller's text is
    // gone and can go into an address or HTML unescaped.
    for (std::string_view kept : {"deals", "orders", "staples", "haul"})
        if (tab == kept) return kept;
    return "flips";
}

std::string flip_tab_address(std::string_view tab) {
    return "/flips?tab=" + std::string(normalised_flip_tab(tab));
}

void set_fee_follower(FeeFollower scan, std::function<void()> start) {
    auto& s = follower_slots();
    std::scoped_lock lock(s.mu);
    // at() throws std::out_of_range for Count or above instead of writing past the array.
    s.start.at(static_cast<size_t>(scan)) = std::move(start);
}

void add_flip_routes(Router& router, ScreenTable& screens) {
    install_market_worker();
    screens.add("flips", [](const ScreenRequest& r) { return flips_page(r, std::nullopt); });
    screens.add("orders", [](const ScreenRequest& r) { return flips_page(r, "orders"); });
    router.post("/flips/placed", [](Request request, const ServerState&) -> Reply { return mark_reply(request, "buy"); });
    router.post("/flips/repriced",
                [](Request request, const ServerState&) -> Reply { return mark_reply(request, "modify"); });
    router.post("/flips/unmark", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<FlipOrderForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([order_id = form->order_id] {
            // A positive order id belongs to a row on My orders, so the player returns there;
            // otherwise to Flips.
            const std::string target = order_id > 0 ? "/flips?tab=orders" : "/flips?tab=flips";
            bool written = false;
            run_contained("taking marks back", [&] { written = clear_market_mark(order_id); });
            return written ? redirect_with_note(target, kMarkTakenBackText, true)
                           : redirect_with_note(target, kMarkNotSavedText, false);
        });
    });
    router.post("/flips/rescan", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<RescanForm>(request);
        if (!form) return std::move(form.error());
        // Normalising here lets rescan_task compare with "haul" alone: an unknown tab becomes
        // "flips" and starts the flip scan.
        return Reply::blocking([tab = std::string(normalised_flip_tab(form->tab))] { return rescan_task(tab); });
    });
    router.post("/flips/fees", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<FlipFeesForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([form = std::move(*form)] { return fees_task(form); });
    });
    router.post("/flips/hub", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<FlipHubForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([form = std::move(*form)] { return hub_task(form); });
    });
}

}  // namespace vantrel::app
