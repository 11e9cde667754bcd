/*
 * Builds one configuration for the whole process from environment variables and the sealed .env
 * file, and lends it out under a shared lock. The first call to config() does the building;
 * set_access_settings later changes three of its values in memory, while save_env rewrites the
 * .env file without touching the configuration in memory. For each setting a usable environment
 * variable beats the line in .env, and a default comes last. Readers hold the lock as long as they
 * keep the handle, so handles should be short-lived.
 */
#include "core/storage/config.hpp"

#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"
#include "base/utf8.hpp"
#include "platform/private_files.hpp"
#include "platform/user_folders.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#ifndef VANTREL_DEFAULT_CLIENT_ID
#error "VANTREL_DEFAULT_CLIENT_ID is a build setting (CMakeLists.txt)"
#endif

namespace vantrel::core {

namespace {

// Guards the override below, which default_client_id may read on one thread while a test sets it
// on another.
std::mutex default_client_id_mutex;
std::optional<std::string> default_client_id_override;

// Where both locks are taken, build comes before rw; the reverse order could deadlock against a
// thread that is building.
struct ConfigState {
    std::shared_mutex rw;
    std::mutex build;   // first callers wait here while one of them builds
    std::optional<CoreConfig> cfg;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

// Copies the text at once, because the pointer from getenv can become invalid when the environment
// changes.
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
    return platform::local_app_data_folder() / "Vantrel";
}

// Ignores ASCII case only, so "UnSet" matches but "unset " does not; callers trim first.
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

// The .env lines as key and value; `all_keys` keeps the program's own settings
// too, not only the EVE_ ones the configuration is built from.
EnvMap parse_env_lines(std::string_view text, bool all_keys) {
    EnvMap env;
    for_each_line(text, [&](std::string_view raw) {
        std::string_view line = trim_white_space(raw);
        if (line.empty() || line.front() == '#') return;
        // Only the first '=' splits the line, so KEY=a=b gives the value a=b.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view key = trim_white_space(line.substr(0, eq));
        if (!all_keys && !key.starts_with("EVE_")) return;
        std::string_view value = trim_white_space(line.substr(eq + 1));
        // Strips one matching pair of quotes, and spaces inside them survive: "' x '" in single
        // quotes keeps both spaces. The size check leaves a lone quote character as it is.
        if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
            value = value.substr(1, value.size() - 2);
        }
        env[std::string(key)] = std::string(value);
    });
    return env;
}

}  // namespace

EnvMap parse_env_text(std::string_view text) { return parse_env_lines(text, false); }

std::optional<std::string> config_setting(std::string_view key) {
    const std::string name(key);
    // A variable that is set but empty still counts here and hides the line in .env; one that is
    // not valid UTF-8 falls through to the file.
    if (auto v = env_var(name.c_str()); v && is_valid_utf8(*v)) return v;
    auto text = read_sealed_file(config()->home_dir / ".env");
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return env_lookup(parse_env_lines(*text, true), name);
}

std::optional<std::string> env_lookup(const EnvMap& env, const std::string& key) {
    if (auto v = env_var(key.c_str()); v && is_valid_utf8(*v)) return v;
    if (auto it = env.find(key); it != env.end()) return it->second;
    return std::nullopt;
}

// Trims the value and picks the first usable text. " abc " gives "abc"; an empty or "unset" value
// gives the trimmed fallback when that has text. Without one, "Unset" comes back in its own
// spelling and an empty value stays empty.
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
    // An override holding an empty string still replaces the build's id, which lets a test act as
    // a build without one.
    return default_client_id_override.value_or(VANTREL_DEFAULT_CLIENT_ID);
}

void set_default_client_id_for_tests(std::optional<std::string> id) {
    std::lock_guard lock(default_client_id_mutex);
    default_client_id_override = std::move(id);
}

