// `vantrel serve` and `vantrel stop` as a user runs them: the built program on a
// free loopback port with a fresh home, talked to over real sockets.
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/interface_probes.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/served_program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compared as one whole string, on normal replies and on refusals alike, so a change to the order
// or spacing of the directives also fails the tests.
const std::string kCsp =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' https://images.evetech.net; font-src 'self'; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// mkdtemp writes the final name over the X characters, so it needs a writable string and not a
// literal. Failure gives an empty path, which SetUp turns into a failed test.
fs::path make_temp_dir(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// A file that cannot be opened gives an empty optional, which differs from an empty file.
// Comparing the result with a string thus fails when the file is absent.
std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = make_temp_dir("vantrel-serve-home");
        config_ = make_temp_dir("vantrel-serve-config");
        ASSERT_FALSE(home_.empty());
        ASSERT_FALSE(config_.empty());
        // The port is chosen before any program starts, because the environment, the Host header
        // and the expected address lines are all built from it.
        port_ = free_loopback_port();
        ASSERT_NE(port_, 0);
        host_ = "127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        // The error_code forms of remove_all report a failed removal without throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(home_, ec);
        fs::remove_all(config_, ec);
    }

    // Jobs are on when VANTREL_NO_JOBS has no value and off when it is "1". The test of `serve`
    // with jobs off shows that this also decides whether the pid file is written.
    std::map<std::string, std::optional<std::string>> env(bool jobs) const {
        return {
            {"VANTREL_HOME", home_.string()},
            {"XDG_CONFIG_HOME", config_.string()},
            {"VANTREL_PORT", std::to_string(port_)},
            {"VANTREL_NO_JOBS", jobs ? std::nullopt : std::optional<std::string>("1")},
            // With jobs on, the warm-up and the syncs would call out: never to the real services.
            {"VANTREL_SDE_BASE", "http://127.0.0.1:9"},
            {"VANTREL_ESI_BASE", "http://127.0.0.1:9"},
            {"VANTREL_SSO_BASE", "http://127.0.0.1:9"},
            {"VANTREL_FUZZWORK_BASE", "http://127.0.0.1:9"},
        };
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& words, bool jobs) const {
        std::vector<std::string> argv = {VANTREL_BINARY};
        argv.insert(argv.end(), words.begin(), words.end());
        return std::make_unique<ChildProcess>(argv, env(jobs));
    }

    // Runs a command that ends by itself.
    struct Ran {
        // Stays distinct from the statuses the tests expect: run() puts -1 here when the program
        // has not ended within 30 seconds.
        int status = -1;
        std::string out, err;
    };
    Ran run(const std::vector<std::string>& words, bool jobs = true) const {
        auto child = start(words, jobs);
        auto status = child->wait(30s);
        return {status.value_or(-1), child->out(), child->err()};
    }

    // Starts `serve`, reads the two address lines and the token, waits for /health.
    std::unique_ptr<ChildProcess> serve(bool jobs) {
        auto child = start({"serve"}, jobs);
        EXPECT_TRUE(child->started());
        const std::string out = child->read_stdout_lines(2, 10s);
        const std::string prefix = "Open this address in your browser:\nhttp://" + host_ + "/?k=";
        EXPECT_TRUE(out.starts_with(prefix)) << out;
        // What follows the prefix is the token and a newline. With 64 token characters the rest is
        // 65 long, and the - 1 drops the newline. If the prefix does not match, token_ stays empty
        // and the size check below fails.
        if (out.starts_with(prefix)) token_ = out.substr(prefix.size(), out.size() - prefix.size() - 1);
        EXPECT_EQ(token_.size(), 64u) << out;
        EXPECT_TRUE(wait_for_health(port_, 10s)) << child->err();
        return child;
    }

    // The Host value is a parameter of its own, so that tests can present a foreign name or a
    // wrong port while still connecting to port_.
    std::optional<RawResponse> get(std::string_view target, std::string_view host, std::vector<std::string> headers = {}) const {
        return raw_exchange(port_, request_text("GET", target, host, headers));
    }

    fs::path pid_file() const { return home_ / "data" / "server.pid"; }

    fs::path home_, config_;
    std::uint16_t port_ = 0;
    std::string host_, token_;
};

