/*
 * Finds the launcher program on disk, checks whether it is already running and starts it detached,
 * behind an optional runner such as wine. launch_eve_client ties the steps together: folder,
 * program, running state, runner words, start. A failure in finding the program or reading the
 * runner setting returns before anything is started.
 */
#include "app/game_actions/launcher.hpp"

#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "platform/process.hpp"
#include "platform/process_scan.hpp"
#include "platform/user_folders.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <limits>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppFolderPrefix = "app-";

std::string start_failed_text(std::string_view why) { return fmt::format("failed to start launcher: {}", why); }

// The error_code overload keeps an unreadable path from throwing; it simply counts as holding no
// launcher.
bool holds_launcher(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / kLauncherImage, ec);
}

}  // namespace

// "app-1.10.2" gives 1, 10, 2: every character that isn't a digit only separates numbers.
std::vector<uint64_t> version_numbers(std::string_view name) {
    std::vector<uint64_t> out;
    size_t i = 0;
    while (i < name.size()) {
        if (name[i] < '0' || name[i] > '9') {
            ++i;
            continue;
        }
        uint64_t value = 0;
        bool fits = true;
        // The loop runs to the end of the digits even once the number no longer fits; otherwise
        // the leftover digits would be read as a number of their own.
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
            const auto digit = static_cast<uint64_t>(name[i] - '0');
            // Tests before multiplying, so the value never wraps. With 1844674407370955161 read so
            // far, a next digit 5 still fits (it gives the 64-bit maximum) and a 6 doesn't.
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) fits = false;
            if (fits) value = value * 10 + digit;
        }
        if (fits) out.push_back(value);
    }
    return out;
}

fs::path launcher_folder() { return platform::local_app_data_folder() / "eve-online"; }

std::optional<fs::path> find_launcher_program(const fs::path& folder) {
    std::optional<fs::path> best;
    std::vector<uint64_t> best_version;
    std::error_code ec;
    // A folder that can't be opened sets ec, so the loop doesn't start; an error midway ends it
    // and keeps the best found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_valid_utf8(name) || !name.starts_with(kAppFolderPrefix) || !holds_launcher(it->path())) continue;
        // Compared as number lists, so app-1.10.0 beats app-1.9.5, which a comparison of the names
        // as text would get wrong. A name without digits gives an empty list, the lowest version.
        auto version = version_numbers(name);
        // The later of equal versions wins, as the folder lists them.
        if (!best || version >= best_version) {
            best = it->path() / kLauncherImage;
            best_version = std::move(version);
        }
    }
    if (best) return best;
    if (holds_launcher(folder)) return folder / kLauncherImage;
    return std::nullopt;
}

bool launcher_is_running() {
    const auto processes = platform::process_scan()->running();
    return processes && platform::count_processes_running(*processes, kLauncherImage) > 0;
}

Result<std::vector<std::string>> launcher_runner() {
    const auto text = core::config_setting(kLauncherRunnerSetting);
    if (!text || trim_white_space(*text).empty()) return std::vector<std::string>{};
    const auto bad = [] {
        return fail(fmt::format("{} must be a JSON array of texts, such as [\"wine\"]", kLauncherRunnerSetting));
    };
    boost::system::error_code ec;
    const auto v = boost::json::parse(*text, ec);
    if (ec || !v.is_array()) return bad();
    std::vector<std::string> words;
    for (const auto& w : v.as_array()) {
        // A NUL inside a word is refused because a program argument ends at its first NUL and
        // would arrive cut short.
        if (!w.is_string() || w.as_string().empty() || w.as_string().find('\0') != boost::json::string::npos)
            return bad();
        words.emplace_back(w.as_string());
    }
    return words;
}

LaunchResult launch_eve_client() {
    const fs::path folder = launcher_folder();
    const auto program = find_launcher_program(folder);
    if (!program) return {false, fmt::format(fmt::runtime(kLauncherNotFoundText), folder.string())};
    // Asked before the start, since afterwards the answer could no longer tell a fresh launcher
    // from one brought forward.
    const bool was_running = launcher_is_running();

    auto runner = launcher_runner();
    if (!runner) return {false, start_failed_text(runner.error().text)};
    platform::DetachedProgram start;
    start.argv = std::move(*runner);
    start.argv.push_back(program->string());
    start.argv.emplace_back(kLauncherAccessibilityFlag);
    // The first word is what gets run: with ["wine"] argv is wine, the launcher's path, the flag,
    // and wine is the program. Without a runner it is the launcher's path itself.
    start.program = start.argv.front();
    start.search_path = true;   // "wine" from PATH; the launcher's own path has a "/" and is run as it is
    start.working_dir = program->parent_path();
    // Started either way: a second start is what brings a running launcher forward.
    if (auto started = platform::start_detached(start); !started) return {false, start_failed_text(started.error().text)};
    return {true, std::string(was_running ? kLauncherFrontText : kLauncherStartingText)};
}

}  // namespace vantrel::app
