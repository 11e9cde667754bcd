// The Probe Scanner paste of the `/map/sigs` form and the one merge that it and
// the scan watch's results share: ids the game now shows whole replace the
// shortened ones, pasted rows keep the stored details they lack, code, note and
// first sighting, every row of one paste gets one stamp, and the chain's links
// of the system follow (app/wormhole/paste_links). Each gives the player's
// one-line note.
#pragma once
#include "app/wormhole/paste_links.hpp"
#include "base/result.hpp"
#include "domain/wormhole/bookmarks.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoSignatureRowsText = "That paste had no signature rows.";

// The paste action: the text's signature rows merged into the system's at the
// chain clock's now, a paste of two or more rows counting as the whole list.
// The tracker's links are reloaded whatever the merge gave.
Result<std::string> paste_signatures_task(int64_t system_id, std::string_view text, const ChainNotice& notice);

// `pasted` holds distinct ids in paste order; `full` says it is the system's
// whole scanner list, so the stored rows it lacks are named and their holes
// marked probably collapsed. Gives "Saved {n} signature(s)." and what changed;
// a database failure ends it with its text, keeping what was written.
Result<std::string> store_pasted_signatures(const std::filesystem::path& db_path, int64_t system_id,
                                            std::span<const Sig> pasted, bool full, double now,
                                            const ChainNotice& notice);

}  // namespace vantrel::app
