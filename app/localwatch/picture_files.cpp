#include "app/localwatch/picture_files.hpp"

#include <algorithm>
#include <system_error>

namespace vantrel::app {

namespace {

// The text after the file name's last dot; false for a name without a dot or
// whose only dot is its first character.
bool has_extension(const fs::path& path, std::string_view extension) {
    const std::string name = path.filename().native();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return std::string_view(name).substr(dot + 1) == extension;
}

}  // namespace

std::vector<fs::path> dir_entry_paths(fs::directory_iterator listing) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (; listing != fs::directory_iterator(); listing.increment(ec)) {
        if (ec) break;
        out.push_back(listing->path());
    }
    return out;
}

std::vector<fs::path> list_picture_files(const fs::path& folder, std::string_view extension) {
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    if (ec) return {};
    std::vector<fs::path> out;
    for (auto& path : dir_entry_paths(std::move(listing)))
        if (has_extension(path, extension)) out.push_back(std::move(path));
    std::stable_sort(out.begin(), out.end());
    return out;
}

}  // namespace vantrel::app
