// The login's loopback listener: the callback port, query decoding, the answers
// the browser gets byte for byte, the hand-over between logins, the port rules
// and the limits, played with a real browser connection and a fake EVE SSO.
#include "app/login/sso_callback.hpp"

#include "app/server/server_state.hpp"
#include "base/shutdown.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_main.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <variant>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string& kStrayReply = test::kStrayCallbackReply;
const std::string& kLoggedInReply = test::kLoggedInCallbackReply;
// Content-Length counts the bytes of the body: 21 for the first sentence, 46 for the blank and the
// second, 67 in all. A new wording needs a new number, since the tests compare the whole answer.
const std::string kCancelReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 67\r\nConnection: close\r\n\r\n"
    "Nothing was approved. You can close this tab and return to Vantrel.";

// The port is what stands between the first colon of the authority and the next colon or slash.
// Without a colon there it is 80, and both ends of the range, 0 and 65535, are accepted.
TEST(CallbackPort, ReadsThePortOfTheAuthority) {
    using Want = std::variant<std::uint16_t, std::string>;
    // Holds either the port or the exact error text. The ports below are written as
    // std::uint16_t{...} because a plain int would have to be narrowed, which the variant's
    // converting constructor refuses.
    struct Case {
        std::string url;
        Want want;
    };
    // One leading plus is allowed (+4000 gives 4000), but a sign alone, a minus, a trailing letter
    // or an empty port is an error. A URL without "//" is reported as a bad URL and not as a bad
    // port.
    const Case cases[] = {
        {"http://localhost:8765/callback", std::uint16_t{8765}},
        {"http://localhost/callback", std::uint16_t{80}},
        {"http://127.0.0.1:+4000", std::uint16_t{4000}},
        {"http://h:1234:99/x", std::uint16_t{1234}},
        {"http://h:0/", std::uint16_t{0}},
        {"http://h:65535/", std::uint16_t{65535}},
        {"http://h/p:99", std::uint16_t{80}},   // a colon in the path is no port
        {"localhost:8765/callback", "Bad callback URL localhost:8765/callback"},
        {"http://localhost:99999/callback", "Bad callback port in http://localhost:99999/callback"},
        {"http://h:65536/", "Bad callback port in http://h:65536/"},
        {"http://h:/", "Bad callback port in http://h:/"},
        {"http://h:+/", "Bad callback port in http://h:+/"},
        {"http://h:-1/", "Bad callback port in http://h:-1/"},
        {"http://h:+-1/", "Bad callback port in http://h:+-1/"},
        {"http://h:80a/", "Bad callback port in http://h:80a/"},
    };
    for (const auto& c : cases) {
        auto got = callback_port(c.url);
        // The alternative held by want decides which half is checked: a success with that port, or
        // a failure with that text.
        if (auto* port = std::get_if<std::uint16_t>(&c.want)) {
            ASSERT_TRUE(got) << c.url << ": " << got.error().text;
            EXPECT_EQ(*got, *port) << c.url;
        } else {
            ASSERT_FALSE(got) << c.url;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.url;
        }
    }
}

