// The Window Layouts screen (/layouts): the template pilot's choice, each
// other pilot's key windows against the template's (how many match, what
// differs), who is logged in, when each file was saved, the copy form with a
// checkbox per logged-out pilot and a Restore button where a backup is kept.
// The screen table renders it.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoPilotsParagraph = "Add a character on EVE access first.";

// The screen's content; never fails. The game client windows are listed
// once, and every settings file is read once.
std::string render_window_layouts();

}  // namespace vantrel::app
