/*
 * Checks the HTTP client from its small helpers up to whole transfers. Header lookup, base address
 * rules and text helpers are tested as plain calls, while the sending tests run local HttpFake
 * servers, send through client() and then compare both the reply and the fake's own log of what
 * arrived. The log matters as much as the reply, since several rules are about what must not be
 * sent. Environment variables and the stop flag belong to the whole process, so the tests that
 * change them also put them back.
 */
#include "core/http/http_client.hpp"

#include "base/shutdown.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>
#include <variant>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::HttpFake;

// The text must stay equal to the User-Agent that CarriesMethodHeadersAndBodyBothWays expects at
// the fake. Asking again with the same text gives the same client object, which
// OneSharedPoolServesManyThreads checks.
std::shared_ptr<HttpClient> client() {
    auto c = HttpClient::shared("vantrel/0.7.23 (tests@example.com)");
    EXPECT_TRUE(c) << c.error().text;
    return *c;
}

TEST(HttpHeaders, LookUpNamesWithoutCase) {
    // Set-Cookie is stored twice in different spellings, so lookup, listing and removal must all
    // treat the two entries as one name.
    HttpHeaders h{{"Content-Type", "text/plain"}, {"X-Pages", "3"}, {"set-cookie", "a"}, {"Set-Cookie", "b"}};
    EXPECT_EQ(h.get("content-type"), "text/plain");
    EXPECT_EQ(h.get("X-PAGES"), "3");
    EXPECT_FALSE(h.get("Location"));
    EXPECT_EQ(h.get_all("SET-COOKIE"), (std::vector<std::string_view>{"a", "b"}));
    // Setting replaces the value stored under the other spelling; had it added an entry, get_all
    // would give "3" and "4".
    h.set("x-pages", "4");
    EXPECT_EQ(h.get_all("X-Pages"), (std::vector<std::string_view>{"4"}));
    h.remove("SET-cookie");
    EXPECT_FALSE(h.has("Set-Cookie"));
}

TEST(HttpBaseUrl, AcceptsHttpsAnywhereAndPlainHttpOnlyOnThisComputer) {
    struct Case {
        std::string in;
        std::variant<std::string, Error> want;
    };
    const Case cases[] = {
        {"https://login.eveonline.com", std::string("https://login.eveonline.com")},
        {"https://esi.evetech.net/", std::string("https://esi.evetech.net")},
        {"https://mirror.example.org:8443/eve/", std::string("https://mirror.example.org:8443/eve")},
        {"http://127.0.0.1:5000", std::string("http://127.0.0.1:5000")},
        {"http://127.8.9.10", std::string("http://127.8.9.10")},
        {"http://localhost:80/", std::string("http://localhost:80")},
        {"http://[::1]:9000", std::string("http://[::1]:9000")},
        {"http://login.eveonline.com",
         Error{"\"http://login.eveonline.com\" must use https (plain http only for localhost, 127.0.0.1 or ::1)"}},
        {"http://128.0.0.1", Error{"\"http://128.0.0.1\" must use https (plain http only for localhost, 127.0.0.1 or ::1)"}},
        {"http://localhost.example.com",
         Error{"\"http://localhost.example.com\" must use https (plain http only for localhost, 127.0.0.1 or ::1)"}},
        {"ftp://127.0.0.1", Error{"\"ftp://127.0.0.1\" is not an http or https address"}},
        {"login.eveonline.com", Error{"\"login.eveonline.com\" is not a web address"}},
        {"https://", Error{"\"https://\" is not a web address"}},
        {"https://user:pw@login.eveonline.com", Error{"\"https://user:pw@login.eveonline.com\" must not hold a user name or password"}},
        {"https://login.eveonline.com/?x=1", Error{"\"https://login.eveonline.com/?x=1\" must not hold a query or fragment"}},
    };
    for (const auto& c : cases) {
        auto got = check_base_url(c.in);
        // The alternative held by `want` decides whether the call must succeed or fail, so a new
        // case needs no extra flag.
        if (auto* want = std::get_if<std::string>(&c.want)) {
            ASSERT_TRUE(got) << c.in << ": " << got.error().text;
            EXPECT_EQ(*got, *want) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            EXPECT_EQ(got.error().text, std::get<Error>(c.want).text) << c.in;
        }
    }
}

