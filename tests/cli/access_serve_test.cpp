// The EVE access page of `vantrel serve` as a user drives it: the built program
// with a fresh home, EVE SSO and the static-data site on loopback fakes, a
// recording xdg-open first on PATH, and .env read back with `vantrel unseal`.
#include "app/login/sso_callback.hpp"
#include "app/starmap/star_map.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The build's own EVE application (CMakeLists.txt).
constexpr std::string_view kBuildClientId = "7d0a1b5e9c3f8a2d6b4e0c7f1a9d3b5e";

bool has(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// Each test prepares its fakes and files first and then calls serve(), because the program acts on
// them as soon as it starts. The helpers that read an answer return a bracketed text such as "(no
// answer)" on failure, so a failed comparison shows what went wrong.
class AccessServe : public ::testing::Test {
protected:
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake sso, site;
    std::unique_ptr<ServedProgram> server;

    // The program goes first, while the fakes it may still be asking are up; stopping them earlier
    // could turn its last requests into failures.
    void TearDown() override {
        server.reset();
        sso.stop();
        site.stop();
    }
    // Points the program at the two fakes and at a temporary folder inside the test's home.
    // emplace leaves an entry that is already there, so a value the test passes in env wins over
    // these.
    void serve(ServedProgram::Env env = {}) {
        const fs::path tmp = home.root() / "tmp";
        fs::create_directories(tmp);
        env.emplace("VANTREL_SSO_BASE", sso.base_url());
        env.emplace("VANTREL_SDE_BASE", site.base_url());
        env.emplace("TMPDIR", tmp.string());
        server = std::make_unique<ServedProgram>(VANTREL_BINARY, home.home(), home.config_home(), env);
        ASSERT_TRUE(server->ready()) << server->failure();
    }
    // Sends a form the way the program's own page would: with the token cookie, and with an Origin
    // that names the same host and port as the request. An exchange that fails gives nullopt.
    std::optional<RawResponse> post(std::string_view target, std::string_view body) const {
        const std::string host = "127.0.0.1:" + std::to_string(server->port());
        return raw_exchange(server->port(),
                            request_text("POST", target, host,
                                         {"Cookie: vantrel_token=" + server->token(), "Origin: http://" + host,
                                          "Content-Type: application/x-www-form-urlencoded"},
                                         body),
                            30s);
    }
    // Gives the address a form post redirects to, still percent-encoded. Only status 303 counts;
    // any other answer comes back as its status and body in brackets.
    std::string redirected_to(std::string_view target, std::string_view body) const {
        auto r = post(target, body);
        if (!r) return "(no answer)";
        if (r->status != 303) return fmt::format("({} {})", r->status, r->body);
        return r->header("location").value_or("(no location)");
    }
    // The status line is the "note" member of the JSON that /ui/status returns.
    std::string note() const {
        auto r = server->get("/ui/status");
        if (!r || r->status != 200) return "(no status)";
        return std::string(boost::json::parse(r->body).at("note").as_string());
    }
    // Polls the status line until it reads `want` or 30 seconds went by; gives what it read last.
    std::string note_becomes(std::string_view want) const {
        // Kept outside the loop so that after a timeout the caller's EXPECT_EQ can show which text
        // stood there in place of the one wanted.
        std::string last;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms))
            if ((last = note()) == want) break;
        return last;
    }
    std::string page(std::string_view target) const {
        auto r = server->get(target);
        return r ? r->body : "(no answer)";
    }
    // Gives the command-line tools the same home and configuration folder as the running server,
    // so that they work on the same files.
    std::map<std::string, std::optional<std::string>> tool_env() const {
        return {{"VANTREL_HOME", home.home().string()}, {"XDG_CONFIG_HOME", home.config_home().string()}};
    }
    // .env as `vantrel unseal` writes it out.
    std::string unsealed_env() const {
        const fs::path copy = home.root() / "env.txt";
        // A test may call this more than once. Without the removal, a copy from an earlier call
        // could be taken for the present content.
        fs::remove(copy);
        ChildProcess unseal({VANTREL_BINARY, "unseal", (home.home() / ".env").string(), copy.string()}, tool_env());
        if (unseal.wait(20s) != 0) return "(unseal failed: " + unseal.err() + ")";
        return read_file(copy);
    }
    std::string log_text() const {
        ChildProcess log({VANTREL_BINARY, "log", "1000"}, tool_env());
        log.wait(20s);
        return log.out();
    }
};

