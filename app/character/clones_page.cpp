/*
 * Draws the clones of all stored pilots as one panel and, separately, finds the places where one
 * pilot's clones are. The panel works from the shared summaries and draws them in the order of the
 * pilot list. The place lookup reads the clones route itself, because it needs location ids where
 * the summary keeps only text for jump clones. It takes its request tracker as an argument, so it
 * can run away from the page's own thread, and clone_locations_worker wraps it to turn exceptions
 * into an empty result.
 */
#include "app/character/clones_page.hpp"

#include "app/character/parallel_summaries.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel::character";

std::string pilot_section(const CharacterSummary& s) {
    std::string out = fmt::format("<h3>{}</h3><p>Home: {}</p>", html_escape(s.name), html_escape(s.home));
    if (s.jump_clones.empty()) {
        out += "<p class=\"muted small\">No jump clones.</p>";
    } else {
        out += "<table class=\"clones\"><thead><tr><th>Jump clone</th><th>Implants</th></tr></thead><tbody>";
        for (const JumpCloneLine& c : s.jump_clones)
            out += fmt::format("<tr><td>{}</td><td>{}</td></tr>", html_escape(c.place),
                               c.implants.empty() ? std::string("<span class=\"none\">No implants</span>")
                                                  : html_escape(c.implants));
        out += "</tbody></table>";
    }
    if (!s.implants.empty())
        out += fmt::format("<p class=\"muted small\">Active implants: {}</p>",
                           html_escape(fmt::format("{}", fmt::join(s.implants, ", "))));
    return out;
}

}  // namespace

std::string render_clones_panel() {
    auto store = core::load_characters();
    if (!store) return panel_html("Clones", fmt::format("<p>{}</p>", kCharacterFileUnreadableText));
    const std::vector<core::Character> pilots = core::list_characters(*store);
    // The loop below relies on one result per pilot, in the same order. This thread's tracker is
    // passed along for the requests the summaries may need.
    const std::vector<SummaryResult> summaries = summaries_of_pilots(pilots, core::track_current());

    std::string body;
    for (size_t i = 0; i < pilots.size(); ++i) {
        // A pilot whose summary failed takes one line with the reason, and the rest are still
        // drawn.
        if (!summaries[i]) {
            body += fmt::format("<p>{}: {}</p>", html_escape(pilots[i].name), html_escape(summaries[i].error().text));
            continue;
        }
        body += pilot_section(*summaries[i]);
    }
    // Each pilot adds either a section or an error line, so an empty body means there are no
    // pilots.
    if (body.empty()) body = fmt::format("<p>{}</p>", kNoCharactersYetText);
    return panel_html("Jump clones", body);
}

// A place that can't be resolved is left out, so the result may be shorter than `location_ids` and
// must not be matched to it by index.
std::vector<PlaceLine> resolve_clone_locations(const std::vector<int64_t>& location_ids, const PlaceLookup& lookup) {
    std::vector<PlaceLine> out;
    for (int64_t id : location_ids)
        if (auto place = location_system_id_cached(lookup, id)) out.push_back(std::move(*place));
    return out;
}

std::optional<ClonePlaces> fetch_clone_locations_task(const core::TrackContext& tracker, const core::Character& pilot) {
    // Has to stand before the first request, so that the ones made here run under the caller's
    // tracker until the function returns.
    core::TrackScope scope(tracker);
    core::StaticCache cache = core::open_static_cache();
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return std::nullopt;
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/clones", pilot.character_id));
    // No value means the clones couldn't be read. A pilot without jump clones still gets a result,
    // with an empty list.
    if (!reply) return std::nullopt;

    int64_t home = 0;
    if (const auto* h = json_member(*reply, "home_location")) home = json_i64_or_zero(*h, "location_id");
    std::vector<int64_t> clone_ids;
    if (const auto* list = json_member(*reply, "jump_clones"); list && list->is_array())
        for (const auto& c : list->get_array())
            if (auto id = json_member_i64(c, "location_id")) clone_ids.push_back(*id);

    // Home joins the ids to be named but not `clone_ids`, which would list it among the jump
    // clones.
    std::vector<int64_t> named = clone_ids;
    named.push_back(home);
    // The cache is moved into the lookup here, so later steps must reach it through `lookup`.
    PlaceLookup lookup{pilot.character_id, std::move(cache), *client, resolve_type_names(*client, named)};
    ClonePlaces out{pilot.name, location_system_id_cached(lookup, home), resolve_clone_locations(clone_ids, lookup)};
    return out;
}

// Logs whatever the task throws and returns the same empty result as a failed read. The typed
// handler comes first so that the message is logged when there is one.
std::optional<ClonePlaces> clone_locations_worker(const core::TrackContext& tracker, const core::Character& pilot) {
    try {
        return fetch_clone_locations_task(tracker, pilot);
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "clone places of {} failed: {}", pilot.character_id, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "clone places of {} failed: unknown exception", pilot.character_id);
    }
    return std::nullopt;
}

}  // namespace vantrel::app
