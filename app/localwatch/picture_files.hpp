// Listing a folder's entries in a fixed order: every path a folder listing
// yields, and the picture files of one extension sorted by name. The kept
// Local pictures, the watch's start-up sealing, the game-settings reader and
// the Local model's lesson files list their folders with these.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

// The full path of every entry the listing yields, in listing order; an entry
// the listing can't read ends the list there.
std::vector<fs::path> dir_entry_paths(fs::directory_iterator listing);

// The paths in `folder` whose extension (after the file name's last dot, a
// leading dot not counting) is `extension` byte for byte, sorted by path
// component by component, byte for byte. Empty when the folder can't be read.
std::vector<fs::path> list_picture_files(const fs::path& folder, std::string_view extension);

}  // namespace vantrel::app