TEST_F(AccessServe, SavingTheSetupWritesEnvAndFetchesTheMissingStarMap) {
    // The fake site must answer before the program starts, since the program checks the star map
    // on its own at start-up.
    serve_sde_site(site, kSmallSdeBuild, small_sde_bytes());
    serve({{"EVE_CONTACT", std::nullopt}});
    // The start-up check gives up without a contact and asks nothing.
    ASSERT_EQ(note_becomes(core::kContactProblemText), core::kContactProblemText);
    EXPECT_TRUE(has(page("/access"), R"(<tbody><tr><td colspan="7">No characters yet.</td></tr></tbody>)"));
    EXPECT_TRUE(has(page("/access"), "<p class=\"muted small\">The star map is not loaded yet.</p>"));

    // %0A decodes to a line feed. In .env each setting is one line, so an id with a break in it
    // would spill into a line of its own; the save is refused and no file is made.
    EXPECT_EQ(redirected_to("/access/setup", "client_id=x%0Ay&contact=unset&callback="),
              "/access?note=Client%20ID%20must%20not%20contain%20a%20line%20break.&bad=1");
    EXPECT_FALSE(fs::exists(home.home() / ".env"));

    // UNSET is written to .env just as typed but works like no id at all, as the page shows
    // further down. The callback left empty is stored as the default address.
    EXPECT_EQ(redirected_to("/access/setup", "client_id=UNSET&contact=pilot%40example.com&callback="),
              "/access?note=Saved.%20The%20star%20map%20is%20downloading%20%28about%20100%20MB%2C%20once%29.%20Add%20a%20"
              "character%20next.");
    EXPECT_EQ(unsealed_env(),
              "EVE_CLIENT_ID=UNSET\nEVE_CONTACT=pilot@example.com\nEVE_CALLBACK_URL=http://localhost:8765/callback\n");
    const std::string ready = app::star_map_ready_text(kSmallSdeBuild);
    // The download runs on after the redirect, so the test waits for its closing note before it
    // counts requests and reads the page.
    EXPECT_EQ(note_becomes(ready), ready);
    EXPECT_EQ(site.count("GET", kSdePointerRoute), 1u);

    const std::string shown = page("/access");
    EXPECT_TRUE(has(shown, fmt::format("<p class=\"muted small\">Star map build {} is loaded.</p>", kSmallSdeBuild)));
    EXPECT_TRUE(has(shown, "<b class=\"good\">Shared EVE application</b>")) << "UNSET runs the built-in id";
    EXPECT_TRUE(has(shown, R"~(<input name="client_id" value="" placeholder="shared (built in)">)~"));

    // With the star map there, a save starts nothing; the button downloads again.
    EXPECT_EQ(redirected_to("/access/setup", "client_id=&contact=pilot%40example.com&callback=http%3A%2F%2Fx%3A1%2Fcb"),
              "/access?note=Saved.%20Add%20a%20character%20when%20the%20EVE%20application%20lists%20the%20same%20scopes.");
    EXPECT_EQ(unsealed_env(), "EVE_CLIENT_ID=\nEVE_CONTACT=pilot@example.com\nEVE_CALLBACK_URL=http://x:1/cb\n");
    EXPECT_EQ(redirected_to("/access/sde", ""),
              "/access?note=Checking%20the%20star%20map.%20The%20status%20bar%20at%20the%20bottom%20shows%20the%20"
              "progress.");
    EXPECT_EQ(note_becomes(ready), ready);
    // Two downloads in all: the first save fetched one and the button the other, so the save
    // between them added none.
    EXPECT_EQ(site.count("GET", sde_zip_route(kSmallSdeBuild)), 2u);
}

