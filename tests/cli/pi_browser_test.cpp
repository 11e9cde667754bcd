// The planetary-industry page in a real browser: headless Chromium against a
// router that serves the real shell around /pi over a fixture report. The page
// loads without a script exception, a console error or a content-security-policy
// violation; a section's open state outlives a reload; a page left loading soft-
// reloads 4 s after it ran (on the page's clock, which the test steps) and runs
// its scripts again without an error. Skips when Debian's chromium is not
// installed.
#include "app/planetary/pi_screen.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/server.hpp"
#include "base/json_read.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/shell_page_server.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// Script exceptions and console or log errors; answers of the shell's polls that
// this router doesn't carry are network entries and stay out.
std::vector<std::string> script_faults(const HeadlessBrowser& browser) {
    std::vector<std::string> faults;
    for (const auto& ev : browser.events()) {
        const std::string method = json_text_of(ev, "method");
        const json::object* params = ev.if_contains("params") ? ev.at("params").if_object() : nullptr;
        if (!params) continue;
        if (method == "Runtime.exceptionThrown") faults.push_back("exception: " + json::serialize(*params));
        if (method == "Runtime.consoleAPICalled" && json_text_of(*params, "type") == "error")
            faults.push_back("console: " + json::serialize(*params));
        if (method == "Log.entryAdded" && params->contains("entry")) {
            const json::object& entry = params->at("entry").as_object();
            if (json_text_of(entry, "level") == "error" && json_text_of(entry, "source") != "network")
                faults.push_back("log: " + json::serialize(entry));
        }
    }
    return faults;
}

// /pi inside the real shell; a worker the page starts is only marked as running.
class PiPage {
public:
    PiPage() {
        app::reset_pi_views_for_tests();
        app::set_pi_thread_start_for_tests([](std::function<void()>) { return true; });
        server_ = std::make_unique<ShellPageServer>("/pi", "pi", [] { return app::render_pi_screen(std::nullopt, ""); });
    }
    ~PiPage() {
        server_.reset();
        app::set_pi_thread_start_for_tests({});
        app::reset_pi_views_for_tests();
    }
    PiPage(const PiPage&) = delete;
    PiPage& operator=(const PiPage&) = delete;
    const std::string& failure() const { return server_->failure(); }
    std::string url() const { return server_->origin() + "/pi"; }
    int loads() const { return server_->loads(); }

private:
    std::unique_ptr<ShellPageServer> server_;
};

TEST(PiPageInBrowser, LoadsCleanlyAndKeepsSectionsAsLeft) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    ASSERT_TRUE(app::settings_set(app::kPiSettingsKey, *parse_json(R"({"systems":["Jita","Amarr"]})")));
    app::pi_colony_state_save(pi_fixture_colonies(1));
    PiPage page;
    ASSERT_EQ(page.failure(), "");
    {
        std::scoped_lock lock(app::pi_shared_lock());
        app::pi_shared().views[""] = std::make_shared<const app::PiReport>(pi_fixture_report());
    }

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(page.url() + "?k=" + app::session_token())) << browser.error();
    browser.pump(1000ms);
    ASSERT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).map((d) => d.dataset.pi)"),
              R"(["restart","check","money","pi-in-system","plan-and-results","how-to-lay-it-out","your-pilots",)"
              R"("every-chain-by-planet-type","settings"])");
    // Nothing stored yet: the markup's own state, Money open.
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).map((d) => d.open)"),
              "[false,false,true,false,false,false,false,false,false]");

    // Open the plan check, then close it again: each state outlives a reload. The
    // page keeps a section's state on its toggle event, which comes after the change.
    const auto toggle = [&](std::string_view section, bool open) {
        return browser.evaluate(fmt::format("(async () => {{ const d = document.querySelector('details[data-pi={}]');"
                                            "  const toggled = new Promise((done) =>"
                                            "    d.addEventListener('toggle', done, {{once: true}}));"
                                            "  d.open = {}; await toggled; return true; }})()",
                                            section, open))
                   .value_or("no answer") == "true";
    };
    ASSERT_TRUE(toggle("check", true)) << browser.error();
    ASSERT_TRUE(browser.navigate(page.url())) << browser.error();
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).map((d) => d.open)"),
              "[false,true,true,false,false,false,false,false,false]");
    ASSERT_TRUE(toggle("check", false)) << browser.error();
    ASSERT_TRUE(toggle("money", false)) << browser.error();
    ASSERT_TRUE(browser.navigate(page.url())) << browser.error();
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).map((d) => d.open)"),
              "[false,false,false,false,false,false,false,false,false]");
    EXPECT_EQ(browser.evaluate("localStorage.getItem('vantrel.pi.open')"), "\"[]\"");
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    EXPECT_EQ(script_faults(browser), std::vector<std::string>{});
}

TEST(PiPageInBrowser, ALoadingPageSoftReloadsAndRunsItsScriptsAgain) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    ASSERT_TRUE(app::settings_set(app::kPiSettingsKey, *parse_json(R"({"systems":["Jita"]})")));
    PiPage page;
    ASSERT_EQ(page.failure(), "");
    {
        std::scoped_lock lock(app::pi_shared_lock());
        app::pi_shared().running = true;
        app::pi_shared().status = "Reading planets…";
    }

    // The page's clock is held from the start of every page, so its reload
    // timer waits for the test's steps.
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.call("Page.addScriptToEvaluateOnNewDocument", {{"source", "__clock.hold();"}}));
    ASSERT_TRUE(browser.navigate(page.url() + "?k=" + app::session_token())) << browser.error();
    ASSERT_TRUE(browser.evaluate("window.__kept = 1; document.querySelector('details[data-pi=settings]').open = true; true"));
    const int before = page.loads();
    ASSERT_GE(before, 1);
    // The reload comes 4 s after the page's script ran, not a step sooner, and
    // asks for the page it is on.
    EXPECT_EQ(browser.evaluate("(async () => {"
                               "  const asked = () => __fetches.sent.filter((u) => u === location.href).length;"
                               "  await __clock.advance(3999); const early = asked(); await __clock.advance(1);"
                               "  const then = asked(); await __fetches.settled(); return [early, then]; })()",
                               60s),
              "[0,1]");
    EXPECT_EQ(page.loads(), before + 1);
    // A soft reload: the window stays, the swapped content's script set the sections again.
    EXPECT_EQ(browser.evaluate("[window.__kept, document.querySelector('details[data-pi=settings]').open]"),
              "[1,true]");
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    EXPECT_EQ(script_faults(browser), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantrel::test
