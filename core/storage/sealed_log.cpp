#include "core/storage/sealed_log.hpp"

#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "platform/file_lock.hpp"
#include "platform/private_files.hpp"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

bool is_sealed_line(std::string_view line) { return line.starts_with(kSealedLinePrefix); }

std::optional<std::string> read_text_lossy(const fs::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::nullopt;
    return utf8_lossy(*bytes);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

struct RotationPause {
    std::mutex mutex;
    std::function<void()> pause;
};

RotationPause& rotation_pause() {
    static RotationPause slot;
    return slot;
}

void pause_before_rotation() {
    std::function<void()> pause;
    {
        std::scoped_lock lock(rotation_pause().mutex);
        pause = rotation_pause().pause;
    }
    if (pause) pause();
}

// Two writers that both saw a full log must not both rename: the second would
// move the fresh app.log over old.log and lose the history it holds. The lock
// file beside the log orders rotations across threads and processes, and the
// size is measured again under it.
void rotate_if_still_full(const fs::path& log_file) {
    auto lock = platform::lock_file(with_suffix(log_file, ".lock"));
    // A failed rotation only means the log grows a little longer.
    if (!lock) return;
    struct stat st{};
    if (::stat(log_file.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) <= kLogRotateBytes) return;
    (void)::rename(log_file.c_str(), (log_file.parent_path() / "old.log").c_str());
}

// Appends sealed lines to one log file, keeping it open between lines. Before
// each line the path is looked at again: once app.log is no longer the file
// held (rotated, removed or replaced, by any thread or process) it is reopened,
// so no line goes on landing in old.log.
class LogWriter {
public:
    enum class Folder { MustExist, Create };

    LogWriter() = default;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    ~LogWriter() { close(); }

    Status append(const fs::path& log_file, std::string_view line, Folder folder) {
        std::scoped_lock lock(mutex_);
        struct stat st{};
        bool found = ::stat(log_file.c_str(), &st) == 0;
        if (found && static_cast<uint64_t>(st.st_size) > kLogRotateBytes) {
            pause_before_rotation();
            rotate_if_still_full(log_file);
            found = ::stat(log_file.c_str(), &st) == 0;
        }
        if (fd_ < 0 || log_file != path_ || !found || st.st_dev != dev_ || st.st_ino != ino_) {
            TRY_VOID(open(log_file, folder));
        }
        // One write per line keeps lines of concurrent writers whole (O_APPEND),
        // and nothing is buffered: the line is in the file when this returns.
        size_t done = 0;
        while (done < line.size()) {
            ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(errno_error(errno));
            done += static_cast<size_t>(n);
        }
        return ok();
    }

private:
    Status open(const fs::path& log_file, Folder folder) {
        close();
        if (folder == Folder::Create) (void)platform::create_private_folders(log_file.parent_path());
        int fd = platform::open_private_file(log_file, O_WRONLY | O_APPEND);
        if (fd < 0) return std::unexpected(errno_error(errno));
        struct stat st{};
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            return std::unexpected(errno_error(err));
        }
        fd_ = fd;
        path_ = log_file;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        return ok();
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::mutex mutex_;
    int fd_ = -1;
    fs::path path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// Never destroyed: a thread may still log while the process's statics go.
LogWriter& program_log() {
    static auto* writer = new LogWriter;
    return *writer;
}

void write_log_line(Level level, std::string_view target, std::string_view message) {
    if (level == Level::Debug || level == Level::Trace) return;
    append_log_line(format_log_line(unix_now_f64(), level, target, message));
}

}  // namespace

fs::path log_file_path() { return config()->home_dir / "logs" / "app.log"; }

Result<std::string> seal_log_line(std::string_view text) {
    std::string blob = TRY(dpapi_protect(text));
    std::string line = base64_encode(blob);
    line += '\n';
    return line;
}

std::string unseal_log_line(std::string_view line) {
    if (line.empty()) return {};
    if (!is_sealed_line(line)) return std::string(line);
    auto blob = base64_decode(line);
    if (!blob) return std::string(kUnreadableLineText);
    auto plain = dpapi_unprotect(*blob);
    if (!plain) return std::string(kUnreadableLineText);
    return utf8_lossy(*plain);
}

Status append_sealed_log_line(const fs::path& log_file, std::string_view record) {
    const std::string line = TRY(seal_log_line(record));
    LogWriter once;
    return once.append(log_file, line, LogWriter::Folder::MustExist);
}

std::vector<std::string> read_log(const fs::path& log_file, size_t max_lines) {
    std::vector<std::string> newest_first;
    for (const fs::path& file : {log_file, log_file.parent_path() / "old.log"}) {
        if (newest_first.size() >= max_lines) break;
        const std::string text = read_text_lossy(file).value_or(std::string());
        const auto lines = split_lines(text);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (newest_first.size() >= max_lines) break;
            const std::string record = unseal_log_line(*it);
            const auto parts = split_lines(record);
            for (auto p = parts.rbegin(); p != parts.rend(); ++p) newest_first.emplace_back(*p);
        }
    }
    // A sealed block of several lines may have added more than was asked for.
    if (newest_first.size() > max_lines) newest_first.resize(max_lines);
    std::reverse(newest_first.begin(), newest_first.end());
    return newest_first;
}

Result<bool> seal_plain_log(const fs::path& log_file) {
    const auto text = read_text_lossy(log_file);
    if (!text) return false;
    const auto lines = split_lines(*text);
    if (std::all_of(lines.begin(), lines.end(), is_sealed_line)) return false;

    std::string out;
    for (size_t start = 0; start < lines.size(); start += kSealBlockLines) {
        const size_t end = std::min(lines.size(), start + kSealBlockLines);
        std::string block;
        for (size_t i = start; i < end; ++i) {
            if (i > start) block += '\n';
            block += unseal_log_line(lines[i]);
        }
        out += TRY(seal_log_line(block));
    }
    TRY_VOID(write_file_synced(log_file.parent_path() / "old.log", out));
    std::error_code ec;
    fs::remove(log_file, ec);
    if (ec) return fail_os(ec.message(), ec.value());
    return true;
}

void set_rotation_pause_for_tests(std::function<void()> pause) {
    std::scoped_lock lock(rotation_pause().mutex);
    rotation_pause().pause = std::move(pause);
}

void install_file_logger() {
    set_debug_logging(false);
    set_log_sink(write_log_line);
}

void append_log_line(std::string_view text) {
    // Logging must never take the program down, whatever the disk says.
    try {
        const fs::path log_file = log_file_path();
        auto line = seal_log_line(text);
        if (line) (void)program_log().append(log_file, *line, LogWriter::Folder::Create);
    } catch (...) {
    }
}

}  // namespace vantrel::core
