#include "platform/private_files.hpp"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::platform {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> system_fail(int err) { return fail_os(std::system_category().message(err), err); }

}  // namespace

Status create_private_folders(const fs::path& dir) {
    // The missing folders, from the deepest up to the first that exists.
    std::vector<fs::path> missing;
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return system_fail(ENOTDIR);
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kPrivateFolderMode) != 0) {
            // Another thread or process made it in the meantime: theirs to set.
            if (errno == EEXIST) continue;
            return system_fail(errno);
        }
        // mkdir's mode passes through the umask; this one does not.
        ::chmod(it->c_str(), kPrivateFolderMode);
    }
    return ok();
}

Status create_own_private_folder(const fs::path& dir) {
    if (auto made = create_private_folders(dir); !made) return made;
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return system_fail(errno);
    if (S_ISLNK(st.st_mode)) return system_fail(ELOOP);
    if (!S_ISDIR(st.st_mode)) return system_fail(ENOTDIR);
    if (st.st_uid != ::geteuid()) return system_fail(EPERM);
    return ok();
}

int open_private_file(const fs::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        const int saved = errno;
        ::fchmod(fd, kPrivateFileMode);
        errno = saved;
    }
    return fd;
}

}  // namespace vantrel::platform
