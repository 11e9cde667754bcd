/*
 * Turns requests into answers for the route modules: the readers give either a parsed value or a
 * finished error response, and the writers build redirects and JSON. Page requests and saves read
 * what they need first, then hand the slow part to Reply::blocking in a closure that owns copies
 * of its inputs, since it may run after the handler has returned. Page closures load the content
 * and wrap it in the shell; save closures run the work and redirect with its outcome.
 */
#include "app/pagekit/handler_frame.hpp"

#include "app/pagekit/page_loader.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/pages.hpp"
#include "app/server/routes.hpp"
#include "base/encoding.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"
#include "base/utf8.hpp"

#include <boost/json/object.hpp>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel";

// Accepts tab and printable ASCII only, so a line break (0x0A) or any byte of a multi-byte
// character (0x80 and up) fails. An empty text passes.
bool valid_location(std::string_view v) {
    for (unsigned char c : v)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

std::optional<std::string_view> query_of(const Request& request) {
    if (request.query) return std::string_view(*request.query);
    return std::nullopt;
}

// Both character routes end here. A bad id is answered at once, before any blocking work starts.
// With tab "skills" the loader, section and character tabs are all "skills"; without one the
// loader and the character tab use "overview" while the section tab stays unset.
Reply character_page(Request request, const ServerState& state, std::optional<std::string> path_tab) {
    auto id = read_i64_param(request, "character_id");
    if (!id) return std::move(id.error());
    QueryMap query = read_query_input(request);
    return Reply::blocking([state, id = *id, path_tab = std::move(path_tab), query = std::move(query)] {
        const std::string loader_tab = path_tab.value_or("overview");
        const PageContent content = load_page_parts(id, "character", loader_tab, query);
        // These views point into the closure's own path_tab, which lives until the render returns.
        std::optional<std::string_view> section_tab, character_tab = std::string_view("overview");
        if (path_tab) section_tab = character_tab = *path_tab;
        return shell_page_render(state, "character", fmt::format("/character/{}", id), section_tab, id, character_tab,
                                 content);
    });
}

}  // namespace

// Only an error of kind http lends its code as the status, so a code of 413 answers 413; the code
// of any other kind is ignored.
Response rejection(const Error& error) {
    return plain_text(error.kind == ErrorKind::http ? static_cast<unsigned>(error.code) : 400, error.text);
}

QueryMap read_query_input(const Request& request) { return query_map(query_of(request)); }

std::expected<FormPairs, Response> read_form_pairs_input(const Request& request) {
    auto pairs = read_form_pairs(request.headers.get("content-type"), request.body);
    if (!pairs) return std::unexpected(rejection(pairs.error()));
    return std::move(*pairs);
}

std::expected<boost::json::value, Response> read_json_input(const Request& request) {
    auto v = read_json_body(request.headers.get("content-type"), request.body);
    if (!v) return std::unexpected(rejection(v.error()));
    return std::move(*v);
}

std::expected<int64_t, Response> read_i64_param(const Request& request, std::string_view name) {
    // Decoded before parsing, so "%39%35" reads as 95. A missing parameter is parsed as empty
    // text.
    std::string text = percent_decode(request.param(name).value_or(""));
    auto n = parse_form_int(text);
    if (!n) return std::unexpected(plain_text(400, fmt::format("Invalid URL: `{}` in the path is not a whole number ({})",
                                                               text, n.error().text)));
    return *n;
}

Response redirect_with_note(std::string_view target, std::string_view note, bool ok) {
    std::string location(target);
    std::string_view trimmed = trim_white_space(note);
    // A note that is blank after trimming adds nothing to the target, so bad=1 travels only
    // together with a note.
    if (!trimmed.empty()) {
        location += target.find('?') == std::string_view::npos ? "?" : "&";
        location += "note=";
        // Cut before encoding: the limit counts characters of the note, and no percent escape can
        // be split. The encoded text may be longer than the limit.
        location += url_encode(truncate_chars(trimmed, kNoteLimit));
        if (!ok) location += "&bad=1";
    }
    // The note is always a valid header value; only a target of our own could break it.
    if (!valid_location(location)) return plain_text(500, "The redirect target isn't a valid address.");
    Response r = empty_response(303);
    r.headers.set("location", location);
    return r;
}

