/*
 * Asks zKillboard for JSON and holds back while an earlier failure's wait is still running. A
 * request's address decides its back-off key. zkill_get refuses at once if that key must wait,
 * otherwise sends, and then reports the outcome to zkill_backoff_record, which sets or clears the
 * wait. The waits sit in one table behind its own mutex, filled from the gank watch state on first
 * use and written back after a change.
 */
#include "app/gankwatch/zkill_client.hpp"

#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace vantrel::app {

namespace json = boost::json;
using domain::BackoffEntry;

namespace {

constexpr double kRetryPauseSeconds = 2;

struct KeyRule {
    double first;
    double cap;
};

// A key other than the feed's falls under the slower rule, 60 s up to 3600 s.
KeyRule rule_of(std::string_view key) { return key == kZkillFeedKey ? KeyRule{30, 900} : KeyRule{60, 3600}; }

// `filled` is separate from `entries` because an empty table is a normal state: once a success has
// erased the last wait, the stored ones must not be read in again.
struct BackoffTable {
    std::mutex lock;
    bool filled = false;
    std::map<std::string, BackoffEntry> entries;
};

BackoffTable& table() {
    static auto* t = new BackoffTable;   // job threads may still ask at exit
    return *t;
}

// The waits a previous run left in the state, taken on first use.
void fill(BackoffTable& t) {
    // The caller holds t.lock, which guards both the flag and the entries.
    if (t.filled) return;
    t.entries = gank_state_load().backoff;
    t.filled = true;
}

// Milliseconds for each attempt; atomic because a test may swap it while another thread starts a
// request.
std::atomic<int64_t> g_attempt_ms{20'000};

// A hint only from a plain decimal number: an HTTP date gives none.
std::optional<double> retry_after_hint(const core::HttpHeaders& headers) {
    auto raw = headers.get("retry-after");
    if (!raw) return std::nullopt;
    if (!std::ranges::all_of(*raw, [](unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }))
        return std::nullopt;
    const std::string_view text = ascii_trim(*raw);
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must fill the whole trimmed text: "120" gives 120, while "120 s" stops at the
    // space and gives no hint.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return seconds;
}

}  // namespace

Result<std::string> zkill_site_base() { return core::service_base_url(kZkillSiteBaseVar, kZkillSiteBase); }

Result<std::string> zkill_api_base() { return TRY(zkill_site_base()) + "/api"; }

Result<std::string> zkill_feed_base() { return core::service_base_url(kR2z2FeedBaseVar, kR2z2FeedBase); }

// If the override for the feed base is refused, the built-in base is compared instead, so a key
// always comes back.
std::string_view zkill_backoff_key(std::string_view url) {
    const std::string feed = zkill_feed_base().value_or(std::string(kR2z2FeedBase));
    return url.starts_with(feed) ? kZkillFeedKey : kZkillApiKey;
}

Result<std::optional<json::value>> fetch_zkill_feed(std::string_view url) {
    auto got = TRY(zkill_get(url));
    if (got && got->is_null()) got.reset();
    return got;
}

double zkill_backoff_remaining(std::string_view key) {
    BackoffTable& t = table();
    std::lock_guard guard(t.lock);
    fill(t);
    auto it = t.entries.find(std::string(key));
    // A failure at second 100 with a wait of 30 leaves 18 at second 112 and 0 from second 130. The
    // entry stays after it runs out, so the next failure still builds on its wait; only a success
    // erases it.
    return it == t.entries.end() ? 0.0 : std::max(0.0, it->second.until - gank_now());
}

void zkill_backoff_record(std::string_view key, ZkillOutcome outcome, std::optional<double> hint) {
    std::map<std::string, BackoffEntry> copy;
    {
        BackoffTable& t = table();
        std::lock_guard guard(t.lock);
        fill(t);
        auto it = t.entries.find(std::string(key));
        if (outcome == ZkillOutcome::success) {
            // With no wait to clear, this returns before the state is written, so ordinary
            // successful reads cost no save.
            if (it == t.entries.end()) return;
            t.entries.erase(it);
        } else {
            // A previous wait of 0 stands for a first failure.
            const double previous = it == t.entries.end() ? 0.0 : it->second.wait;
            const KeyRule rule = rule_of(key);
            const double wait =
                domain::next_backoff(previous, rule.first, rule.cap, hint.has_value(), hint.value_or(0.0));
            t.entries.insert_or_assign(std::string(key), BackoffEntry{gank_now() + wait, wait});
        }
        copy = t.entries;
    }
    // The table's lock is let go first: gank_state_lock is always the last lock taken.
    auto saved = gank_state_update([&](domain::State& s) {
        s.backoff = std::move(copy);
        return true;
    });
    // A failed save is only logged; the wait in memory still holds for this run.
    if (!saved) log_state_not_saved(saved.error());
}

Result<std::shared_ptr<core::HttpClient>> zkill_client() {
    std::string contact = core::config()->contact;
    if (contact.empty()) contact = "unset";
    return core::HttpClient::shared(core::service_user_agent(contact));
}

std::string error_chain_text(const Error& error) { return error.text; }

Result<std::optional<json::value>> zkill_get(std::string_view url) {
    const std::string_view key = zkill_backoff_key(url);
    // Rounded up, so 0.4 s left reads as 1 s and never as 0.
    if (const double left = zkill_backoff_remaining(key); left > 0)
        return fail(fmt::format("waiting {:.0f} s before asking again (it was slow or refused)", std::ceil(left)));
    core::track_note_failure();
    auto client = TRY(zkill_client());
    core::HttpRequest req;
    req.url = std::string(url);
    req.total_timeout = std::chrono::milliseconds(g_attempt_ms.load());

    auto reply = client->send(req);
    if (!reply) {
        core::log_debug(kGankLogTarget, "zKillboard retry after: {}", error_chain_text(reply.error()));
        gank_sleep(kRetryPauseSeconds);
        reply = client->send(req);
        if (!reply) {
            // Both attempts together count as one failure, so a dead connection moves the wait on
            // by one step, not two.
            zkill_backoff_record(key, ZkillOutcome::failure);
            return std::unexpected(reply.error().retold(error_chain_text(reply.error())));
        }
    }
    if (reply->status == 200) {
        auto value = parse_json(reply->body);
        // A 200 whose body isn't JSON counts as a failure too, and the key has to wait.
        if (!value) {
            zkill_backoff_record(key, ZkillOutcome::failure);
            return std::unexpected(std::move(value.error()));
        }
        zkill_backoff_record(key, ZkillOutcome::success);
        return std::optional<json::value>{std::move(*value)};
    }
    if (reply->status == 404) {
        // A 404 shows that the server is answering, so it clears the wait; the caller gets a
        // successful Result holding an empty optional.
        zkill_backoff_record(key, ZkillOutcome::success);
        return std::optional<json::value>{};
    }
    // The one path that passes on the server's own hint, since only here is there a refusing reply
    // with headers to read.
    zkill_backoff_record(key, ZkillOutcome::failure, retry_after_hint(reply->headers));
    return fail_http(fmt::format("zKillboard answered {}", reply->status), reply->status);
}

void reset_zkill_backoff_for_tests() {
    BackoffTable& t = table();
    std::lock_guard guard(t.lock);
    t.entries.clear();
    // Makes the next use read the stored waits again.
    t.filled = false;
}

std::chrono::milliseconds set_zkill_attempt_timeout_for_tests(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(g_attempt_ms.exchange(limit.count()));
}

}  // namespace vantrel::app
