// The cosmic signatures of each system in the user database (`signatures`):
// pruning rows no paste renewed for 72 hours, listing a system's signatures
// with the mark for rows its latest full paste left out, and the two actions of
// the `/map/sigs` form besides the paste: setting a signature's wormhole code
// (carried over to the links that end at that signature) and forgetting the
// missing rows. The Map page, the system panel, the paste, the scanner results,
// the tracker and the link edits call them.
#pragma once
#include "base/result.hpp"
#include "domain/wormhole/bookmarks.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::wormhole::Sig;

// Rows whose `pasted_at` lies more than this before now are pruned.
inline constexpr double kSignatureKeepSeconds = 259200;   // 72 hours

inline constexpr std::string_view kStarMapNotLoadedText = "The star map isn't loaded yet.";
inline constexpr std::string_view kSignatureGoneText = "That signature is gone. Paste the scanner again.";
inline constexpr std::string_view kCodeClearedText = "Code cleared.";

// "{code} isn't a wormhole code (like B274 or K162)." with the text as sent.
std::string not_a_wormhole_code_text(std::string_view code);
// "No wormhole type {code} in CCP's data."
std::string no_wormhole_type_text(std::string_view code);
// "Saved {code}."
std::string code_saved_text(std::string_view code);
// "Removed {n} signature{s}."
std::string signatures_removed_text(size_t count);

// Deletes every system's rows last pasted more than 72 hours before `now`
// (exactly 72 hours stays). The error is the database's own text.
Status prune_signatures(const std::filesystem::path& db_path, double now);

// The system's signatures ordered by id, after a prune. `missing` is set on the
// rows older than the latest full paste, which needs two or more rows sharing
// the newest stamp. Never fails: any database failure gives fewer rows or none.
std::vector<Sig> list_signatures(const std::filesystem::path& db_path, int64_t system_id, double now);

// The "code" action. A blank code clears it; any other must read as a wormhole
// code the star map knows. The code also goes to each link that has this
// signature on this system's side, and the tracker's links are reloaded. Gives
// "Saved {code}." or "Code cleared.".
Result<std::string> set_signature_code(int64_t system_id, std::string_view sig_id, std::string_view code);

// The "remove_missing" action: deletes the system's rows its latest full paste
// left out, one by one. Gives "Removed {n} signature{s}.".
Result<std::string> signature_delete(int64_t system_id);

}  // namespace vantrel::app
