// The pages and interface routes of `vantrel serve` as the web view meets them:
// the built program on a free loopback port with a fresh home, over real sockets.
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/loopback_http.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path make_temp_dir(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

class PageRoutesServe : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = make_temp_dir("vantrel-pages-home");
        config_ = make_temp_dir("vantrel-pages-config");
        ASSERT_FALSE(home_.empty() || config_.empty());
        port_ = free_loopback_port();
        ASSERT_NE(port_, 0);
        host_ = "127.0.0.1:" + std::to_string(port_);

        server_ = std::make_unique<ChildProcess>(std::vector<std::string>{VANTREL_BINARY, "serve"}, env());
        ASSERT_TRUE(server_->started());
        const std::string out = server_->read_stdout_lines(2, 10s);
        const std::string prefix = "Open this address in your browser:\nhttp://" + host_ + "/?k=";
        ASSERT_TRUE(out.starts_with(prefix)) << out;
        token_ = out.substr(prefix.size(), 64);
        ASSERT_TRUE(wait_for_health(port_, 10s)) << server_->err();
    }
    void TearDown() override {
        if (server_) {
            server_->signal(SIGTERM);
            EXPECT_EQ(server_->wait(15s), 0) << "SIGTERM ends the server cleanly:\n" << server_->err();
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
        fs::remove_all(config_, ec);
    }

    std::map<std::string, std::optional<std::string>> env() const {
        return {{"VANTREL_HOME", home_.string()},
                {"XDG_CONFIG_HOME", config_.string()},
                {"VANTREL_PORT", std::to_string(port_)},
                {"VANTREL_NO_JOBS", "1"},
                // The start-up warm-up checks the star map: never on the real site,
                // and without a contact it asks nothing at all.
                {"VANTREL_SDE_BASE", "http://127.0.0.1:9"},
                // The Map page asks EVE-Scout for its Thera list: never the real one.
                {"VANTREL_EVESCOUT_BASE", "http://127.0.0.1:9"},
                {"EVE_CONTACT", std::nullopt}};
    }

    std::optional<RawResponse> get(std::string_view target) const {
        return raw_exchange(port_, request_text("GET", target, host_, {"Cookie: vantrel_token=" + token_}));
    }
    std::optional<RawResponse> post(std::string_view target, std::string_view type, std::string_view body) const {
        return raw_exchange(port_,
                            request_text("POST", target, host_,
                                         {"Cookie: vantrel_token=" + token_, "Origin: http://" + host_,
                                          "Content-Type: " + std::string(type)},
                                         body),
                            30s);
    }

    std::string log_text() const {
        ChildProcess log({VANTREL_BINARY, "log", "500"}, env());
        log.wait(20s);
        return log.out();
    }

    fs::path home_, config_;
    std::uint16_t port_ = 0;
    std::string host_, token_;
    std::unique_ptr<ChildProcess> server_;
};

