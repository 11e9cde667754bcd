// The layouts of the pages a new player opens first, in a real browser: headless
// Chromium at 1400 and 1100 px wide over the real shell and style sheet around
// each page's real markup, drawn from fixtures with two pilots (the character
// pages from a loopback ESI). On every page the content never grows wider than
// the window, no panel or reading is wider than its box, no two pieces of text
// in the page's named parts are drawn over each other, and no diagram label
// shows a line through its letters. Skips when Debian's chromium is not installed.
#include "app/character/character_page.hpp"
#include "app/character/clones_page.hpp"
#include "app/industry/make_tab.hpp"
#include "app/market/staples_tab.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/server/server.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/templates.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/projects_tab_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int64_t kAna = 90000001, kBen = 90000002;

// The browser resolves no name but the loopback's: pictures from the image server stay out.
std::string without_pictures(const std::string& html) { return std::regex_replace(html, std::regex("<img [^>]*>"), ""); }

app::MakeIdea idea(int64_t id, std::string name, double isk_per_day) {
    app::MakeIdea i;
    i.product_type_id = id;
    i.name = std::move(name);
    i.units_per_run = 1;
    i.batch_units = 21;
    i.units_per_day = 21;
    i.revenue = 523'400;
    i.material_cost = 100'000;
    i.hub_daily_units = 1200;
    i.isk_per_day = isk_per_day;
    i.builders = {"Ana Pilot"};
    i.owned_blueprints = {{.owner = "Ana Pilot", .runs = -1}};
    i.materials = {{34, 1000, 5}};
    return i;
}

