/*
 * Finds the user's folders from environment variables, falling back on the password database and
 * on fixed paths below the home folder. The folders are only named: nothing here creates them or
 * checks that they exist.
 */
#include "platform/user_folders.hpp"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace vantrel::platform {

std::filesystem::path user_home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size. The strings `pw`
    // points to live in this buffer, so the path is built from pw_dir before it goes.
    std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

std::filesystem::path user_cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
    return user_home_folder() / ".cache";
}

std::filesystem::path local_app_data_folder() {
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME"})
        if (const char* folder = std::getenv(name); folder && *folder) return folder;
    return user_home_folder() / ".local" / "share";
}

std::optional<std::filesystem::path> game_local_app_data_dir() {
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !*local) return std::nullopt;
    return std::filesystem::path(local);
}

}  // namespace vantrel::platform
