#include "platform/file_lock.hpp"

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

Result<FileLock> try_lock_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        return fail(std::system_category().message(err), err);
    }
    FileLock lock(fd);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) return fail(std::string(kLockHeldText), EWOULDBLOCK);
        return fail(std::system_category().message(err), err);
    }
    return lock;
}

}  // namespace vantrel::platform
