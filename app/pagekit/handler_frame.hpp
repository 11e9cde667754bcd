// What every route handler shares: reading its query, form or JSON body with the
// server's rejection answers, the redirect that carries a note back to a page,
// the JSON reply of buttons that act in place, the blocking-work wrappers, and the
// page handlers that serve every page-table path and the character pages.
// Route modules of every feature call these; build_router adds the page routes.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

struct PageContent;   // app/pagekit/page_loader.hpp

// The result of an action's work: what the user reads, and whether it worked.
// An empty message shows no note.
struct ActionOutcome {
    bool ok = true;
    std::string message;
    static ActionOutcome success(std::string message) { return {true, std::move(message)}; }
    static ActionOutcome failure(std::string message) { return {false, std::move(message)}; }
};

inline constexpr std::string_view kSaveFailedText = "Couldn't save that.";
inline constexpr std::string_view kPageLoaderFailedHtml = "<p>The page loader failed.</p>";
inline constexpr size_t kNoteLimit = 600;   // code points of a note a redirect carries

// ---- reading a request ----

// The plain-text answer of an input that could not be read (an HTTP Error code is the status, else 400).
Response rejection(const Error& error);

QueryMap read_query_input(const Request& request);
template <class R>
std::expected<R, Response> read_query_input(const Request& request);
template <class R>
std::expected<R, Response> read_form_input(const Request& request);
std::expected<FormPairs, Response> read_form_pairs_input(const Request& request);
std::expected<boost::json::value, Response> read_json_input(const Request& request);

// A path parameter that must be a signed 64-bit decimal number; 400 "Invalid URL: ..." otherwise.
std::expected<int64_t, Response> read_i64_param(const Request& request, std::string_view name);

// ---- answers ----

// 303 to the target with `note` (trimmed, at most 600 code points) and `bad=1` when not ok.
Response redirect_with_note(std::string_view target, std::string_view note, bool ok);
// 200 application/json {"message", "ok"} plus "href" and "label" of EVE access when asked.
Response json_reply(bool ok, std::string_view message, bool access_link);
// The chain map of the system: "/map?sys={id}", or "/map" for an id below 1.
std::string map_path(int64_t system_id);
// redirect_with_note to map_path(system_id).
Response map_redirect(int64_t system_id, const ActionOutcome& outcome);

using ActionWork = std::function<ActionOutcome()>;
// Runs the work as a blocking task, then redirects with its outcome; a task that
// throws becomes the failed note `fallback` ("Couldn't save that." unless the route has its own).
Reply save_then_redirect(std::string target, ActionWork work, std::string_view fallback = kSaveFailedText);
Reply save_then_redirect_industry(std::string tab, ActionWork work);

// The page loader on the calling (blocking) thread, the content in its parts
// for the shell to join straight into the answer; a failure is the content
// "<p>The page loader failed.</p>".
PageContent load_page_parts(std::optional<int64_t> character_id, std::string_view page_key,
                            std::optional<std::string_view> tab, const QueryMap& query);

// ---- page handlers ----

Reply page_handler(Request request, const ServerState& state);
Reply character_page_handler(Request request, const ServerState& state);
Reply character_tab_handler(Request request, const ServerState& state);

// Every page-table path and the two character page routes.
void add_page_routes(Router& router);

// ---- template definitions ----

template <class R>
std::expected<R, Response> read_query_input(const Request& request) {
    std::optional<std::string_view> q;
    if (request.query) q = *request.query;
    auto rec = read_query<R>(q);
    if (!rec) return std::unexpected(rejection(rec.error()));
    return std::move(*rec);
}

template <class R>
std::expected<R, Response> read_form_input(const Request& request) {
    auto rec = read_form<R>(request.headers.get("content-type"), request.body);
    if (!rec) return std::unexpected(rejection(rec.error()));
    return std::move(*rec);
}

}  // namespace vantrel::app
