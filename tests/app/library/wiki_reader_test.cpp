/*
 * Drives the wiki client against a local HTTP fake and a fake clock, so pacing and retries are
 * checked as lists of sleeps without real waiting. The fixture points the wiki's base address at
 * the fake through an environment variable; a test then queues replies with answers(), calls
 * wiki_api_request and looks at the result, the requests received and the sleeps. The busy tests
 * show which answers are tried again, the failure tests which ones end the request. The last test
 * needs no network: it feeds parsed replies to the readers of page titles and revision ids.
 */
#include "app/library/wiki_reader.hpp"

#include "base/json_read.hpp"
#include "core/storage/config.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using test::FakeReply;

class WikiReaderTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake wiki;
    test::FakePageClock clock{1'700'000'000};
    std::vector<double> times;   // the clock when each request came

    // The override must be in place before a test makes its first request, or the client would use
    // its built-in address. It goes through home, which belongs to this one test.
    WikiReaderTest() { home.set_env(std::string(kWikiBaseVar), wiki.base_url()); }
    // Stopped here because members are destroyed in reverse order: times and clock would go before
    // wiki, while the handler still refers to both.
    ~WikiReaderTest() override { wiki.stop(); }

    // The replies in order, the last one repeated.
    void answers(std::vector<FakeReply> replies) {
        // The fake copies its handler per request, so the count lives outside it.
        auto n = std::make_shared<size_t>(0);
        // Needs at least one reply, since the index is capped at size - 1. With two replies,
        // requests 1, 2 and 3 get the first, the second and the second again.
        wiki.on("POST", "/api.php", [this, replies, n](const test::FakeRequest&) {
            times.push_back(clock.now());
            return replies[std::min((*n)++, replies.size() - 1)];
        });
    }
    static FakeReply busy(int status, std::optional<std::string> retry_after) {
        FakeReply r = FakeReply::text(status, "slow down");
        // Without a value no header is added at all, which is a different case from an empty
        // header.
        if (retry_after) r.with_header("Retry-After", *retry_after);
        return r;
    }
    // An unexpected success becomes "a reply", so one text comparison covers both outcomes and a
    // mismatch prints something readable.
    static std::string failure(const Result<json::value>& got) { return got ? "a reply" : got.error().text; }
};

TEST_F(WikiReaderTest, PostsTheThreeFixedPairsFirstAsAFormWithTheProgramsUserAgent) {
    answers({FakeReply::json(200, R"({"query":{"pages":[]}})")});
    auto got = wiki_api_request({{"action", "query"}, {"titles", "Ice belts|Ore sites"}, {"note", "a~b*c"}});
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(json::serialize(*got), R"({"query":{"pages":[]}})");
    const auto sent = wiki.requests_to("POST", "/api.php");
    ASSERT_EQ(sent.size(), 1u);
    // Pairs keep their order and are form encoded: a space becomes +, | becomes %7C and ~ becomes
    // %7E, while * stays as it is.
    EXPECT_EQ(sent[0].body, "format=json&formatversion=2&maxlag=5&action=query&titles=Ice+belts%7COre+sites&note=a%7Eb*c");
    EXPECT_EQ(sent[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].header("user-agent"), core::user_agent());
    EXPECT_EQ(clock.sleeps(), std::vector<double>{0.25}) << "even the first attempt waits its turn";
}

TEST_F(WikiReaderTest, RetryWaitTakesOnlyWholeSecondsWithinFiveAndAHundredAndTwenty) {
    struct Case {
        std::optional<std::string> header;
        double want;
    };
    // A readable number is clamped to 5 to 120, so 3 gives 5 and 600 gives 120; an unreadable one
    // gives the default of 10. One leading plus is accepted. 18446744073709551615 is the largest
    // unsigned 64-bit value and still counts as a number, giving 120, but one more overflows and
    // gives 10.
    const Case cases[] = {
        {std::nullopt, 10}, {"0", 5}, {"3", 5}, {"5", 5}, {"12", 12}, {"600", 120}, {"+7", 7},
        {"-7", 10}, {"7.5", 10}, {"soon", 10}, {"Wed, 21 Oct 2015 07:28:00 GMT", 10}, {"", 10},
        {"++7", 10}, {"+", 10}, {"18446744073709551615", 120}, {"18446744073709551616", 10}, {"7\xC2\xA0", 10},
    };
    for (const Case& c : cases) {
        core::HttpHeaders headers;
        if (c.header) headers.add("Retry-After", *c.header);
        EXPECT_EQ(wiki_retry_wait(headers), c.want) << c.header.value_or("(none)");
    }
}

