/*
 * Answers the Library's requests from the shared index, the settings store and the refresh's
 * status. A handler that needs input reads it from the request first; the rest runs in a lambda
 * given to Reply::blocking, where contained turns a throw into the route's fallback answer.
 * /missions only works out a redirect, so it answers directly. A state poll can start the first
 * build, and adding the routes installs the refresh's other starters too.
 */
#include "app/library/library_routes.hpp"

#include "app/library/library_index.hpp"
#include "app/library/library_lookups.hpp"
#include "app/library/library_refresh.hpp"
#include "app/library/library_status.hpp"
#include "app/library/library_store.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "base/encoding.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "domain/lp/mission_marks.hpp"

#include <boost/json/array.hpp>

#include <utility>

namespace vantrel::app {

namespace json = boost::json;

json::object library_state() {
    auto index = library_index();
    // A failed run leaves its text as the status, which keeps later polls from starting the
    // refresh again and again. Two polls that pass this test together still start one thread, as
    // start_library_refresh swaps the flag itself.
    if (!index && !library_refresh_running().load() && library_status_text().empty()) start_library_refresh();
    json::value marks = settings_get(kMissionMarksKey);
    json::object out;
    out["built"] = index ? json::value(json::string(index->version)) : json::value(nullptr);
    out["marks"] = marks.is_object() ? std::move(marks) : json::object();
    out["progress"] = library_status_text();
    out["running"] = library_refresh_running().load();
    return out;
}

Status save_mission_mark(const LibraryMarkForm& form) {
    // Held from the read to the write: a mark saved meanwhile would be lost.
    auto hold = setting_edit_lock(kMissionMarksKey);
    const std::string today = format_unix_date(page_now());
    // A failed read must end here: going on as if nothing were stored would write back a set
    // holding just this one mark.
    auto stored = core::setting_get(core::db_path(), kMissionMarksKey);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // The outer layer is the read's success, the inner one whether a value is stored; none goes on
    // as null.
    const json::value marks = *stored ? std::move(**stored) : json::value(nullptr);
    return settings_set(kMissionMarksKey, domain::lp::set_mission_mark(marks, form.title, form.mark,
                                                                        trim_white_space(form.note), today));
}

// The first filled argument wins: page "A&B" with tab "fav" gives /library?v=missions&p=A%26B.
// Without url_encode the & would start a new parameter. An unknown or empty tab ends at the plain
// missions list.
std::string missions_location(std::string_view page, std::string_view q, std::string_view tab) {
    if (!page.empty()) return "/library?v=missions&p=" + url_encode(page);
    if (!q.empty()) return "/library?q=" + url_encode(q);
    if (tab == "fav") return "/library?v=missions&f=Your%20mark:Favourite";
    if (tab == "skip") return "/library?v=missions&f=Your%20mark:Skip";
    if (tab == "sites") return "/library?v=sites";
    if (tab == "level4") return "/agents";
    return "/library?v=missions";
}

namespace {

Response json_answer(std::string body) { return text_response(200, kApplicationJson, std::move(body)); }

// A task that throws is logged and gets its route's fallback answer.
template <class F>
Response contained(std::string_view route, F&& work, Response fallback) {
    return contained_or(kLibraryLogTarget, route, std::forward<F>(work), std::move(fallback));
}

// A missing parameter and one of white space alone both come back empty, which missions_location
// takes as not given.
std::string trimmed_value(const QueryMap& query, std::string_view name) {
    auto it = query.find(name);
    return it == query.end() ? std::string() : std::string(trim_white_space(it->second));
}

}  // namespace

void add_library_routes(Router& router) {
    router.get("/library/data", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([] {
            return contained("/library/data", [] {
                auto index = library_index();
                return index ? json_answer(index->lists) : empty_response(404);
            }, empty_response(404));
        });
    });
    router.get("/library/state", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([] {
            return contained("/library/state", [] { return json_answer(json_text(library_state(), {.sort_keys = true})); },
                             json_answer("null"));
        });
    });
    router.get("/library/find", [](Request request, const ServerState&) -> Reply {
        const QueryMap query = read_query_input(request);
        auto it = query.find("q");
        // Copied out, since the lambda below outlives this handler's query map.
        std::string q = it == query.end() ? std::string() : it->second;
        return Reply::blocking([q = std::move(q)] {
            return contained("/library/find", [&] {
                return json_answer(json_text(library_find(q, kLibraryFindLimit), {.sort_keys = true}));
            }, json_answer("[]"));
        });
    });
    router.post("/library/mark", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<LibraryMarkForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([form = std::move(*form)] {
            return contained("/library/mark", [&] {
                auto saved = save_mission_mark(form);
                // The store's own failure text is sent here; kMarkNotSaved answers just a throw.
                return saved ? empty_response(204) : plain_text(500, std::move(saved.error().text));
            }, plain_text(500, std::string(kMarkNotSaved)));
        });
    });
    router.get("/missions", [](Request request, const ServerState&) -> Reply {
        const QueryMap query = read_query_input(request);
        // The temporaries live until the full expression ends, so the views passed stay valid
        // through the call.
        return redirect_with_note(missions_location(trimmed_value(query, "page"), trimmed_value(query, "q"),
                                                    trimmed_value(query, "tab")),
                                  "", true);
    });
    install_library_refresh();
}

}  // namespace vantrel::app
