// The desktop program's one-copy lock: a flock on a per-user lock file named
// after the copy ("Vantrel", or "Vantrel-test-{port}" for a test home), kept for
// the life of the process. Called once by the desktop start-up.
#pragma once
#include "base/result.hpp"
#include "platform/file_lock.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

inline constexpr std::string_view kInstanceLockName = "Vantrel";

// "Vantrel", or "Vantrel-test-{port}" when VANTREL_HOME is set (empty or not), so
// that copies with their own home and port can run side by side.
std::string instance_lock_name(bool home_set, std::uint16_t port);

// XDG_RUNTIME_DIR when it names a folder, else the seal key's folder: both belong
// to the user alone, so another user can neither take nor fake the lock.
std::filesystem::path instance_lock_folder();

// The held lock, or nothing when another process holds it. The file is opened
// close-on-exec, so a browser started later cannot keep the lock alive. A missing
// folder is made (mode 0700).
Result<std::optional<FileLock>> take_instance_lock(const std::filesystem::path& folder, std::string_view name);

}  // namespace vantrel::platform
