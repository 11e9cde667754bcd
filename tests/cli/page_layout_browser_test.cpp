// The layouts of the pages a new player opens first, in a real browser: headless
// Chromium at 1400 and 1100 px wide over the real shell and style sheet around
// each page's real markup, drawn from fixtures with two pilots (the character
// pages from a loopback ESI), checked for what layout_check finds: nothing wider
// than its box, no text over text or run into the next, no diagram label with a
// line through its letters. Skips when Debian's chromium is not installed.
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
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/projects_tab_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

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

    std::vector<LayoutStop> stops;
    for (const Page& p : pages) stops.push_back({p.name, origin + p.path + "?k=" + app::session_token(), p.regions});
    stops.push_back({"market item", origin + "/market?type_id=34", ".mb-sec, .mb-kpis, .mb-head"});
    expect_clean_layouts(browser, stops);
}

}  // namespace
}  // namespace vantrel::test