TEST_F(PageRoutesServe, EveryScreenPathAnswersItsPageAndLogsItsTime) {
    struct Case { std::string target, heading; };
    const Case cases[] = {
        {"/layouts", "Window Layouts"},
        {"/overview", "Overview"},     {"/access", "EVE access"},
        {"/flips", "Flips"},           {"/flips?tab=orders", "My orders"}, {"/market", "Market"},
        {"/plex", "PLEX invest"},      {"/mining", "Pilots"},
        {"/finances", "What you earned"},
        {"/alts", "Alts"},             {"/clones", "Jump clones"},
        {"/routes", "Places"},         {"/map", "Signatures"},            {"/search", "Item search"},
    };
    for (const auto& c : cases) {
        auto r = get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        EXPECT_EQ(r->header("content-type"), "text/html; charset=utf-8") << c.target;
        EXPECT_NE(r->body.find("<section class=\"panel\"><header><h2>" + c.heading + "</h2></header>"), std::string::npos)
            << c.target;
    }
    // The fit editor without a star map: the reason in place of the editor.
    auto fittings = get("/fittings");
    ASSERT_TRUE(fittings);
    EXPECT_EQ(fittings->status, 200);
    EXPECT_NE(fittings->body.find("<p class=\"bad\">"), std::string::npos);
    EXPECT_EQ(fittings->body.find("id=\"fe\""), std::string::npos);
    // The Library's page body, drawn in the browser from its own routes.
    auto library = get("/library?v=sites");
    ASSERT_TRUE(library);
    EXPECT_EQ(library->status, 200);
    EXPECT_NE(library->body.find("<div class=\"lib\"><div id=\"top\"><input id=\"q\" autofocus"), std::string::npos);
    // The previews page draws its list and inspector.
    auto previews = get("/previews");
    ASSERT_TRUE(previews);
    EXPECT_EQ(previews->status, 200);
    EXPECT_NE(previews->body.find(R"(<div class="pv-split"><section class="market-list panel"><p class="summary">)"),
              std::string::npos);
    // The home page draws its own panels.
    auto home = get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_NE(home->body.find("<div class=\"kpis cmd-kpis\"><div class=\"kpi\"><h3>Net worth</h3>"), std::string::npos);
    // The planetary-industry screen draws its own sections, and places its own note.
    auto pi = get("/pi?note=%3Cb%3E");
    ASSERT_TRUE(pi);
    EXPECT_EQ(pi->status, 200);
    EXPECT_NE(pi->body.find("<p class=\"alert\">&lt;b&gt;</p><section class=\"panel pi-sec\" id=\"pi-restart\">"),
              std::string::npos);
    // The industry screen opens on its tab bar, with its own escaped note under it.
    auto industry = get("/industry?note=%3Cb%3E");
    ASSERT_TRUE(industry);
    EXPECT_EQ(industry->status, 200);
    EXPECT_NE(industry->body.find("<div class=\"ind-bar\"><nav class=\"tabs\"><a class=\"tab on\" "
                                  "href=\"/industry?tab=projects\">Projects</a>"),
              std::string::npos);
    EXPECT_NE(industry->body.find("<p class=\"alert\">&lt;b&gt;</p>"), std::string::npos);
    // The Ledger tab with an empty archive and no scan.
    auto ledger = get("/industry?tab=ledger");
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->status, 200);
    for (std::string_view part :
         {"<td colspan=\"9\" class=\"muted\">No finished manufacturing jobs archived yet. Jobs are recorded every 15 "
          "minutes while the app runs; sales come from the wallet archive (Finances).</td>",
          "<td colspan=\"8\" class=\"muted\">Shown after the first scan.</td>",
          "<div class=\"big\">0</div><h3 title=\"On the units that sold\">Profit on sales</h3>",
          "<h3>Sold</h3>", "<h3>Cost of what sold</h3>", "<h3>All job fees paid</h3>", "<h3>Couriers, 30 days</h3>",
          "<div class=\"big\">0</div><h3>Unsold stock at cost</h3>"})
        EXPECT_NE(ledger->body.find(part), std::string::npos) << part;
    // The LP page frames its own tabs.
    auto lp = get("/lp");
    ASSERT_TRUE(lp);
    EXPECT_EQ(lp->status, 200);
    EXPECT_NE(lp->body.find(R"(<a class="tab on" href="/lp?tab=buy">What to buy</a>)"), std::string::npos);
    // The agent finder frames its own panel, with its filters in the header.
    auto agents = get("/agents");
    ASSERT_TRUE(agents);
    EXPECT_EQ(agents->status, 200);
    EXPECT_NE(agents->body.find("<section class=\"panel fill\">\n        <header class=\"filters\">\n"
                                "          <h2>Level 4 agents</h2>"),
              std::string::npos);

    auto character = get("/character/90000001/skills");
    ASSERT_TRUE(character);
    EXPECT_EQ(character->status, 200);
    EXPECT_NE(character->body.find("That pilot is not logged in on this machine."), std::string::npos);

    const std::string log = log_text();
    for (std::string key : {"/market", "/flips?tab=orders", "/", "/character/{id}/skills"}) {
        const std::regex line("INFO vantrel::timing: page " + std::regex_replace(key, std::regex(R"([?{}])"), R"(\$&)") +
                              " 200 [0-9]+ ms");
        EXPECT_TRUE(std::regex_search(log, line)) << key << " in:\n" << log;
    }
}

TEST_F(PageRoutesServe, InterfaceRoutesAnswerWithTheirExactTexts) {
    auto big = post("/ui/remember", "application/json", std::string(2'097'153, ' '));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(big->body, "Failed to buffer the request body: length limit exceeded");
    EXPECT_EQ(big->header("content-type"), "text/plain; charset=utf-8");

    auto remembered = post("/ui/remember", "text/plain", R"({"vantrel.tab":"orders"})");
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->status, 204);

    auto no_key = get("/snap/fresh?built=1");
    ASSERT_TRUE(no_key);
    EXPECT_EQ(no_key->status, 400);
    EXPECT_EQ(no_key->body, "Failed to deserialize query string: missing field `key`");

    auto fresh = get("/snap/fresh?key=market%7C0%7C%7C&built=0&data=&shown=0");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    EXPECT_EQ(fresh->header("content-type"), "application/json");

    // The note is the outcome of the start-up star map check, which this home
    // without a contact ends at once.
    const std::string want_status = R"({"note":")" + std::string(core::kContactProblemText) + R"(","update":""})";
    std::optional<RawResponse> status;
    for (int i = 0; i < 100; ++i) {
        status = get("/ui/status");
        if (!status || status->body == want_status) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(status->body, want_status);

    auto icon = get("/static/icon.ico");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->header("content-type"), "image/x-icon");
}

}  // namespace
}  // namespace vantrel::test
