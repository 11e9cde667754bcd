/*
 * Makes folders and files with owner-only modes and checks ownership before trusting a folder's
 * place. Modes are set a second time after creation, because the umask can take bits away from the
 * mode given to mkdir or open. Failures come back as an Error with the errno, except that
 * open_private_file leaves errno set and remove_own_folder_entries only counts.
 */
#include "platform/private_files.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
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
    // With only /a present, /a/b/c collects /a/b/c and then /a/b; the loop below runs backwards so
    // that each parent exists before its child. A relative path ends at its empty parent, the root
    // at being its own parent.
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
    // The stat in create_private_folders follows links, so a link to an existing folder passes
    // there; lstat looks at the link itself.
    if (::lstat(dir.c_str(), &st) != 0) return system_fail(errno);
    if (S_ISLNK(st.st_mode)) return system_fail(ELOOP);
    if (!S_ISDIR(st.st_mode)) return system_fail(ENOTDIR);
    if (st.st_uid != ::geteuid()) return system_fail(EPERM);
    return ok();
}

size_t remove_own_folder_entries(const fs::path& dir, std::string_view extension) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return 0;
    }
    // The listing reads through its own copy of the descriptor; the deletes go
    // through the one opened above.
    const int list_fd = ::dup(fd);
    DIR* listing = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
    if (!listing) {
        // Only a successful fdopendir takes over list_fd, which closedir then closes; here it is
        // still this function's.
        if (list_fd >= 0) ::close(list_fd);
        ::close(fd);
        return 0;
    }
    // Names are gathered first so that the folder doesn't change while readdir walks it.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing)) {
        const std::string_view name(e->d_name);
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0) continue;
        if (name.substr(dot + 1) == extension) names.emplace_back(name);
    }
    ::closedir(listing);
    size_t removed = 0;
    for (const auto& name : names)
        if (::unlinkat(fd, name.c_str(), 0) == 0) ++removed;
    ::close(fd);
    return removed;
}

int open_private_file(const fs::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        // A failed fchmod would overwrite errno although the open succeeded.
        const int saved = errno;
        ::fchmod(fd, kPrivateFileMode);
        errno = saved;
    }
    return fd;
}

}  // namespace vantrel::platform