// An escape that is cut short or has no hex digits stays in the text as it came, so "100%" and
// "%4" come back unchanged.
TEST(QueryDecode, PlusPercentAndBrokenEscapes) {
    struct Case {
        std::string in, want;
    };
    // In "a%2Bb+c" the bare plus becomes a blank while %2B becomes a plus that must not be turned
    // into a blank afterwards. The byte ff is no valid UTF-8, so it comes out as U+FFFD, the three
    // bytes EF BF BD.
    const Case cases[] = {
        {"a%2Bb+c", "a+b c"}, {"100%", "100%"},   {"%zz", "%zz"},          {"%4", "%4"},
        {"%41%4a", "AJ"},     {"%e2%82%AC", "€"}, {"%ff", "\xEF\xBF\xBD"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(query_decode(c.in), c.want) << c.in;
}

// The target is the second word of the request, and a request without one gives an empty map
// instead of an error.
TEST(CallbackQuery, TakesTheQueryOfTheRequestTarget) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        std::string request;
        Map want;
    };
    // The third case holds most of the rules: the later state wins (b), flag is dropped because it
    // has no equals sign, an empty name is kept, and "k=v=w" is split at its first equals sign.
    // The fourth shows that a run of blanks and tabs separates words like a single blank.
    const Case cases[] = {
        {"GET /callback?code=c1&state=s%2F1 HTTP/1.1\r\nHost: x\r\n\r\n", {{"code", "c1"}, {"state", "s/1"}}},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", {}},
        {"GET /cb?state=a&state=b&flag&=empty&k=v=w HTTP/1.1", {{"state", "b"}, {"", "empty"}, {"k", "v=w"}}},
        {"GET  \t/x?a=1 HTTP/1.1", {{"a", "1"}}},
        {"GET", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(callback_query(c.request), c.want) << c.request;
}

// The desktop window's channel, registered once for the whole test program.
std::mutex events_mutex;
// Guarded by events_mutex, as a login runs on a thread of its own while the test looks in here.
std::vector<std::string> desktop_events;
// A second registration is avoided with call_once, so later calls only empty the list. That is
// what lets each test count its own events from zero.
void listen_for_desktop_events() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_desktop_event_sink([](std::string path) {
            std::lock_guard lock(events_mutex);
            desktop_events.push_back(std::move(path));
            return true;
        });
    });
    std::lock_guard lock(events_mutex);
    desktop_events.clear();
}
// Gives a copy taken under the lock, so the caller can compare it without holding anything.
std::vector<std::string> events() {
    std::lock_guard lock(events_mutex);
    return desktop_events;
}

// Plays one login at a time from both ends: listen() runs the real listener on another thread,
// visit() is the browser coming back to the port, and the future then gives the login's result.
// The configuration points the token exchange at the fake SSO, and the timing hooks shorten the
// waits.
class Listener : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake sso;
    // 0 means that no free port was found, and SetUp() then fails before the test body runs.
    std::uint16_t port = 0;
    std::mutex pauses_mutex;
    // Guarded by pauses_mutex, because the sleep hook adds to it from the login's thread.
    std::vector<std::chrono::milliseconds> pauses;
    // Ticks added to the real steady clock by the now hook. It is atomic because the login reads
    // the clock on its own thread; it stays 0 unless a test moves time forward.
    std::atomic<Clock::rep> clock_offset{0};

    void SetUp() override {
        port = test::free_loopback_port();
        ASSERT_NE(port, 0);
        home.set_env("VANTREL_SSO_BASE", sso.base_url());
        home.set_env("EVE_CLIENT_ID", "client-abc");
        home.set_env("EVE_CONTACT", "pilot@example.com");
        // Has to follow the variables above, so that the configuration read next takes them in.
        core::reset_config_for_tests();
        // Real but short pauses, each written down with the length asked for.
        set_callback_timing_for_tests({.now = [this] { return Clock::now() + Clock::duration(clock_offset.load()); },
                                       .sleep =
                                           [this](std::chrono::milliseconds d) {
                                               {
                                                   // The lock ends with this inner block, so
                                                   // pauses_of() isn't held up by the sleep below.
                                                   std::lock_guard lock(pauses_mutex);
                                                   pauses.push_back(d);
                                               }
                                               // Waits 2ms whatever was asked for: 20 pauses of
                                               // 150ms take about 40ms instead of 3 seconds.
                                               std::this_thread::sleep_for(2ms);
                                               // True tells the login that the pause ran its
                                               // course; false would end the wait, as the test of
                                               // the program closing shows.
                                               return true;
                                           },
                                       .read_limit = 300ms});
        // The answer to every code exchange unless a test sets another one for the same method and
        // path, as the test of a rejected code does.
        sso.reply("POST", "/v2/oauth/token",
                  test::FakeReply::json(200, test::sso_token_reply({.character_id = 90000001,
                                                                    .name = "Ana Ravel",
                                                                    .owner = "owner-ana",
                                                                    .expires_at = 2'000'000'000,
                                                                    .scopes = {"esi-skills.read_skills.v1"},
                                                                    .refresh_token = "rt-1"})));
        listen_for_desktop_events();
        // A marker: a test that still finds "before" knows that the login left the status line
        // alone.
        set_status_string("before");
    }
    // The hooks capture this fixture, so they have to be replaced before it is destroyed.
    void TearDown() override {
        set_callback_timing_for_tests({});
        sso.stop();
    }

    // The state has 22 characters and the verifier 43, the lengths a real login carries. The
    // callback URL names the fixture's port, and that is where the login listens.
    SsoLogin login(std::string state = "state-of-this-login-22") {
        return SsoLogin{.state = std::move(state),
                        .code_verifier = "verifier-of-this-login-0123456789abcdefghij",
                        .account_label = "Main",
                        .client_id = "client-abc",
                        .callback_url = fmt::format("http://localhost:{}/callback", port)};
    }
    // The login is moved into the task, so it lives as long as the thread does. The future of
    // std::async waits in its destructor: a test that returns early still blocks until its login
    // has ended.
    std::future<Result<std::string>> listen(SsoLogin l, bool report = true) {
        return std::async(std::launch::async, [l = std::move(l), report] { return handle_sso_callback(l, report); });
    }
    // Ends with the blank line that completes a request, so the listener can answer without
    // waiting for its read limit.
    std::string get(std::string_view target) {
        return fmt::format("GET {} HTTP/1.1\r\nHost: localhost:{}\r\nAccept: */*\r\n\r\n", target, port);
    }
    // Sends the parts one after another on one connection. A missing answer becomes a text of its
    // own, so a failed comparison prints it instead of stopping the test program.
    std::string visit(std::vector<std::string> parts) { return test::visit_callback(port, parts).value_or("(no answer)"); }
    // Counts the pauses of exactly this length. The tests ask for 150ms, the pause between two
    // tries to bind the port.
    size_t pauses_of(std::chrono::milliseconds d) {
        std::lock_guard lock(pauses_mutex);
        return static_cast<size_t>(std::count(pauses.begin(), pauses.end(), d));
    }
    // Gives "(none)" while the file doesn't exist, so that "nothing was written" can be compared
    // like any other content.
    std::string characters_text() {
        const auto path = core::config()->characters_file;
        return std::filesystem::exists(path) ? test::read_file(path) : std::string("(none)");
    }
};

