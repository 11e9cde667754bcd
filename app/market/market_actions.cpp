/*
 * Answers three small requests in two stages. The handler reads the form or query first, and a
 * form that can't be read is answered at once; the rest runs in a blocking body, which calls one
 * of the task functions and turns its result into JSON. Each task runs inside a wrapper that
 * replaces an exception with a fallback value, so the page gets a reply of the usual shape in that
 * case too. The handlers share no state of their own.
 */
#include "app/market/market_actions.hpp"

#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "platform/clipboard.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>


namespace vantrel::app {

namespace {

constexpr std::string_view kMarketLogTarget = "vantrel::market";

// Runs the body; a body that throws is logged and gives `fallback`.
template <class F, class T>
auto or_fallback(std::string_view what, F&& body, T fallback) {
    return contained_or(kMarketLogTarget, what, std::forward<F>(body), std::move(fallback));
}

// The HTTP status is 200 for a failed open as well; the page has to look at "ok". The link members
// are present just when access is needed, so their absence means there is nothing to offer.
Response open_order_reply(const OpenOrderOutcome& r) {
    boost::json::object o;
    o["ok"] = r.outcome.ok;
    o["message"] = r.outcome.message;
    if (r.outcome.needs_access) {
        o["href"] = "/access";
        o["label"] = "EVE access";
    }
    o["copied"] = r.copied;
    return text_response(200, kApplicationJson, json_text(o, {.sort_keys = true}));
}

Response market_types_reply(const std::vector<MarketTypeHit>& hits) {
    boost::json::array types;
    for (const auto& h : hits) types.push_back(boost::json::object{{"id", h.id}, {"name", h.name}});
    // No hits, or a search that threw, gives an object with an empty "types" array, so the reader
    // finds the member either way.
    return text_response(200, kApplicationJson, json_text(boost::json::object{{"types", std::move(types)}}));
}

}  // namespace

OpenOrderOutcome open_order_task(std::string_view pilot_name, int64_t type_id, std::string_view price) {
    OpenOrderOutcome r;
    // " 1200.50 " is copied as "1200.50". A blank price leaves the clipboard as it was and copied
    // at false. This result is kept apart from the window's, so a price can be reported as copied
    // even when the window doesn't open.
    if (const auto trimmed = trim_white_space(price); !trimmed.empty()) r.copied = platform::copy_to_clipboard(trimmed);
    r.outcome = ui_open_market_details(pilot_name, type_id);
    return r;
}

std::vector<MarketTypeHit> market_types_task(std::string_view query) {
    return search_market_types(query, kMarketTypeChoices);
}

bool copy_text_task(std::string_view text) {
    // The size counts bytes, not characters: 500 ASCII letters pass and 501 don't, while letters
    // of two bytes each reach the limit at 250.
    if (text.empty() || text.size() > kCopyLimitBytes) return false;
    return platform::copy_to_clipboard(text);
}

void add_market_action_routes(Router& router) {
    router.post("/orders/open", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<OpenOrderForm>(request);
        if (!form) return std::move(form.error());
        // The form is moved into the body, which therefore holds no reference to this handler's
        // locals.
        return Reply::blocking([form = std::move(*form)] {
            const OpenOrderOutcome failed{{std::string(kOpenWindowFailedText)}, false};
            return open_order_reply(or_fallback(
                "opening the market window",
                [&] { return open_order_task(form.character, form.type_id, form.price); }, failed));
        });
    });
    router.get("/market/types", [](Request request, const ServerState&) -> Reply {
        const auto query = read_query_input(request);
        const auto it = query.find("q");
        // A request without "q" is searched as empty text, not refused.
        std::string q = it == query.end() ? std::string() : it->second;
        return Reply::blocking([q = std::move(q)] {
            return market_types_reply(or_fallback(
                "the market type search", [&] { return market_types_task(q); }, std::vector<MarketTypeHit>{}));
        });
    });
    router.post("/copy", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<CopyForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([text = std::move(form->text)] {
            // False stands for a refused length, a failed copy and an exception alike; the page
            // gets the same text for all three.
            const bool copied = or_fallback("copying to the clipboard", [&] { return copy_text_task(text); }, false);
            return json_reply(copied, copied ? kCopiedText : kCopyFailedText, false);
        });
    });
}

}  // namespace vantrel::app
