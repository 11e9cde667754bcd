/*
 * Presses Play in the launcher for one account or for all of them, through a replaceable
 * LauncherAutomation whose JSON answers are turned into messages. launcher_play is the core: it
 * starts the launcher if needed and waits for it to respond, asks the automation to press the card
 * that matches the given names, and remembers a word from that card for later. The account
 * functions only gather names from the characters file and call it. The automation and the sleep
 * are shared between threads, so both are read and replaced under hooks_mutex.
 */
#include "app/game_actions/launcher_play.hpp"

#include "app/game_actions/pilot_names.hpp"
#include "app/market/market_window.hpp"
#include "app/records/settings_values.hpp"
#include "base/shutdown.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

constexpr std::chrono::milliseconds kProbePause{1000};
constexpr std::chrono::milliseconds kAccountPause{3000};
constexpr std::string_view kProbeName = "__probe__";

// Guards the two overrides below; an empty one means the default behaviour.
std::mutex hooks_mutex;
std::shared_ptr<LauncherAutomation> automation_override;
LauncherSleep sleep_override;

void launcher_sleep(std::chrono::milliseconds d) {
    LauncherSleep sleep;
    {
        // The hook is copied under the lock and called outside it, so a long pause doesn't hold up
        // other threads that use the hooks.
        std::lock_guard lock(hooks_mutex);
        sleep = sleep_override;
    }
    if (sleep)
        sleep(d);
    else
        sleep_unless_shutdown(d);
}

std::optional<std::string> text_member(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
}

// These two errors can pass by waiting while the launcher comes up. Any other answer, another
// error included, ends the wait.
bool still_starting(const boost::json::object& answer) {
    const auto error = text_member(answer, "error");
    return error && (*error == "not_running" || *error == "no_accessibility");
}

// The word the account's card was found by; nothing when none is stored.
std::optional<std::string> learned_word(std::string_view account) {
    const auto stored = settings_get(kLauncherAccountNamesKey);
    if (!stored.is_object()) return std::nullopt;
    return text_member(stored.as_object(), account);
}

// For "Play Alpha" with two trailing spaces, end is 9 and start is the space at 4, so five
// characters from 5 are taken: "Alpha". Text without inner white space is returned from its
// beginning; blank text gives an empty word.
std::string last_word(std::string_view text) {
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    if (end == std::string_view::npos) return {};
    const auto start = text.find_last_of(" \t\r\n\f\v", end);
    return std::string(text.substr(start == std::string_view::npos ? 0 : start + 1,
                                   end - (start == std::string_view::npos ? 0 : start + 1) + 1));
}

// A card found through a pilot's name teaches the card's last word for the
// account, so a card that later shows no pilot name is still found.
void learn_card_word(const std::vector<std::string>& names, std::string_view account, const boost::json::object& answer) {
    const auto card = text_member(answer, "card");
    if (account.empty() || !card || card->empty()) return;
    // Without a pilot's name on the card there is no proof that it belongs to the account, so a
    // card found by the learned word alone teaches nothing.
    if (std::ranges::none_of(names, [&](const std::string& n) { return card->find(n) != std::string::npos; })) return;
    const std::string word = last_word(*card);
    // Skips the settings write when the word is already the stored one, which is the usual case on
    // repeated presses.
    if (word.empty() || learned_word(account) == word) return;
    // A word that isn't stored is learned at the next Play; nothing to tell the user.
    (void)edit_setting(kLauncherAccountNamesKey, "launcher account names",
                       [&](const std::optional<boost::json::value>& stored) -> Result<boost::json::value> {
                           // Starts from what is stored, so the other accounts keep their words; a
                           // stored value that isn't an object is replaced by a new one.
                           boost::json::object o;
                           if (stored && stored->is_object()) o = stored->as_object();
                           o[account] = word;
                           return boost::json::value(std::move(o));
                       });
}

std::string error_message(std::string_view error, const boost::json::object& answer) {
    if (error == "not_running") return "The EVE launcher isn't running. Press Launcher at the bottom left first.";
    if (error == "no_accessibility")
        return "The launcher was opened outside Vantrel, so its buttons can't be pressed. Quit it (tray icon, Quit), "
               "then press Launcher at the bottom left here.";
    if (error == "play_button_not_found")
        return "Couldn't find the launcher's Play button: a launcher update may have moved it. Press Play in the "
               "launcher itself, and look for an Vantrel update (EVE access).";
    if (error == "account_not_in_launcher")
        return "This account isn't added to the EVE launcher yet. In the launcher click ADD ACCOUNT and sign in "
               "once; after that this button works.";
    // An unlisted error shows its detail, or its bare code when it has none.
    return fmt::format("Launcher automation failed: {}", text_member(answer, "detail").value_or(std::string(error)));
}

}  // namespace