// Three requests miss one condition each: no query at all, a foreign state, and the right state
// with neither code nor error. Each gets the stray answer and leaves the listener waiting for the
// fourth.
TEST_F(Listener, StrayRequestsAreAnsweredAndTheLoginGoesOn) {
    auto done = listen(login());
    EXPECT_EQ(visit({get("/favicon.ico")}), kStrayReply);
    EXPECT_EQ(visit({get("/callback?code=c&state=someone-else")}), kStrayReply);
    EXPECT_EQ(visit({get("/callback?state=state-of-this-login-22")}), kStrayReply);   // neither code nor error
    EXPECT_EQ(visit({get("/callback?code=the-code&state=state-of-this-login-22")}), kLoggedInReply);
    auto name = done.get();
    ASSERT_TRUE(name) << name.error().text;
    EXPECT_EQ(*name, "Ana Ravel");
    EXPECT_EQ(status_text(), "Logged in Ana Ravel.");
    // Exactly one event, for the path "/": the stray requests before it must not wake the window.
    EXPECT_EQ(events(), std::vector<std::string>{"/"});

    auto store = core::load_characters();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->characters.size(), 1u);
    EXPECT_EQ(store->characters.begin()->second.account, "Main");
    EXPECT_TRUE(store->characters.begin()->second.main);
    // One exchange for four requests, so the code that came with the foreign state was not sent
    // on. The body below carries the code of the last request and the login's own verifier.
    ASSERT_EQ(sso.count("POST", "/v2/oauth/token"), 1u);
    EXPECT_EQ(sso.requests_to("POST", "/v2/oauth/token")[0].body,
              "grant_type=authorization_code&code=the-code&client_id=client-abc"
              "&code_verifier=verifier-of-this-login-0123456789abcdefghij");
}

