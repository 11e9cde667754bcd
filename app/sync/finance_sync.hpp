// The wallet archive: every pilot's wallet journal and market transactions kept in
// the user database, with the day's net-worth snapshot and the PLEX history taken
// in the same run. The finance-sync job and the finances page's sync button call it.
#pragma once
#include "core/storage/characters_file.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kCharacterFileUnreadText = "Couldn't open the character file.";
inline constexpr std::string_view kWalletArchiveUpdatedText = "Wallet archive updated.";
// ESI's page of wallet transactions: a full page may have more behind it.
inline constexpr size_t kTransactionsPage = 2500;

// "{name}: not read, press Update on EVE for them on EVE access."
std::string not_read_text(std::string_view name);

// One run for every pilot, one after the other; a second caller waits for the
// first run to end. Gives the problem texts in the order they arose (empty when
// everything was read).
std::vector<std::string> finance_sync();

}  // namespace vantrel::app
