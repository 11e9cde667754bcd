#include "platform/file_lock.hpp"

#include "platform/private_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace vantrel::platform {

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

void FileLock::release() {
    // Closing the only descriptor of the open file description drops the flock.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

namespace {

std::unexpected<Error> system_fail(int err) { return fail_os(std::system_category().message(err), err); }

Result<FileLock> lock_with(const std::filesystem::path& path, int operation) {
    int fd = open_private_file(path, O_WRONLY);
    if (fd < 0) return system_fail(errno);
    FileLock lock(fd);
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) return fail_os(std::string(kLockHeldText), EWOULDBLOCK);
        return system_fail(err);
    }
    return lock;
}

}  // namespace

Result<FileLock> try_lock_file(const std::filesystem::path& path) { return lock_with(path, LOCK_EX | LOCK_NB); }

Result<FileLock> lock_file(const std::filesystem::path& path) { return lock_with(path, LOCK_EX); }

}  // namespace vantrel::platform