// With report off the browser still gets the full answer and the login still succeeds; only the
// status line and the window's channel stay untouched.
TEST_F(Listener, WithoutReportingTheStatusLineAndWindowAreLeftAlone) {
    auto done = listen(login(), false);
    EXPECT_EQ(visit({get("/callback?code=x&state=state-of-this-login-22")}), kLoggedInReply);
    ASSERT_TRUE(done.get());
    EXPECT_EQ(status_text(), "before");
    EXPECT_TRUE(events().empty());
}

TEST_F(Listener, ARequestInTwoPartsStillLogsIn) {
    auto done = listen(login());
    const std::string request = get("/callback?code=the-code&state=state-of-this-login-22");
    // The first part has the code but not the state. Answered by itself it would count as stray,
    // so the test passes only if the listener reads on until the blank line.
    const size_t cut = request.find("&state");   // the first segment ends inside the query
    EXPECT_EQ(visit({request.substr(0, cut), request.substr(cut)}), kLoggedInReply);
    EXPECT_TRUE(done.get());
}

TEST_F(Listener, AHalfRequestIsAnsweredAfterTheReadLimit) {
    // SetUp() set the read limit to 300ms, which is about how long this request is held before it
    // is answered.
    auto done = listen(login());
    // Never reaches its blank line: read for the limit, then answered from what came.
    EXPECT_EQ(visit({"GET /callback?state=state-of-this-login-22&code=c HTTP/1.1\r\nHost: x\r\n"}),
              kLoggedInReply);
    EXPECT_TRUE(done.get());
}

TEST_F(Listener, OnlyTheFirst4096BytesAreRead) {
    auto done = listen(login());
    // The 5000 characters of padding push code and state beyond byte 4096. What is read holds only
    // a part of pad, so the request counts as stray and the login goes on.
    const std::string padded = get("/callback?pad=" + std::string(5000, 'x') + "&code=c&state=state-of-this-login-22");
    EXPECT_EQ(visit({padded}), kStrayReply);
    EXPECT_EQ(visit({get("/callback?code=c&state=state-of-this-login-22")}), kLoggedInReply);
    EXPECT_TRUE(done.get());
}

TEST_F(Listener, CancelOnTheEvePageEndsTheLogin) {
    const std::string before = characters_text();
    auto done = listen(login());
    // The request carries a code as well, so this also shows that an error goes before a code:
    // nothing is sent to the token address and the characters stay as they were.
    EXPECT_EQ(visit({get("/callback?error=access_denied&code=c&state=state-of-this-login-22")}), kCancelReply);
    auto name = done.get();
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().text, "it was cancelled on the EVE page.");
    EXPECT_EQ(sso.count("POST", "/v2/oauth/token"), 0u);
    EXPECT_EQ(characters_text(), before);
}

TEST_F(Listener, ARejectedCodeIsShownToTheBrowserToo) {
    // Replaces the good answer from SetUp() and has to come before the browser's visit, which sets
    // off the exchange.
    sso.reply("POST", "/v2/oauth/token", test::FakeReply::json(400, R"({"error":"invalid_grant"})"));
    auto done = listen(login());
    // The body is the same text the login returns, 41 bytes long. A change of that wording changes
    // the Content-Length here too.
    EXPECT_EQ(visit({get("/callback?code=c&state=state-of-this-login-22")}),
              "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 41\r\nConnection: close\r\n\r\n"
              "EVE rejected the login (400 Bad Request).");
    auto name = done.get();
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().text, "EVE rejected the login (400 Bad Request).");
    // The exchange failed before anything was stored, so not even an empty characters file
    // appears.
    EXPECT_EQ(characters_text(), "(none)");
    EXPECT_EQ(status_text(), "before");
}

