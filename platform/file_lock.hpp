// Exclusive whole-file locks carried by a lock file that stays in place (flock on
// an open descriptor). The lock belongs to the open handle, so two handles in one
// process exclude each other too, and it ends when the handle closes or the
// process dies. Used by the characters file's writers and the log's rotation.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <string_view>
#include <utility>

namespace vantrel::platform {

// The error text when another handle (in this or another process) holds the lock.
inline constexpr std::string_view kLockHeldText = "held by another process";

// An open lock file holding its lock; closing it (or destroying it) releases the lock.
class FileLock {
public:
    FileLock() = default;
    explicit FileLock(int fd) : fd_(fd) {}
    FileLock(FileLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    FileLock& operator=(FileLock&& o) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

// One attempt: opens (creating when missing, never truncating) and locks without
// waiting. A lock held elsewhere fails with kLockHeldText and code EWOULDBLOCK;
// other failures carry the system's text and errno.
Result<FileLock> try_lock_file(const std::filesystem::path& path);

// Opens like try_lock_file and waits as long as another handle holds the lock:
// for locks only ever held for a few system calls.
Result<FileLock> lock_file(const std::filesystem::path& path);

}  // namespace vantrel::platform
