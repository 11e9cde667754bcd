// The facts a live preview of a game window shows under its pilot's name:
// where the pilot is (with the system's security), in what ship, and whether a
// new login or the skill queue needs attention. The tracker's live reading comes
// first, the character pages' pilot summary after it. The desktop previews call
// character_preview_status with the name from the window's title.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLogInAgainStatus = "log in again";

struct PreviewStatus {
    std::optional<double> security;   // when the universe map knows the system
    std::string system;               // empty when unknown
    std::string ship;
    std::string status;               // "log in again", "queue paused", "queue empty" or empty
    bool operator==(const PreviewStatus&) const = default;
};

// The name is matched exactly (case counts) against the logged-in characters;
// every source that is missing leaves its fields empty. Never fails.
PreviewStatus character_preview_status(std::string_view name);

}  // namespace vantrel::app