TEST_F(Listener, ANewerLoginTakesThePortOver) {
    auto older = listen(login("older-state"));
    // The older one holds the port until its next poll sees the newer generation.
    ASSERT_EQ(visit({get("/favicon.ico")}), kStrayReply);
    // Started only after the older login has answered a request. Without that visit the two
    // threads could start in either order, and it would be open which of them is the newer.
    auto newer = listen(login("newer-state"));
    // Waiting for the older login first makes sure that the visits below can only reach the newer
    // one.
    auto ended = older.get();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().text, "a newer login took over");
    // Marks an end the user needn't hear about, as the newer login does its own reporting. The
    // program closing ends a login with the same mark.
    EXPECT_TRUE(ended.error().is_ours(kSilentLoginEnd));
    // The older login's browser coming back late reaches the newer listener.
    EXPECT_EQ(visit({get("/callback?code=c&state=older-state")}), kStrayReply);
    EXPECT_EQ(visit({get("/callback?code=c&state=newer-state")}), kLoggedInReply);
    EXPECT_TRUE(newer.get());
}

TEST_F(Listener, ALoginRightAfterAnotherBindsAtOnce) {
    auto first = listen(login());
    EXPECT_EQ(visit({get("/callback?code=c&state=state-of-this-login-22")}), kLoggedInReply);
    ASSERT_TRUE(first.get());
    // The first listener's connection now waits out TIME_WAIT on the port.
    auto second = listen(login());
    EXPECT_EQ(visit({get("/callback?code=c&state=state-of-this-login-22")}), kLoggedInReply);
    ASSERT_TRUE(second.get());
    // No pause of 150ms means that the first bind succeeded. On Linux a port with connections in
    // TIME_WAIT refuses a plain bind, and that would show up here as retries.
    EXPECT_EQ(pauses_of(150ms), 0u);
}

TEST_F(Listener, APortAnotherProgramHoldsFailsAfterTwentyOneBinds) {
    // This socket doesn't set SO_REUSEADDR and goes on to listen, so Linux refuses a second bind
    // to the port even from a socket that does set it.
    int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    // Runs on the test's own thread, as no browser is needed for a login that can't bind.
    auto name = handle_sso_callback(login(), true);
    ::close(other);
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().text, fmt::format("another program is using port {}, which the EVE login comes back on. "
                                             "Close it and try again (Address already in use).",
                                             port));
    // The pauses lie between the tries, so 21 binds make 20 pauses.
    EXPECT_EQ(pauses_of(150ms), 20u);
}

// Five minutes pass without being waited for: each pause the login asks for moves its clock
// forward by that length and returns at once.
TEST_F(Listener, NoAnswerWithinFiveMinutes) {
    set_callback_timing_for_tests({.now = [this] { return Clock::now() + Clock::duration(clock_offset.load()); },
                                   .sleep =
                                       [this](std::chrono::milliseconds d) {
                                           // Converts to the clock's own ticks; with nanosecond
                                           // ticks a pause of 150ms adds 150,000,000.
                                           clock_offset += Clock::duration(d).count();
                                           return true;
                                       }});
    auto name = handle_sso_callback(login(), true);
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().text, "no answer from EVE within 5 minutes.");
    EXPECT_EQ(name.error().kind, ErrorKind::none);
    // Ended at the first poll past the limit.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(clock_offset.load()));
    // The offset is the sum of the pauses asked for. The lower bound shows that the full limit was
    // kept, the upper one that at most one poll of up to 200ms went past it.
    EXPECT_GE(waited, 300s);
    EXPECT_LE(waited, 300s + 200ms);
}

TEST_F(Listener, TheProgramClosingEndsTheWaitSilently) {
    // The first pause asks the program to shut down and returns false, as a sleep cut short by the
    // shutdown would.
    set_callback_timing_for_tests({.sleep = [](std::chrono::milliseconds) {
        request_shutdown();
        return false;
    }});
    auto name = handle_sso_callback(login(), true);
    // Comes before the checks because the request holds for the whole process: a failed ASSERT
    // returns from the test at once and would leave it set for the tests that follow.
    reset_shutdown_for_tests();
    ASSERT_FALSE(name);
    EXPECT_TRUE(name.error().is_ours(kSilentLoginEnd));
    EXPECT_EQ(status_text(), "before");
}