TEST_F(AccessServe, PilotsAndBackupsChangeTheirFiles) {
    // Ana is the main and Bo has no role yet, so removing Ana also tests who becomes the main. The
    // file is written before serve(), so the program finds both pilots when it starts.
    core::CharacterMap pilots;
    pilots[1] = core::Character{.character_id = 1, .name = "Ana", .owner_hash = "o1", .main = true};
    pilots[2] = core::Character{.character_id = 2, .name = "Bo", .owner_hash = "o2"};
    const fs::path characters = home.home() / "data" / "characters.json";
    fs::create_directories(characters.parent_path());
    ASSERT_TRUE(core::write_character_records(characters, pilots));
    serve();

    EXPECT_EQ(redirected_to("/access/pilot", "id=2&action=role&role=trader"), "/access?note=Bo%3A%20role%20Trader.");
    EXPECT_EQ(redirected_to("/access/pilot", "id=1&action=remove"), "/access?note=Ana%20removed%20from%20Vantrel.");
    // Reads the file itself rather than the page, so the changes are shown to have reached the
    // disk.
    auto after = core::read_characters_file(characters);
    ASSERT_TRUE(after) << after.error().text();
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ(after->at(2).role, "trader");
    EXPECT_TRUE(after->at(2).main) << "the one left becomes the main";

    const fs::path folder = home.home() / "Backups";
    // The repeated password lacks its last word. The refusal comes before any work, so not even
    // the backup folder is created.
    EXPECT_EQ(redirected_to("/access/backup", "action=save&password=correct%20horse%20battery&again=correct%20horse"),
              "/access?note=The%20two%20passwords%20aren%27t%20the%20same.%20Nothing%20was%20saved.&bad=1");
    EXPECT_FALSE(fs::exists(folder));

    const std::string saved =
        redirected_to("/access/backup", "action=save&password=correct%20horse%20battery&again=correct%20horse%20battery");
    std::smatch m;
    // The name holds the date and time of saving, so it can't be written down beforehand; the
    // first group captures it for the steps below. The second group is the folder, which is
    // matched but not compared.
    const std::regex want("/access\\?note=Saved%20(Vantrel%20\\d{4}-\\d\\d-\\d\\d%20\\d{6}\\.db)%20in%20(.*)\\.");
    ASSERT_TRUE(std::regex_match(saved, m, want)) << saved;
    const std::string encoded_name = m[1];
    // %20 is the only escape that can occur, because the expression above lets nothing but
    // letters, digits, hyphens, a dot and encoded spaces into the name.
    const std::string name = std::regex_replace(encoded_name, std::regex("%20"), " ");
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    EXPECT_TRUE(has(page("/access"), fmt::format("<option value=\"{}\">{}</option>", name, name)));

    // ..%2F.env decodes to ../.env, a path that leads out of the backup folder into the home. It
    // gets the answer for a backup that isn't in the folder.
    EXPECT_EQ(redirected_to("/access/backup", "action=restore&file=..%2F.env&password=x"),
              "/access?note=That%20backup%20isn%27t%20in%20the%20folder%20any%20more.&bad=1");
    EXPECT_EQ(redirected_to("/access/backup",
                            "action=restore&file=" + encoded_name + "&password=correct%20horse%20battery"),
              "/access?note=" + encoded_name +
                  "%20is%20ready.%20Close%20Vantrel%20and%20open%20it%20again%20to%20finish.%20The%20data%20you%20have%20"
                  "now%20is%20kept%20beside%20it.");
    // The restore only lays a file ready beside the data; going by the answer above, it is
    // finished when the program is next opened.
    EXPECT_TRUE(fs::exists(home.home() / "data" / "vantrel.db.restore"));
}

// The browser of these logins: a recording xdg-open that stays running, as a
// browser it started would, and the trip back from the authorize page.
class AccessLoginServe : public AccessServe {
protected:
    // Chosen before the program starts, because the callback address is handed over in its
    // environment; come_back and port_binds use the same number.
    std::uint16_t port = 0;

    // The recorder, its folder and the SSO answers must all be in place before serve(), since the
    // environment is fixed once the program runs.
    void SetUp() override {
        port = free_loopback_port();
        ASSERT_NE(port, 0);
        fs::create_directories(bin());
        // The script writes down its own process id and then the address, so whoever has seen an
        // address can also find the id. exec keeps that id for the sleep, which lets the test
        // check on the process and end it.
        std::ofstream(bin() / "xdg-open") << "#!/bin/sh\necho $$ >> \"$VANTREL_TEST_BROWSER_PIDS\"\n"
                                             "printf '%s\\n' \"$1\" >> \"$VANTREL_TEST_BROWSER_LOG\"\n"
                                             // Off the program's output pipes, which the test reads to their end.
                                             "exec sleep 60 >/dev/null 2>&1\n";
        fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
        serve_sso_login_of_ana(sso);
        // The recorder's folder goes in front so that its xdg-open is found first. The rest of the
        // path stays, because the script itself needs to find sleep.
        const char* path = std::getenv("PATH");
        serve({{"EVE_CONTACT", "pilot@example.com"},
               {"EVE_CALLBACK_URL", fmt::format("http://localhost:{}/callback", port)},
               {"PATH", bin().string() + ":" + (path ? path : "/usr/bin:/bin")},
               {"VANTREL_TEST_BROWSER_LOG", (home.root() / "browser.log").string()},
               {"VANTREL_TEST_BROWSER_PIDS", (home.root() / "browser.pids").string()}});
    }
    void TearDown() override {
        // The server stops first, so it can't start another opener after the list of ids is read.
        // The openers sleep for a minute and would otherwise outlast the test.
        AccessServe::TearDown();
        for (pid_t pid : opener_pids()) ::kill(pid, SIGTERM);
    }
    fs::path bin() const { return home.root() / "bin"; }
    // Without the file, when no browser was opened, the stream reads nothing and the list is
    // empty.
    std::vector<pid_t> opener_pids() const {
        std::vector<pid_t> out;
        std::ifstream in(home.root() / "browser.pids");
        for (pid_t pid; in >> pid;) out.push_back(pid);
        return out;
    }
    // The addresses the opener was given, once there are `n` of them.
    std::vector<std::string> opened(size_t n) const {
        std::vector<std::string> lines;
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            // Every round reads the file again from its beginning, so the lines of the round
            // before must go or they would be counted twice. After 20 seconds the list may be
            // shorter than n, which is why callers check its size.
            lines.clear();
            std::ifstream in(home.root() / "browser.log");
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= n) break;
        }
        return lines;
    }
    // A listener of an older login may still answer for a moment, as a stray.
    std::string come_back(const std::string& address) const {
        // Follows the authorize page to its redirect, then asks the callback listener for that
        // address as the browser would.
        auto location = follow_authorize(address);
        if (!location) return "(no redirect)";
        std::string answer;
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(50ms)) {
            // Only the stray reply is worth another try. Any other answer ends the loop, including
            // "(no answer)" when nobody listens.
            answer = visit_callback(port, {get_request_for(*location)}).value_or("(no answer)");
            if (answer != kStrayCallbackReply) break;
        }
        return answer;
    }
    // Binds as the next login's listener would (past TIME_WAIT, not past a live
    // listener); the login's own listener closes just after it reports.
    bool port_binds() const {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            // Each try needs a new socket. It is closed again before the result is looked at, so
            // the check itself doesn't hold on to the port.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
            ::close(fd);
            if (bound) return true;
        }
        return false;
    }
};

