/*
 * Builds the section's HTML from a signature list, the star map and a set of origin systems. The
 * list comes from the reply cache, and only a miss outside the wait after a failure goes to the
 * network. For each origin, jump distances over the map pick the nearest exits, which become one
 * table. The failure memory, behind a mutex, and the request limit, an atomic, are the state kept
 * between calls. A list, map or origin that can't be had becomes a sentence inside the panel,
 * whose frame is drawn either way.
 */
#include "app/wormhole/evescout.hpp"

#include "app/industry/industry_inputs.hpp"
#include "app/pagekit/format.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "core/esi/static_cache.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>

namespace vantrel::app {

namespace {

namespace json = boost::json;
namespace wh = domain::wormhole;

// The last failed fetch, so a service that is down is not asked on every draw.
struct FailureMemory {
    std::mutex lock;
    // Empty until a fetch fails, and `text` counts only while this is set. A later success doesn't
    // clear it; it simply grows too old to matter.
    std::optional<double> at;
    std::string text;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive together.
FailureMemory& failure_memory() {
    static FailureMemory memory;
    return memory;
}

// In milliseconds. As an atomic it can be changed on one thread while another builds a request.
std::atomic<int64_t> g_timeout_ms{15'000};

// A failed send, a status outside 200 to 299 and a body that isn't JSON all come back as failures,
// and `evescout_signatures` remembers each of them alike.
Result<json::value> fetch_body(const core::HttpClient& client, std::string_view base) {
    core::HttpRequest req;
    req.url = std::string(base) + std::string(kEveScoutSignaturesPath);
    req.headers.add("Accept", "application/json");
    req.total_timeout = std::chrono::milliseconds(g_timeout_ms.load());
    const core::HttpResponse rsp = TRY(client.send(req));
    if (rsp.status < 200 || rsp.status > 299) return fail(core::http_status_text(rsp.status));
    return parse_json(rsp.body);
}

struct Origin {
    std::string label;
    int64_t system = 0;
};

// The industry home, then each pilot online now whose location is fresh, one
// origin per system.
std::vector<Origin> collect_origins(const wh::UniverseMap& map, double now) {
    std::vector<Origin> out;
    if (auto home = industry_home_system())
        out.push_back({fmt::format("Home ({})", system_name_or_id(&map, *home)), *home});
    // When the character list can't be read, the home found above is still returned.
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return out;
    const std::set<int64_t> online = snapshot_character_locations();
    for (const core::Character* c : core::list_character_refs(**characters)) {
        if (!online.contains(c->character_id)) continue;
        const std::optional<TrackedPosition> at = character_location(c->character_id);
        // A position read 44 seconds ago counts, one read 45 seconds ago does not. The negated
        // comparison also turns away a time that isn't a number.
        if (!at || !(now - at->seen_at < kEveScoutFreshLocation)) continue;
        // The home is added first, so a pilot sitting there gets no second table; of several
        // pilots in one system, the first in the list names it.
        if (std::ranges::any_of(out, [&](const Origin& o) { return o.system == at->system_id; })) continue;
        out.push_back({fmt::format("{} ({})", c->name, system_name_or_id(&map, at->system_id)), at->system_id});
    }
    return out;
}

// Every value other than "hs" and "ls" gets the danger colour, an unknown or upper-case one
// included.
std::string_view class_colour(std::string_view space) {
    if (space == "hs") return "good";
    if (space == "ls") return "warnc";
    return "bad";
}

void render_exits(std::string& out, std::span<const wh::ScoutExit> exits) {
    out += "<table><thead><tr><th>To</th><th>Exit system</th><th class=\"num\">Jumps</th><th>Signature here → "
           "there</th><th>Up to</th><th class=\"num\">Left</th></tr></thead><tbody>";
    for (const wh::ScoutExit& e : exits) {
        // Dereferenced without a test, so each exit must come with its signature set.
        const wh::ScoutSignature& s = *e.signature;
        // Text from the service is escaped, while the colour is one of three fixed words and goes
        // in as it is. Upper-casing happens before escaping, so the entities that escaping adds
        // are not altered.
        fmt::format_to(std::back_inserter(out),
                       "<tr><td><b>{}</b></td><td>{} <span class=\"muted small\">{}</span> <span class=\"{} "
                       "small\">{}</span></td><td class=\"num\">{}</td><td><code>{}</code> → "
                       "<code>{}</code></td><td>{}</td><td class=\"num\">{} h</td></tr>",
                       html_escape(s.out_system_name), html_escape(s.in_system_name), html_escape(s.in_region_name),
                       class_colour(s.in_system_class), html_escape(ascii_upper(s.in_system_class)), e.jumps,
                       html_escape(s.in_signature), html_escape(s.out_signature),
                       html_escape(ship_size_words(s.max_ship_size)), s.remaining_hours);
    }
    out += "</tbody></table>";
}

// The checks run in the order list, map, origins, and the first that fails gives the whole
// content. One `now` serves both the retry wait and the age of pilots' positions.
std::string section_content(double now) {
    const auto list = evescout_signatures(now);
    if (!list) return fmt::format("<p class=\"warnc\">{}</p>", html_escape(list.error().text));
    const auto map = load_universe_map();
    if (!map) return fmt::format("<p class=\"muted\">{}</p>", kEveScoutNoMapText);
    const std::vector<Origin> origins = collect_origins(*map, now);
    if (origins.empty()) return fmt::format("<p class=\"muted\">{}</p>", kEveScoutNoOriginText);
    std::string content;
    for (const Origin& origin : origins) {
        fmt::format_to(std::back_inserter(content), "<h3>{}</h3>", html_escape(origin.label));
        const wh::JumpDistances distances = wh::chain_distances(*map, origin.system, kEveScoutJumpLimit);
        const std::vector<wh::ScoutExit> exits = wh::nearest_scout_exits(*list, distances, kEveScoutRows);
        if (exits.empty())
            fmt::format_to(std::back_inserter(content), "<p class=\"muted small\">Nothing within {} jumps.</p>",
                           kEveScoutJumpLimit);
        else
            render_exits(content, exits);
    }
    return content;
}

}  // namespace

std::string evescout_failure_text(std::string_view why) { return fmt::format("EVE-Scout didn't answer: {}", why); }

Result<std::vector<wh::ScoutSignature>> evescout_signatures(double now) {
    const core::StaticCache cache = core::open_static_cache();
    // The outer test covers a failed cache read and the inner one a missing entry; either leads on
    // to a fetch.
    if (auto stored = core::ttl_get(cache, kEveScoutCacheKey); stored && *stored)
        return wh::scout_signatures_from_json(**stored);
    {
        FailureMemory& memory = failure_memory();
        std::lock_guard g(memory.lock);
        // A failure at 1,000 is repeated up to just before 1,120, when the service is asked again.
        // The lock covers this check and not the request, so a slow fetch holds up no other caller
        // here.
        if (memory.at && now - *memory.at < kEveScoutRetrySeconds) return fail(memory.text);
    }
    // A client that can't be made (a refused base address) is the program's
    // problem, not the service's: nothing is remembered.
    const std::string base = TRY(core::service_base_url(kEveScoutBaseVar, kEveScoutBase));
    const auto client = TRY(core::HttpClient::shared(core::user_agent()));
    auto body = fetch_body(*client, base);
    if (!body) {
        std::string text = evescout_failure_text(body.error().text);
        FailureMemory& memory = failure_memory();
        std::lock_guard g(memory.lock);
        // This is the time the caller passed in, not the time the request ended, so a fetch that
        // ran 15 seconds before failing leaves about 105 seconds of waiting.
        memory.at = now;
        memory.text = text;
        return fail(std::move(text));
    }
    (void)core::ttl_put(cache, kEveScoutCacheKey, *body, kEveScoutKeepSeconds);
    // The result of the cache write is ignored because the reply in hand still serves; without a
    // stored copy the next call fetches again.
    return wh::scout_signatures_from_json(*body);
}

// The answer isn't escaped, and an unknown size passes through unchanged, so a caller writing HTML
// must escape it.
std::string ship_size_words(std::string_view max_ship_size) {
    if (max_ship_size == "small") return "frigates, destroyers";
    if (max_ship_size == "medium") return "battlecruisers";
    if (max_ship_size == "large") return "battleships";
    if (max_ship_size == "xlarge") return "freighters";
    if (max_ship_size == "capital") return "capitals";
    return std::string(max_ship_size);
}

void evescout_section(std::string& out) {
    // The content goes in unescaped because it is already HTML whose parts were escaped while it
    // was built.
    fmt::format_to(
        std::back_inserter(out),
        "<section class=\"panel\"><header><h2>Thera &amp; Turnur</h2><span class=\"sub\">nearest connections, from "
        "EVE-Scout</span></header><div class=\"scroll body\">{}\n        <p class=\"muted small\">Jumps are stargate "
        "jumps to the exit system, shortest route at any security. Signatures, ship size, and time left as "
        "EVE-Scout's scouts reported them (refreshed every 5 minutes); scan to confirm before you jump. Data: <a "
        "href=\"{}\" target=\"_blank\" rel=\"noopener\">EVE-Scout</a>.</p></div></section>",
        section_content(chain_now()), html_escape(kEveScoutSite));
}

// The reply cache isn't touched, so a list still stored there goes on answering.
void reset_evescout_for_tests() {
    FailureMemory& memory = failure_memory();
    std::lock_guard g(memory.lock);
    memory.at.reset();
    memory.text.clear();
}

// The swap and the read of the old limit are one atomic step. A request already built keeps the
// limit it was given.
std::chrono::milliseconds set_evescout_timeout_for_tests(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(g_timeout_ms.exchange(limit.count()));
}

}  // namespace vantrel::app
