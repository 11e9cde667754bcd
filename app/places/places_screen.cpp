/*
 * Builds the Places panel as one HTML string from the stored characters, their clones, the saved
 * bookmarks and the tracked pilot's location. Clone places and bookmarks join one list of
 * destinations, which is split into groups and written row by row with the command forms. The heat
 * source is loaded once per page and shared by the rows, so each row works out only its own route.
 * Missing characters, clones or heat leave out their part while the rest still renders.
 */
#include "app/places/places_screen.hpp"

#include "app/character/clones_page.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/places/gate_routes.hpp"
#include "app/readmodel/shared_readers.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "app/wormhole/live_state.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"
#include "domain/game_actions/places.hpp"
#include "domain/game_actions/route_safety.hpp"

#include <fmt/format.h>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using domain::Destination;

constexpr std::string_view kFlyingOptionText = "The pilot you're flying (online, else main)";

// Where the heat is measured from, with what it needs; absent while it is off.
struct HeatSource {
    int64_t origin = 0;
    // Either pointer may be null when the static data isn't there; heat_text then answers as if no
    // route existed.
    std::shared_ptr<const GateGraph> graph;
    std::shared_ptr<const SystemsMap> systems;
    // System id to gank count, holding only systems with at least one.
    std::map<int64_t, uint32_t> ganks;
};

// No saved pilot reads as 0, the value of the option for whichever pilot is being flown.
int64_t saved_fly_as() { return json_opt_i64(settings_get(kFlyAsKey)).value_or(0); }

domain::PlaceSpot spot(const PlaceLine& place) { return {place.text, place.location_id, place.system_id}; }

