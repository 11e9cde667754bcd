// The update check: the update server's address, the HTTP settings every update
// request uses, the check that reads the release feed and keeps what it found in
// memory (the last check, the pending release), the user's on/off switch, and
// the per-version update folders with their clean-up. The update-check job and
// POST /update/check run the check; the Updates panel and the installer read its
// result, and the shell's update line gets the pending release from it.
#pragma once
#include "base/result.hpp"
#include "core/http/http_client.hpp"
#include "domain/update/release_feed.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::Release;

inline constexpr std::string_view kUpdateUrlVar = "VANTREL_UPDATE_URL";
inline constexpr std::string_view kUpdateLogTarget = "vantrel::update";
inline constexpr std::string_view kUpdatesSetting = "updates";
inline constexpr std::size_t kFeedLimit = 65'536;

inline constexpr std::string_view kFeedTooBigText = "The update feed is far bigger than it should be.";
inline constexpr std::string_view kFeedNotJsonPrefix = "The update feed isn't JSON: ";
inline constexpr std::string_view kChecksOnText = "Update checks are on.";
inline constexpr std::string_view kChecksOffText = "Update checks are off.";

// What the last check of this process found; never written to disk.
struct UpdateCheckState {
    std::optional<Release> release;
    double checked_at = 0;              // Unix seconds with the fraction; 0 before 1970
    std::optional<std::string> error;   // the check ended early with this text
};

// The build's own update address: the build setting, empty in a build without one.
std::string_view built_in_update_address();

// VANTREL_UPDATE_URL when set (a value that isn't UTF-8 counts as unset), else
// the built-in address; trimmed. None when empty or when it fails the address rule.
std::optional<std::string> update_address();

// The client every update request goes through: User-Agent "vantrel/0.7.23".
Result<std::shared_ptr<core::HttpClient>> update_http_client();

// GET with the update client's settings: a new connection, 120 s to connect and
// at most 120 s without a byte, no redirects followed (a 3xx is the answer), at
// most `max_body` bytes (more fails with core's kHttpBodyTooLarge); the feed's
// Accept header when `feed`. A status from 400 to 599 fails with "HTTP status {n}".
Result<std::string> update_get(std::string url, std::size_t max_body, bool feed);

// "Vantrel update" in the user's cache folder, and the folder of one version in it.
std::filesystem::path update_root();
std::filesystem::path update_folder(std::string_view name);

// Removes every version folder (never a link) whose version is not newer than
// this build; anything else stays, and no error is reported.
void clean_old_update_folders();

// Reads the feed and replaces the stored state, unless this build has no update
// address or (without force) the user switched checks off. The first call of
// the process cleans old update folders first, in every case.
void update_check_run(bool force);

std::optional<Release> pending_release();
std::optional<UpdateCheckState> last_update_check();

// On unless the `updates` setting is an object whose `check` is false; a
// settings store that can't be read counts as on.
bool update_checks_on();
// Stores {"check": on}; answers kChecksOnText or kChecksOffText, or the store's error text.
Result<std::string> set_update_checks(bool on);

// Tests: forgets the stored state and runs the clean-up again on the next check.
void reset_update_check_for_tests();

}  // namespace vantrel::app
