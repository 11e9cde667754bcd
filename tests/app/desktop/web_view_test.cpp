// The web view's address rules, its decisions, the start-up script, the profile
// choice and the clean-up of other copies' profiles.
#include "app/desktop/web_view.hpp"

#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::TempHome;

TEST(DashboardUrl, OnlyPlainHttpToOurHostAndPort) {
    struct Case {
        std::string_view url;
        bool want;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8770/", true},
        {"http://127.0.0.1:8770", true},
        {"http://localhost:8770/market?tab=1", true},
        {"HTTP://LOCALHOST:8770/#top", true},
        {"http://127.0.0.1:8770?x=1", true},
        {"http://127.0.0.1:8771/", false},       // another port
        {"http://127.0.0.1:08770/", false},      // a leading zero
        {"http://127.0.0.1/", false},            // no port
        {"http://127.0.0.1:/", false},
        {"https://127.0.0.1:8770/", false},
        {"http://user@127.0.0.1:8770/", false},  // user information
        {"http://127.0.0.1:8770@evil.example/", false},
        {"http://127.0.0.10:8770/", false},
        {"http://localhost.example:8770/", false},
        {"http://127.0.0.1:8770/@x", true},      // "@" only in the path
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_dashboard_url(c.url, 8770), c.want) << c.url;
}

TEST(ExternalWebUrl, HttpAndHttpsOfOtherHosts) {
    struct Case {
        std::string_view url;
        bool want;
    };
    const Case cases[] = {
        {"https://www.eveonline.com/", true},
        {"http://example.com", true},
        {"HTTPS://Example.COM:8443/x", true},
        {"https://user:pw@example.com/", true},
        {"https://127.0.0.1:8770/", false},
        {"http://localhost:9/", false},
        {"https://evil@127.0.0.1/", false},     // the host is after the last "@"
        {"https://127.0.0.1@evil.example/", true},
        {"https://:443/", false},                // empty host
        {"https://", false},
        {"mailto:someone@example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_external_web_url(c.url), c.want) << c.url;
}

TEST(WebViewPolicy, NavigationAndNewWindowsStayOnTheDashboard) {
    struct Case {
        std::string_view url;
        bool navigate, new_window;
        bool to_browser;   // for either request
    };
    const Case cases[] = {
        {"http://localhost:8770/market", true, true, false},
        {"http://127.0.0.1:8770/", true, true, false},
        {"about:blank", true, false, false},
        {"About:Blank", false, false, false},   // compared exactly
        {"http://127.0.0.1:8771/", false, false, false},
        {"https://127.0.0.1:8770/", false, false, false},
        {"https://zkillboard.com/kill/1/", false, false, true},
        {"mailto:a@b.example", false, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> opened;
        const BrowserOpener browser = [&](const std::string& url) { opened.push_back(url); };
        EXPECT_EQ(on_navigation(c.url, 8770, browser), c.navigate) << c.url;
        EXPECT_EQ(on_new_window(c.url, 8770, browser), c.new_window) << c.url;
        const std::vector<std::string> want =
            c.to_browser ? std::vector<std::string>{std::string(c.url), std::string(c.url)}
                         : std::vector<std::string>{};
        EXPECT_EQ(opened, want) << c.url;
    }
}

TEST(InitScript, CarriesTheMemoryOnlyWhenItIsAnObject) {
    const json::value memory = json::object{{"market.tab", "orders"}, {"quote\"key", "a</script>"}};
    const std::string with = webview_init_script(memory);
    EXPECT_NE(with.find(R"(const saved = {"market.tab":"orders","quote\"key":"a</script>"};)"), std::string::npos);
    for (const std::optional<json::value>& other :
         {std::optional<json::value>{}, std::optional<json::value>{json::array{1, 2}},
          std::optional<json::value>{json::value("text")}, std::optional<json::value>{json::value(nullptr)}}) {
        EXPECT_NE(webview_init_script(other).find("const saved = {};"), std::string::npos);
    }
    // The rules the pages rely on, as the script states them.
    for (std::string_view part : {R"(location.hostname !== "127.0.0.1")", "window.top !== window.self",
                                  R"("vantrel.restored")", R"("/ui/remember")", "keepalive: text.length < 60000",
                                  "setTimeout(send, 300)", R"("pagehide")", R"("load")"}) {
        EXPECT_NE(with.find(part), std::string::npos) << part;
    }
}

TEST(ProfileChoice, PrivateOnceMemoryIsSavedOrWithoutTheOldFolder) {
    TempHome home;
    const fs::path old = home.home() / "webview";
    const fs::path mine = home.home() / "webview-private" / "4321";
    struct Case {
        bool old_exists;
        std::optional<json::value> memory;
        fs::path want;
    };
    const Case cases[] = {
        {false, std::nullopt, mine},
        {true, std::nullopt, old},
        {true, json::value(json::array{}), old},
        {true, json::value(json::object{}), mine},
        {false, json::value(json::object{{"k", "v"}}), mine},
    };
    for (const auto& c : cases) {
        fs::remove_all(old);
        if (c.old_exists) fs::create_directories(old);
        const ProfileChoice got = choose_profile(home.home(), c.memory, 4321);
        EXPECT_EQ(got.folder, c.want);
        EXPECT_EQ(got.private_profile, c.want == mine);
    }
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(ProfileCleanup, DeletesOtherProfilesButKeepsOursAndLiveCopies) {
    TempHome home;
    const fs::path old = home.home() / "webview", dir = home.home() / "webview-private";
    for (std::string_view name : {"100", "200", "300", "stray"}) fs::create_directories(dir / name / "sub");
    fs::create_directories(old / "Local Storage");
    test::write_file(dir / "loose-file", "x");
    const LiveCopyTest live = [](std::string_view name) { return name == "200"; };
    clean_private_profiles(old, dir, dir / "100", live);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(entries(dir), (std::set<std::string>{"100", "200"}));
    EXPECT_TRUE(fs::exists(dir / "100" / "sub"));

    // No private folder at all: the pass still removes the old profile and stops there.
    fs::remove_all(dir);
    fs::create_directories(old);
    clean_private_profiles(old, dir, dir / "100", live);
    EXPECT_FALSE(fs::exists(old));
}

TEST(ProfileCleanup, LiveCopyIsARunningDesktopProgramById) {
    // This test program is no desktop copy; ids that name no process, and names
    // that are no ids, never count.
    for (std::string name : {std::to_string(::getpid()), std::string("999999999"), std::string("0"),
                             std::string("12ab"), std::string(""), std::string("-1"), std::string("4294967296")}) {
        EXPECT_FALSE(names_running_desktop_copy(name)) << name;
    }
}

TEST(ProfileCleanup, FourPassesFiveTwentyAndSixtySecondsApartUntilStopped) {
    std::vector<std::string> log;
    clean_profiles_in_passes([&] { log.push_back("pass"); },
                             [&](std::chrono::seconds d) {
                                 log.push_back(std::to_string(d.count()));
                                 return true;
                             });
    EXPECT_EQ(log, (std::vector<std::string>{"pass", "5", "pass", "20", "pass", "60", "pass"}));

    log.clear();
    int sleeps = 0;
    clean_profiles_in_passes([&] { log.push_back("pass"); }, [&](std::chrono::seconds) { return ++sleeps < 2; });
    EXPECT_EQ(log, (std::vector<std::string>{"pass", "pass"}));
}

}  // namespace
}  // namespace vantrel::app
