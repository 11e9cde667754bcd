// The PLEX invest screen: what the price-cycle advice says now, the archived
// price with its levels and the player's trades, and the vault counts the
// player types in (the game doesn't expose the vault). The route table adds the
// screen and POST /plex/vault through add_plex_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"
#include "domain/plex/plex_advice.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPlexPanelTitle = "PLEX invest";
inline constexpr std::string_view kPlexTooShortHtml =
    "<p>Not enough archived PLEX history yet (needs 30 days). The hourly finance sync fills this from ESI.</p>";
inline constexpr std::string_view kVaultSaveFailedText = "Couldn't save the vault.";

// The KPI block and the chart of one advice.
std::string render_plex_advice(const domain::PlexAdvice& advice);

// The vault form over the signed-in pilots' accounts; empty when the characters
// file can't be read.
std::string render_plex_vault();

std::string render_plex_screen();

// The screen "plex" and POST /plex/vault.
void add_plex_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
