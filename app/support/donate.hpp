// The donate action: copies the support character's name to the clipboard,
// opens its information window in the client of one of the player's pilots
// through ESI and brings that client to the front, and otherwise tells the
// player how to give ISK by hand. POST /support/donate runs it.
#pragma once
#include "app/pagekit/handler_frame.hpp"

namespace vantrel::app {

inline constexpr std::string_view kDonateLogTarget = "vantrel::support";

// Blocks (clipboard, files, ESI, the display): run on a blocking task. Fails
// (ok false) only without a verified support character.
ActionOutcome donate_open_info();

}  // namespace vantrel::app
