// The Map page in a real browser: headless Chromium on `vantrel serve` with a
// star map and two chains stored (EVE-Scout and zKillboard on a loopback fake):
// the page loads clean, the tree nests each system right of and below the one
// it is reached from, the panel moves below the chains on a narrow window,
// Copy answers, a node selects its system, and Remove asks once before it
// removes a chain. Skips when Debian's chromium is not installed.
#include "app/wormhole/evescout.hpp"
#include "core/db/db.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kPerimeter = 30000144, kJita = 30000142, kAmarr = 30002187;
constexpr int64_t kHere = 31000356, kDeep = 31000881, kFar = 31000882, kOther = 31000900;

void store_link(core::DbConn& db, int64_t a, int64_t b) {
    const double now = static_cast<double>(std::time(nullptr));
    ASSERT_TRUE(db.exec(fmt::format("INSERT INTO wh_links (a, b, kind, first_seen, last_seen) VALUES ({}, {}, "
                                    "'wormhole', {}, {})",
                                    a, b, now - 600, now - 600)));
}

// Whether every node of a nested branch lies right of and below its parent's node.
constexpr std::string_view kNesting =
    "Array.from(document.querySelectorAll('.kids > .branch > a.node')).map(function (child) {"
    "  var parent = child.parentElement.parentElement.closest('.branch').querySelector(':scope > a.node');"
    "  var c = child.getBoundingClientRect(), p = parent.getBoundingClientRect();"
    "  return [child.textContent, c.left > p.left && c.top >= p.bottom];"
    "})";

// Where the right panel sits against the chains: "right", "below" or "overlapping".
constexpr std::string_view kPanelPlace =
    "(function () { var s = document.querySelectorAll('.chain-page > section.panel');"
    "  var chains = s[0].getBoundingClientRect(), panel = s[1].getBoundingClientRect();"
    "  if (panel.left >= chains.right) return 'right';"
    "  if (panel.top >= chains.bottom) return 'below';"
    "  return 'overlapping'; })()";