// The descriptor of this process's TCP socket on the local port in that state
// ("0A" listening, "01" connected), found through its inode.
std::optional<int> socket_fd(std::uint16_t local_port, std::string_view state) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    // Skips the line with the column headings.
    std::getline(tcp, line);
    // The table writes ports as four upper-case hex digits after the address, so 8765 is looked
    // for as ":223D".
    const std::string want_port = fmt::format(":{:04X}", local_port);
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        // The words in the order of the table's columns. Both queue sizes are joined by a colon
        // into one word, and so are the timer's two values, which makes the inode the tenth word.
        std::string sl, local, remote, st, queues, timer, retr, uid, timeout, inode;
        in >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid >> timeout >> inode;
        // Inode 0 means that no descriptor owns the socket, as with a connection still waiting for
        // accept() or one in TIME_WAIT. Matching the local port leaves out the browser's end,
        // where this port is the remote one.
        if (!local.ends_with(want_port) || st != state || inode == "0") continue;
        // Links under /proc/self/fd name a socket by its inode in this form. The table lists other
        // processes' sockets too, and this search keeps only those of this process.
        const std::string link = "socket:[" + inode + "]";
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // A descriptor can be closed between listing and reading it. With the error code the
            // path is then empty and doesn't match, instead of an exception ending the search.
            if (std::filesystem::read_symlink(entry.path(), ec).string() == link)
                return std::stoi(entry.path().filename().string());
        }
    }
    return std::nullopt;
}

// The login binds and accepts on its own thread, so the socket may not be there yet. Looks every
// 5ms and gives up after 5 seconds.
std::optional<int> wait_for_socket(std::uint16_t port, std::string_view state) {
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(5ms))
        if (auto fd = socket_fd(port, state)) return fd;
    return std::nullopt;
}

TEST_F(Listener, SocketsAreClosedOnExec) {
    auto done = listen(login());
    auto listener = wait_for_socket(port, "0A");
    ASSERT_TRUE(listener);
    // The listener runs in this process, so its descriptor can be asked for its flags directly.
    // Without the flag a program started during a login would inherit the socket and keep the port
    // in use.
    EXPECT_TRUE(::fcntl(*listener, F_GETFD) & FD_CLOEXEC);

    // Connects but sends nothing, so the listener has an accepted connection open to look at while
    // it waits for a request.
    int browser = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(browser, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto accepted = wait_for_socket(port, "01");
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(::fcntl(*accepted, F_GETFD) & FD_CLOEXEC);
    ::close(browser);

    // The silent connection brought no code, so the login is still waiting and an ordinary return
    // completes it.
    EXPECT_EQ(visit({get("/callback?code=c&state=state-of-this-login-22")}), kLoggedInReply);
    EXPECT_TRUE(done.get());
}

// As the user nobody, who can't bind port 80 (the port of an address without one).
[[maybe_unused]] const bool kLowPortLogin = test::register_child_report("low-port-login", [](std::string_view) {
    // Tries the port directly, as the lowest port open to every user is a system setting on Linux.
    // Where the bind works, the case can't be played and the report is "skip".
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(80);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (bound) return std::string("skip");
    int pauses = 0;
    // Counts the pauses without waiting; the comma expression then returns true, so a login that
    // retries would go on.
    set_callback_timing_for_tests({.sleep = [&pauses](std::chrono::milliseconds) { return ++pauses, true; }});
    auto name = handle_sso_callback(SsoLogin{.state = "s", .callback_url = "http://localhost/callback"}, true);
    // Puts the outcome and the number of pauses into one line, as text is what comes back from the
    // child process.
    return fmt::format("{} / {} pauses", name ? *name : name.error().text, pauses);
});

// Runs the report above in a child process under another user, since the test program itself may
// run as root, who can bind port 80.
TEST(ListenerRights, APortBelow1024FailsAtOnceWithoutTheRights) {
    auto text = test::run_child_main_as_other_user("low-port-login", "");
    ASSERT_TRUE(text);
    if (*text == "skip") GTEST_SKIP() << "this system lets every user bind port 80";
    // Waiting can't cure missing rights, unlike a port in use, so the login must give up on the
    // first bind: 0 pauses here against 20 there.
    EXPECT_EQ(*text,
              "port 80, which the EVE login comes back on, needs rights this program doesn't have. Pick a port above "
              "1023 for the callback URL on EVE access (Permission denied). / 0 pauses");
}

}  // namespace
}  // namespace vantrel::app