// A failed action still answers 200; the caller must look at "ok", not at the status.
Response json_reply(bool ok, std::string_view message, bool access_link) {
    boost::json::object o;
    o["ok"] = ok;
    o["message"] = message;
    if (access_link) {
        o["href"] = "/access";
        o["label"] = "EVE access";
    }
    return text_response(200, kApplicationJson, json_text(o, {.sort_keys = true}));
}

std::string map_path(int64_t system_id) {
    return system_id < 1 ? std::string("/map") : fmt::format("/map?sys={}", system_id);
}

// System 5 with a note goes to "/map?sys=5&note=...", system 0 to "/map?note=...", because
// redirect_with_note picks the separator by looking for a "?" in the target.
Response map_redirect(int64_t system_id, const ActionOutcome& outcome) {
    return redirect_with_note(map_path(system_id), outcome.message, outcome.ok);
}

Reply save_then_redirect(std::string target, ActionWork work, std::string_view fallback) {
    // The fallback is copied into a string because the work runs later, when the text behind the
    // caller's view may be gone.
    return Reply::blocking([target = std::move(target), work = std::move(work), fallback = std::string(fallback)] {
        ActionOutcome outcome;
        try {
            outcome = work();
        } catch (const std::exception& e) {
            // The exception's text goes to the log only; the player reads the fallback.
            core::log_error(kLogTarget, "action for {} failed: {}", target, e.what());
            outcome = ActionOutcome::failure(fallback);
        } catch (...) {
            core::log_error(kLogTarget, "action for {} failed", target);
            outcome = ActionOutcome::failure(fallback);
        }
        return redirect_with_note(target, outcome.message, outcome.ok);
    });
}

Reply save_then_redirect_industry(std::string tab, ActionWork work) {
    return save_then_redirect("/industry?tab=" + tab, std::move(work));
}

// Lets no exception of the loader out, so callers can render the shell around whatever comes back.
PageContent load_page_parts(std::optional<int64_t> character_id, std::string_view page_key,
                            std::optional<std::string_view> tab, const QueryMap& query) {
    try {
        return render_page_parts(page_key, character_id, tab, query);
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "page {} failed: {}", page_key, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "page {} failed", page_key);
    }
    // Built at the first failure, then shared by every later one.
    static const auto failed = std::make_shared<const std::string>(kPageLoaderFailedHtml);
    return PageContent{failed, {}};
}


Reply page_handler(Request request, const ServerState& state) {
    QueryMap query = read_query_input(request);
    std::optional<std::string> tab;
    if (auto it = query.find("tab"); it != query.end()) tab = it->second;
    // Looked up before request.path is moved into the closure. A path and tab that match no screen
    // load "dashboard", while the shell still gets the requested path.
    const Screen* screen = screen_by_key(request.path, tab ? std::optional<std::string_view>(*tab) : std::nullopt);
    std::string key(screen ? screen->id : std::string_view("dashboard"));
    return Reply::blocking([state, key = std::move(key), path = std::move(request.path), tab = std::move(tab),
                            query = std::move(query)] {
        std::optional<std::string_view> tab_view;
        if (tab) tab_view = *tab;
        const PageContent content = load_page_parts(std::nullopt, key, tab_view, query);
        return shell_page_render(state, key, path, tab_view, std::nullopt, std::nullopt, content);
    });
}

Reply character_page_handler(Request request, const ServerState& state) {
    return character_page(std::move(request), state, std::nullopt);
}

Reply character_tab_handler(Request request, const ServerState& state) {
    // Copied out before the request is moved on, as the next call takes it over.
    std::string tab = percent_decode(request.param("tab").value_or(""));
    return character_page(std::move(request), state, std::move(tab));
}

void add_page_routes(Router& router) {
    add_screen_routes(router, page_handler);
    router.get("/character/{character_id}", character_page_handler);
    router.get("/character/{character_id}/{tab}", character_tab_handler);
}

}  // namespace vantrel::app
