/*
 * Answers the small requests that carry no page: static assets with their cache headers, a status
 * JSON, a settings write and a freshness poll that can start a background render. Each answer is
 * built by a plain function returning a Response, and add_ui_routes binds these to their paths.
 * The two that touch the settings database or the page cache go through Reply::blocking; the
 * others are answered directly in the route's lambda. The poll and the renderer meet in the page's
 * freshness record and its in-flight flag, both looked up by page key.
 */
#include "app/pagekit/ui_routes.hpp"

#include "app/pagekit/background_render.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/server/server_state.hpp"
#include "app/shell/update_status.hpp"
#include "base/assets.hpp"
#include "core/db/db.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"
#include "core/db/settings.hpp"

#include <boost/json/object.hpp>
#include <boost/json/stream_parser.hpp>

#include <cmath>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel::server";

// A name the build doesn't hold gives an empty 404. Without a cache text the header is left off,
// so how long the file is kept is up to the browser.
Response asset_response(std::string_view name, std::string_view content_type, std::optional<std::string_view> cache) {
    auto bytes = assets::find(name);
    if (!bytes) return empty_response(404);
    Response r = text_response(200, content_type, std::string(*bytes));
    if (cache) r.headers.set("cache-control", *cache);
    return r;
}

// The table of these is also the list of what may be asked for: font_handler matches the request's
// name here, exactly, before it looks for an asset.
struct FontFile {
    std::string_view name;
    std::string_view content_type;
    std::optional<std::string_view> cache;
};

// The fonts are named by the style sheet and never change within a build.
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
constexpr FontFile kFonts[] = {
    {"inter-400.woff2", "font/woff2", kImmutable},
    {"inter-500.woff2", "font/woff2", kImmutable},
    {"inter-600.woff2", "font/woff2", kImmutable},
    {"OFL.txt", "text/plain; charset=utf-8", std::nullopt},
};

// Sorted keys make the text depend on the members alone, not on the order in which a handler set
// them.
Response json_answer(const boost::json::object& o) {
    return text_response(200, kApplicationJson, json_text(o, {.sort_keys = true}));
}

// A JSON object whose every member is a text, with nothing but white space after it.
std::optional<boost::json::object> parse_page_memory(std::string_view body) {
    try {
        boost::json::parse_options opt;
        opt.max_depth = kJsonDepthLimit;
        boost::json::stream_parser parser({}, opt);
        boost::system::error_code ec;
        parser.write(body.data(), body.size(), ec);
        // write accepts a text that merely stops early, such as an object without its closing
        // brace; finish is what reports it.
        if (!ec) parser.finish(ec);
        if (ec) return std::nullopt;
        boost::json::value v = parser.release();
        if (!v.is_object()) return std::nullopt;
        for (const auto& member : v.as_object())
            if (!member.value().is_string()) return std::nullopt;
        return std::move(v.as_object());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Response icon_handler() { return asset_response("icon.ico", "image/x-icon", std::nullopt); }

Response shell_script_handler() {
    return asset_response("shell.js", "text/javascript; charset=utf-8", "no-cache");
}

Response style_sheet_handler() { return asset_response("style.css", "text/css; charset=utf-8", "no-cache"); }

Response font_handler(std::string_view name) {
    for (const auto& f : kFonts)
        if (f.name == name) return asset_response(std::string("fonts/") + std::string(name), f.content_type, f.cache);
    return empty_response(404);
}

Response ui_status_handler() {
    boost::json::object o;
    o["note"] = status_text();
    o["update"] = update_available_text();
    return json_answer(o);
}

Response ui_remember(std::string_view body) {
    // Checked before parsing, so an oversized body costs no parser work; exactly 200,000 bytes
    // still passes.
    if (body.size() > kPageMemoryLimit) return empty_response(400);
    auto memory = parse_page_memory(body);
    if (!memory) return empty_response(400);
    if (auto saved = core::setting_set(core::db_path(), "page_memory", *memory); !saved) {
        core::log_warn(kLogTarget, "page memory not saved: {}", saved.error().text);
        return empty_response(500);
    }
    return empty_response(204);
}

Response snap_fresh(const SnapFreshQuery& query) {
    boost::json::object o;
    o["newer"] = false;
    o["building"] = false;
    o["offline"] = false;
    // Only keys the page loader could have written start work; anything else is answered and forgotten.
    if (!background_renderable_key(query.key)) return json_answer(o);

    const auto record = page_freshness_get(query.key);
    const bool building = render_in_flight(query.key);
    if (!building) {
        if (!record) {
            // A page without a record is rendered at once. `building` was read before this, so the
            // reply that starts a render still says false and a later poll reports it.
            page_keys_spawn_task(query.key);
        } else if (record->has_expiry) {
            // Refresh no earlier than the data expires, and no more often than twenty
            // renders' time (between 20 seconds and five minutes).
            double pause = std::fmin(std::fmax(record->render_seconds * 20.0, 20.0), 300.0);
            // A 0.5 s render gives 10, raised to 20 s; a 4 s render gives 80 s; a 60 s render
            // gives 1200, cut to 300 s. The later of the expiry and that pause after the last
            // build decides.
            double next = std::fmax(record->expiry, record->built + pause);
            if (page_now() >= next) page_keys_spawn_task(query.key);
        }
    }
    if (record) {
        // A page counts as newer only if it was built after the shown copy and its content stamp
        // differs. An unreadable `shown` compares as 0, while an unreadable `data` drops the
        // replies test altogether.
        auto shown = parse_form_uint(query.shown);
        auto data = parse_form_uint(query.data);
        o["newer"] = record->built > query.built && record->content_stamp != (shown ? *shown : 0) &&
                     (!data || record->replies_stamp != *data);
        o["offline"] = record->offline;
    }
    o["building"] = building;
    return json_answer(o);
}

void add_ui_routes(Router& router) {
    // The body is moved into the closure because the work may run after this handler has returned
    // and its request is gone.
    router.post("/ui/remember", [](Request request, const ServerState&) -> Reply {
        // A settings write: off the I/O threads like every other database write.
        return Reply::blocking([body = std::move(request.body)] { return ui_remember(body); });
    });
    router.get("/static/shell.js", [](Request, const ServerState&) -> Reply { return shell_script_handler(); });
    router.get("/static/style.css", [](Request, const ServerState&) -> Reply { return style_sheet_handler(); });
    router.get("/static/icon.ico", [](Request, const ServerState&) -> Reply { return icon_handler(); });
    router.get("/static/fonts/{name}", [](Request request, const ServerState&) -> Reply {
        // A missing name becomes the empty text, which matches no font and so gives the 404.
        return font_handler(request.param("name").value_or(""));
    });
    router.get("/ui/status", [](Request, const ServerState&) -> Reply { return ui_status_handler(); });
    router.get("/snap/fresh", [](Request request, const ServerState&) -> Reply {
        auto query = read_query_input<SnapFreshQuery>(request);
        if (!query) return std::move(query.error());
        // It reads the page cache: off the I/O threads.
        return Reply::blocking([query = std::move(*query)] { return snap_fresh(query); });
    });
}

}  // namespace vantrel::app
