/*
 * Gathers the version, set-up, status line and log tail into one plain string and then scrubs that
 * string once, at the very end. Nothing is removed while the parts are joined, so
 * problem_report_text also collects what has to be hidden: pilots from the character store and the
 * removed-pilots setting, words from the settings, gank state and environment, and the stored
 * logins. The removed-pilots setting is the state shared by the two halves: note_removed_pilot
 * writes it when a pilot goes, and later reports read it. The small helpers return an empty
 * optional or a fixed text when their source can't be read, so one missing part doesn't stop the
 * rest.
 */
#include "app/support/problem_report.hpp"

#include "app/gankwatch/gank_state.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/server.hpp"
#include "app/server/server_state.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_client.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/sealed_log.hpp"
#include "domain/support/private_scrub.hpp"
#include "domain/support/removed_pilots.hpp"

#include <fmt/format.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

namespace vantrel::app {

namespace {

std::optional<std::string> os_pretty_name() {
    // A file that can't be opened makes the first getline fail, so the result is the same as for a
    // file without the key.
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) continue;
        std::string_view value = trim_white_space(std::string_view(line).substr(key.size()));
        // Only a matching pair of quotes comes off: "Some OS" in quotes gives Some OS. The size
        // test keeps front() and back() off an empty view and stops a lone quote from matching
        // itself as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.empty()) return std::nullopt;
        return utf8_lossy(value);
    }
    return std::nullopt;
}

std::optional<std::string> kernel_text() {
    utsname u{};
    if (uname(&u) != 0) return std::nullopt;
    return utf8_lossy(fmt::format("{} {}", u.sysname, u.release));
}

std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty and non-UTF-8 values all count as absent, which is what lets the caller fall
    // through from USER to LOGNAME.
    if (!v || !*v || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

std::string characters_line(const std::vector<core::Character>& pilots) {
    // Holds views of the pilots' account names, so it must not outlive `pilots`. Pilots on
    // accounts a, a and b count as 3 characters on 2 accounts.
    std::set<std::string_view> accounts;
    size_t relogin = 0;
    for (const auto& p : pilots) {
        accounts.insert(p.account);
        if (p.needs_relogin) ++relogin;
    }
    return fmt::format("Characters: {} on {} accounts, {} need a new login", pilots.size(), accounts.size(), relogin);
}

std::string log_text() {
    const auto lines = core::read_log(core::log_file_path(), kReportLogLines);
    return lines.empty() ? std::string("(no log yet)") : join_texts(lines, "\n");
}

}  // namespace

std::string_view eve_application_text(std::string_view configured_id, std::string_view built_in_id) {
    // Trimming comes first so that stray spaces don't make an id look different: " abc " against a
    // built-in "abc" gives "built in", not "own".
    const std::string_view configured = trim_white_space(configured_id), built_in = trim_white_space(built_in_id);
    if (!configured.empty() && configured != built_in) return "own";
    if (!built_in.empty()) return "built in";
    return "not set";
}

std::string system_text() {
    auto os = os_pretty_name();
    auto kernel = kernel_text();
    if (os && kernel) return *os + ", " + *kernel;
    if (os) return *os;
    if (kernel) return *kernel;
    return "unknown";
}

std::string problem_report_text() {
    // One copy serves the whole report, so the contact line and the contact word hidden below come
    // from the same settings.
    const core::CoreConfig cfg = core::config_copy();
    std::vector<core::Character> pilots;
    // If the store can't be loaded, the list stays empty and the report goes on with 0 characters.
    if (auto store = core::load_characters()) pilots = core::list_characters(*store);

    std::vector<domain::ScrubPilot> hidden;
    for (const auto& p : pilots) hidden.push_back({p.character_id, p.name});
    for (auto& r : domain::read_removed_pilots(settings_get(kRemovedPilotsSetting)))
        hidden.push_back({r.character_id, std::move(r.name)});

    const auto build = core::sde_version(core::universe_db_path());
    // Everything is appended to this one string before the scrub, so the set-up and status lines
    // pass through it as well as the log.
    std::string report = "Vantrel problem report\n";
    report += fmt::format("Version: {}\n", core::kVersion);
    report += fmt::format("ESI compatibility date: {}\n", core::kEsiCompatibilityDate);
    report += fmt::format("System: {}\n", system_text());
    report += fmt::format("EVE application: {}\n", eve_application_text(cfg.client_id, core::default_client_id()));
    report += fmt::format("Contact saved: {}\n", core::contact_problem(cfg.contact) ? "no" : "yes");
    report += fmt::format("Star map build: {}\n", build ? std::to_string(*build) : std::string("not loaded"));
    report += characters_line(pilots) + "\n";
    report += fmt::format("Status: {}\n", status_text());
    report += "\n";
    report += fmt::format("--- last {} log lines (names, ids, emails, and tokens removed) ---\n", kReportLogLines);
    report += log_text() + "\n";

    std::vector<std::string> words;
    for (const auto& p : pilots) words.push_back(p.account);
    // "unset" stands for no contact at all: not the player's, and a common word.
    if (trim_white_space(cfg.contact) != "unset") words.push_back(cfg.contact);
    // The scrubber takes words as text, so the numeric group ids are turned into strings.
    for (int64_t group : gank_state_load().own_groups) words.push_back(std::to_string(group));
    if (auto user = env_text("USER").or_else([] { return env_text("LOGNAME"); })) words.push_back(*user);
    // std::unique drops only neighbours that are equal, so the sort has to come first. Repeats are
    // normal: two pilots on one account add its name twice.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());

    // The stored logins and the dashboard's own key, wherever a line quoted them.
    std::vector<std::string_view> secrets;
    // These are views into `pilots`, which must stay alive and unchanged until scrub_report
    // returns.
    for (const auto& p : pilots) {
        secrets.push_back(p.refresh_token);
        secrets.push_back(p.access_token);
    }
    secrets.push_back(session_token());
    const std::string home = env_text("HOME").value_or("");
    return domain::scrub_report(report, hidden, words, secrets, home);
}

void note_removed_pilot(int64_t character_id, std::string_view name) {
    // Held until the function returns, across the read, the change and the store. Otherwise two
    // removals at once could start from the same list and the later store would drop the other's
    // pilot.
    auto hold = setting_edit_lock(kRemovedPilotsSetting);
    auto list = domain::with_removed_pilot(domain::read_removed_pilots(settings_get(kRemovedPilotsSetting)),
                                           character_id, std::string(name));
    // A failed store goes no further than the log, so the caller isn't told that the pilot wasn't
    // noted.
    if (auto stored = settings_set(kRemovedPilotsSetting, domain::removed_pilots_json(list)); !stored)
        core::log_warn(kReportLogTarget, "report: a removed pilot wasn't noted: {}", stored.error().text);
}

}  // namespace vantrel::app
