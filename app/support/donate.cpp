/*
 * Prepares a by-hand text early and returns it, as a success, from each exit between finding the
 * support character and a completed ESI call, so trouble on the way still leaves the player
 * something to act on. Stored pilots become candidates, which are matched against the pilot names
 * of open game windows; that pick decides between plain instructions, instructions with an access
 * hint, and the ESI call.
 */
#include "app/support/donate.hpp"

#include "app/previews/window_focus.hpp"
#include "app/support/site_check.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "domain/support/donate_choice.hpp"
#include "platform/clipboard.hpp"
#include "platform/desktop/game_clients.hpp"

#include <boost/json/object.hpp>

namespace vantrel::app {

namespace {

// The info window opened in the pilot's client; the ESI failure's text otherwise.
std::optional<std::string> open_info_window(int64_t pilot_id, int64_t target_id) {
    auto client = core::esi_client_for_character(pilot_id);
    if (!client) return core::esi_error_text(client.error());
    auto sent = core::esi_post_json(*client, "/ui/openwindow/information", boost::json::object{},
                                    {{"target_id", std::to_string(target_id)}});
    if (!sent) return core::esi_error_text(sent.error());
    return std::nullopt;
}

}  // namespace

std::vector<domain::DonateCandidate> donate_candidates(std::span<const core::Character> pilots) {
    std::vector<domain::DonateCandidate> out;
    out.reserve(pilots.size());
    // No pilot is skipped, even one that may not open windows: donate_open_info uses the pick's
    // index on the pilots list itself.
    for (const auto& p : pilots) {
        out.push_back({p.name, p.main, !p.needs_relogin && core::has_scope(p, domain::kOpenWindowScope)});
    }
    return out;
}

ActionOutcome donate_open_info() {
    const auto support = site_config_cached().support;
    if (!support) return ActionOutcome::failure(std::string(domain::kNoOneToDonateText));

    std::string prefix;
    // The limits are tested before the copy, so an empty or overlong name leaves the clipboard
    // alone, and the prefix is set only when the copy succeeded.
    if (!support->name.empty() && support->name.size() <= domain::kDonateCopyLimit &&
        platform::copy_to_clipboard(support->name))
        prefix = domain::donate_copied_prefix(support->name);
    const std::string by_hand = prefix + domain::donate_instructions(support->name);

    std::vector<core::Character> pilots;
    if (auto store = core::load_characters()) pilots = core::list_characters(*store);
    const auto candidates = donate_candidates(pilots);
    std::vector<std::string> client_names;
    for (auto& c : platform::game_clients::list_top_level_windows())
        if (!c.pilot.empty()) client_names.push_back(std::move(c.pilot));

    const auto pick = domain::pick_donate_pilot(candidates, client_names);
    using Kind = domain::DonatePick::Kind;
    if (pick.kind == Kind::NoClientOpen) return ActionOutcome::success(by_hand);
    // Read after the NoClientOpen exit; the NoneMayOpenWindows case still needs the pilot, to name
    // it in the hint.
    const core::Character& pilot = pilots[pick.index];
    if (pick.kind == Kind::NoneMayOpenWindows)
        return ActionOutcome::success(by_hand + domain::donate_access_hint(pilot.name));

    if (auto failed = open_info_window(pilot.character_id, support->character_id)) {
        core::log_warn(kDonateLogTarget, "donate: open info failed: {}", *failed);
        return ActionOutcome::success(by_hand);
    }
    // ESI has already accepted the request here, so finding no window skips only the focus and the
    // outcome stays the same.
    if (auto window = platform::game_clients::find_window_by_title(pilot.name)) focus_window(*window);
    return ActionOutcome::success(prefix + domain::donate_done_text(support->name, pilot.name));
}

}  // namespace vantrel::app
