// The "Import a chain someone copied" form (`/map/import`): the links of a
// chain text that are still alive and newer than the player's own are written,
// the rest counted as skipped and each unreadable line named in the note.
// Nothing else is deleted. The text is another player's: data only.
#pragma once
#include "base/result.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNothingToImportText =
    "Nothing to import: paste the text from a chain's Copy button.";

// "Imported {n} wormhole(s)." with " {k} skipped: expired, or yours is as new."
// when some weren't written, then the problems of the lines that didn't read.
std::string imported_text(size_t written, size_t skipped);

// Fails without a star map, when no line reads (with the problems), or with the
// first save's failure (the links saved before it stay).
Result<std::string> import_chain_text(std::string_view text);

}  // namespace vantrel::app