boost::json::object UnavailableLauncherAutomation::run(std::string_view, const std::vector<std::string>&) {
    return boost::json::object{{"error", "script_failed"}, {"detail", "couldn't start PowerShell"}};
}

// Returns the automation that was set before, so a caller can put it back later.
std::shared_ptr<LauncherAutomation> set_launcher_automation(std::shared_ptr<LauncherAutomation> automation) {
    std::lock_guard lock(hooks_mutex);
    return std::exchange(automation_override, std::move(automation));
}

boost::json::object run_launcher_script(std::string_view action, const std::vector<std::string>& names) {
    std::shared_ptr<LauncherAutomation> automation;
    {
        std::lock_guard lock(hooks_mutex);
        // The shared pointer taken here keeps the automation alive through run, even if another
        // thread replaces it meanwhile. The run itself happens without the lock.
        automation = automation_override;
    }
    if (!automation) automation = std::make_shared<UnavailableLauncherAutomation>();
    return automation->run(action, names);
}

void set_launcher_sleep(LauncherSleep sleep) {
    std::lock_guard lock(hooks_mutex);
    sleep_override = std::move(sleep);
}

LaunchResult launcher_play(const std::vector<std::string>& names, std::string_view account) {
    if (!launcher_is_running()) {
        if (!launch_eve_client().ok) return {false, std::string(kLauncherNotStartedText)};
        // Probes first and pauses after, so a launcher that answers at once costs no wait, and
        // kLauncherProbes probes have one pause fewer between them. This wait is only for a
        // launcher started here; one that was already running goes straight to "play".
        for (int probe = 1;; ++probe) {
            if (!still_starting(run_launcher_script("list", {std::string(kProbeName)}))) break;
            if (probe == kLauncherProbes) return {false, std::string(kLauncherStillStartingText)};
            launcher_sleep(kProbePause);
        }
    }
    // The learned word joins the pilots' names as one more text to look for, so the card can be
    // matched even when it shows none of them.
    std::vector<std::string> look_for = names;
    if (!account.empty())
        if (auto word = learned_word(account)) look_for.push_back(std::move(*word));
    const auto answer = run_launcher_script("play", look_for);
    // Gets `names`, not `look_for`: with the learned word in the list, a card found by that word
    // would confirm itself.
    learn_card_word(names, account, answer);

    // An error takes precedence over any status in the same answer.
    if (const auto error = text_member(answer, "error")) return {false, error_message(*error, answer)};
    const auto status = text_member(answer, "status");
    if (status == "running") return {true, "Already running."};
    if (status == "launched") return {true, "Starting the game client…"};
    // Reached for any other status and for a missing one; the button's own text tells the user
    // why, and is left blank when the answer has none.
    return {false, fmt::format("Launcher isn't ready to play this account (it says: {}).",
                               text_member(answer, "button").value_or(""))};
}

LaunchResult launch_eve_task(std::string_view account) {
    auto store = core::load_characters();
    if (!store) return {false, std::string(kNoCharacterFileText)};
    const auto names = names_of_account_characters(core::list_characters(*store), account);
    if (names.empty()) return {false, std::string(kNoAccountCharactersText)};
    return launcher_play(names, account);
}

LaunchResult launcher_play_all() {
    auto store = core::load_characters();
    if (!store) return {false, std::string(kNoCharacterFileText)};
    // A list searched by name, not a map, so the accounts are played in the order in which they
    // first appear in the characters file.
    std::vector<std::pair<std::string, std::vector<std::string>>> accounts;
    for (const auto& c : core::list_characters(*store)) {
        const std::string_view account = account_of(c);
        auto it = std::ranges::find_if(accounts, [&](const auto& a) { return a.first == account; });
        if (it == accounts.end()) it = accounts.insert(accounts.end(), {std::string(account), {}});
        it->second.push_back(c.name);
    }
    LaunchResult all{true, ""};
    std::vector<std::string> lines;
    for (size_t i = 0; i < accounts.size(); ++i) {
        // Pauses between accounts only: three accounts make two pauses of three seconds.
        if (i > 0) launcher_sleep(kAccountPause);
        const auto r = launcher_play(accounts[i].second, accounts[i].first);
        // A failed account doesn't stop the ones after it. If the first starts and the second
        // fails, ok is false but the message has a line for both.
        all.ok = all.ok && r.ok;
        lines.push_back(fmt::format("{}: {}", accounts[i].first, r.message));
    }
    all.message = fmt::format("{}", fmt::join(lines, " · "));
    return all;
}

}  // namespace vantrel::app
