// The session and timing layers: who gets in, what they are told, and the headers
// and log lines every answer carries.
#include "app/server/pages_changed.hpp"
#include "app/server/request_layers.hpp"
#include "core/storage/logger.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

const std::string kToken(64, 'a');
const std::string kOtherToken = std::string(63, 'a') + "b";

struct LogLine {
    core::Level level;
    std::string target, message;
};

// Captures every record for the duration of a test.
class LogCapture {
public:
    LogCapture() {
        previous_ = core::set_log_sink([this](core::Level level, std::string_view target, std::string_view message) {
            std::scoped_lock guard(lock_);
            lines_.push_back({level, std::string(target), std::string(message)});
        });
    }
    ~LogCapture() { core::set_log_sink(previous_); }
    std::vector<LogLine> lines() {
        std::scoped_lock guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<LogLine> lines_;
    core::LogSink previous_;
};

Request make(std::string method, std::string target, std::vector<std::pair<std::string, std::string>> headers) {
    Request r = Request::make(std::move(method), std::move(target));
    for (auto& [n, v] : headers) r.headers.add(n, v);
    return r;
}

TEST(OwnHost, AcceptsOnlyTheTwoLoopbackNamesWithThePort) {
    struct Case {
        std::string host;
        bool want;
    };
    const Case cases[] = {
        {"127.0.0.1:8770", true},  {"localhost:8770", true},  {"LOCALHOST:8770", false}, {"127.0.0.1", false},
        {"[::1]:8770", false},     {"127.0.0.1:8771", false}, {"127.0.0.1:08770", false}, {"127.0.0.1:8770 ", false},
        {"localhost:", false},     {"evil.localhost:8770", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_own_host(c.host, 8770), c.want) << c.host;
}

TEST(SameOrigin, FollowsHostSiteAndSourceRules) {
    using O = std::optional<std::string_view>;
    const O none;
    struct Case {
        std::string method;
        O host, origin, referer, site;
        bool want;
        std::string why;
    };
    const O good = "127.0.0.1:8770"sv;
    const Case cases[] = {
        {"GET", good, none, none, none, true, "plain GET"},
        {"GET", "localhost:8770"sv, none, none, none, true, "localhost"},
        {"GET", none, none, none, none, false, "no Host"},
        {"GET", "example.com"sv, none, none, none, false, "foreign Host"},
        {"GET", good, none, none, "cross-site"sv, false, "cross-site GET"},
        {"GET", good, none, none, "same-site"sv, false, "same-site GET"},
        {"GET", good, none, none, "none"sv, true, "typed address"},
        {"GET", good, none, "http://localhost:8770/market"sv, none, true, "own referer"},
        {"GET", good, none, "http://evil.example/market"sv, none, false, "foreign referer"},
        {"GET", good, "http://127.0.0.1:8770"sv, "http://evil.example/"sv, none, true, "origin wins over referer"},
        {"HEAD", good, "https://127.0.0.1:8770"sv, none, none, false, "https origin"},
        {"POST", good, none, none, "same-origin"sv, true, "same-origin POST without Origin"},
        {"POST", good, none, none, "none"sv, false, "POST without source"},
        {"POST", good, "http://127.0.0.1:8770"sv, none, none, true, "hotkey sender"},
        {"POST", good, "https://127.0.0.1:8770"sv, none, none, false, "https origin"},
        {"POST", good, "null"sv, none, none, false, "null origin"},
        {"POST", good, "http://127.0.0.1:8770"sv, none, "cross-site"sv, false, "cross-site with own origin"},
        {"POST", "evil:1"sv, none, none, "same-origin"sv, false, "same-origin but foreign Host"},
        {"GET", "127.0.0.1:8770\x01"sv, none, none, none, false, "Host not visible ASCII"},
        {"GET", good, none, none, "cross-site\x7f"sv, true, "unreadable site counts as absent"},
    };
    for (const auto& c : cases) {
        OriginHeaders h{c.host, c.origin, c.referer, c.site, "document"sv};
        EXPECT_EQ(same_origin_check(c.method, h, 8770), c.want) << c.why;
    }
}

TEST(SessionCheck, CookieHeaderThenFirstLoadParameter) {
    struct Case {
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        SessionOutcome want;
        std::string why;
    };
    const Case cases[] = {
        {"/", {{"Cookie", "vantrel_token=" + kToken}}, SessionOutcome::Authorised, "cookie"},
        {"/", {{"Cookie", "a=1;  vantrel_token=" + kToken + "  ; b=2"}}, SessionOutcome::Authorised, "among others"},
        {"/", {{"Cookie", "vantrel_token=" + kOtherToken + "; vantrel_token=" + kToken}}, SessionOutcome::Authorised,
         "second piece right"},
        {"/", {{"Cookie", "vantrel_token=" + kOtherToken}}, SessionOutcome::NotAuthorised, "wrong cookie"},
        {"/", {{"Cookie", "vantrel_token=" + kToken + "x"}}, SessionOutcome::NotAuthorised, "longer cookie"},
        {"/", {{"Cookie", "vantrel_token=" + kToken + "\x01"}}, SessionOutcome::NotAuthorised, "cookie not ASCII"},
        {"/", {{"X-Vantrel-Token", kToken}}, SessionOutcome::Authorised, "header, any case"},
        {"/", {{"x-vantrel-token", kToken + " "}}, SessionOutcome::NotAuthorised, "header with blank"},
        {"/?k=" + kToken, {}, SessionOutcome::FirstLoad, "k"},
        {"/market?tab=x&k=" + kToken, {}, SessionOutcome::FirstLoad, "k after others"},
        {"/?k=" + kOtherToken, {}, SessionOutcome::NotAuthorised, "wrong k"},
        {"/?kk=" + kToken, {}, SessionOutcome::NotAuthorised, "other name"},
        {"/?k=" + kOtherToken, {{"Cookie", "vantrel_token=" + kToken}}, SessionOutcome::Authorised, "cookie beats k"},
        {"/", {}, SessionOutcome::NotAuthorised, "nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(session_check(make("GET", c.target, c.headers), kToken), c.want) << c.why;
}

TEST(SessionCheck, EmptyTokenMatchesNothing) {
    EXPECT_EQ(session_check(make("GET", "/?k=", {{"Cookie", "vantrel_token="}, {"x-vantrel-token", ""}}), ""),
              SessionOutcome::NotAuthorised);
}

TEST(UrlWithoutK, DropsEveryKPartAndKeepsTheRest) {
    struct Case {
        std::string target, want;
    };
    const Case cases[] = {
        {"/?k=" + kToken, "/"},
        {"/market?k=" + kToken + "&tab=flips", "/market?tab=flips"},
        {"/pi?a=1&k=" + kToken + "&b=2", "/pi?a=1&b=2"},
        {"/pi?k=x&k=y", "/pi"},
        {"/pi?a=1&&k=" + kToken, "/pi?a=1&"},
        {"/pi", "/pi"},
        {"/pi?", "/pi?"},
        // A browser reads "//host" and "/\\host" as another site: one "/" stays.
        {"//evil.com/?k=" + kToken, "/evil.com/"},
        {"/\\evil.com?k=" + kToken, "/evil.com"},
        {"\\/\\evil.com/x?k=" + kToken + "&a=1", "/evil.com/x?a=1"},
        {"///?k=" + kToken, "/"},
        {"?k=" + kToken, "/"},
        {"http://evil.com/?k=" + kToken, "/http://evil.com/"},
        {"/a//b\\c?k=" + kToken, "/a//b\\c"},
    };
    for (const auto& c : cases) {
        Request r = Request::make("GET", c.target);
        EXPECT_EQ(url_without_k(r.path, r.query), c.want) << c.target;
    }
}

TEST(SessionGate, AnswersTheRefusalsAndTheFirstLoad) {
    LogCapture log;
    const std::string host = "127.0.0.1:8770";

    auto foreign = session_gate(make("GET", "/market", {{"Host", "evil:8770"}, {"Sec-Fetch-Site", "cross-site"}}), kToken, 8770);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403u);
    EXPECT_EQ(foreign->body, "Cross-origin request blocked");
    EXPECT_EQ(foreign->content_type(), "text/plain; charset=utf-8");

    auto no_token = session_gate(make("GET", "/nowhere", {{"Host", host}}), kToken, 8770);
    ASSERT_TRUE(no_token);
    EXPECT_EQ(no_token->status, 403u);
    EXPECT_EQ(no_token->body, "This app session isn't authorised. Reopen the app.");

    auto first = session_gate(make("GET", "/?k=" + kToken, {{"Host", host}}), kToken, 8770);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 302u);
    EXPECT_EQ(first->body, "");
    EXPECT_EQ(first->headers.get("location"), "/");
    EXPECT_EQ(first->headers.get("set-cookie"), "vantrel_token=" + kToken + "; HttpOnly; SameSite=Strict; Path=/");

    EXPECT_FALSE(session_gate(make("GET", "/health", {{"Host", host}}), kToken, 8770)) << "health is exempt";
    EXPECT_TRUE(session_gate(make("GET", "/health", {{"Host", "example.com:8770"}}), kToken, 8770))
        << "but not from the Host check";
    EXPECT_FALSE(session_gate(make("GET", "/market", {{"Host", host}, {"Cookie", "vantrel_token=" + kToken}}), kToken, 8770));

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, core::Level::Warn);
    EXPECT_EQ(lines[0].target, "vantrel");
    EXPECT_EQ(lines[0].message, "blocked GET /market (sec-fetch-site cross-site, dest -, mode -)");
    EXPECT_EQ(lines[1].message, "blocked GET /nowhere (no session token)");
    EXPECT_EQ(lines[2].message, "blocked GET /health (sec-fetch-site -, dest -, mode -)");
}

TEST(SessionGate, RepeatedHostOrOriginHeadersAreRefused) {
    LogCapture log;
    const std::string own = "127.0.0.1:8770", cookie = "vantrel_token=" + kToken;
    struct Case {
        std::string method, target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<unsigned> status;   // nothing: passed on
        std::string body;
    };
    const Case cases[] = {
        {"GET", "/market", {{"Host", own}, {"host", "evil.com"}, {"Cookie", cookie}}, 400, ""},
        {"GET", "/market", {{"Host", "evil.com"}, {"Host", own}, {"Cookie", cookie}}, 400, ""},
        {"GET", "/market", {{"Host", own}, {"Host", own}, {"Cookie", cookie}}, 400, ""},
        {"GET", "/health", {{"Host", own}, {"Host", "evil.com"}}, 400, ""},
        {"POST", "/market", {{"Host", own}, {"Origin", "http://" + own}, {"Origin", "http://evil.com"}, {"Cookie", cookie}},
         403, "Cross-origin request blocked"},
        {"POST", "/market", {{"Host", own}, {"Origin", "http://" + own}, {"ORIGIN", "http://" + own}, {"Cookie", cookie}},
         403, "Cross-origin request blocked"},
        {"POST", "/market", {{"Host", own}, {"Origin", "http://" + own}, {"Cookie", cookie}}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::string label = c.method + " " + c.target;
        for (const auto& [name, value] : c.headers) label += " " + name + "=" + value;
        auto got = session_gate(make(c.method, c.target, c.headers), kToken, 8770);
        if (!c.status) {
            EXPECT_FALSE(got) << label;
            continue;
        }
        ASSERT_TRUE(got) << label;
        EXPECT_EQ(got->status, *c.status) << label;
        EXPECT_EQ(got->body, c.body) << label;
        if (*c.status == 400) EXPECT_FALSE(got->content_type()) << label;
    }
    std::vector<std::string> messages;
    for (const auto& line : log.lines()) messages.push_back(line.message);
    EXPECT_EQ(messages, std::vector<std::string>(2, "blocked POST /market (sec-fetch-site -, dest -, mode -)"));
}

TEST(SecurityHeaders, SetsAllFiveAndKeepsCachingOnlyForStaticContent) {
    const std::string csp =
        "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' https://images.evetech.net; font-src 'self'; connect-src 'self'; object-src 'none'; "
        "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
    struct Case {
        std::optional<std::string> type;
        std::optional<std::string> cache;
        std::optional<std::string> want_cache;
    };
    const Case cases[] = {
        {"text/css; charset=utf-8", "no-cache", "no-cache"},
        {"font/woff2", "public, max-age=31536000, immutable", "public, max-age=31536000, immutable"},
        {"image/x-icon", std::nullopt, std::nullopt},
        {"text/javascript; charset=utf-8", "no-cache", "no-cache"},
        {"text/html; charset=utf-8", "max-age=60", "no-store"},
        {"application/json", std::nullopt, "no-store"},
        {std::nullopt, "max-age=5", "no-store"},
        {"text/css\x01", "no-cache", "no-store"},
        {"TEXT/CSS", "no-cache", "no-store"},
    };
    for (const auto& c : cases) {
        Response r;
        if (c.type) r.headers.set("Content-Type", *c.type);
        if (c.cache) r.headers.set("Cache-Control", *c.cache);
        r.headers.set("X-Frame-Options", "SAMEORIGIN");
        security_headers(r);
        const std::string label = c.type.value_or("(none)");
        EXPECT_EQ(r.headers.get("x-frame-options"), "DENY") << label;
        EXPECT_EQ(r.headers.get("content-security-policy"), csp) << label;
        EXPECT_EQ(r.headers.get("x-content-type-options"), "nosniff") << label;
        EXPECT_EQ(r.headers.get("referrer-policy"), "same-origin") << label;
        auto cache = r.headers.get("cache-control");
        EXPECT_EQ(cache ? std::optional<std::string>(*cache) : std::nullopt, c.want_cache) << label;
        int frames = 0;
        for (const auto& f : r.headers.fields()) frames += ascii_iequals(f.first, "x-frame-options");
        EXPECT_EQ(frames, 1) << "replaced, not added: " << label;
    }
}

TEST(TimingKey, MasksIdsAndKeepsACleanFirstTab) {
    struct Case {
        std::string target, want;
    };
    const Case cases[] = {
        {"/fit/42?tab=stats", "/fit/{id}?tab=stats"},
        {"/x?tab=a%20b", "/x"},
        {"/x?tab=", "/x?tab="},
        {"/x?tab=bad!&tab=ok", "/x"},
        {"/x?mytab=1&tab=ok", "/x?tab=ok"},
        {"/x?tab&tab=ok", "/x?tab=ok"},
        {"/x?tab=a=b", "/x"},
        {"/a1/2b/33", "/a1/2b/{id}"},
        {"/007//1a/x", "/{id}//1a/x"},
        {"/industry/jobs/123", "/industry/jobs/{id}"},
        {"/market/", "/market/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        Request r = Request::make("GET", c.target);
        EXPECT_EQ(timing_key(r.path, r.query), c.want) << c.target;
    }
}

TEST(TimingLayer, StampsAfterDataChangingPostsOnly) {
    struct Case {
        std::string method, key;
        unsigned status;
        bool stamps;
    };
    const Case cases[] = {
        {"POST", "/fittings/save", 200, false}, {"POST", "/launch/all", 200, false}, {"POST", "/hotkey", 200, false},
        {"POST", "/copy", 200, false},          {"POST", "/localwatch/ack", 200, false},
        {"POST", "/layouts/copy", 303, true},   {"POST", "/ui/remember", 400, true}, {"POST", "/flips/hub", 500, true},
        {"GET", "/market", 200, false},
    };
    for (const auto& c : cases) {
        pages_changed_at().store(0);
        timing_done(c.method, c.key, empty_response(c.status), 1);
        if (c.stamps)
            EXPECT_GT(pages_changed_at().load(), 1'600'000'000'000u) << c.key;
        else
            EXPECT_EQ(pages_changed_at().load(), 0u) << c.key;
    }
}

TEST(TimingLayer, LogsGetPagesAnsweredWithHtml) {
    LogCapture log;
    timing_done("GET", "/market", html_response("<p>x</p>"), 12);
    timing_done("GET", "/market/types", text_response(200, kApplicationJson, "[]"), 3);
    timing_done("POST", "/flips/hub", html_response(""), 4);
    timing_done("HEAD", "/market", html_response(""), 4);
    timing_done("GET", "/missing", empty_response(404), 0);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, core::Level::Info);
    EXPECT_EQ(lines[0].target, "vantrel::timing");
    EXPECT_EQ(lines[0].message, "page /market 200 12 ms");
}

}  // namespace
}  // namespace vantrel::app
