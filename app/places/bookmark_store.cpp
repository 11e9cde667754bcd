/*
 * Turns the add-place form into a location and a system id and stores them as a bookmark.
 * add_place picks one of two finders, by typed system name or by asking ESI about a pilot, and
 * either gives a FoundPlace or the text to show. A blank name is replaced by one built from that
 * place before add_bookmark checks and stores it. add_bookmark holds the settings lock from its
 * read to its write, because the whole list is written back.
 */
#include "app/places/bookmark_store.hpp"

#include "app/readmodel/star_routes.hpp"
#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/game_actions/places.hpp"

#include <boost/json/array.hpp>

#include <fmt/format.h>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kPilotWhereaboutsFailedText = "Couldn't read where that pilot is: {}";

std::string whereabouts_failed(const core::EsiError& e) {
    return fmt::format(fmt::runtime(kPilotWhereaboutsFailedText), core::esi_error_text(e));
}
constexpr std::string_view kNoSystemCalledText = "No system called {}.";
constexpr std::string_view kAddedText = "Added {}.";

// Where the place to save is: the location the route commands name and its system.
struct FoundPlace {
    // The station or structure when docked; in space it is the system's own id, so both ids are
    // then equal.
    int64_t location_id = 0;
    int64_t system_id = 0;
    bool docked = false;
};

// Of two systems with the same name but for the case of A-Z, the lower id.
std::optional<int64_t> system_named(const SystemsMap& systems, std::string_view name) {
    std::optional<int64_t> found;
    // The whole table is scanned rather than stopping at the first match, so the answer doesn't
    // depend on the map's order.
    for (const auto& [id, row] : systems)
        if (ascii_iequals(row.name, name) && (!found || id < *found)) found = id;
    return found;
}

Result<FoundPlace> place_by_system_name(std::string_view typed) {
    const std::string_view name = trim_white_space(typed);
    if (name.empty()) return fail(std::string(kTypeSystemOrPilotText));
    auto systems = systems_cache();
    if (!systems) return fail(std::string(kStarMapNotDownloadedText));
    auto id = system_named(*systems, name);
    if (!id) return fail(fmt::format(fmt::runtime(kNoSystemCalledText), name));
    return FoundPlace{*id, *id, false};
}

Result<FoundPlace> place_of_pilot(int64_t pilot) {
    auto client = core::esi_client_for_character(pilot);
    if (!client) return fail(whereabouts_failed(client.error()));
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/location", pilot));
    if (!reply) return fail(whereabouts_failed(reply.error()));
    // A missing id reads as 0, so without a system there is no place to save, whatever else the
    // reply holds.
    const int64_t system = json_i64_or_zero(*reply, "solar_system_id");
    if (system <= 0) return fail(std::string(kNoPilotLocationText));
    const int64_t structure = json_i64_or_zero(*reply, "structure_id");
    const int64_t station = json_i64_or_zero(*reply, "station_id");
    if (structure > 0) return FoundPlace{structure, system, true};
    if (station > 0) return FoundPlace{station, system, true};
    return FoundPlace{system, system, false};
}

// Without the systems table, or for a system with no name there, a docked pilot's place is called
// "Place (docked)".
std::string default_place_name(const FoundPlace& place) {
    std::string out(kUnnamedPlaceText);
    if (auto systems = systems_cache())
        if (auto it = systems->find(place.system_id); it != systems->end() && !it->second.name.empty())
            out = it->second.name;
    if (place.docked) out += kDockedSuffix;
    return out;
}

}  // namespace

Status add_bookmark(std::string_view name, int64_t location_id, int64_t system_id) {
    const std::string_view trimmed = trim_white_space(name);
    if (system_id <= 0 || location_id <= 0 || trimmed.empty()) return fail(std::string(kBookmarkNeedsAllText));
    auto lock = setting_edit_lock(kBookmarksKey);
    // Text that isn't JSON or a value that isn't a list holds no bookmarks to
    // keep; a database that can't be read might, so that fails.
    auto stored = core::setting_get(core::db_path(), kBookmarksKey);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const json::array current = *stored && (*stored)->is_array() ? (*stored)->get_array() : json::array();
    // The first text is the location id behind "c:", so location 42 gives "c:42"; the closing true
    // marks the place as saved, which is what earns it a Remove button on the screen.
    const domain::Destination place{fmt::format("c:{}", location_id), std::string(trimmed),
                                    std::string(domain::kMyBookmarksGroup), "", location_id, system_id, true};
    return settings_set(kBookmarksKey, domain::bookmark_from_form(current, place));
}

Result<std::string> add_place(int64_t pilot, std::string_view system, std::string_view name) {
    // Either TRY returns the finder's error text from here, so nothing is stored for a place that
    // wasn't found.
    const FoundPlace place = pilot == 0 ? TRY(place_by_system_name(system)) : TRY(place_of_pilot(pilot));
    std::string shown(trim_white_space(name));
    if (shown.empty()) shown = default_place_name(place);
    TRY_VOID(add_bookmark(shown, place.location_id, place.system_id));
    return fmt::format(fmt::runtime(kAddedText), shown);
}

}  // namespace vantrel::app