// Two builders, one with jobs the archive lacks yet, so the slot board draws
// running placeholders beside free slots with a suggestion.
std::string ideas_tab() {
    app::IndustryScan scan;
    scan.sell_hub.name = "Jita";
    scan.build_station = 60003760;
    scan.materials_hub = 60003760;
    scan.names = {{60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {34, "Tritanium"}};
    scan.skill_index = {{"Industry", 3380}, {"Mass Production", 3387}, {"Advanced Mass Production", 24625}};
    app::ScanPilot ana;
    ana.name = "Ana Pilot";
    ana.character_id = kAna;
    ana.skills = {{3380, 5}, {3387, 5}, {24625, 4}};
    ana.running_mfg_jobs = 3;
    app::ScanPilot ben = ana;
    ben.name = "Ben Pilot";
    ben.character_id = kBen;
    ben.running_mfg_jobs = 0;
    scan.pilots = {ana, ben};
    scan.ideas = {idea(587, "Rifter", 9e6), idea(603, "Merlin", 8e6), idea(24698, "Drake", 7e6)};
    scan.home_stock = {{34, 10'000}};
    std::string tab;
    app::render_make_tab(tab, scan, std::nullopt);
    return tab;
}

std::string planets_page() {
    return golden_text("app/planetary/golden/pi_two_systems.html") + factory_layouts_section();
}

struct Page {
    std::string name, path, key, content;
    std::string regions;   // the named parts whose texts must not overlap
};

// Per page and width: what is wider than its box and which texts overlap.
constexpr std::string_view kLayoutFaults = R"JS((function (regions) {
  var out = [];
  var c = document.querySelector('main.content');
  c.querySelectorAll('details').forEach(function (d) { d.open = true; });   // what a player opens
  if (c.scrollWidth > c.clientWidth + 1) out.push('content ' + c.scrollWidth + ' in ' + c.clientWidth);
  c.querySelectorAll('.panel, .kpi, .card').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth + 1)
      out.push((e.querySelector('h2, h3') || e).textContent.trim().slice(0, 40) + ': ' + e.scrollWidth + ' in ' + e.clientWidth);
  });
  c.querySelectorAll('.scroll').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth + 1) out.push('scrolls sideways: ' + e.scrollWidth + ' in ' + e.clientWidth);
  });
  c.querySelectorAll('table').forEach(function (t) {
    var whole = t.getBoundingClientRect().width;
    [t.tHead].concat(Array.from(t.tBodies)).forEach(function (part) {
      if (part && part.getBoundingClientRect().width < whole - 2) out.push('a table part narrower than its table');
    });
  });
  c.querySelectorAll('td, th, button, .btn').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth + 1) out.push('cut: ' + e.textContent.trim().slice(0, 30));
  });
  // A diagram label that runs over a route or across a box edge needs a halo of
  // the colour behind it, so the line stops under its letters.
  c.querySelectorAll('svg.pi-diagram').forEach(function (svg) {
    var ground = getComputedStyle(svg).backgroundColor;
    var rects = Array.from(svg.querySelectorAll('rect')).map(function (r) {
      var x = r.x.baseVal.value, y = r.y.baseVal.value;
      return {x0: x, y0: y, x1: x + r.width.baseVal.value, y1: y + r.height.baseVal.value, fill: getComputedStyle(r).fill};
    });
    var points = [];
    svg.querySelectorAll('path').forEach(function (p) {
      if (p.closest('marker')) return;
      for (var l = 0, n = p.getTotalLength(); l <= n; l += 2) points.push(p.getPointAtLength(l));
    });
    svg.querySelectorAll('text').forEach(function (t) {
      var b = t.getBBox(), x1 = b.x + b.width, y1 = b.y + b.height;
      var over = points.some(function (q) { return q.x > b.x + 1 && q.x < x1 - 1 && q.y > b.y + 1 && q.y < y1 - 1; }) ||
        rects.some(function (r) {
          var meets = b.x < r.x1 && x1 > r.x0 && b.y < r.y1 && y1 > r.y0;
          return meets && !(b.x >= r.x0 && x1 <= r.x1 && b.y >= r.y0 && y1 <= r.y1);
        });
      if (!over) return;
      var behind = rects.find(function (r) {
        return r.fill !== 'none' && b.x >= r.x0 && b.x < r.x1 && b.y >= r.y0 && y1 <= r.y1;
      });
      var s = getComputedStyle(t);
      if (!s.paintOrder.startsWith('stroke') || parseFloat(s.strokeWidth) < 2 || s.stroke !== (behind ? behind.fill : ground))
        out.push('"' + t.textContent.slice(0, 30) + '" drawn over a line');
    });
  });
  c.querySelectorAll(regions).forEach(function (region) {
    var boxes = [];
    var walk = document.createTreeWalker(region, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n && boxes.length < 600; n = walk.nextNode()) {
      if (!n.textContent.trim()) continue;
      var r = document.createRange(); r.selectNodeContents(n);
      Array.from(r.getClientRects()).forEach(function (b) {
        if (b.width > 0 && b.height > 0) boxes.push({n: n, b: b});
      });
    }
    for (var i = 0; i < boxes.length; ++i)
      for (var j = i + 1; j < boxes.length; ++j) {
        if (boxes[i].n === boxes[j].n) continue;
        var a = boxes[i].b, b = boxes[j].b;
        var w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        var h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 2 && h > 2)
          out.push('"' + boxes[i].n.textContent.trim().slice(0, 30) + '" over "' + boxes[j].n.textContent.trim().slice(0, 30) + '"');
      }
  });
  return out.slice(0, 12);
}))JS";

class PageLayouts : public ::testing::Test {
protected:
    HttpFake esi;
    EsiTempHome env{esi.base_url()};
    app::ForegroundRender foreground;

    void SetUp() override {
        const double now = static_cast<double>(std::time(nullptr));
        serve_universe(esi);
        serve_pilot(esi, full_pilot(kAna, now));
        PilotReplies ben = full_pilot(kBen, now);
        ben.routes["/skillqueue"] = FakeReply::json(200, "[]");
        serve_pilot(esi, ben);
        core::CharacterMap pilots;
        pilots[kAna] = pilot_record(kAna, "Ana Pilot", "Main", "trader");
        pilots[kAna].main = true;
        pilots[kBen] = pilot_record(kBen, "Ben Pilot", "Alts");
        const fs::path file = core::config()->characters_file;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));

        put_raw_setting("staples", R"({"34":{"name":"Tritanium"},"24698":{"name":"Drake"}})");
        esi.reply("GET", "/markets/10000002/orders", FakeReply::json(200, "[]"));
        esi.reply("GET", "/markets/10000002/history", FakeReply::json(404, R"({"error":"Type not found!"})"));
    }
};