TEST(HttpBaseUrl, OverrideVariableWinsAndIsChecked) {
    unsetenv("VANTREL_TEST_BASE");
    EXPECT_EQ(service_base_url("VANTREL_TEST_BASE", "https://esi.evetech.net").value(), "https://esi.evetech.net");
    // An empty variable counts as unset and gives the default address.
    setenv("VANTREL_TEST_BASE", "", 1);
    EXPECT_EQ(service_base_url("VANTREL_TEST_BASE", "https://esi.evetech.net").value(), "https://esi.evetech.net");
    // The override goes through the same cleaning as check_base_url, so its last slash is dropped.
    setenv("VANTREL_TEST_BASE", "http://127.0.0.1:1234/", 1);
    EXPECT_EQ(service_base_url("VANTREL_TEST_BASE", "https://esi.evetech.net").value(), "http://127.0.0.1:1234");
    // A refused override is an error and does not quietly fall back to the default; the message
    // puts the variable's name before the text from the address check.
    setenv("VANTREL_TEST_BASE", "http://esi.example.com", 1);
    auto bad = service_base_url("VANTREL_TEST_BASE", "https://esi.evetech.net");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text,
              "VANTREL_TEST_BASE is not usable: \"http://esi.example.com\" must use https (plain http only for "
              "localhost, 127.0.0.1 or ::1)");
    unsetenv("VANTREL_TEST_BASE");
}

TEST(HttpTexts, FormEncodingAndReplyTexts) {
    // This is form encoding, not the percent-encoding of paths: a space becomes "+", so a real "+"
    // has to become %2B or it would be read back as a space. "*" stays as it is, "~" becomes %7E,
    // and "é" is encoded as its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(form_urlencode_plus({{"grant_type", "refresh_token"}, {"refresh_token", "a b+c/d=e&f~*"}, {"client_id", "é"}}),
              "grant_type=refresh_token&refresh_token=a+b%2Bc%2Fd%3De%26f%7E*&client_id=%C3%A9");
    EXPECT_EQ(form_urlencode_plus({}), "");

    struct Case {
        std::string in;
        std::size_t limit;
        std::string want;
    };
    // Control characters are dropped without a space in their place: CR, LF, tab, ESC and DEL all
    // vanish from the second case, leaving "[31m" as ordinary text. The two bytes c2 85 are one
    // control character, U+0085, and go as well. A byte that isn't valid UTF-8 becomes U+FFFD, so
    // the result stays valid text.
    const Case cases[] = {
        {"{\"error\":\"invalid_grant\"}", 1000, "{\"error\":\"invalid_grant\"}"},
        {"line one\r\nline two\t\x1b[31mred\x7f", 1000, "line oneline two[31mred"},
        {"caf\xc3\xa9 \xe2\x82\xac", 1000, "caf\xc3\xa9 \xe2\x82\xac"},
        {"bad \xff byte", 1000, "bad \xef\xbf\xbd byte"},
        {"\xc2\x85next-line control", 1000, "next-line control"},
        {std::string(3000, 'x'), 1000, std::string(1000, 'x')},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},   // characters, not bytes
        {"\n\n\nab", 2, "ab"},                                  // removed characters don't count
    };
    for (const auto& c : cases) EXPECT_EQ(reply_text_for_message(c.in, c.limit), c.want) << c.in;
}

