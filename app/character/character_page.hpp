// The character screen of a signed-in pilot: the overview (key figures, notices,
// queue, attributes, and the panel of its role) and the skills tab from the
// pilot's summary; the assets, alerts, loyalty, contracts and fittings tabs
// from ESI. The screen dispatcher calls it for the "character" key;
// add_character_routes puts it there.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

// The queue table shows no more entries than this.
inline constexpr size_t kQueueRowsShown = 8;

// The content of one tab; never fails: a summary that can't be had becomes the
// "Character" panel with its reason, whatever the tab. `refresh` reads ESI anew.
// A tab this screen doesn't draw shows the overview.
std::string render_character_page(int64_t character_id, std::string_view tab, bool refresh);

// Registers the character screen with the dispatcher.
void add_character_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