TEST_F(WikiReaderTest, BusyAnswersAreWaitedOutUpToFourAttempts) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::vector<double> sleeps;
    };
    // The wiki can also say it is busy inside a 200 reply, so the error code in the JSON decides
    // here, not the HTTP status.
    const FakeReply maxlag = FakeReply::json(200, R"({"error":{"code":"maxlag","info":"lagged"}})");
    const FakeReply limited = FakeReply::json(200, R"({"error":{"code":"ratelimited"}})");
    // Each attempt is preceded by a 0.25 second turn, and a retry wait lies only between attempts.
    // Four attempts therefore give four turns and three waits, and after the last one the request
    // fails without another wait.
    const Case cases[] = {
        {"503 with retry-after 3", busy(503, "3"), {0.25, 5, 0.25, 5, 0.25, 5, 0.25}},
        {"429 without retry-after", busy(429, std::nullopt), {0.25, 10, 0.25, 10, 0.25, 10, 0.25}},
        {"200 maxlag, retry-after 600", FakeReply(maxlag).with_header("Retry-After", "600"),
         {0.25, 120, 0.25, 120, 0.25, 120, 0.25}},
        {"200 ratelimited", limited, {0.25, 10, 0.25, 10, 0.25, 10, 0.25}},
    };
    for (const Case& c : cases) {
        // The fake, the clock and the recorded times outlive one case, so they are emptied before
        // the next one is counted.
        wiki.clear_log();
        clock.clear_sleeps();
        times.clear();
        answers({c.reply});
        EXPECT_EQ(failure(wiki_api_request({{"action", "query"}})), "The EVE University wiki didn't answer: it is busy")
            << c.name;
        EXPECT_EQ(wiki.count("POST", "/api.php"), 4u) << c.name;
        EXPECT_EQ(clock.sleeps(), c.sleeps) << c.name;
        // These times are taken as the requests arrive, so they show that the pauses really fall
        // between the requests and not merely that they were asked for.
        for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.25) << c.name;
    }

    // A busy answer, then the reply.
    wiki.clear_log();
    clock.clear_sleeps();
    answers({busy(503, "+7"), FakeReply::json(200, R"({"batchcomplete":true})")});
    auto got = wiki_api_request({{"action", "query"}});
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(json::serialize(*got), R"({"batchcomplete":true})");
    // The header's 7 seconds are waited once, then the second attempt takes its own turn; a
    // success adds no sleep after it.
    EXPECT_EQ(clock.sleeps(), (std::vector<double>{0.25, 7, 0.25}));
}

TEST_F(WikiReaderTest, EveryOtherFailureEndsTheRequestAtOnceWithItsReason) {
    const std::string not_json = "<html>Service</html>";
    // The expected reason is taken from the parser itself, so the test holds whatever words the
    // parser uses.
    const std::string reading_error = parse_json(not_json).error().text;
    struct Case {
        const char* name;
        FakeReply reply;
        std::string want;
    };
    FakeReply dropped;
    dropped.close_without_reply = true;
    const Case cases[] = {
        {"404", FakeReply::text(404, "gone"), "404 Not Found"},
        {"a status without a reason phrase", FakeReply::text(599, ""), "599 <unknown status code>"},
        {"a redirect is not followed", FakeReply::text(301, "").with_header("Location", "https://elsewhere.example/"),
         "301 Moved Permanently"},
        {"200 that is not JSON", FakeReply::text(200, not_json), reading_error},
        {"200 with another error code", FakeReply::json(200, R"({"error":{"code":"readonly"}})"), "readonly"},
    };
    for (const Case& c : cases) {
        wiki.clear_log();
        clock.clear_sleeps();
        answers({c.reply});
        EXPECT_EQ(failure(wiki_api_request({{"action", "query"}})), "The EVE University wiki didn't answer: " + c.want)
            << c.name;
        // A single request also proves the redirect case: the 301 itself is reported as the
        // failure.
        EXPECT_EQ(wiki.count("POST", "/api.php"), 1u) << c.name << ": never retried";
        EXPECT_EQ(clock.sleeps(), std::vector<double>{0.25}) << c.name;
    }

    // Transport failures carry the client's own text after the prefix.
    const auto previous = set_wiki_time_limit_for_tests(300ms);
    FakeReply hang;
    hang.hang = true;
    for (const FakeReply& reply : {dropped, hang}) {
        clock.clear_sleeps();
        answers({reply});
        auto got = wiki_api_request({{"action", "query"}});
        ASSERT_FALSE(got);
        EXPECT_TRUE(got.error().text.starts_with("The EVE University wiki didn't answer: ")) << got.error().text;
        // The wording of a transport error isn't fixed here; it is enough that some text follows
        // the prefix.
        EXPECT_GT(got.error().text.size(), std::string_view("The EVE University wiki didn't answer: ").size());
        // One attempt (libcurl itself may resend once on a pooled connection found dead).
        EXPECT_EQ(clock.sleeps(), std::vector<double>{0.25}) << got.error().text;
    }
    set_wiki_time_limit_for_tests(previous);
    // Memory stays bounded: the body is refused once it passes the limit.
    answers({FakeReply::json(200, std::string(kWikiBodyLimit + 1, ' '))});
    EXPECT_EQ(failure(wiki_api_request({})),
              "The EVE University wiki didn't answer: the reply is larger than 67108864 bytes");
}

