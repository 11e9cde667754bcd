/*
 * Stores pictures encrypted and limits how many of each kind pile up. New pictures go through
 * keep_local_picture, which writes one and then trims its kind; seal_kept_pictures converts plain
 * files left in the same folder. File errors are logged or passed over, not thrown on to the
 * watch.
 */
#include "app/localwatch/kept_pictures.hpp"

#include "app/localwatch/picture_files.hpp"
#include "base/utf8.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "domain/localwatch/pictures.hpp"
#include "platform/private_files.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <system_error>

namespace vantrel::app {

namespace {

constexpr std::string_view kLog = "vantrel::localwatch";

// With 23 pictures and a keep of 20, indexes 0 to 2 are removed. The index stops at the list's
// size at the latest, so the unsigned subtraction can't wrap.
void enforce_retention(const fs::path& dir, std::string_view kind, size_t keep) {
    const std::string prefix = std::string(kind) + "-";
    std::vector<fs::path> mine;
    for (auto& path : list_picture_files(dir, "pic")) {
        const std::string name = path.filename().native();
        if (is_valid_utf8(name) && name.starts_with(prefix)) mine.push_back(std::move(path));
    }
    // Names differ only in their seconds, so the first in path order is the oldest.
    for (size_t i = 0; mine.size() - i > keep; ++i) {
        // A file that can't be removed is passed over, and the loop still moves on to the next.
        std::error_code ec;
        fs::remove(mine[i], ec);
    }
}

}  // namespace

fs::path local_watch_dir() { return core::config()->home_dir / "logs" / "local watch"; }

size_t seal_kept_pictures() {
    size_t sealed = 0;
    for (const fs::path& bmp : list_picture_files(local_watch_dir(), "bmp")) {
        auto plain = core::read_whole_file(bmp);
        if (!plain) continue;
        fs::path pic = bmp;
        pic.replace_extension("pic");
        if (!core::write_sealed_file(pic, *plain)) continue;
        // The plain picture is the only other copy, so it goes only after the sealed one has been
        // read back equal.
        auto back = core::read_sealed_file_strict(pic);
        if (!back || *back != *plain) continue;
        std::error_code ec;
        if (fs::remove(bmp, ec) && !ec) ++sealed;
    }
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (!ec) platform::remove_own_folder_entries(temp / kTempPictureFolder, "bmp");
    return sealed;
}

void keep_local_picture(std::string_view kind, std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                        size_t keep, double now) {
    const fs::path dir = local_watch_dir();
    if (!platform::create_private_folders(dir)) return;
    // The range check keeps the cast defined: a negative, huge or NaN time becomes 0, while 1000.9
    // becomes 1000.
    const uint64_t seconds = now > 0 && now < 1e18 ? static_cast<uint64_t>(std::floor(now)) : 0;
    const fs::path path = dir / fmt::format("{}-{}.pic", kind, seconds);
    const auto bmp = domain::localwatch::bmp_encode_24(pixels, width, height);
    // An empty encoding means the caller's bytes were short: there is no picture to keep.
    if (!bmp.empty()) {
        const std::string_view bytes(reinterpret_cast<const char*>(bmp.data()), bmp.size());
        if (auto written = core::write_sealed_file(path, bytes); !written) {
            core::log_warn(kLog, "{}{}", kPictureNotKeptText, written.error().text);
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
    // Runs even when nothing was written, so the limit holds after a failed picture too.
    enforce_retention(dir, kind, keep);
}

}  // namespace vantrel::app