// Each pilot's clones read on a thread of its own under the page's tracker; a
// pilot who must log in again isn't asked, and one whose read fails is left out.
std::vector<domain::PilotPlaces> clone_places(const std::vector<core::Character>& pilots) {
    std::vector<core::Character> asked;
    for (const core::Character& c : pilots)
        if (!c.needs_relogin) asked.push_back(c);
    // Taken here, on the page's own thread, and handed to each reader, since the reads run on
    // others.
    const core::TrackContext tracker = core::track_current();
    std::vector<std::optional<ClonePlaces>> read;
    try {
        read = scoped_each(asked, [&](const core::Character& c) { return clone_locations_worker(tracker, c); });
    } catch (const WorkerStartError&) {
        read.clear();   // no thread for the reads: the hubs and bookmarks still show
    }
    std::vector<domain::PilotPlaces> out;
    for (auto& r : read) {
        if (!r) continue;
        domain::PilotPlaces p{r->name, std::nullopt, {}};
        if (r->home) p.home = spot(*r->home);
        for (const PlaceLine& c : r->clones) p.jump_clones.push_back(spot(c));
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<HeatSource> heat_source() {
    // Without a tracked pilot there is nothing to measure from, so neither the tables nor the gank
    // counts are loaded.
    auto origin = tracked_pilot_location();
    if (!origin) return std::nullopt;
    HeatSource out{*origin, core::gate_graph_cached(), systems_cache(), {}};
    for (const auto& [system, counts] : gank_counts_by_system())
        if (counts.first > 0) out.ganks.emplace(system, static_cast<uint32_t>(counts.first));
    return out;
}

std::string heat_text(const HeatSource& heat, int64_t system_id) {
    std::vector<domain::RouteSystem> route;
    if (heat.graph && heat.systems) route = gate_route_systems(*heat.graph, *heat.systems, heat.origin, system_id);
    if (route.empty()) return std::string(kNoGateRouteText);
    // From here the route has at least one system, which keeps the subtraction below from wrapping
    // round. Both ends are in it: five systems are 4 jumps, and the pilot's own system is 0 jumps.
    const domain::RouteReport report = domain::route_gank_note(route, heat.ganks);
    const size_t jumps = route.size() - 1;
    const uint32_t ganks = domain::route_kill_total(report);
    return fmt::format("{} · {} {} · {} {}", domain::route_safety_class(report.stops), jumps,
                       jumps == 1 ? "jump" : "jumps", ganks, ganks == 1 ? "gank" : "ganks");
}

// Label, character and heat text are escaped; the ids are numbers and the modes fixed texts, so
// they go in as they are.
void append_row(std::string& out, const Destination& place, const std::optional<HeatSource>& heat, int64_t fly_as) {
    out += "<tr><td>";
    out += html_escape(place.label);
    if (!place.character.empty()) {
        out += " <span class=\"muted small\">";
        out += html_escape(place.character);
        out += "</span>";
    }
    out += "</td><td class=\"muted small\">";
    // The cell is written even without heat, so the columns stay aligned.
    if (heat) out += html_escape(heat_text(*heat, place.system_id));
    out += "</td><td class=\"acts\">";
    constexpr std::pair<std::string_view, std::string_view> kCommands[] = {{"destination", "Set destination"},
                                                                          {"waypoint", "Add waypoint"}};
    for (const auto& [mode, label] : kCommands) {
        if (mode != kCommands[0].first) out += ' ';
        // The Fly as pilot is written into each form as the page is drawn, so a newly saved choice
        // reaches these buttons with the next drawing.
        fmt::format_to(std::back_inserter(out),
                       "<form method=\"post\" action=\"/bookmarks/go\" class=\"inline\"><input type=\"hidden\" "
                       "name=\"location_id\" value=\"{}\"><input type=\"hidden\" name=\"mode\" value=\"{}\"><input "
                       "type=\"hidden\" name=\"who\" value=\"{}\"><button class=\"btn sm\">{}</button></form>",
                       place.location_id, mode, fly_as, label);
    }
    // Hubs and clones aren't stored entries, so only a saved bookmark can be removed.
    if (place.saved)
        fmt::format_to(std::back_inserter(out),
                       "<form method=\"post\" action=\"/bookmarks/delete\" class=\"inline\"><input type=\"hidden\" "
                       "name=\"location_id\" value=\"{}\"><button class=\"btn sm\">Remove</button></form>",
                       place.location_id);
    out += "</td></tr>";
}

std::string selected_if(bool on) { return on ? " selected" : ""; }

}  // namespace

std::string render_places_screen() {
    std::vector<core::Character> pilots;
    // If the characters can't be read the list stays empty: bookmarks still show, and both selects
    // keep just their first option.
    if (auto store = core::load_characters()) pilots = core::list_characters(*store);
    const int64_t fly_as = saved_fly_as();

    std::vector<Destination> places = domain::route_destination_options(clone_places(pilots));
    const std::vector<boost::json::value> saved = bookmarks_load(core::db_path());
    for (Destination& d : domain::bookmarks_parse(boost::json::array(saved.begin(), saved.end())))
        places.push_back(std::move(d));
    const std::optional<HeatSource> heat = heat_source();

    std::string fly_options =
        fmt::format("<option value=\"0\"{}>{}</option>", selected_if(fly_as == 0), kFlyingOptionText);
    std::string add_options;
    for (const core::Character& c : pilots) {
        // A saved pilot who is no longer among the characters matches no option, and the browser
        // then shows the first one. The same loop fills both selects, so they list the pilots in
        // the same order.
        fmt::format_to(std::back_inserter(fly_options), "<option value=\"{}\"{}>{}</option>", c.character_id,
                       selected_if(c.character_id == fly_as), html_escape(c.name));
        fmt::format_to(std::back_inserter(add_options), "<option value=\"{}\">where {} is now</option>", c.character_id,
                       html_escape(c.name));
    }

    // The placeholders take the Fly as options, the heat sentence and the pilots to add from, in
    // that order. The option lists are HTML already, with the names escaped above, so they must
    // not be escaped again.
    std::string body = fmt::format(
        "<form method=\"post\" action=\"/routes/fly-as\" class=\"inline\"><label>Fly as <select name=\"who\">{}"
        "</select></label> <button class=\"btn sm\">Save</button></form>\n"
        "<p class=\"muted small\">Set destination replaces the route in that pilot's client; Add waypoint adds this "
        "place to the end of it. Home and Jump clones come from each pilot's clones (a structure you can't dock at "
        "isn't listed). If EVE has not granted routes yet, the button sends you to <a href=\"/access\">EVE "
        "access</a>. {}</p>\n"
        "<form method=\"post\" action=\"/bookmarks/add\" class=\"filterbar\"><label>Add a place: <select "
        "name=\"pilot\" style=\"max-width:none\"><option value=\"0\">a system, by name</option>{}</select></label>\n"
        "<input name=\"system\" placeholder=\"System, if by name\">\n"
        "<input name=\"name\" placeholder=\"Name it (optional)\" maxlength=\"60\">\n"
        "<button class=\"btn sm\">Add place</button></form>\n",
        fly_options, heat ? kHeatOnText : kHeatOffText, add_options);
    for (const domain::DestinationGroup& group : domain::fly_to_groups(places)) {
        body += "<h3>";
        body += html_escape(group.name);
        body += "</h3><table><tbody>";
        for (const Destination& place : group.destinations) append_row(body, place, heat, fly_as);
        body += "</tbody></table>";
    }
    return panel_html(kPlacesHeading, body);
}

}  // namespace vantrel::app
