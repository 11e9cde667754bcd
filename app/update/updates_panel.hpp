// The Updates panel: the build's version, what the last update check found, a
// newer release's notes with its Install button, an earlier install that
// didn't work, and the buttons to check now and switch checks on or off.
// GET /update renders it on a blocking task, with the note an action left.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoUpdateAddressText =
    "This copy of Vantrel has no update address built in: updates come as a new zip from whoever gave it to you.";
inline constexpr std::string_view kNotCheckedText = "Not checked yet.";

// Reads the update address, the last check, the on/off setting and the pending
// release (with its folder's failed.txt); writes nothing and never fails.
std::string render_updates_panel(std::string_view note);

}  // namespace vantrel::app