TEST_F(ServeTest, AnswersHealthRefusalsFirstLoadAndMissingPagesOverSockets) {
    auto server = serve(true);

    auto health = get("/health", host_);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok");
    EXPECT_EQ(health->header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(health->header("x-frame-options"), "DENY");
    EXPECT_EQ(health->header("content-security-policy"), kCsp);
    EXPECT_EQ(health->header("cache-control"), "no-store");
    EXPECT_EQ(health->header("x-content-type-options"), "nosniff");
    EXPECT_EQ(health->header("referrer-policy"), "same-origin");

    auto head = raw_exchange(port_, request_text("HEAD", "/health", host_));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD announces the length GET would send, the 2 bytes of "ok", and sends no body.
    EXPECT_EQ(head->header("content-length"), "2");
    EXPECT_EQ(head->body, "");

    struct Refusal {
        std::string target, host;
        std::vector<std::string> headers;
        std::string body;
    };
    // The host must match in name and in port, and a valid cookie does not help a cross-site
    // request. An unknown page without a token gets the same 403 as a known one; only with the
    // token does it become a 404, further down.
    const Refusal refusals[] = {
        {"/health", "evil.example:" + std::to_string(port_), {}, "Cross-origin request blocked"},
        {"/health", "localhost:" + std::to_string(port_ + 1), {}, "Cross-origin request blocked"},
        {"/", host_, {"Cookie: vantrel_token=" + token_, "Sec-Fetch-Site: cross-site"}, "Cross-origin request blocked"},
        {"/", host_, {}, "This app session isn't authorised. Reopen the app."},
        {"/?k=" + std::string(64, '0'), host_, {}, "This app session isn't authorised. Reopen the app."},
        {"/no/such/page", host_, {}, "This app session isn't authorised. Reopen the app."},
    };
    for (const auto& r : refusals) {
        auto got = get(r.target, r.host, r.headers);
        ASSERT_TRUE(got) << r.target;
        EXPECT_EQ(got->status, 403) << r.target << " " << r.host;
        EXPECT_EQ(got->body, r.body) << r.target << " " << r.host;
        EXPECT_EQ(got->header("content-security-policy"), kCsp) << r.target;
    }

    // The first load trades the token in the query for a cookie. The redirect drops k and keeps
    // the rest, so "/market?k=...&tab=flips" leads to "/market?tab=flips" and the token leaves the
    // address.
    auto first = get("/market?k=" + token_ + "&tab=flips", host_);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 302);
    EXPECT_EQ(first->header("location"), "/market?tab=flips");
    EXPECT_EQ(first->header("set-cookie"), "vantrel_token=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
    EXPECT_EQ(first->body, "");
    EXPECT_EQ(first->header("cache-control"), "no-store");

    // Uses localhost with the right port, which is accepted, in contrast to the refused localhost
    // with port_ + 1.
    auto missing = get("/no/such/page", "localhost:" + std::to_string(port_), {"Cookie: vantrel_token=" + token_});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "");
    EXPECT_EQ(missing->header("x-frame-options"), "DENY");

    // The token may also come in a header. The request then gets as far as the method check, so
    // the answer is 405 with the allowed methods and not 403.
    auto by_header = raw_exchange(port_, request_text("POST", "/health", host_,
                                                      {"x-vantrel-token: " + token_, "Origin: http://" + host_}));
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 405);
    EXPECT_EQ(by_header->header("allow"), "GET, HEAD");

    // Several requests on one kept-alive connection.
    const std::string keep = "GET /health HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
    // All three requests are written together. The first two say nothing about closing, and
    // HTTP/1.1 keeps the connection open by default.
    auto two = raw_exchange(port_, keep + keep + request_text("GET", "/health", host_));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->status, 200);
    // Each "ok" holds one k, so three answered requests make 3.
    EXPECT_EQ(std::count(two->body.begin(), two->body.end(), 'k'), 3) << two->body;

    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(10s), 0) << "SIGTERM ends the server cleanly";
}