TEST(ChainMapInBrowser, ThePlayerReadsSelectsCopiesAndRemovesChains) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    write_installed_universe(MapFixture()
                                 .high_sec(kPerimeter, "Perimeter")
                                 .high_sec(kJita, "Jita")
                                 .high_sec(kAmarr, "Amarr")
                                 .gate(kPerimeter, kJita)
                                 .wormhole(kHere, 2, "J125227")
                                 .wormhole(kDeep, 3, "J114342")
                                 .wormhole(kFar, 5, "J114343")
                                 .wormhole(kOther, 4, "J100900")
                                 .sql());
    {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        // Perimeter, then J125227, then J114342 and J114343; Amarr with J100900 apart.
        store_link(*db, kPerimeter, kHere);
        store_link(*db, kHere, kDeep);
        store_link(*db, kHere, kFar);
        store_link(*db, kAmarr, kOther);
    }
    HttpFake services;
    services.reply("GET", std::string(app::kEveScoutSignaturesPath), FakeReply::json(200, "[]"));
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(),
                         {{std::string(app::kEveScoutBaseVar), services.base_url()},
                          {"VANTREL_ZKILL_BASE", services.base_url() + "/zkb"}});
    ASSERT_TRUE(server.ready()) << server.failure();

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                             {{"width", 1400}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}}));
    ASSERT_TRUE(browser.navigate(server.base_url() + "/map?k=" + server.token())) << browser.error();
    EXPECT_EQ(browser.evaluate("document.querySelector('.chain-page .sub').textContent"), "\"6 systems in 2 chains\"");

    // The tree and the panel's place at a wide and a narrow window.
    EXPECT_EQ(browser.evaluate(std::string(kNesting)),
              R"([["J125227C2",true],["J114342C3",true],["J114343C5",true],["J100900C4",true]])");
    EXPECT_EQ(browser.evaluate(std::string(kPanelPlace)), "\"right\"");
    ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                             {{"width", 800}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}}));
    EXPECT_EQ(browser.evaluate(std::string(kPanelPlace)), "\"below\"");
    EXPECT_EQ(browser.evaluate(std::string(kNesting)),
              R"([["J125227C2",true],["J114342C3",true],["J114343C5",true],["J100900C4",true]])");
    ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                             {{"width", 1400}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}}));

    // Copy says how the copy went, once it has gone, and its label is back 1.2 s later.
    const std::string copied =
        browser
            .evaluate("(async () => { __clock.hold(); const b = document.querySelector('.chain-tools [data-copy]');"
                      "  const label = b.textContent; b.click(); await __clock.until(() => b.textContent !== label);"
                      "  const said = b.textContent; await __clock.advance(1199); const kept = b.textContent === said;"
                      "  await __clock.advance(1); const back = b.textContent === label; __clock.release();"
                      "  return [said, kept, back]; })()",
                      60s)
            .value_or("no answer");
    EXPECT_TRUE(copied == R"(["Copied",true,true])" || copied == R"(["Copy failed",true,true])") << copied;
    EXPECT_EQ(std::vector<std::string>(), page_faults(browser, server.base_url()));
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");

    // A node selects its system.
    size_t since = browser.events().size();
    ASSERT_TRUE(browser.evaluate(fmt::format("document.querySelector('a.node[href=\"/map?sys={}\"]').click(), 1", kDeep)));
    ASSERT_TRUE(browser.wait_for_event("Page.loadEventFired", since, 15s)) << "off to the system";
    EXPECT_EQ(browser.evaluate("location.pathname + location.search"), fmt::format("\"/map?sys={}\"", kDeep));
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('a.node.on b')).map((b) => b.textContent)"),
              R"(["J114342"])");
    EXPECT_EQ(browser.evaluate("document.querySelector('.chain-page > section.panel + section.panel .sub').textContent"),
              "\"J114342\"");

    // Remove asks first and posts nothing; a second press within 4 s removes the
    // chain. The page's clock is stepped: 4 s after a press it asks again.
    const std::string remove_other = fmt::format(
        "document.querySelector('input[name=root][value=\"{}\"]').form.querySelector('[value=delete]')", kAmarr);
    since = browser.events().size();
    EXPECT_EQ(browser.evaluate("(async () => { __clock.hold(); const b = " + remove_other + ";"
                               "  const label = b.textContent; b.click(); const asked = b.textContent;"
                               "  await __clock.advance(4000);"
                               "  const back = b.textContent === label; b.click(); await __clock.advance(3999);"
                               "  return [asked, back, b.textContent]; })()"),
              R"(["Remove this chain?",true,"Remove this chain?"])");
    ASSERT_TRUE(browser.evaluate("(() => { " + remove_other + ".click(); return 1; })()"));
    ASSERT_TRUE(browser.wait_for_event("Page.loadEventFired", since, 15s)) << "back from the removal";
    size_t posts = 0;
    for (size_t i = since; i < browser.events().size(); ++i) {
        const auto& ev = browser.events()[i];
        if (json_text_of(ev, "method") == "Network.requestWillBeSent" &&
            ev.at("params").as_object().at("request").as_object().at("method").as_string() == "POST")
            ++posts;
    }
    EXPECT_EQ(posts, 1u) << "only the press within 4 s of the one before posts";
    EXPECT_EQ(browser.evaluate("document.querySelector('.alert').textContent"), "\"Removed the chain, 1 link.\"");
    EXPECT_EQ(browser.evaluate("document.querySelector('.chain-page .sub').textContent"), "\"4 systems in 1 chain\"");
    EXPECT_EQ(browser.evaluate(fmt::format("document.querySelectorAll('input[name=root][value=\"{}\"]').length", kAmarr)),
              "0");
    EXPECT_EQ(std::vector<std::string>(), page_faults(browser, server.base_url()));
}

}  // namespace
}  // namespace vantrel::test
