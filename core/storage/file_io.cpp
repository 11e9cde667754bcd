/*
 * Reads whole files and replaces them so that a reader finds either the old contents or the new,
 * never half of each. A replacement goes to a temporary file beside the target, is flushed to
 * disk, is renamed over the target, and then the folder is synced. The temporary name carries the
 * process id and a thread number, which keeps concurrent writers apart and lets a later write
 * clear what a dead process left behind.
 */
#include "core/storage/file_io.hpp"
#include "core/storage/own_changes.hpp"

#include "platform/folder_sync.hpp"
#include "platform/private_files.hpp"
#include "platform/process.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

std::mutex& pause_mutex() {
    static std::mutex m;
    return m;
}

std::function<void(std::chrono::milliseconds)>& rename_pause() {
    static std::function<void(std::chrono::milliseconds)> pause;
    return pause;
}

// Copies the function under the lock and calls it outside, so a long pause does not block other
// threads and the function may itself replace the pause.
void pause_before_retry(std::chrono::milliseconds ms) {
    std::function<void(std::chrono::milliseconds)> pause;
    {
        std::scoped_lock lock(pause_mutex());
        pause = rename_pause();
    }
    if (pause) pause(ms);
    else std::this_thread::sleep_for(ms);
}

// Each thread draws its number once and keeps it, so two threads saving the same target use
// different temporary files.
unsigned thread_number() {
    static std::atomic<unsigned> next{1};
    thread_local unsigned mine = next.fetch_add(1);
    return mine;
}

constexpr std::string_view kThreadMark = ".ThreadId";
constexpr std::string_view kTempEnd = ".tmp";

bool all_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// The writer's process id when `name` is one of target's temporary names.
std::optional<std::uint32_t> temp_writer(std::string_view name, std::string_view target) {
    // Takes apart what atomic_temp_path builds, so the two must change together: for target
    // characters.json, "characters.json.4711.ThreadId3.tmp" gives 4711. Anything that departs from
    // this shape gives none and is left on disk.
    if (!name.starts_with(target) || name.size() <= target.size() || name[target.size()] != '.') return std::nullopt;
    name.remove_prefix(target.size() + 1);
    if (!name.ends_with(kTempEnd)) return std::nullopt;
    name.remove_suffix(kTempEnd.size());
    const size_t mark = name.find(kThreadMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view pid = name.substr(0, mark);
    if (!all_digits(pid) || !all_digits(name.substr(mark + kThreadMark.size()))) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    // A number too large for 32 bits is rejected here rather than cut down to some other process's
    // id.
    if (ec != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return value;
}

// A writer killed between its write and its rename leaves its temporary file
// behind; nothing else would ever remove it. Files of live processes (this one
// included) may be writes in progress and stay.
void remove_dead_writers_temporaries(const fs::path& target) {
    const std::string name = target.filename().string();
    const std::uint32_t self = platform::current_process_id();
    std::error_code ec;
    fs::directory_iterator it(target.has_parent_path() ? target.parent_path() : fs::path("."), ec);
    // Clean-up is best effort: an error while listing the folder just ends the loop, and the write
    // goes ahead.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const auto writer = temp_writer(it->path().filename().string(), name);
        if (!writer || *writer == self || platform::process_is_running(*writer)) continue;
        std::error_code gone;
        // symlink_status does not follow links, so a link or folder with a matching name stays.
        if (it->symlink_status(gone).type() == fs::file_type::regular) fs::remove(it->path(), gone);
    }
}

}  // namespace

Error errno_error(int err) {
    char buf[256];
    // The GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return Error::os(text, err);
}

Error errno_error(int err, std::string_view what) {
    Error e = errno_error(err);
    e.text = fmt::format("{}: {}", what, e.text);
    return e;
}

// Appends to the whole name and keeps the extension: "a.json" with ".bak" gives "a.json.bak".
fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

void set_rename_pause_for_tests(std::function<void(std::chrono::milliseconds)> pause) {
    std::scoped_lock lock(pause_mutex());
    rename_pause() = std::move(pause);
}

// Another program (a virus scanner, a backup tool, an editor) may hold the
// target for a moment; access-denied is the only failure worth waiting out.
Status rename_with_retry(const fs::path& from, const fs::path& to) {
    constexpr int kAttempts = 8;
    for (int attempt = 0;; ++attempt) {
        if (::rename(from.c_str(), to.c_str()) == 0) {
            note_file_replaced();
            return ok();
        }
        // Saved at once, since later calls may overwrite errno.
        int err = errno;
        const bool denied = err == EACCES || err == EPERM;
        if (!denied || attempt + 1 >= kAttempts) return std::unexpected(errno_error(err));
        // The waits grow from 50 ms to 350 ms, so eight attempts spend at most 1.4 s pausing
        // before the error is returned.
        pause_before_retry(std::chrono::milliseconds(50 * (attempt + 1)));
    }
}

// On failure the file may be left partly written; write_file_atomic removes it.
Status write_file_synced(const fs::path& path, std::string_view bytes) {
    int fd = platform::open_private_file(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return std::unexpected(errno_error(errno));
    int err = 0;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted; a call
        // interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name pointing
    // at an empty or partial file.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Closes even after an error, but a failed close does not hide the earlier cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return std::unexpected(errno_error(err));
    return ok();
}

Result<std::string> read_whole_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error(errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return std::unexpected(errno_error(err));
        }
        // Zero bytes means end of file, so an empty file gives an empty string and not an error.
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// Stays in the target's folder because rename cannot cross file systems.
fs::path atomic_temp_path(const fs::path& target) {
    fs::path temp = target;
    temp += fmt::format(".{}.ThreadId{}.tmp", ::getpid(), thread_number());
    return temp;
}

Status write_file_atomic(const fs::path& path, std::string_view bytes) {
    // First, so that a disk filled by leftovers has room for this write.
    remove_dead_writers_temporaries(path);
    const fs::path temp = atomic_temp_path(path);
    Status done = write_file_synced(temp, bytes);
    if (done) done = rename_with_retry(temp, path);
    // The target still has its old contents here; only the temporary is removed, and the first
    // error is returned whether or not that removal works.
    if (!done) {
        std::error_code ec;
        fs::remove(temp, ec);
        return done;
    }
    // The rename itself is only durable once the folder's entry is on disk.
    platform::sync_folder(path.parent_path());
    return ok();
}

}  // namespace vantrel::core