TEST_F(ServeTest, FirstLoadsRedirectOnThisSiteAndRepeatedHostsOrOriginsAreRefused) {
    auto server = serve(false);
    const std::string k = "?k=" + token_;
    struct Case {
        std::string method, target;
        // Sent in addition to the Host header that request_text makes from host_, so a "Host:"
        // entry here is a second one.
        std::vector<std::string> headers;
        int status;
        std::optional<std::string> location;
        std::string body;
    };
    // The redirect target must begin with exactly one slash: "//evil.com/" becomes "/evil.com/", a
    // path on this site. A second Host gives 400 even with a valid cookie, and a second Origin
    // gives 403 although the first one is right.
    const Case cases[] = {
        // A browser reads "//host" and "/\\host" as another site's address.
        {"GET", "//evil.com/" + k, {}, 302, "/evil.com/", ""},
        {"GET", "/\\evil.com" + k + "&tab=x", {}, 302, "/evil.com?tab=x", ""},
        {"GET", "/market" + k, {}, 302, "/market", ""},
        {"GET", "/health", {"Host: evil.com"}, 400, std::nullopt, ""},
        {"GET", "/", {"Host: evil.com", "Cookie: vantrel_token=" + token_}, 400, std::nullopt, ""},
        {"POST", "/ui/remember",
         {"Cookie: vantrel_token=" + token_, "Origin: http://" + host_, "Origin: http://evil.com"}, 403, std::nullopt,
         "Cross-origin request blocked"},
    };
    for (const auto& c : cases) {
        auto r = raw_exchange(port_, request_text(c.method, c.target, host_, c.headers, c.method == "POST" ? "{}" : ""));
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, c.status) << c.target;
        EXPECT_EQ(r->header("location"), c.location) << c.target;
        EXPECT_EQ(r->body, c.body) << c.target;
        EXPECT_EQ(r->header("x-frame-options"), "DENY") << c.target;
    }
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(15s), 0);
}

