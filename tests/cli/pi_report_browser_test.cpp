// The whole planetary-industry report in a real browser: headless Chromium against
// a router that serves the real shell around /pi over a fixture report with every
// section, two factory systems and both daily charts fed from the user database.
// The page loads without a script exception, a console error or a content-
// security-policy violation; a sortable table sorts on a click; each chart of the
// plan and results panel shows its tooltip under the pointer; opening every
// section keeps the page clean. Skips when Debian's chromium is not installed.
#include "app/pagekit/format.hpp"
#include "app/planetary/pi_screen.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/server.hpp"
#include "base/json_read.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/shell_page_server.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr int64_t kAnnId = 9001, kBoId = 9002;

// The factory fixture with a second factory system (Amarr & Co, fed by Bo), a
// single-planet colony, pilots' colonies and command centres, and the figures
// the Money section and the system sections read.
app::PiReport full_report() {
    app::PiReport r = factory_report();
    r.systems_label = "Perimeter + Amarr & Co";
    r.scanned_at = static_cast<double>(std::time(nullptr)) - 600;
    r.system_yields[1].row.tax = 0.1;
    r.system_yields[1].row.security = 1.0;
    r.planets.push_back({"Amarr II", "Lava", 4006, 1});
    r.planets.push_back({"Amarr III", "Barren", 4007, 1});
    r.pilots[0].character_id = kAnnId;
    r.pilots[1].character_id = kBoId;
    r.pilots[0].colonies = {app::PilotColony{.planet_id = 4003, .planet_name = "Perimeter III", .planet_type = "Lava"}};
    r.pilots[0].command_centers_here = {{"Barren", 1}, {"Ice", 1}};
    r.pilots[0].command_centers_unplaced = {{"Gas", 1}};
    r.pilots[0].assets_read = true;
    r.pilots[1].command_centers_in_space = {{"Lava", 1}};
    r.pilots[1].assets_read = true;
    r.command_center_prices = {{"Barren", 80'000}, {"Gas", 85'000}};

    app::FactorySystemPlan amarr = r.factory_system_plans[0];
    amarr.system_index = 1;
    amarr.lowered_name = "amarr & co";
    r.factory_system_plans.push_back(amarr);
    app::PlannedChain bo = r.planned_chains[1];
    bo.factory_system = 1;
    bo.factory_planet = 5;
    bo.extraction_planets = {6};
    bo.feeders[0].planet_index = 6;
    r.planned_chains[1] = bo;

    app::PlannedColony ice{.pilot_index = 0, .planet_index = 4, .row = layout_chain("Consumer Electronics & Co")};
    r.planned_colonies = {ice};
    r.chains_by_type[{1, "Ice"}] = {layout_chain("Consumer Electronics & Co")};
    r.chains_by_planet[4005] = {layout_chain("Consumer Electronics & Co")};
    r.programme_figures = {{}, {}};
    return r;
}

void run_sql(core::DbConn& db, const std::string& sql) {
    auto done = db.exec(sql);
    ASSERT_TRUE(done) << done.error().text << "\n" << sql;
}

