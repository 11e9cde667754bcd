// Where every file of the program lives, and the process-wide configuration
// (CoreConfig) built once from the environment and the home folder's .env file.
// Also the User-Agent text and the clock readings many modules share.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

inline constexpr std::string_view kVersion = "0.7.23";
inline constexpr std::string_view kDefaultCallbackUrl = "http://localhost:8765/callback";
// Build settings carried in the User-Agent text.
inline constexpr std::string_view kProductSite = "https://vantrel.app";
inline constexpr std::string_view kProductDescription = "EVE desktop companion";

inline constexpr std::string_view kContactProblemText =
    "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access.";
inline constexpr std::string_view kLineBreakText = "must not contain a line break";

struct CoreConfig {
    std::string contact;        // "unset" when none is configured
    std::string client_id;
    std::string callback_url;
    fs::path home_dir;
    fs::path data_dir;
    fs::path db_file;
    fs::path characters_file;
    fs::path static_cache_file;
};

using EnvMap = std::map<std::string, std::string>;

// The EVE application a build carries, used while EVE_CLIENT_ID is not set: the
// build setting VANTREL_DEFAULT_CLIENT_ID, which may be empty (a build without one).
std::string default_client_id();
// Tests: stands in for the build's id (nothing puts the build's back); call
// reset_config_for_tests() afterwards so the configuration picks it up.
void set_default_client_id_for_tests(std::optional<std::string> id);

// Builds a new configuration from the environment and .env (called once, by config()).
CoreConfig load_config();

// Shared read access to the one configuration; copy what you need and let it go.
class ConfigRead {
public:
    ConfigRead(std::shared_lock<std::shared_mutex> lock, const CoreConfig& cfg)
        : lock_(std::move(lock)), cfg_(&cfg) {}
    const CoreConfig& operator*() const { return *cfg_; }
    const CoreConfig* operator->() const { return cfg_; }

private:
    std::shared_lock<std::shared_mutex> lock_;
    const CoreConfig* cfg_;
};

ConfigRead config();
CoreConfig config_copy();   // a copy taken under the read lock

// Tests: the next config() builds the configuration again from the environment.
void reset_config_for_tests();

void set_access_settings(std::string_view client_id, std::string_view contact, std::string_view callback_url);

EnvMap parse_env_text(std::string_view text);
std::optional<std::string> env_lookup(const EnvMap& env, const std::string& key);
// One of the program's own settings: the environment variable, else the line of
// .env (read afresh on every call); none when neither names it.
std::optional<std::string> config_setting(std::string_view key);
std::string env_value_or(std::string_view value, std::optional<std::string_view> fallback);
std::optional<std::string> check_env_value(std::string_view text);
Status save_env(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& pairs);

std::optional<std::string> contact_problem(std::string_view contact);
std::string user_agent();

std::string unix_time_text();

// Current time as Unix seconds with the fraction; 0 before 1970.
double unix_now_f64();

}  // namespace vantrel::core