TEST(HttpClientSend, CarriesMethodHeadersAndBodyBothWays) {
    HttpFake fake;
    // The handler echoes the request body, so one exchange shows that bodies survive in both
    // directions.
    fake.on("POST", "/v2/oauth/token", [](const FakeRequest& r) {
        return FakeReply::json(201, "{\"got\":\"" + r.body + "\"}").with_header("X-Esi-Error-Limit-Remain", "99");
    });
    HttpRequest req;
    req.method = "POST";
    // The query is not part of the route: the fake matches and logs the path alone and keeps "x=1"
    // in its own field.
    req.url = fake.base_url() + "/v2/oauth/token?x=1";
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    // A Host header given by the caller must win over the one that follows from the address.
    req.headers.add("Host", "login.example.net");
    req.body = "a=1&b=2";
    auto rsp = client()->send(req);
    ASSERT_TRUE(rsp) << rsp.error().text;
    EXPECT_EQ(rsp->status, 201);
    EXPECT_EQ(rsp->body, "{\"got\":\"a=1&b=2\"}");
    EXPECT_EQ(rsp->headers.get("x-esi-error-limit-remain"), "99");
    EXPECT_EQ(rsp->url, req.url);

    auto seen = fake.requests_to("POST", "/v2/oauth/token");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "x=1");
    EXPECT_EQ(seen[0].header("Host"), "login.example.net");
    EXPECT_EQ(seen[0].header("User-Agent"), "vantrel/0.7.23 (tests@example.com)");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // With "Expect: 100-continue" a client may hold its body back until the server sends an
    // interim reply, so the header must be absent.
    EXPECT_FALSE(seen[0].has_header("Expect"));

    // A status is a reply, not a failure; the route-less path gets the fake's 404.
    HttpRequest get{.url = fake.base_url() + "/nowhere"};
    auto missing = client()->send(get);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(HttpClientSend, RefusesBeforeSendingWhatCouldEscapeItsLine) {
    HttpFake fake;
    // The route would answer 200, so a request that slipped through would show up as a success.
    fake.reply("GET", "/", FakeReply::text(200, "ok"));
    struct Case {
        std::string what;
        HttpRequest req;
        std::string want;
    };
    HttpRequest injected{.url = fake.base_url() + "/"};
    // Written out as it is, the line break would end X-Note and turn the rest into an
    // Authorization header of its own.
    injected.headers.add("X-Note", "a\r\nAuthorization: Bearer stolen");
    HttpRequest bad_name{.url = fake.base_url() + "/"};
    bad_name.headers.add("X Note", "a");
    HttpRequest plain_remote{.url = "http://esi.example.com/latest/status/"};
    HttpRequest not_url{.url = "esi/status"};
    // All four refusals share one error code and differ only in their text. For a bad value the
    // message names the header but leaves the value out.
    const Case cases[] = {
        {"line break in a value", injected, "the value of the header X-Note holds characters a header can't carry"},
        {"space in a name", bad_name, "the header name \"X Note\" is not allowed"},
        {"plain http to another computer", plain_remote,
         "\"http://esi.example.com/latest/status/\" is refused: only https, or plain http to this computer"},
        {"no address", not_url, "\"esi/status\" is not a web address"},
    };
    for (const auto& c : cases) {
        auto rsp = client()->send(c.req);
        ASSERT_FALSE(rsp) << c.what;
        EXPECT_EQ(rsp.error().text, c.want) << c.what;
        EXPECT_TRUE(rsp.error().is_ours(kHttpInvalidRequest)) << c.what;
    }
    // The first two cases aim at the fake, so an empty log proves that the check comes before any
    // request goes out.
    EXPECT_EQ(fake.requests().size(), 0u);
    // The User-Agent is checked when the client is asked for, not at the first send; the bytes of
    // "é" are already too much for it.
    auto ua = HttpClient::shared("vantrel/0.7.23 (caf\xc3\xa9)");
    ASSERT_FALSE(ua);
    EXPECT_EQ(ua.error().text, "the User-Agent holds characters a header can't carry");
}