// ESI that takes the connection and never answers: the player count's refresh
// hangs in it, pages go on without the count, the shell's own routes answer, and
// SIGTERM still ends the program with status 0 once the bounded wait is over.
TEST_F(ServeTest, ABlackHoledEsiHoldsNoRouteAndSigtermStillEndsTheProgram) {
    HttpFake esi;
    esi.answer_nothing();
    ServedProgram server(VANTREL_BINARY, home_, config_,
                         {{"VANTREL_ESI_BASE", esi.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
    ASSERT_TRUE(server.ready()) << server.failure();

    // Declared after server on purpose: the futures come from std::async, so destroying them waits
    // for their threads. A failed ASSERT that leaves the test early therefore still ends these
    // threads before the server they refer to goes away.
    std::vector<std::future<std::optional<RawResponse>>> pages;
    for (int i = 0; i < 48; ++i)
        pages.push_back(std::async(std::launch::async, [&server] { return server.send("GET", "/", {}, {}, 60s); }));
    // Goes on as soon as the refresh has reached the fake, or after 10 seconds, so that the probes
    // below run while that request hangs.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         esi.count("GET", "/status") == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(esi.count("GET", "/status"), 1u) << "one refresh, however many pages ask";

    for (const auto& probe : interface_probes()) {
        auto r = server.send(probe.method, probe.target, {"Content-Type: application/json"}, probe.body);
        ASSERT_TRUE(r) << probe.target;
        EXPECT_EQ(r->status, probe.status) << probe.target;
    }
    // Collected only after the probes, so a slow page cannot delay them. Each page must still
    // arrive with 200, even without a player count.
    for (auto& page : pages) {
        auto r = page.get();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }

    EXPECT_EQ(server.stop(), 0) << server.err();
    // Neither the pages served meanwhile nor the shutdown may have started a second refresh.
    EXPECT_EQ(esi.count("GET", "/status"), 1u);
}

TEST_F(ServeTest, StopEndsTheServerNamedInThePidFile) {
    auto server = serve(true);
    // The file holds the bare digits with no newline, as the comparison is exact.
    EXPECT_EQ(read_file(pid_file()), std::to_string(server->pid()));

    // Same home and same port as the running server, so this start must fail at the bind.
    Ran second = run({"serve"});
    EXPECT_EQ(second.status, 1);
    const std::string prefix = "Open this address in your browser:\nhttp://" + host_ + "/?k=";
    EXPECT_TRUE(second.out.starts_with(prefix)) << second.out;
    // 65 is the 64-character token plus the newline.
    EXPECT_EQ(second.out.size(), prefix.size() + 65) << "the address is printed before the bind fails";
    EXPECT_EQ(second.err, "Vantrel server failed: Address already in use\n");
    EXPECT_EQ(read_file(pid_file()), std::to_string(server->pid())) << "a failed start must not claim server.pid";

    Ran stop = run({"stop"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Stopped dashboard (pid " + std::to_string(server->pid()) + ").\n");
    // `stop` has already returned here; this confirms that the server process itself ended, and
    // with status 0.
    EXPECT_EQ(server->wait(10s), 0);
    EXPECT_FALSE(fs::exists(pid_file()));

    // With no pid file left, stopping again is not an error: the status is 0 and stderr stays
    // empty.
    Ran again = run({"stop"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Dashboard was not running.\n");
    EXPECT_EQ(again.err, "");
}

TEST_F(ServeTest, StopLeavesAStrangerAloneAndRemovesItsPidFile) {
    // No server has run in this home yet, so the data folder has to be made by hand.
    fs::create_directories(pid_file().parent_path());
    // A live process of another program has taken the id since.
    ChildProcess stranger({"/bin/sleep", "30"}, {});
    ASSERT_TRUE(stranger.started());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before `stop` reads it.
    std::ofstream(pid_file()) << stranger.pid();
    Ran stop = run({"stop"});
    EXPECT_EQ(stop.status, 0);
    EXPECT_EQ(stop.out, "Dashboard was not running (stale pid file removed).\n");
    EXPECT_FALSE(fs::exists(pid_file()));
    // wait gives an empty result while the process is still running, so false is the good outcome
    // here.
    EXPECT_FALSE(stranger.wait(200ms)) << "the stranger must still run";
}

TEST_F(ServeTest, WithJobsOffNoPidFileIsWrittenAndAnOldOneStays) {
    fs::create_directories(pid_file().parent_path());
    // Written before the start, so finding the same text afterwards shows that the server neither
    // replaced nor removed it.
    std::ofstream(pid_file()) << "31337";
    auto server = serve(false);
    EXPECT_EQ(read_file(pid_file()), "31337");
    server->signal(SIGINT);
    EXPECT_EQ(server->wait(10s), 0) << "SIGINT ends the server cleanly";
}

TEST_F(ServeTest, ScreensListsThePageTable) {
    Ran screens = run({"screens"});
    EXPECT_EQ(screens.status, 0);
    EXPECT_TRUE(screens.out.starts_with("/\tFleet overview\n/previews\tClient previews\n")) << screens.out;
    // One line per page, each a path, a tab and a title, so adding or removing a page in the table
    // means changing this number.
    EXPECT_EQ(std::count(screens.out.begin(), screens.out.end(), '\n'), 24);
}

}  // namespace
}  // namespace vantrel::test