TEST_F(AccessLoginServe, ALoginFromThePageEndsInTheStatusLine) {
    // A login is answered with a page and not with a redirect, so this uses post() and not
    // redirected_to().
    auto answer = post("/login", "account=Main");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << "the waiting panel, at once";
    EXPECT_TRUE(has(answer->body, "<p class=\"muted small\">Account label: Main</p>")) << answer->body;
    // Can be read without polling: the login can't finish until the test itself plays the
    // browser's trip back.
    EXPECT_EQ(note(), "Waiting for the EVE login in your browser…");

    const auto addresses = opened(1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(url_query_value(addresses[0], "client_id"), kBuildClientId) << "no EVE_CLIENT_ID: the build's own";
    // The reply in the browser comes before the program has finished its own work, so the status
    // line below is polled and not read once.
    EXPECT_EQ(come_back(addresses[0]), kLoggedInCallbackReply);
    EXPECT_EQ(note_becomes("Logged in Ana Ravel."), "Logged in Ana Ravel.");
    EXPECT_TRUE(port_binds()) << "nothing keeps the callback port";
    // The port was free while the opener was still running, so the opener can't have inherited the
    // listening socket. Signal 0 sends nothing; it only asks whether the process exists.
    const auto pids = opener_pids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(::kill(pids[0], 0), 0) << "while the opener still runs";

    auto pilots = core::read_characters_file(home.home() / "data" / "characters.json");
    ASSERT_TRUE(pilots) << pilots.error().text();
    ASSERT_EQ(pilots->size(), 1u);
    EXPECT_EQ(pilots->at(90000001).account, "Main");
    EXPECT_TRUE(has(page("/access"), R"(<td class="warnc">Missing a permission</td>)"));
}

TEST_F(AccessLoginServe, TwoQuickLoginsReportOnce) {
    // Neither login is completed here, so the second starts while the first still waits on the
    // same callback port and has to take it over.
    for (const char* label : {"First", "Second"}) {
        auto answer = post("/login", std::string("account=") + label);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << label;
    }
    const auto addresses = opened(2);
    ASSERT_EQ(addresses.size(), 2u);
    // Only the second address is followed; the first is left open, as a forgotten browser tab
    // would be. The label in the characters file then shows which login was finished.
    EXPECT_EQ(come_back(addresses[1]), kLoggedInCallbackReply);
    EXPECT_EQ(note_becomes("Logged in Ana Ravel."), "Logged in Ana Ravel.");
    EXPECT_TRUE(port_binds());

    auto pilots = core::read_characters_file(home.home() / "data" / "characters.json");
    ASSERT_TRUE(pilots) << pilots.error().text();
    EXPECT_EQ(pilots->at(90000001).account, "Second");
    // The first login gave way without a word: one line, and no failure in the status line.
    const std::string log = log_text();
    std::vector<std::string> login_lines;
    // Cuts from each occurrence of the log target to the end of its line, leaving out whatever
    // stands before it. The comparison is with the full list, so a failure reported for the first
    // login would show up as an extra entry.
    for (size_t at = log.find(app::kLoginLogTarget); at != std::string::npos; at = log.find(app::kLoginLogTarget, at + 1))
        login_lines.push_back(log.substr(at, log.find('\n', at) - at));
    EXPECT_EQ(login_lines, std::vector<std::string>{"vantrel::login: logged in Ana Ravel"}) << log;
    // Asked once more after the log was read, so a late message from the abandoned login would be
    // noticed.
    EXPECT_EQ(note(), "Logged in Ana Ravel.");
}

}  // namespace
}  // namespace vantrel::test