TEST(HttpClientSend, RedirectsNeverCarryCredentialsToAnotherHost) {
    // Both servers run on this computer, so being local is not enough to count as the same host.
    HttpFake first, other;
    const std::string other_land = other.base_url() + "/land";
    first.reply("GET", "/away", FakeReply::text(302, "").with_header("Location", other_land));
    first.reply("GET", "/home", FakeReply::text(301, "").with_header("Location", "/land?q=2"));
    first.reply("GET", "/land", FakeReply::text(200, "here"));
    first.reply("GET", "/bounce", FakeReply::text(307, "").with_header("Location", other.base_url() + "/back"));
    other.reply("GET", "/back", FakeReply::text(302, "").with_header("Location", first.base_url() + "/land"));
    // The route for /land exists only for GET, so the POST to /form ends in 200 only if the 303
    // turns it into a GET.
    first.reply("POST", "/form", FakeReply::text(303, "").with_header("Location", "/land"));
    other.reply("GET", "/land", FakeReply::text(200, "there"));
    first.reply("GET", "/outside", FakeReply::text(302, "").with_header("Location", "http://esi.example.com/"));
    first.reply("GET", "/loop", FakeReply::text(302, "").with_header("Location", "/loop"));

    auto with_auth = [](std::string url, Redirects policy = Redirects::Follow) {
        HttpRequest r{.url = std::move(url)};
        r.redirects = policy;
        r.headers.add("Authorization", "Bearer secret");
        r.headers.add("Cookie", "session=1");
        return r;
    };

    auto away = client()->send(with_auth(first.base_url() + "/away"));
    ASSERT_TRUE(away) << away.error().text;
    EXPECT_EQ(away->body, "there");
    // The reply's url is the address that answered last, not the one asked for.
    EXPECT_EQ(away->url, other_land);
    auto landed = other.requests_to("GET", "/land");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(landed[0].has_header("Authorization"));
    EXPECT_FALSE(landed[0].has_header("Cookie"));

    auto home = client()->send(with_auth(first.base_url() + "/home"));
    ASSERT_TRUE(home) << home.error().text;
    EXPECT_EQ(home->body, "here");
    auto same = first.requests_to("GET", "/land");
    ASSERT_EQ(same.size(), 1u);
    // The relative Location is resolved against the first server with its query intact, and the
    // credentials stay because the host is the same.
    EXPECT_EQ(same[0].query, "q=2");
    EXPECT_EQ(same[0].header("Authorization"), "Bearer secret");

    // Coming back to the first host does not bring the credentials back.
    first.clear_log();
    // The route is /bounce on the first server, /back on the other and /land on the first again.
    auto bounce = client()->send(with_auth(first.base_url() + "/bounce"));
    ASSERT_TRUE(bounce) << bounce.error().text;
    auto back = first.requests_to("GET", "/land");
    // One entry is right only because the log was emptied above; the /home step had already
    // fetched /land once.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].has_header("Authorization"));

    HttpRequest form{.method = "POST", .url = first.base_url() + "/form", .body = "x=1"};
    form.redirects = Redirects::Follow;
    auto after_post = client()->send(form);
    ASSERT_TRUE(after_post) << after_post.error().text;
    EXPECT_EQ(after_post->status, 200);

    // With Redirects::Refuse the 302 itself is the reply, not an error, so the caller can read its
    // Location.
    auto kept = client()->send(with_auth(first.base_url() + "/away", Redirects::Refuse));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 302);
    EXPECT_EQ(kept->headers.get("location"), other_land);

    // Each redirect target has to pass the same address rule as a first request, so a local server
    // can't send the client to plain http elsewhere.
    auto outside = client()->send(with_auth(first.base_url() + "/outside"));
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text, "\"http://esi.example.com/\" is refused: only https, or plain http to this computer");

    // /loop points to itself, so only the limit of 5 redirects ends it, and it does so with its
    // own error code.
    auto loop = client()->send(with_auth(first.base_url() + "/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().text, "more than 5 redirects");
    EXPECT_TRUE(loop.error().is_ours(kHttpTooManyRedirects));
}

TEST(HttpClientSend, ToleratesOrReportsMisbehavingPeers) {
    HttpFake fake;
    const std::string body = "0123456789abcdefghij";
    FakeReply hang = FakeReply::text(200, body);
    hang.hang = true;
    FakeReply dropped = FakeReply::text(200, body);
    dropped.close_without_reply = true;
    FakeReply no_length = FakeReply::text(200, body);
    // Without a length the end of the connection marks the end of the body, so this reply counts
    // as complete.
    no_length.omit_content_length = true;
    FakeReply short_body = FakeReply::text(200, body);
    // Only 5 of the 20 bytes arrive. That must be a failure, since a cut body handed over as a
    // success could not be told from a whole one.
    short_body.send_only = 5;
    FakeReply slow = FakeReply::text(200, body);
    slow.delay = 100ms;
    FakeReply stall = FakeReply::text(200, body);
    stall.send_only = 5;
    stall.stall_after_partial = true;
    fake.reply("GET", "/hang", hang);
    fake.reply("GET", "/dropped", dropped);
    fake.reply("GET", "/no-length", no_length);
    fake.reply("GET", "/short", short_body);
    fake.reply("GET", "/slow", slow);
    fake.reply("GET", "/stall", stall);

    struct Case {
        std::string path;
        bool ok;
        bool timed_out;
    };
    // The flags are `ok` and `timed_out`. A dropped connection and a short body fail without being
    // timeouts, so callers can tell a silent peer from a broken one.
    const Case cases[] = {
        {"/hang", false, true}, {"/dropped", false, false}, {"/no-length", true, false},
        {"/short", false, false}, {"/slow", true, false}, {"/stall", false, true},
    };
    for (const auto& c : cases) {
        HttpRequest req{.url = fake.base_url() + c.path};
        // /stall gets 10 s in total so that the stall rule, under 1 byte per second for 1 s, is
        // reached long before the total limit. The others have 1.5 s, which leaves ample room for
        // the 100 ms delay of /slow.
        req.total_timeout = c.path == "/stall" ? 10s : 1500ms;
        req.stall_bytes_per_second = 1;
        req.stall_time = 1s;
        auto rsp = client()->send(req);
        EXPECT_EQ(rsp.has_value(), c.ok) << c.path;
        if (rsp) {
            EXPECT_EQ(rsp->body, body) << c.path;
        } else {
            EXPECT_FALSE(rsp.error().text.empty()) << c.path;
            EXPECT_EQ(http_timed_out(rsp.error()), c.timed_out) << c.path << ": " << rsp.error().text;
        }
    }
}

TEST(HttpClientSend, TheProgramsStopEndsTransfersAndRefusesNewOnes) {
    HttpFake fake;
    FakeReply hang = FakeReply::text(200, "never");
    hang.hang = true;
    FakeReply stall = FakeReply::text(200, "0123456789");
    stall.send_only = 4;
    stall.stall_after_partial = true;
    fake.reply("GET", "/hang", hang);
    fake.reply("GET", "/stall", stall);
    // The destructor runs even when an ASSERT leaves the test early. A stop left set would make
    // later sends in this process fail with kHttpShuttingDown.
    struct ResetStop {
        ~ResetStop() { reset_shutdown_for_tests(); }
    } reset;

    for (const char* path : {"/hang", "/stall"}) {
        SCOPED_TRACE(path);
        // Clears the stop asked for in the round before; otherwise the /stall request would be
        // refused before it was sent.
        reset_shutdown_for_tests();
        fake.clear_log();
        HttpRequest req{.method = "GET", .url = fake.base_url() + path};
        // Far beyond the wait below: only the stop can end the transfer in time.
        req.total_timeout = 60s;
        // send() blocks, so it runs on its own thread. The lambda borrows `req`, which is sound
        // because the future from std::async is destroyed first and its destructor waits for the
        // call to end.
        auto sent = std::async(std::launch::async, [&] { return client()->send(req); });
        // Waits up to 5 s (500 times 10 ms) for the fake to log the request, so that the stop hits
        // a transfer under way and not one that never started.
        for (int i = 0; i < 500 && fake.count("GET", path) == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(fake.count("GET", path), 1u);
        request_shutdown();
        ASSERT_EQ(sent.wait_for(15s), std::future_status::ready) << "the transfer outlived the stop";
        auto r = sent.get();
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is_ours(kHttpShuttingDown));
        EXPECT_EQ(r.error().text, "the program is stopping");

        auto after = client()->send(req);
        ASSERT_FALSE(after);
        EXPECT_TRUE(after.error().is_ours(kHttpShuttingDown));
        EXPECT_EQ(fake.count("GET", path), 1u) << "nothing is sent once the stop is asked";
    }
}

TEST(HttpClientSend, StreamsSuccessfulBodiesAndKeepsErrorBodies) {
    HttpFake fake;
    std::string big(1 << 20, '\0');
    // The alphabet repeats every 26 bytes, which doesn't divide a power of two, so swapped chunks
    // show: 16384 bytes further on, the letter is 4 places later.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    fake.reply("GET", "/sde.zip", FakeReply::text(200, big));
    fake.reply("GET", "/gone.zip", FakeReply::text(404, "no such build"));
    fake.reply("GET", "/moved.zip", FakeReply::text(302, "see there").with_header("Location", "/sde.zip"));

    std::optional<std::uint64_t> announced;
    // Sends with a sink that collects the chunks in `into`; returning false from the sink is how a
    // caller breaks off a download. `last_progress` and `announced` keep only the latest report.
    auto stream = [&](std::string path, std::string& into, std::uint64_t& last_progress, bool stop_early = false) {
        HttpRequest req{.url = fake.base_url() + path};
        req.redirects = Redirects::Follow;
        req.body_sink = [&into, stop_early](std::string_view chunk) {
            into.append(chunk);
            return !stop_early;
        };
        req.on_progress = [&last_progress, &announced](std::uint64_t got, std::optional<std::uint64_t> total) {
            last_progress = got;
            announced = total;
        };
        return client()->send(req);
    };

    std::string got;
    std::uint64_t progress = 0;
    auto ok = stream("/moved.zip", got, progress);
    ASSERT_TRUE(ok) << ok.error().text;
    EXPECT_EQ(ok->status, 200);
    EXPECT_TRUE(ok->body.empty());
    // An equal text also proves that "see there", the body of the 302, never reached the sink.
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 1 MiB.
    EXPECT_TRUE(got == big) << "streamed " << got.size() << " bytes";
    EXPECT_EQ(progress, big.size());
    EXPECT_EQ(announced, big.size());

    std::string none;
    auto gone = stream("/gone.zip", none, progress);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
    // The body of an error status goes into the reply and not to the sink, so a caller writing to
    // a file doesn't store an error page as the download.
    EXPECT_EQ(gone->body, "no such build");
    EXPECT_TRUE(none.empty());

    std::string part;
    auto stopped = stream("/sde.zip", part, progress, true);
    ASSERT_FALSE(stopped);
    // Breaking off from the sink has its own code, which sets a caller's choice apart from a
    // network failure.
    EXPECT_TRUE(stopped.error().is_ours(kHttpStopped));
    EXPECT_EQ(stopped.error().text, kHttpStoppedText);

    HttpRequest capped{.url = fake.base_url() + "/sde.zip"};
    // Without a sink the body is held in memory, and max_body limits it. Going over is an error;
    // the reply is not cut to 1000 bytes.
    capped.max_body = 1000;
    auto too_big = client()->send(capped);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().text, "the reply is larger than 1000 bytes");
}

