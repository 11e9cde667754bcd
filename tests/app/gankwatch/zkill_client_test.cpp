/*
 * Runs the zKillboard client against a scripted server and a clock the tests move by hand.
 * Addresses fall under one of two keys, "feed" and "api", and each key has its own wait, which a
 * failure starts or lengthens and a good answer ends. The tests script replies by path, call
 * zkill_get, then compare the wait in memory with the one in the stored gank state. Order matters
 * throughout: a call made while its key still waits never reaches the server, so a test advances
 * the clock past one wait before it provokes the next answer.
 */
#include "app/gankwatch/zkill_client.hpp"

#include "app/gankwatch/gank_state.hpp"
#include "base/json_read.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/config.hpp"
#include "tests/support/gank_test_env.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::app {
namespace {

using domain::BackoffEntry;
using test::FakeReply;
using test::GankTestEnv;

// The number is the time left, rounded up to whole seconds, so 12.2 s reads as 13.
constexpr std::string_view kWaitingText = "waiting {} s before asking again (it was slow or refused)";

std::string waiting(int seconds) { return fmt::format(fmt::runtime(kWaitingText), seconds); }

// The stored waits, as a restart would find them.
std::map<std::string, BackoffEntry> stored_backoff() { return gank_state_read_current().value().backoff; }

TEST(ZkillClient, TheFeedKeyIsForAddressesUnderTheFeedBase) {
    GankTestEnv env;
    const std::string feed = env.zkill.base_url() + GankTestEnv::feed_path("");
    struct Case {
        std::string url;
        std::string_view key;
    };
    // The feed base itself counts as feed, but the same address one character short does not.
    // Whatever isn't under the feed base falls to "api", even an address on another host.
    const Case cases[] = {
        {feed, "feed"},
        {feed + "/sequence.json", "feed"},
        {feed.substr(0, feed.size() - 1), "api"},
        {env.api_url("/systemID/30002187/ganked/page/1/"), "api"},
        {env.zkill.base_url() + "/r2z2", "api"},
        {"https://zkillboard.com/api/losses/", "api"},
    };
    for (const Case& c : cases) EXPECT_EQ(zkill_backoff_key(c.url), c.key) << c.url;
    // Both bases follow the test server's address, so requests built from them stay on that
    // server.
    EXPECT_EQ(zkill_api_base().value(), env.zkill.base_url() + "/zkb/api");
    EXPECT_EQ(zkill_site_base().value(), env.zkill.base_url() + "/zkb");
}

TEST(ZkillClient, FeedWaitsDoubleAndANotFoundStartsThemOver) {
    GankTestEnv env;
    const std::string down = GankTestEnv::feed_path("/7.json"), head = GankTestEnv::feed_path("/8.json");
    env.zkill.reply("GET", down, FakeReply::text(503, "down"));
    env.zkill.reply("GET", head, FakeReply::text(404, ""));

    // The failures come at 0, 30 and 90 s and give waits of 30, 60 and 120 s. Advancing by exactly
    // the wait is enough to free the key, so the next round really sends its request.
    for (double want : {30.0, 60.0, 120.0}) {
        auto got = zkill_get(env.feed_url("/7.json"));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text, "zKillboard answered 503");
        EXPECT_EQ(zkill_backoff_remaining("feed"), want);
        // An entry holds the moment the wait ends, then its length.
        EXPECT_EQ(stored_backoff().at("feed"), (BackoffEntry{env.clock.now() + want, want}));
        env.clock.advance(want);
    }
    // A 404 from the feed is a success without a value: the outer result holds and the inner
    // optional is empty. It also removes the stored entry, so the 503 after it waits 30 s again
    // instead of going on from 120.
    auto none = zkill_get(env.feed_url("/8.json"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(zkill_backoff_remaining("feed"), 0.0);
    EXPECT_FALSE(stored_backoff().contains("feed"));
    EXPECT_FALSE(zkill_get(env.feed_url("/7.json")));
    EXPECT_EQ(zkill_backoff_remaining("feed"), 30.0);
    // Three requests from the loop and one after the 404.
    EXPECT_EQ(env.zkill.count("GET", down), 4u);
    EXPECT_TRUE(env.clock.sleeps().empty());   // a status is an answer: never retried
}

TEST(ZkillClient, AServersHintLengthensTheApiWait) {
    struct Case {
        std::string retry_after;
        double want;
    };
    // Spaces around the number are ignored, fractions and exponents are read, and 200000 s is cut
    // to a day, 86400 s. A date, zero, a negative number and an empty value all leave the usual 60
    // s.
    const Case cases[] = {
        {"120", 120}, {" 120.5 ", 120.5}, {"200000", 86400}, {"1e2", 100}, {"Wed, 21 Oct 2015 07:28:00 GMT", 60},
        {"0", 60},    {"-30", 60},        {"", 60},
    };
    // A new environment for each case starts without a wait. With a shared one, the second call
    // would be held back by the first case's 429.
    for (const Case& c : cases) {
        GankTestEnv env;
        env.zkill.reply("GET", GankTestEnv::api_path("/kills/"),
                        FakeReply::text(429, "slow down").with_header("Retry-After", c.retry_after));
        auto got = zkill_get(env.api_url("/kills/"));
        ASSERT_FALSE(got) << c.retry_after;
        EXPECT_EQ(got.error().text, "zKillboard answered 429") << c.retry_after;
        EXPECT_EQ(zkill_backoff_remaining("api"), c.want) << c.retry_after;
    }
    // Without a hint, the first api wait is 60 s, twice the feed's first 30.
    GankTestEnv env;
    env.zkill.reply("GET", GankTestEnv::api_path("/kills/"), FakeReply::text(500, "oops"));
    EXPECT_EQ(zkill_get(env.api_url("/kills/")).error().text, "zKillboard answered 500");
    EXPECT_EQ(zkill_backoff_remaining("api"), 60.0);
}

TEST(ZkillClient, AWaitingKeySendsNothingWhileTheOtherKeyStillAsks) {
    GankTestEnv env;
    env.zkill.reply("GET", GankTestEnv::feed_path("/sequence.json"), FakeReply::text(500, ""));
    env.zkill.reply("GET", GankTestEnv::api_path("/kills/"), FakeReply::json(200, "[]"));
    auto tracker = std::make_shared<core::RequestTracker>();
    // The scope has to stay alive for the calls below, because the tracker is read at the end to
    // see how many requests went out.
    core::TrackScope page(std::make_pair(tracker, core::TrackMode::DemandFresh));

    ASSERT_FALSE(zkill_get(env.feed_url("/sequence.json")));
    env.clock.advance(17.8);   // 12.2 s left
    // Clearing the log here leaves out the first feed request, so the final count covers one call
    // that waited and one that was sent.
    env.zkill.clear_log();
    auto waits = zkill_get(env.feed_url("/sequence.json"));
    ASSERT_FALSE(waits);
    EXPECT_EQ(waits.error().text, waiting(13));
    auto api = zkill_get(env.api_url("/kills/"));
    ASSERT_TRUE(api && *api);
    EXPECT_EQ(**api, boost::json::array{});
    EXPECT_EQ(env.zkill.requests().size(), 1u);
    EXPECT_EQ(tracker->misses, 2u);   // every request sent, none that waited
}

TEST(ZkillClient, ReadsAnswersAndRetriesOnlyWhatGotNoAnswer) {
    GankTestEnv env;
    env.zkill.reply("GET", GankTestEnv::api_path("/json/"), FakeReply::json(200, R"({"sequence":41})"));
    env.zkill.reply("GET", GankTestEnv::api_path("/text/"), FakeReply::text(200, "<html>busy</html>"));
    FakeReply dropped;
    dropped.close_without_reply = true;
    env.zkill.reply_sequence("GET", GankTestEnv::api_path("/flaky/"), {dropped, FakeReply::json(200, "[1]")});
    FakeReply slow = FakeReply::json(200, "[]");
    // Three times the limit of one attempt, so both attempts run out of time with room to spare.
    slow.delay = GankTestEnv::kAttemptLimit * 3;
    env.zkill.reply("GET", GankTestEnv::api_path("/slow/"), slow);

    // No answer at all (on a fresh connection, which libcurl doesn't try again
    // by itself): once more after 2 s, and the success ends an earlier, spent wait.
    zkill_backoff_record("api", ZkillOutcome::failure);
    // Spends the 60 s of the failure just recorded. Without this step the next call would be
    // refused before it reached the server.
    env.clock.advance(60);
    auto flaky = zkill_get(env.api_url("/flaky/"));
    // The message asks for error() only when the call failed, since a result that holds a value
    // has no error to read.
    ASSERT_TRUE(flaky && *flaky) << (flaky ? "" : flaky.error().text);
    EXPECT_EQ(env.zkill.count("GET", GankTestEnv::api_path("/flaky/")), 2u);
    EXPECT_EQ(env.clock.sleeps(), std::vector<double>{2.0});
    EXPECT_FALSE(stored_backoff().contains("api"));
    ASSERT_FALSE(env.log_lines().empty());
    EXPECT_TRUE(env.log_lines()[0].starts_with("DEBUG vantrel::gankers: zKillboard retry after: ")) << env.log_lines()[0];

    auto json = zkill_get(env.api_url("/json/"));
    ASSERT_TRUE(json && *json);
    EXPECT_EQ(boost::json::serialize(**json), R"({"sequence":41})");

    // A 200 whose body isn't JSON is a failure too. It passes on the parser's own text and starts
    // a wait of 60 s.
    auto text = zkill_get(env.api_url("/text/"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text, parse_json("<html>busy</html>").error().text);
    EXPECT_EQ(zkill_backoff_remaining("api"), 60.0);
    env.clock.advance(60);
    ASSERT_TRUE(zkill_get(env.api_url("/json/")));   // a success ends the spent wait
    EXPECT_FALSE(stored_backoff().contains("api"));

    // Two attempts that both time out: the second failure is the answer.
    env.clock.clear_sleeps();
    auto timed_out = zkill_get(env.api_url("/slow/"));
    ASSERT_FALSE(timed_out);
    EXPECT_TRUE(timed_out.error().is_curl(28)) << timed_out.error().text;   // CURLE_OPERATION_TIMEDOUT
    EXPECT_EQ(env.zkill.count("GET", GankTestEnv::api_path("/slow/")), 2u);
    EXPECT_EQ(env.clock.sleeps(), std::vector<double>{2.0});
    // Two attempts within one call count as a single failure, so the wait is the first 60 s.
    EXPECT_EQ(zkill_backoff_remaining("api"), 60.0);
}

TEST(ZkillClient, StoredWaitsHoldAfterARestart) {
    GankTestEnv env;
    // The header name is lower case here and capitalised in the test above. Both must work, as
    // HTTP ignores case in header names.
    env.zkill.reply("GET", GankTestEnv::api_path("/kills/"), FakeReply::text(429, "").with_header("retry-after", "120"));
    ASSERT_FALSE(zkill_get(env.api_url("/kills/")));
    env.clock.advance(20);

    // Drops what is held in memory, so the 100 s below (120 less the 20 that passed) can come only
    // from the stored end time.
    reset_zkill_backoff_for_tests();   // the program starts again
    env.zkill.clear_log();
    EXPECT_EQ(zkill_backoff_remaining("api"), 100.0);
    EXPECT_EQ(zkill_get(env.api_url("/kills/")).error().text, waiting(100));
    EXPECT_TRUE(env.zkill.requests().empty());

    // A state that can't be read holds no waits, and the failure still counts in memory.
    test::put_raw_setting(kGankStateKey, R"({"backoff":{"api":[1]}})");
    // Forces a new read, so that the broken text is met instead of the wait still held in memory.
    reset_zkill_backoff_for_tests();
    EXPECT_EQ(zkill_backoff_remaining("api"), 0.0);
    env.log.clear();
    zkill_backoff_record("feed", ZkillOutcome::failure);
    EXPECT_EQ(zkill_backoff_remaining("feed"), 30.0);
    // The unreadable text stays exactly as it was: the save is refused and logged, and nothing is
    // overwritten.
    EXPECT_EQ(test::raw_setting(kGankStateKey), R"({"backoff":{"api":[1]}})");
    ASSERT_EQ(env.log_lines().size(), 2u);
    EXPECT_EQ(env.log_lines()[1], "WARN vantrel::gankers: gank watch state not saved: " + std::string(kGankStateUnreadableText));
}

TEST(ZkillClient, SendsTheContactInItsUserAgent) {
    GankTestEnv env;
    env.zkill.reply("GET", GankTestEnv::api_path("/kills/"), FakeReply::json(200, "[]"));
    ASSERT_TRUE(zkill_get(env.api_url("/kills/")));
    const core::CoreConfig now = core::config_copy();
    // All three settings are replaced together, so the current client id and callback address are
    // handed back unchanged. The new contact shows in the very next request.
    core::set_access_settings(now.client_id, "pilot@example.com", now.callback_url);
    ASSERT_TRUE(zkill_get(env.api_url("/kills/")));
    const auto sent = env.zkill.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("User-Agent"), "vantrel/0.7.23 (unset)");
    EXPECT_EQ(sent[1].header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");
}

}  // namespace
}  // namespace vantrel::app
