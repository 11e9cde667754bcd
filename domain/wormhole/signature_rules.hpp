// Rules of the signatures store that need no database: reading a wormhole code
// the pilot typed ("wormhole k162" is K162) and which rows the latest full paste
// of a system left out. app/wormhole/signatures_store applies them; the
// signature paste reads codes the same way.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain::wormhole {

// Blanks at both ends go and a to z become capitals; a text of 8 bytes or more
// must begin "WORMHOLE", which goes with the blanks after it. What is left is a
// code only as a capital letter and three digits.
std::optional<std::string> normalize_wormhole_code(std::string_view text);

// The stamp of the system's latest full paste, given every row's `pasted_at`:
// the newest stamp when at least two rows carry it, else 0 (a paste of a single
// row says nothing of the others). NaN stamps are passed over. A row is missing
// when this is later than its own stamp.
double latest_full_paste(std::span<const double> pasted_at);

}  // namespace vantrel::domain::wormhole
