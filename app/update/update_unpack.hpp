// Unpacking a verified release zip from the bytes in memory (the same bytes the
// checksum and signature covered, never a re-read file) into the update
// folder's `files`. The installer calls it once the release has passed its checks.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kUnpackFailedText = "Couldn't unpack the update.";

// Refuses the whole zip with kUnpackFailedText, before anything is written, when
// it can't be read or any entry has an absolute name, a ".." part, or is a link
// or another kind of entry than a file or folder; so nothing lands outside
// `destination`. File modes are the entry's Unix modes within 0755 (0644 for
// entries without them). A file that can't be written gives "Couldn't unpack: "
// and the system's text.
Status unpack_update(std::string_view zip_bytes, const std::filesystem::path& destination);

}  // namespace vantrel::app
