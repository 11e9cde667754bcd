#include "core/storage/config.hpp"

#include "core/storage/seal.hpp"
#include "base/utf8.hpp"
#include "platform/user_folders.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#ifndef VANTREL_DEFAULT_CLIENT_ID
#error "VANTREL_DEFAULT_CLIENT_ID is a build setting (CMakeLists.txt)"
#endif

namespace vantrel::core {

namespace {

std::mutex default_client_id_mutex;
std::optional<std::string> default_client_id_override;

struct ConfigState {
    std::shared_mutex rw;
    std::mutex build;   // first callers wait here while one of them builds
    std::optional<CoreConfig> cfg;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

std::optional<std::string> env_var(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// An empty variable counts as unset, as the XDG rules ask for their own variables.
std::optional<fs::path> env_folder(const char* name) {
    auto v = env_var(name);
    if (!v || v->empty()) return std::nullopt;
    return fs::path(*v);
}

// VANTREL_HOME, else Vantrel in the local application-data folder: LOCALAPPDATA
// when the user points it somewhere (a Wine prefix's AppData/Local), else the
// XDG data folder.
fs::path choose_home_dir() {
    if (auto home = env_folder("VANTREL_HOME")) return *home;
    if (auto local = env_folder("LOCALAPPDATA")) return *local / "Vantrel";
    if (auto data = env_folder("XDG_DATA_HOME")) return *data / "Vantrel";
    return platform::user_home_folder() / ".local" / "share" / "Vantrel";
}

bool equals_unset(std::string_view s) {
    constexpr std::string_view unset = "unset";
    if (s.size() != unset.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != unset[i]) return false;
    }
    return true;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::mutex& pause_mutex() {
    static std::mutex m;
    return m;
}

std::function<void(std::chrono::milliseconds)>& rename_pause() {
    static std::function<void(std::chrono::milliseconds)> pause;
    return pause;
}

void pause_before_retry(std::chrono::milliseconds ms) {
    std::function<void(std::chrono::milliseconds)> pause;
    {
        std::scoped_lock lock(pause_mutex());
        pause = rename_pause();
    }
    if (pause) pause(ms);
    else std::this_thread::sleep_for(ms);
}

}  // namespace

Error errno_error(int err) {
    char buf[256];
    // The GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return Error{text, err};
}

Error errno_error(int err, std::string_view what) {
    Error e = errno_error(err);
    e.text = fmt::format("{}: {}", what, e.text);
    return e;
}

EnvMap parse_env_text(std::string_view text) {
    EnvMap env;
    for_each_line(text, [&](std::string_view raw) {
        std::string_view line = trim_white_space(raw);
        if (line.empty() || line.front() == '#') return;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view key = trim_white_space(line.substr(0, eq));
        if (!key.starts_with("EVE_")) return;
        std::string_view value = trim_white_space(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
            value = value.substr(1, value.size() - 2);
        }
        env[std::string(key)] = std::string(value);
    });
    return env;
}

std::optional<std::string> env_lookup(const EnvMap& env, const std::string& key) {
    if (auto v = env_var(key.c_str()); v && is_valid_utf8(*v)) return v;
    if (auto it = env.find(key); it != env.end()) return it->second;
    return std::nullopt;
}

std::string env_value_or(std::string_view value, std::optional<std::string_view> fallback) {
    std::string_view v = trim_white_space(value);
    const bool unset = equals_unset(v);
    if (!v.empty() && !unset) return std::string(v);
    if (fallback) {
        std::string_view d = trim_white_space(*fallback);
        if (!d.empty()) return std::string(d);
    }
    if (unset) return std::string(v);
    return {};
}

std::optional<std::string> check_env_value(std::string_view text) {
    if (has_line_break(text)) return std::string(kLineBreakText);
    return std::nullopt;
}

std::string default_client_id() {
    std::lock_guard lock(default_client_id_mutex);
    return default_client_id_override.value_or(VANTREL_DEFAULT_CLIENT_ID);
}

void set_default_client_id_for_tests(std::optional<std::string> id) {
    std::lock_guard lock(default_client_id_mutex);
    default_client_id_override = std::move(id);
}

CoreConfig load_config() {
    CoreConfig cfg;
    cfg.home_dir = choose_home_dir();
    std::error_code ec;
    fs::create_directories(cfg.home_dir, ec);

    EnvMap env;
    if (auto text = read_sealed_file(cfg.home_dir / ".env"); text && is_valid_utf8(*text)) {
        env = parse_env_text(*text);
    }

    cfg.data_dir = cfg.home_dir / "data";
    fs::create_directories(cfg.data_dir, ec);

    cfg.contact = env_value_or(env_lookup(env, "EVE_CONTACT").value_or(""), std::nullopt);
    if (cfg.contact.empty()) cfg.contact = "unset";
    cfg.client_id = env_value_or(env_lookup(env, "EVE_CLIENT_ID").value_or(""), default_client_id());
    cfg.callback_url = env_lookup(env, "EVE_CALLBACK_URL").value_or(std::string(kDefaultCallbackUrl));

    cfg.db_file = cfg.data_dir / "vantrel.db";
    cfg.characters_file = cfg.data_dir / "characters.json";
    cfg.static_cache_file = cfg.data_dir / "static_cache.db";
    return cfg;
}

ConfigRead config() {
    auto& s = state();
    for (;;) {
        std::shared_lock read(s.rw);
        if (s.cfg) return ConfigRead(std::move(read), *s.cfg);
        read.unlock();

        // Built outside the reader-writer lock: the build reads .env through the
        // sealer, and nothing it calls may wait on the configuration.
        std::scoped_lock build(s.build);
        bool built;
        {
            std::shared_lock check(s.rw);
            built = s.cfg.has_value();
        }
        if (!built) {
            CoreConfig fresh = load_config();
            std::unique_lock write(s.rw);
            s.cfg = std::move(fresh);
        }
    }
}

CoreConfig config_copy() { return *config(); }

void reset_config_for_tests() {
    auto& s = state();
    std::scoped_lock build(s.build);
    std::unique_lock write(s.rw);
    s.cfg.reset();
}

void set_access_settings(std::string_view client_id, std::string_view contact, std::string_view callback_url) {
    (void)config();   // the paths come from the first build
    auto& s = state();
    std::unique_lock write(s.rw);
    if (!s.cfg) return;
    s.cfg->client_id = env_value_or(client_id, default_client_id());
    s.cfg->contact = env_value_or(contact, std::nullopt);
    s.cfg->callback_url = std::string(callback_url);
}

Status save_env(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [key, value] : pairs) {
        if (has_line_break(key)) return fail("an env key must not contain a line break", EINVAL);
        if (has_line_break(value)) return fail(fmt::format("{} {}", key, kLineBreakText), EINVAL);
    }

