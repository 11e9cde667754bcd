/*
 * Asks ESI to open an item's market window in a pilot's running game client, then brings that
 * client to the front. The steps run from cheap local checks to the network call: load the
 * characters, choose the pilot, check the login and its scope, get a client, send the request. The
 * first step that fails ends the action with its own message for the user.
 */
#include "app/market/market_window.hpp"

#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "platform/window_raise.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace vantrel::app {

namespace {

// A given name must match exactly and has no fallback, so an unknown name never acts for another
// pilot. With an empty name the first trader wins, then the first main; with neither, nothing is
// returned.
std::optional<core::Character> choose_pilot(const std::vector<core::Character>& pilots, std::string_view name) {
    const auto first = [&](auto pred) -> std::optional<core::Character> {
        const auto it = std::ranges::find_if(pilots, pred);
        if (it == pilots.end()) return std::nullopt;
        return *it;
    };
    if (!name.empty()) return first([&](const core::Character& c) { return c.name == name; });
    if (auto trader = first([](const core::Character& c) { return c.role == "trader"; })) return trader;
    return first([](const core::Character& c) { return c.main; });
}

}  // namespace

std::string open_window_grant_text(std::string_view pilot) {
    return fmt::format("{} can open a market window after you grant it on EVE access.", pilot);
}
std::string pilot_login_unusable_text(std::string_view pilot) { return fmt::format("Couldn't use {}'s login.", pilot); }
std::string opened_in_client_text(std::string_view pilot) { return fmt::format("Opened in {}'s client.", pilot); }
std::string open_failed_text(std::string_view esi_text) { return fmt::format("Couldn't open it: {}", esi_text); }

GameActionOutcome ui_open_market_details(std::string_view pilot_name, int64_t type_id) {
    auto store = core::load_characters();
    if (!store) return {std::string(kNoCharacterFileText)};
    const auto pilot = choose_pilot(core::list_characters(*store), pilot_name);
    if (!pilot) return {std::string(kUnknownCharacterText)};
    // Checked before a client is requested, so a missing grant gets its own text and is the one
    // outcome with the third field set.
    if (pilot->needs_relogin || !core::has_scope(*pilot, kOpenWindowScope))
        return {open_window_grant_text(pilot->name), false, true};

    auto client = core::esi_client_for_character(pilot->character_id);
    if (!client) return {pilot_login_unusable_text(pilot->name)};
    // Opening a window twice does no harm, so a server error may be asked again.
    auto sent = core::esi_post_json(*client, kOpenWindowPath, boost::json::object{},
                                    {{"type_id", fmt::format("{}", type_id)}});
    if (!sent) return {open_failed_text(core::esi_error_text(sent.error()))};
    // Raised only after ESI accepted the request, so a failure doesn't pull the user out of the
    // page that shows the message.
    platform::raise_game_client(pilot->name);
    return {opened_in_client_text(pilot->name), true};
}

}  // namespace vantrel::app