// A week of colony readings and a sale of planetary goods and a customs charge
// on most days, so that both charts have points to hover.
void write_history() {
    std::filesystem::create_directories(core::universe_db_path().parent_path());
    auto sde = core::DbConn::open(core::universe_db_path());
    ASSERT_TRUE(sde) << sde.error().text;
    run_sql(*sde,
            "CREATE TABLE IF NOT EXISTS type_info (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_id INTEGER NOT "
            "NULL, group_name TEXT NOT NULL, category_id INTEGER NOT NULL, category_name TEXT NOT NULL, meta_group "
            "INTEGER, portion INTEGER NOT NULL, volume REAL NOT NULL, market INTEGER NOT NULL);"
            "INSERT INTO type_info VALUES (9848, 'Robotics', 1, 'Specialized Commodities', 43, 'Planetary "
            "Commodities', NULL, 1, 6, 1);");
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    const double now = static_cast<double>(std::time(nullptr));
    for (int back = 6; back >= 0; --back) {
        const std::string day = app::format_unix_date(now - back * 86'400.0);
        run_sql(*db, fmt::format("INSERT INTO pi_daily VALUES ('{}', {}, 4003, 9848, {}, {})", day, kAnnId, back % 3,
                                 800'000 + 10'000 * back));
        if (back % 3 == 2) continue;
        run_sql(*db, fmt::format("INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, "
                                 "unit_price, is_buy) VALUES ({}, {}, '{}T10:00:00Z', 9848, 10, 60000, 0)",
                                 100 + back, kAnnId, day));
        run_sql(*db, fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES ({}, {}, "
                                 "'{}T11:00:00Z', 'planetary_export_tax', -40000)",
                                 200 + back, kAnnId, day));
    }
}

// The rendered /pi without images: the browser resolves no name but the
// loopback's, so the product icons would only add failed loads.
std::string pi_page() {
    return std::regex_replace(app::render_pi_screen(std::nullopt, ""), std::regex("<img [^>]*>"), "");
}

constexpr std::string_view kPanelCharts = "[data-pi=plan-and-results] [data-chart]";

std::string tooltip_state(int chart) {
    return fmt::format(
        "(function () {{ var ch = document.querySelectorAll('{}')[{}];"
        "  var tip = ch.querySelector('.tooltip'), b = tip && tip.querySelector('b');"
        "  return {{shown: !!tip && !tip.hidden && tip.getBoundingClientRect().width > 0,"
        "          bold: b ? b.textContent : ''}}; }})()",
        kPanelCharts, chart);
}

// The centre of the first element the selector finds, in viewport pixels.
std::string centre_of(std::string_view selector) {
    return fmt::format(
        "(function () {{ var e = document.querySelector('{}'); e.scrollIntoView({{block: 'center'}});"
        "  var r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }})()",
        selector);
}

bool click_at(HeadlessBrowser& browser, const json::array& xy) {
    const double x = xy.at(0).to_number<double>(), y = xy.at(1).to_number<double>();
    for (const char* type : {"mousePressed", "mouseReleased"})
        if (!browser.call("Input.dispatchMouseEvent",
                          {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
            return false;
    return true;
}

class PiReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = find_chromium();
        if (!chromium_) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
        ASSERT_TRUE(app::settings_set(
            app::kPiSettingsKey,
            *parse_json(R"({"systems":["Perimeter","Amarr & Co"],"factory_systems":["perimeter","amarr & co"],)"
                        R"("factory_product":{"perimeter":9848}})")));
        write_history();
        app::reset_pi_views_for_tests();
        app::set_pi_thread_start_for_tests([](std::function<void()>) { return true; });
        {
            std::scoped_lock lock(app::pi_shared_lock());
            app::pi_shared().views[""] = std::make_shared<const app::PiReport>(full_report());
        }
        server_ = std::make_unique<ShellPageServer>("/pi", "pi", pi_page);
    }
    void TearDown() override {
        server_.reset();
        app::set_pi_thread_start_for_tests({});
        app::reset_pi_views_for_tests();
    }
    TempHome home{TempHome::Sealing::UserKey};
    std::optional<std::string> chromium_;
    std::unique_ptr<ShellPageServer> server_;
};

TEST_F(PiReportPage, LoadsSortsHoversAndOpensCleanly) {
    ASSERT_EQ(server_->failure(), "");
    // The panel is there with both charts drawn, before any browser runs.
    const std::string html = pi_page();
    ASSERT_NE(html.find(R"(<details data-pi="plan-and-results">)"), std::string::npos) << html;
    ASSERT_EQ(html.find("No daily figures yet."), std::string::npos) << html;
    ASSERT_EQ(html.find("Not enough history for a chart yet."), std::string::npos) << html;
    ASSERT_NE(html.find(R"(<details data-pi="factory-plan-amarr &amp; co">)"), std::string::npos) << html;

    HeadlessBrowser browser(*chromium_, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(server_->origin() + "/pi?k=" + app::session_token())) << browser.error();
    browser.pump(1000ms);
    ASSERT_EQ(browser.evaluate("location.pathname"), "\"/pi\"");
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    EXPECT_EQ(page_faults(browser, server_->origin()), std::vector<std::string>{}) << "on load";
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).map(function (d) {"
                               "  return d.dataset.pi; })"),
              R"(["restart","check","money","factory-chains-perimeter","factory-plan-perimeter",)"
              R"("factory-chains-amarr & co","factory-plan-amarr & co","planet-guide","pi-in-system",)"
              R"("plan-and-results","how-to-lay-it-out","your-pilots","every-chain-by-planet-type","settings"])")
        << "every section of the report";

    // Open every section, as a reader would one after another.
    ASSERT_TRUE(browser.evaluate("document.querySelectorAll('details[data-pi]').forEach(function (d) {"
                                 "  d.open = true; }); true"));
    browser.pump(500ms);
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('details[data-pi]')).every(function (d) {"
                               "  return d.open; })"),
              "true");

    // A click on a sortable table's first heading sorts its rows by it, a second
    // click the other way; total rows stay last.
    const std::string heading = "table.sortable thead th";
    auto sorted = [&](std::string_view way) {
        return browser.evaluate(fmt::format(
            "(function () {{ var rows = Array.from(document.querySelector('table.sortable').tBodies[0].rows);"
            "  var names = rows.filter(function (r) {{ return !r.classList.contains('total'); }})"
            "    .map(function (r) {{ return r.cells[0].textContent.trim().toLowerCase(); }});"
            "  var last = rows.findIndex(function (r) {{ return r.classList.contains('total'); }});"
            "  return [document.querySelector('{}').getAttribute('aria-sort'), names.length > 1 &&"
            "    (last < 0 || last === names.length) && names.every(function (n, i) {{"
            "      var c = i === 0 ? 0 : names[i - 1].localeCompare(n, undefined, {{numeric: true}});"
            "      return '{}' === 'ascending' ? c <= 0 : c >= 0; }})]; }})()",
            heading, way));
    };
    for (std::string_view way : {"ascending", "descending"}) {
        auto at = browser.evaluate(centre_of(heading));
        ASSERT_TRUE(at) << browser.error();
        ASSERT_TRUE(click_at(browser, json::parse(*at).as_array())) << browser.error();
        browser.pump(200ms);
        EXPECT_EQ(sorted(way), fmt::format("[\"{}\",true]", way));
    }

    // The pointer over each chart of the panel brings up its tooltip with a day's figure.
    ASSERT_EQ(browser.evaluate(fmt::format("document.querySelectorAll('{}').length", kPanelCharts)), "2");
    for (int chart = 0; chart < 2; ++chart) {
        auto xy_text = browser.evaluate(chart_pointer_at(kPanelCharts, chart, 95));
        ASSERT_TRUE(xy_text) << browser.error();
        const json::array xy = json::parse(*xy_text).as_array();
        ASSERT_TRUE(browser.call("Input.dispatchMouseEvent", {{"type", "mouseMoved"},
                                                              {"x", xy.at(0).to_number<double>()},
                                                              {"y", xy.at(1).to_number<double>()}}))
            << browser.error();
        auto state_text = browser.evaluate(tooltip_state(chart));
        ASSERT_TRUE(state_text) << browser.error();
        const json::object state = json::parse(*state_text).as_object();
        EXPECT_TRUE(state.at("shown").as_bool()) << "chart " << chart << ": " << *state_text;
        EXPECT_NE(json_text_of(state, "bold"), "") << "chart " << chart << ": " << *state_text;
    }

    // Opening, sorting and hovering left no fault behind.
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    const std::vector<std::string> faults = page_faults(browser, server_->origin());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace
}  // namespace vantrel::test