// The open descriptors of this process connected to the port on 127.0.0.1: how many,
// and how many of them a started program would inherit.
std::pair<int, int> connections_to(std::uint16_t port) {
    int open = 0, inherited = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return {0, 0};
    while (dirent* entry = ::readdir(dir)) {
        // Skips "." and ".."; the other entries in this folder are descriptor numbers.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        // getpeername fails for files, for listening sockets and for the folder's own descriptor,
        // so those drop out here. `size` is set anew for each descriptor because the call
        // overwrites it.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
        // The fake lives in this same process, but the sockets it accepted have the client's port
        // as their peer. Matching the peer against the fake's port therefore counts only the
        // client's ends.
        if (ntohs(peer.sin_port) != port || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
        ++open;
        // A descriptor without FD_CLOEXEC stays open across exec, so a started program would hold
        // the connection too.
        if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ++inherited;
    }
    ::closedir(dir);
    return {open, inherited};
}

// The program opens the user's browser; pooled connections must not go with it.
TEST(HttpClientSend, ConnectionsAreNotInheritedByChildProcesses) {
    HttpFake fake;
    fake.reply("GET", "/file", FakeReply::text(200, std::string(100'000, 'x')));
    std::pair<int, int> during{0, 0};
    HttpRequest req{.url = fake.base_url() + "/file"};
    // The sink runs while the transfer is open, which makes it the place to look at a live
    // connection. Once one has been found, later chunks leave the result alone.
    req.body_sink = [&](std::string_view) {
        if (during.first == 0) during = connections_to(fake.port());
        return true;
    };
    auto r = client()->send(req);
    ASSERT_TRUE(r) << r.error().text;
    // Finding exactly one connection gives the next check its meaning: zero inherited out of zero
    // found would prove nothing.
    EXPECT_EQ(during.first, 1);
    EXPECT_EQ(during.second, 0) << "while the reply arrives";
    // How many connections the pool keeps is only printed, not required; the rule is that none of
    // them can be inherited.
    const auto kept = connections_to(fake.port());
    EXPECT_EQ(kept.second, 0) << "while the pool keeps the connection (" << kept.first << " open)";
}

TEST(HttpClientSend, OneSharedPoolServesManyThreads) {
    HttpFake fake;
    // The last reply of the sequence repeats, so after one "busy" all later requests get "up". The
    // two sends below run one after the other and use up the 503 before the threads start.
    fake.reply_sequence("GET", "/status", {FakeReply::text(503, "busy"), FakeReply::text(200, "up")});
    {
        auto first = client()->send({.url = fake.base_url() + "/status"});
        auto second = client()->send({.url = fake.base_url() + "/status"});
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->status, 503);
        EXPECT_EQ(second->status, 200);
    }
    EXPECT_EQ(client().get(), client().get());

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                auto rsp = client()->send({.url = fake.base_url() + "/status"});
                // The threads only count successes and leave the checks to the main thread after
                // the joins; the counter is atomic because all eight raise it.
                if (rsp && rsp->status == 200 && rsp->body == "up") ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 200);
    // 8 threads times 25 requests plus the first two make 202. A higher count would mean that the
    // client had repeated a request by itself, for instance after the 503.
    EXPECT_EQ(fake.count("GET", "/status"), 202u);
}

}  // namespace
}  // namespace vantrel::core