CoreConfig load_config() {
    CoreConfig cfg;
    cfg.home_dir = choose_home_dir();
    (void)platform::create_private_folders(cfg.home_dir);

    EnvMap env;
    // A missing, unreadable or non-UTF-8 file leaves env empty, so the environment and the
    // defaults still yield a configuration.
    if (auto text = read_sealed_file(cfg.home_dir / ".env"); text && is_valid_utf8(*text)) {
        env = parse_env_text(*text);
    }

    cfg.data_dir = cfg.home_dir / "data";
    (void)platform::create_private_folders(cfg.data_dir);

    cfg.contact = env_value_or(env_lookup(env, "EVE_CONTACT").value_or(""), std::nullopt);
    if (cfg.contact.empty()) cfg.contact = "unset";
    cfg.client_id = env_value_or(env_lookup(env, "EVE_CLIENT_ID").value_or(""), default_client_id());
    // Unlike the two values above, this one is neither trimmed nor replaced when empty; the
    // default applies only when no source names the key.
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
        // The lock moves into the handle, which keeps the reference valid. A thread still holding
        // a handle must not call set_access_settings or reset_config_for_tests, since both wait
        // for every reader to let go.
        if (s.cfg) return ConfigRead(std::move(read), *s.cfg);
        // Released before waiting on build, because the thread that builds needs rw exclusively to
        // store its result.
        read.unlock();

        // Built outside the reader-writer lock: the build reads .env through the
        // sealer, and nothing it calls may wait on the configuration.
        std::scoped_lock build(s.build);
        bool built;
        {
            std::shared_lock check(s.rw);
            // Another thread may have finished the build while this one waited, so look again
            // before loading.
            built = s.cfg.has_value();
        }
        if (!built) {
            CoreConfig fresh = load_config();
            std::unique_lock write(s.rw);
            // The loop then takes a fresh shared lock, as a shared_mutex cannot be downgraded; if
            // a reset slips in between, the next pass builds again.
            s.cfg = std::move(fresh);
        }
    }
}

// The temporary handle lives until the copy is complete, so the copy cannot mix old and new
// settings.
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
    // A reset can empty the configuration between the call above and this lock.
    if (!s.cfg) return;
    s.cfg->client_id = env_value_or(client_id, default_client_id());
    s.cfg->contact = env_value_or(contact, std::nullopt);
    s.cfg->callback_url = std::string(callback_url);
}

Status save_env(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Every pair is checked before anything is read or written, so one bad pair leaves the file
    // unchanged. A line break inside a value would otherwise start a line of its own and could set
    // another key.
    for (const auto& [key, value] : pairs) {
        if (has_line_break(key)) return fail_os("an env key must not contain a line break", EINVAL);
        if (has_line_break(value)) return fail_os(fmt::format("{} {}", key, kLineBreakText), EINVAL);
    }

    std::string content;
    if (auto existing = read_sealed_file(file)) {
        content = std::move(*existing);
    } else if (!existing.error().is_os(ENOENT)) {
        return std::unexpected(existing.error());
    }
    if (!is_valid_utf8(content)) return fail_os(fmt::format("{} is not valid UTF-8 text", file.string()), EILSEQ);

    std::vector<std::string> lines;
    for_each_line(content, [&](std::string_view line) { lines.emplace_back(line); });

    // Edits in place so that comments, order and unrelated lines survive: saving EVE_CONTACT as
    // a@b turns "EVE_CONTACT = old" into "EVE_CONTACT=a@b". A key with no line yet is added at the
    // end.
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

    if (file.has_parent_path()) TRY_VOID(platform::create_private_folders(file.parent_path()));

    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    // Sealed in memory first, so a sealing failure returns before the existing file is touched.
    std::string sealed = TRY(dpapi_protect(text));
    return write_file_atomic(file, sealed);
}

std::optional<std::string> contact_problem(std::string_view contact) {
    std::string_view t = trim_white_space(contact);
    if (t.empty() || equals_unset(t)) return std::string(kContactProblemText);
    return std::nullopt;
}

std::string user_agent() { return fmt::format("vantrel/{} (+{}; {})", kVersion, kProductSite, kProductDescription); }

double unix_now_f64() {
    using namespace std::chrono;
    auto since = system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0.0;
    auto secs = duration_cast<seconds>(since);
    // Whole seconds and the remainder are converted apart: 1700000000.25 s becomes 1700000000 plus
    // 250000000 / 1e9.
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