TEST_F(PageLayouts, NothingIsWiderThanItsBoxOrDrawnOverOtherText) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    const ProjectHangars some_in_hangars = {{kProjectBuildStation, {{kProjectTritanium, 20'000}}},
                                            {kProjectAwayStation, {{kProjectPyerite, 4'000}}}};
    const std::vector<Page> pages = {
        {"clones", "/clones", "clones", without_pictures(app::render_clones_panel()), ".panel"},
        {"character", "/character/90000002", "character",
         without_pictures(app::render_character_page(kBen, "", false)), ".kpis, .panel"},
        {"staples", "/flips", "flips", app::render_staples_tab(), ".panel"},
        {"ideas", "/industry", "industry", ideas_tab(), ".board, .kpis"},
        {"projects", "/industry/projects", "industry", without_pictures(rifter_projects_tab(some_in_hangars)),
         ".ip-list, .ip-side"},
        {"planets", "/pi", "pi", without_pictures(planets_page()), ".pi-layout, .pi-top"},
    };
    // One router for all: the session layer knows one port per process.
    app::Router router;
    app::add_ui_routes(router);
    for (const Page& p : pages)
        router.get(p.path, [&p](app::Request, const app::ServerState& state) -> app::Reply {
            return app::shell_page_render(state, p.key, p.path, std::nullopt, std::nullopt, std::nullopt, p.content);
        });
    // The market item view as the dashboard serves it, shell and all.
    const std::string market = without_pictures(golden_text("app/market/golden/market_item_page.html"));
    router.get("/market", [&market](app::Request, const app::ServerState&) -> app::Reply {
        return app::html_response(market);
    });
    auto templates = app::load_shell_templates();
    ASSERT_TRUE(templates) << templates.error().text;
    auto state = std::make_shared<app::ServerState>();
    state->shell_templates = *templates;
    router.set_state(std::move(state));
    ServedRouter site(std::move(router));
    ASSERT_TRUE(site.listening());
    const std::string origin = fmt::format("http://127.0.0.1:{}", site.port());

    HeadlessBrowser browser(*chromium, env.home().root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();

    struct Stop {
        std::string name, url, regions;
    };
    std::vector<Stop> stops;
    for (const Page& p : pages) stops.push_back({p.name, origin + p.path + "?k=" + app::session_token(), p.regions});
    stops.push_back({"market item", origin + "/market?type_id=34", ".mb-sec, .mb-kpis, .mb-head"});

    const fs::path shots = fs::path(VANTREL_BINARY).parent_path() / "test-artifacts";
    fs::create_directories(shots);
    for (int width : {1400, 1100}) {
        ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                                 {{"width", width}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}}))
            << browser.error();
        for (const Stop& s : stops) {
            ASSERT_TRUE(browser.navigate(s.url)) << s.name << ": " << browser.error();
            (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
            const auto faults = browser.evaluate(fmt::format("{}({})", kLayoutFaults, boost::json::serialize(
                                                                                            boost::json::value(s.regions))));
            ASSERT_TRUE(faults) << s.name << ": " << browser.error() << "\n"
                                << browser.evaluate("location.href + ' ' + document.body.innerHTML.slice(0, 300)").value_or("");
            EXPECT_EQ(*faults, "[]") << s.name << " at " << width << " px";
            if (std::getenv("VANTREL_KEEP_SHOTS")) {
                (void)browser.evaluate(fmt::format("(function () {{ var e = document.querySelector('{}'); if (e) "
                                                   "e.scrollIntoView(); return true; }})()", s.regions.substr(0, s.regions.find(','))));
                auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}}, 20s);
                if (shot)
                    if (auto png = core::base64_decode(json_text_of(*shot, "data")))
                        std::ofstream(shots / fmt::format("layout-{}-{}.png", s.name, width), std::ios::binary) << *png;
            }
        }
    }
}

}  // namespace
}  // namespace vantrel::test
