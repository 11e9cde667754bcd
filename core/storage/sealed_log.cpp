#include "core/storage/sealed_log.hpp"

#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>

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
    struct stat st{};
    if (::stat(log_file.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kLogRotateBytes) {
        // A failed rotation only means the log grows a little longer.
        (void)::rename(log_file.c_str(), (log_file.parent_path() / "old.log").c_str());
    }
    const std::string line = TRY(seal_log_line(record));

    int fd = ::open(log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno_error(errno));
    int err = 0;
    // One write per line keeps lines of concurrent writers whole (O_APPEND).
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return std::unexpected(errno_error(err));
    return ok();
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
    if (ec) return fail(ec.message(), ec.value());
    return true;
}

void install_file_logger() {
    set_debug_logging(false);
    set_log_sink(write_log_line);
}

void append_log_line(std::string_view text) {
    // Logging must never take the program down, whatever the disk says.
    try {
        const fs::path logs = config()->home_dir / "logs";
        std::error_code ec;
        fs::create_directories(logs, ec);
        (void)append_sealed_log_line(logs / "app.log", text);
    } catch (...) {
    }
}

}  // namespace vantrel::core
