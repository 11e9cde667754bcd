// Which of the player's pilots opens the support character's information
// window in the game: one with a client open, main pilots first, that may open
// windows; and every text the donate action answers with. The donate action
// calls these.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kOpenWindowScope = "esi-ui.open_window.v1";
inline constexpr std::string_view kNoOneToDonateText = "There's no one to donate to yet.";
inline constexpr std::string_view kCouldNotReachGameText = "Couldn't reach the game.";
// Longer names are not put on the clipboard.
inline constexpr size_t kDonateCopyLimit = 500;

struct DonateCandidate {
    std::string name;
    bool main = false;
    bool may_open_windows = false;   // logged in, and holding the window scope
};

struct DonatePick {
    enum class Kind { Chosen, NoneMayOpenWindows, NoClientOpen };
    Kind kind = Kind::NoClientOpen;
    size_t index = 0;   // the chosen pilot, or the first with an open client
};

// Among the candidates whose name matches an open client's (both trimmed,
// ASCII case ignored), main pilots first and the order kept otherwise: the
// first that may open windows.
DonatePick pick_donate_pilot(std::span<const DonateCandidate> candidates, std::span<const std::string> client_names);

// `Copied "{name}". `
std::string donate_copied_prefix(std::string_view support_name);
std::string donate_instructions(std::string_view support_name);
std::string donate_access_hint(std::string_view pilot_name);
std::string donate_done_text(std::string_view support_name, std::string_view pilot_name);

}  // namespace vantrel::domain