TEST_F(WikiReaderTest, AReplyWhoseErrorCodeIsNoTextIsAReply) {
    // Only a text code marks a reply as failed; with the number 7 the whole value is handed back,
    // error object included.
    answers({FakeReply::json(200, R"({"error":{"code":7},"query":{}})")});
    auto got = wiki_api_request({});
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(json::serialize(*got), R"({"error":{"code":7},"query":{}})");
}

TEST_F(WikiReaderTest, ABadOverrideFailsEveryRequestBeforeAnythingIsSent) {
    // A good reply stands ready, so a request that went out in spite of the bad address would
    // succeed and be counted.
    answers({FakeReply::json(200, "{}")});
    for (const char* base : {"http://wiki.example.org", "ftp://127.0.0.1", "https://user:pw@wiki.example.org"}) {
        home.set_env(std::string(kWikiBaseVar), base);
        // The reason is asked from the same address check with the same override in place, which
        // ties the two texts together without repeating the wording.
        const std::string check = core::service_base_url(kWikiBaseVar, kWikiBase).error().text;
        EXPECT_EQ(failure(wiki_api_request({})), "The EVE University wiki didn't answer: " + check) << base;
    }
    EXPECT_EQ(wiki.count("POST", "/api.php"), 0u);
}

TEST(WikiPageReaders, TakeTitlesAndFirstRevisionIdsInReplyOrder) {
    const json::value reply = json::parse(R"({"query":{"pages":[
        {"title":"Angel Hideout","revisions":[{"revid":7},{"revid":6}]},
        {"title":"No revisions"},
        {"title":"Empty revisions","revisions":[]},
        {"title":"Not an array","revisions":{"revid":3}},
        {"revisions":[{"revid":4}]},
        {"title":5,"revisions":[{"revid":4}]},
        {"title":"No revid","revisions":[{"timestamp":"2025-01-01T00:00:00Z"}]},
        {"title":"Too large","revisions":[{"revid":9223372036854775808}]},
        {"title":"Largest","revisions":[{"revid":9223372036854775807}]},
        {"title":"A real","revisions":[{"revid":7.0}]},
        {"title":"A text","revisions":[{"revid":"7"}]},
        {"title":"Not an object","revisions":[7]},
        {"title":"Angel Hideout","revisions":[{"revid":8}]}
    ]}})");
    // A page counts only with a text title and a revisions array that isn't empty. Once it counts,
    // an unusable revid gives 0 instead of dropping the page: a missing one, a text, a real such
    // as 7.0, or 9223372036854775808, which is one past the signed 64-bit range.
    WikiRevisionList list;
    wiki_page_revids(reply, list);
    const WikiRevisionList want_list = {{"Angel Hideout", 7}, {"No revid", 0},  {"Too large", 0},
                                        {"Largest", INT64_MAX}, {"A real", 0},  {"A text", 0},
                                        {"Not an object", 0},   {"Angel Hideout", 8}};
    EXPECT_EQ(list, want_list);

    // The map is added to, not cleared, so the entry put in beforehand survives. Eight entries are
    // the seven different titles in the reply plus that one.
    WikiRevisionMap map{{"Kept", 1}};
    wiki_page_revids(reply, map);
    EXPECT_EQ(map.at("Angel Hideout"), 8) << "a later page of the same title replaces the earlier";
    EXPECT_EQ(map.at("Kept"), 1);
    EXPECT_EQ(map.size(), 8u);

    for (const char* none : {R"({"batchcomplete":true})", R"({"query":{"pages":{}}})", R"([1])", R"({"query":[]})"}) {
        WikiRevisionList empty;
        wiki_page_revids(json::parse(none), empty);
        EXPECT_TRUE(empty.empty()) << none;
    }
}

}  // namespace
}  // namespace vantrel::app
