// The program's one zKillboard client: every zKillboard read (the gank watch's
// live feed and history, a hull's recent losses, the chain map's kills) is a
// zkill_get. Each request belongs to a back-off key, "feed" for the R2Z2 live
// feed and "api" for the rest; a key that failed waits (30 s doubling to 900 s,
// 60 s doubling to 3600 s, longer when the server asks) before it asks again,
// and the waits are kept in the gank watch state, so they hold across a restart.
//
//     auto base = TRY(zkill_feed_base());
//     auto got = zkill_get(base + "/sequence.json");
//     if (!got) ...              // got.error().text: the reason, for the user
//     else if (!*got) ...        // zKillboard has no such file (404)
//     else use(**got);           // the parsed JSON
#pragma once
#include "base/result.hpp"
#include "core/http/http_client.hpp"

#include <boost/json/value.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// The zKillboard site (pages link to it; the API is "{site}/api") and the R2Z2
// live feed ("{feed}/sequence.json", "{feed}/{sequence}.json").
inline constexpr std::string_view kZkillSiteBase = "https://zkillboard.com";
inline constexpr std::string_view kZkillSiteBaseVar = "VANTREL_ZKILL_BASE";
inline constexpr std::string_view kR2z2FeedBase = "https://r2z2.zkillboard.com/ephemeral";
inline constexpr std::string_view kR2z2FeedBaseVar = "VANTREL_R2Z2_BASE";

inline constexpr std::string_view kZkillFeedKey = "feed";
inline constexpr std::string_view kZkillApiKey = "api";

// The bases, the override variables checked (plain http only to loopback).
Result<std::string> zkill_site_base();
Result<std::string> zkill_api_base();
Result<std::string> zkill_feed_base();

// "feed" for an address at least as long as the feed base that begins with it,
// "api" for every other.
std::string_view zkill_backoff_key(std::string_view url);

// One GET: the parsed JSON of a 200, nothing for a 404, else the reason ("waiting
// {} s before asking again (it was slow or refused)" without sending, "zKillboard
// answered {}", the body's JSON error, or the transport's error). A transport
// failure is tried once more after 2 s; a status is an answer and never retried.
// Blocks for at most two attempts of 20 s each.
Result<std::optional<boost::json::value>> zkill_get(std::string_view url);

// zkill_get for a reader that takes any reply as data: the parsed JSON, nothing
// for a 404 or a JSON null, or the reason it couldn't be read.
Result<std::optional<boost::json::value>> fetch_zkill_feed(std::string_view url);

// Seconds the key must still wait; 0 when it may ask.
double zkill_backoff_remaining(std::string_view key);

enum class ZkillOutcome { success, failure };

// Success clears the key's wait; a failure sets the next one, lengthened by a
// server's hint. Every change is mirrored into the stored state's `backoff`.
void zkill_backoff_record(std::string_view key, ZkillOutcome outcome, std::optional<double> hint = std::nullopt);

// The shared client, sent as "vantrel/0.7.23 ({contact})", so a changed contact
// gets a client of its own. TLS is always checked.
Result<std::shared_ptr<core::HttpClient>> zkill_client();

// An error's text with its causes. Ours carry them in the one text already (the
// HTTP layer writes libcurl's detail into it), so that is the text.
std::string error_chain_text(const Error& error);

// Tests: forgets the in-memory waits, as a restart does (the stored ones stay).
void reset_zkill_backoff_for_tests();
// Tests: each attempt's time limit in place of 20 s; gives back the one before.
std::chrono::milliseconds set_zkill_attempt_timeout_for_tests(std::chrono::milliseconds limit);

}  // namespace vantrel::app
