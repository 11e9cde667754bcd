// Installing the pending release: its checksum file and zip downloaded from the
// update server only, the zip's SHA-256 and release signature verified before
// anything touches disk, the zip unpacked into its update folder, and the
// installer script from the zip started to replace and restart the program.
// POST /update/install runs it on a blocking task.
#pragma once
#include "base/result.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::size_t kChecksumLimit = 4'096;
inline constexpr std::size_t kZipLimit = 209'715'200;   // 200 MiB
inline constexpr std::string_view kInstallerScript = "install-user.sh";

inline constexpr std::string_view kNothingPendingText = "No update is waiting. Check again first.";
inline constexpr std::string_view kAlreadyInstallingText = "An update is already being installed.";
inline constexpr std::string_view kNotOnUpdateServerPrefix = "Refusing a download that isn't https on the update server: ";
inline constexpr std::string_view kDownloadFailedPrefix = "Download failed: ";
inline constexpr std::string_view kDownloadTooBigText = "The download is far bigger than a release should be.";
inline constexpr std::string_view kNoHashText = "The release's .sha256 file has no hash in it.";
inline constexpr std::string_view kHashMismatchText =
    "The download doesn't match the release's SHA-256, so it wasn't installed.";
inline constexpr std::string_view kNotSignedText =
    "This update isn't signed by Vantrel's release key, so it wasn't installed.";
inline constexpr std::string_view kInstallerStartPrefix = "Couldn't start the installer: ";

std::string update_missing_text(std::string_view name);   // "The update is missing {name}."
std::string installing_text(std::string_view version);     // "Installing {v}. Vantrel closes and ..."

// The bytes at the address, which must be on the update server (the address
// rule against update_address), at most `most_bytes` of them.
Result<std::string> download_release_file(std::string_view address, std::size_t most_bytes);

// Installs pending_release(), checked against `public_key` (the route passes
// built_in_release_key()). Success leaves the installing flag set for the rest
// of the process; every failure clears it and leaves the release pending.
Result<std::string> install_update(std::string_view public_key);

// Tests: called once the zip is downloaded, before anything else is done with it.
void set_after_zip_download_hook_for_tests(std::function<void()> hook);
// Tests: clears the installing flag.
void reset_install_for_tests();

}  // namespace vantrel::app
