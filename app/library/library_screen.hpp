// The Library screen: one fixed page body (assets/library.html) whose script
// draws the lists, search, filters, index and entry pages in the browser from
// /library/state and /library/data. The server fills nothing into it, so every
// /library address gets the same bytes; the dispatcher puts the note banner in front.
#pragma once
#include "app/pagekit/screens.hpp"

#include <string>

namespace vantrel::app {

inline constexpr std::string_view kLibraryPageAsset = "library.html";

// The page body, byte for byte.
std::string render_library_screen();

// Registers it as the screen `library`.
void add_library_screen(ScreenTable& screens);

}  // namespace vantrel::app
