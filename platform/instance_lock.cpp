#include "platform/instance_lock.hpp"

#include "platform/data_protection.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

namespace vantrel::platform {

namespace fs = std::filesystem;

std::string instance_lock_name(bool home_set, std::uint16_t port) {
    if (!home_set) return std::string(kInstanceLockName);
    return fmt::format("{}-test-{}", kInstanceLockName, port);
}

fs::path instance_lock_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::error_code ec;
        if (fs::is_directory(runtime, ec)) return runtime;
    }
    return seal_key_path().parent_path();
}

Result<std::optional<FileLock>> take_instance_lock(const fs::path& folder, std::string_view name) {
    if (folder.empty()) return fail_os("There is no folder to keep the instance lock in.", ENOENT);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return fail_os(fmt::format("{}: {}", folder.string(), ec.message()), ec.value());
        ::chmod(folder.c_str(), 0700);
    }
    const fs::path file = folder / fs::path(name);
    auto lock = try_lock_file(file);
    if (lock) return std::optional<FileLock>(std::move(*lock));
    if (lock.error().is_os(EWOULDBLOCK)) return std::optional<FileLock>();
    return std::unexpected(lock.error().retold(fmt::format("{}: {}", file.string(), lock.error().text)));
}

}  // namespace vantrel::platform
