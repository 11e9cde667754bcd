/*
 * Fetches the release feed, turns it into a release or an error text, and keeps the outcome in one
 * mutex-guarded store for the process. A check goes through the one-time clean-up, the address,
 * the user's switch unless forced, the download, the JSON and the release. From the download on,
 * each normal ending replaces the stored state as a whole. A failed check therefore also clears
 * the pending release and the shell's update line.
 */
#include "app/update/update_check.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/records/settings_values.hpp"
#include "app/shell/update_status.hpp"
#include "base/json_read.hpp"
#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/update/release_version.hpp"
#include "domain/update/update_address.hpp"
#include "platform/user_folders.hpp"

#include <boost/json/object.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>

#ifndef VANTREL_BUILT_IN_UPDATE_URL
#define VANTREL_BUILT_IN_UPDATE_URL ""
#endif

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// An empty state means that no check has stored a result yet; a state without a release means that
// one ended with nothing to offer or with an error.
struct CheckStore {
    std::mutex mu;
    std::optional<UpdateCheckState> state;
};

CheckStore& store() {
    static CheckStore* s = new CheckStore;   // jobs may still check while statics go
    return *s;
}

// The clean-up runs once per process; concurrent first checks wait for it.
std::mutex cleanup_mutex;
bool cleanup_done = false;

// The flag is set before the work, so a clean-up that throws isn't tried again by later checks.
void clean_once() {
    std::lock_guard lock(cleanup_mutex);
    if (cleanup_done) return;
    cleanup_done = true;
    clean_old_update_folders();
}

// The version is read before the state is moved into the store. note_pending_update runs with the
// store locked, so it must not call pending_release or last_update_check, which would lock the
// same mutex again.
void store_state(UpdateCheckState state) {
    auto& s = store();
    std::lock_guard lock(s.mu);
    // Under the store's lock, so that the shell's line follows the checks in order.
    note_pending_update(state.release ? std::optional(state.release->version) : std::nullopt);
    s.state = std::move(state);
}

double checked_now() { return std::max(page_now(), 0.0); }

}  // namespace

std::string_view built_in_update_address() { return VANTREL_BUILT_IN_UPDATE_URL; }

std::optional<std::string> update_address() {
    std::string_view value = built_in_update_address();
    // A variable set to blanks still replaces the built-in address and ends below as no address at
    // all.
    if (const char* env = std::getenv(std::string(kUpdateUrlVar).c_str()); env && is_valid_utf8(env)) value = env;
    const std::string address(trim_white_space(value));
    // Compared with itself, the address only has to satisfy the rule's demands on a single
    // address; downloads are later held to the same rule against it.
    if (address.empty() || !domain::same_update_server(address, address)) return std::nullopt;
    return address;
}

Result<std::shared_ptr<core::HttpClient>> update_http_client() {
    return core::HttpClient::shared(fmt::format("vantrel/{}", core::kVersion));
}

Result<std::string> update_get(std::string url, std::size_t max_body, bool feed) {
    auto client = TRY(update_http_client());
    core::HttpRequest req;
    req.url = std::move(url);
    if (feed) req.headers.add("Accept", "application/vnd.github+json");
    req.fresh_connection = true;
    req.connect_timeout = std::chrono::seconds(120);
    // A read that brings nothing for 120 s ends the transfer; a slow one that
    // keeps moving may take as long as it needs.
    req.stall_bytes_per_second = 1;
    req.stall_time = std::chrono::seconds(120);
    req.redirects = core::Redirects::Refuse;
    req.max_body = max_body;
    auto rsp = TRY(client->send(req));
    // A 302 is below 400, so it passes here and its body goes back as the answer; the caller's
    // JSON parse or hash comparison then has to judge it.
    if (rsp.status >= 400 && rsp.status <= 599) return fail_http(fmt::format("HTTP status {}", rsp.status), rsp.status);
    return std::move(rsp.body);
}

fs::path update_root() { return platform::user_cache_folder() / "Vantrel update"; }

fs::path update_folder(std::string_view name) { return update_root() / fs::path(std::string(name)); }

void clean_old_update_folders() {
    std::error_code ec;
    const fs::path root = update_root();
    // A link in the folder's place leads somewhere else: nothing there is ours to remove.
    if (!fs::is_directory(fs::symlink_status(root, ec))) return;
    // A folder that can't be opened sets ec, and the loop then does nothing. Errors on single
    // entries go to entry_ec instead, so one bad entry doesn't end the walk.
    fs::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (!fs::is_directory(it->symlink_status(entry_ec))) continue;
        const std::string name = it->path().filename().string();
        // In build 0.7.23 the folders 0.7.22 and 0.7.23 are removed and 0.8.0 stays, as does a
        // folder whose name isn't a version.
        if (!domain::parse_version(name) || domain::version_newer(core::kVersion, name)) continue;
        // remove_all removes links themselves, never what they point at.
        fs::remove_all(it->path(), entry_ec);
    }
}

void update_check_run(bool force) {
    clean_once();
    auto address = update_address();
    // Returning here or at the switch leaves the result of an earlier check in place.
    if (!address) return;
    if (!force && !update_checks_on()) return;

    // No lock is held during the download, so checks may overlap; the last one to store its result
    // wins.
    auto body = update_get(*address, kFeedLimit, true);
    if (!body) {
        const bool too_big = body.error().is_ours(core::kHttpBodyTooLarge);
        store_state({std::nullopt, checked_now(), too_big ? std::string(kFeedTooBigText) : body.error().text});
        return;
    }
    auto feed = parse_json(*body);
    if (!feed) {
        store_state({std::nullopt, checked_now(), std::string(kFeedNotJsonPrefix) + feed.error().text});
        return;
    }
    const double checked_at = checked_now();
    auto release = domain::release_from_feed(*feed, core::kVersion);
    // Logged first, because the next statement moves the release away.
    if (release) core::log_info(kUpdateLogTarget, "update available: {}", release->version);
    store_state({std::move(release), checked_at, std::nullopt});
}

// Hands out a copy made under the lock, so a later check can't change a release the caller is
// working with.
std::optional<Release> pending_release() {
    auto& s = store();
    std::lock_guard lock(s.mu);
    if (!s.state) return std::nullopt;
    return s.state->release;
}

std::optional<UpdateCheckState> last_update_check() {
    auto& s = store();
    std::lock_guard lock(s.mu);
    return s.state;
}

bool update_checks_on() {
    // Kept in a local because o and check point into it.
    const boost::json::value stored = settings_get(kUpdatesSetting);
    const auto* o = stored.if_object();
    const auto* check = o ? o->if_contains("check") : nullptr;
    // Only a real boolean false switches checks off: {"check": false} does, while {"check": 0} or
    // a missing field leaves them on.
    return !(check && check->is_bool() && !check->get_bool());
}

// The switch is read anew by each unforced check, so a change applies from the next one; a check
// already past that test carries on.
Result<std::string> set_update_checks(bool on) {
    boost::json::object o;
    o["check"] = on;
    if (auto saved = settings_set(kUpdatesSetting, o); !saved) return fail(db_error_text(std::move(saved.error())));
    return std::string(on ? kChecksOnText : kChecksOffText);
}

// The two mutexes are taken one after the other, never nested. The shell's line is cleared
// together with the state it was drawn from.
void reset_update_check_for_tests() {
    {
        std::lock_guard lock(cleanup_mutex);
        cleanup_done = false;
    }
    auto& s = store();
    std::lock_guard lock(s.mu);
    note_pending_update(std::nullopt);
    s.state.reset();
}

}  // namespace vantrel::app