    std::string content;
    if (auto existing = read_sealed_file(file)) {
        content = std::move(*existing);
    } else if (existing.error().code != ENOENT) {
        return std::unexpected(existing.error());
    }
    if (!is_valid_utf8(content)) return fail(fmt::format("{} is not valid UTF-8 text", file.string()), EILSEQ);

    std::vector<std::string> lines;
    for_each_line(content, [&](std::string_view line) { lines.emplace_back(line); });

    for (const auto& [key, value] : pairs) {
        std::string line = fmt::format("{}={}", key, value);
        bool replaced = false;
        for (auto& existing : lines) {
            std::string_view t = trim_white_space(existing);
            if (t.empty() || t.front() == '#') continue;
            size_t eq = t.find('=');
            if (eq == std::string_view::npos || trim_white_space(t.substr(0, eq)) != key) continue;
            existing = line;
            replaced = true;
            break;
        }
        if (!replaced) lines.push_back(std::move(line));
    }

    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) return fail(ec.message(), ec.value());
    }

    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    std::string sealed = TRY(dpapi_protect(text));
    return write_file_atomic(file, sealed);
}

std::optional<std::string> contact_problem(std::string_view contact) {
    std::string_view t = trim_white_space(contact);
    if (t.empty() || equals_unset(t)) return std::string(kContactProblemText);
    return std::nullopt;
}

std::string user_agent() { return fmt::format("vantrel/{} (+{}; {})", kVersion, kProductSite, kProductDescription); }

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
        if (::rename(from.c_str(), to.c_str()) == 0) return ok();
        int err = errno;
        const bool denied = err == EACCES || err == EPERM;
        if (!denied || attempt + 1 >= kAttempts) return std::unexpected(errno_error(err));
        pause_before_retry(std::chrono::milliseconds(50 * (attempt + 1)));
    }
}

Status write_file_synced(const fs::path& path, std::string_view bytes) {
    // The user's files are private to the user, as in their own profile folder.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno_error(errno));
    int err = 0;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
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
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

double unix_now_f64() {
    using namespace std::chrono;
    auto since = system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0.0;
    auto secs = duration_cast<seconds>(since);
    auto nanos = duration_cast<nanoseconds>(since - secs);
    return static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9;
}

std::string unix_time_text() {
    using namespace std::chrono;
    auto secs = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    if (secs < 0) return "0";
    return fmt::format("{}", secs);
}

}  // namespace vantrel::core
