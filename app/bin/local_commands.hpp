// The console's two Local watch commands. `local-check` walks each running
// client through the watch's steps in the foreground (the pilot, the saved
// Local place, the client area, the box and member list in a few pictures,
// the rows, the names), one line a step, so the first that goes wrong shows;
// given a folder it leaves the first picture of each client and its Local cut
// out there. `local-pictures` unseals the watch's kept pictures into a folder.
// Both leave plain pictures of the player's screen behind, so every file is
// the owner's alone (0600, folders 0700) and written under a temporary name
// first: a link planted at a picture's name is replaced, never followed.
#pragma once
#include "app/bin/console.hpp"
#include "app/bin/window_checks.hpp"
#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

inline constexpr std::string_view kNoClientRunningText = "no EVE client running\n";
inline constexpr uint32_t kLocalCheckFrames = 5;
inline constexpr std::chrono::milliseconds kLocalCheckFrameGap{250};

// The report for `frames` pictures of each client (at least one is taken);
// it never fails. Failures to write the pictures into `folder` are silent.
std::string local_check_report(const WindowCheckDesk& desk, const PilotMap& pilots, uint32_t frames,
                               const std::optional<std::filesystem::path>& folder);

// Writes `bytes` as `folder`/`name`: the owner's alone, through a temporary
// name renamed over the target.
Status write_plain_picture(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// Every kept ".pic" of the watch's folder, unsealed, as a ".bmp" of the same
// name in `folder` (made first, with its parents). The first failure ends it;
// what was written before stays.
Result<size_t> local_pictures(const std::filesystem::path& folder);

int run_local_check(Args args, Streams io);
int run_local_pictures(Args args, Streams io);

}  // namespace vantrel::app::cli
