/*
 * Chooses a pilot in two passes, first narrowing to those with an open client, then looking for
 * permission, and builds the messages around that choice. The result's kind tells a missing client
 * from a missing permission.
 */
#include "domain/support/donate_choice.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>

namespace vantrel::domain {

DonatePick pick_donate_pilot(std::span<const DonateCandidate> candidates, std::span<const std::string> client_names) {
    // Holds positions rather than candidates, so the returned index still fits the caller's list
    // after sorting.
    std::vector<size_t> open;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string_view name = trim_white_space(candidates[i].name);
        const bool has_client = std::any_of(client_names.begin(), client_names.end(), [&](const std::string& client) {
            return ascii_iequals(trim_white_space(client), name);
        });
        if (has_client) open.push_back(i);
    }
    if (open.empty()) return {DonatePick::Kind::NoClientOpen, 0};
    // Stable, so equals keep the caller's order. Permission outweighs being main: if main pilot B
    // may not open windows but A may, A is chosen.
    std::stable_sort(open.begin(), open.end(),
                     [&](size_t a, size_t b) { return candidates[a].main && !candidates[b].main; });
    for (size_t i : open)
        if (candidates[i].may_open_windows) return {DonatePick::Kind::Chosen, i};
    // The list is not empty here, and its front is a main pilot if one has a client open.
    return {DonatePick::Kind::NoneMayOpenWindows, open.front()};
}

std::string donate_copied_prefix(std::string_view support_name) {
    return "Copied \"" + std::string(support_name) + "\". ";
}

std::string donate_instructions(std::string_view support_name) {
    return "In game, search for " + std::string(support_name) +
           ", open their info, right-click the portrait and choose Give Money. Thank you!";
}

// The leading space lets this follow another sentence directly.
std::string donate_access_hint(std::string_view pilot_name) {
    return " (To open it for you next time, update " + std::string(pilot_name) + "'s access on EVE access.)";
}

std::string donate_done_text(std::string_view support_name, std::string_view pilot_name) {
    return std::string(support_name) + "'s info is open in " + std::string(pilot_name) +
           "'s client: right-click the portrait and choose Give Money. Thank you!";
}

}  // namespace vantrel::domain
