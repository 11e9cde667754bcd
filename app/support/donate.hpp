// The donate action: copies the support character's name to the clipboard,
// opens its information window in the client of one of the player's pilots
// through ESI and brings that client to the front, and otherwise tells the
// player how to give ISK by hand. POST /support/donate runs it.
#pragma once
#include "app/pagekit/handler_frame.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/support/donate_choice.hpp"

#include <span>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kDonateLogTarget = "vantrel::support";

// One per pilot, in the order given: may open windows when logged in and
// holding the window scope.
std::vector<domain::DonateCandidate> donate_candidates(std::span<const core::Character> pilots);

// Blocks (clipboard, files, ESI, the display): run on a blocking task. Fails
// (ok false) only without a verified support character.
ActionOutcome donate_open_info();

}  // namespace vantrel::app
