// The pictures of Local the watch keeps for the player and problem reports:
// sealed BMP files "{kind}-{unix seconds}.pic" in logs/local watch, a number
// kept per kind. The pilot read keeps "blind" and "alarm" pictures, the Local
// model "model" ones; the start-up sealing and `local-pictures` read them.
#pragma once
#include "core/storage/config.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr size_t kKeepBlindPictures = 20;
inline constexpr size_t kKeepAlarmPictures = 20;
inline constexpr size_t kKeepModelPictures = 100;

inline constexpr std::string_view kPictureNotKeptText = "local watch: picture not kept, it couldn't be encrypted: ";

// The data folder's logs/local watch.
fs::path local_watch_dir();

// The folder of the user's temporary folder that older builds left plain
// pictures in.
inline constexpr std::string_view kTempPictureFolder = "Vantrel local watch";

// At the watch's start: every plain ".bmp" picture of local_watch_dir is
// written again sealed as ".pic" under the same name and deleted once the
// sealed copy reads back the same; a picture that fails any step stays as it
// is. Then the ".bmp" entries of the temporary folder's kTempPictureFolder are
// deleted, uncounted. Gives how many were sealed and deleted.
size_t seal_kept_pictures();

// Writes the picture sealed as "{kind}-{whole seconds of now}.pic" (a picture
// kept in the same second replaces the one before), then deletes the oldest
// pictures of that kind while more than `keep` are there. Never fails: a
// picture that can't be sealed is deleted and logged at WARN.
void keep_local_picture(std::string_view kind, std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                        size_t keep, double now = core::unix_now_f64());

}  // namespace vantrel::app
