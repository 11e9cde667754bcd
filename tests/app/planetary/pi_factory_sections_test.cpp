/*
 * Renders the factory sections of the planetary page from a fixed report and settings, and
 * compares the HTML. Two tests match the whole output against golden files, while the others look
 * for one fragment after a small change to the report or settings. The fixture gives each test its
 * own home folder holding one of the template files, because the rendering is tested with one
 * template present and another absent.
 */
#include "app/planetary/pi_factory_sections.hpp"

#include "app/planetary/pi_templates.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace vantrel::app {
namespace {

using test::factory_report;
using test::factory_settings;
using test::kRobotics;


class PiFactorySections : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME is set before the template folder is looked up, so that a path built from it lies
        // inside the temporary tree.
        home.set_env("HOME", (home.root() / "user").string());
        // Ann's factory template is on disk; her feeder's is not.
        const PiReport r = factory_report();
        const auto folder = pi_templates_folder();
        // A fatal failure in SetUp makes gtest skip the test body, so no page is rendered against
        // a half-made folder.
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        test::write_file(*folder / pi_template_file_name(r.planned_chains[0].template_names[0]), "{}");
    }
    test::TempHome home;
};

// Expands a bare name to its golden path: "pi_factory_pick" becomes
// app/planetary/golden/pi_factory_pick.html.
void check_golden(const std::string& got, std::string_view name) {
    test::check_golden(got, fmt::format("app/planetary/golden/{}.html", name));
}

TEST_F(PiFactorySections, PickAmongTheOptions) {
    check_golden(render_factory_sections(factory_report(), factory_settings(kRobotics)), "pi_factory_pick");
}

// Same report as the test before, so a difference between the two golden files comes from the
// picked product id alone.
TEST_F(PiFactorySections, PickThatDoesNotPay) {
    check_golden(render_factory_sections(factory_report(), factory_settings(12345)), "pi_factory_pick_unpaid");
}

// Plain substring search, so letter case, spacing and markup have to match exactly.
bool holds(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

TEST_F(PiFactorySections, NotesOfThePilotBox) {
    const std::string launchpad_10001 =
        R"(<li class="warnc">10,001 m³ of P2 per visit is more than one launchpad holds (10,000 m³): visit more often )"
        R"(or add a storage facility.</li>)";
    // `change` edits a fresh report and settings, then `part` must be found when `shown` is true
    // and be absent when it is false.
    struct Case {
        std::string what;
        std::function<void(PiReport&, PiSettings&)> change;
        std::string part;
        bool shown;
    };
    // The first two cases sit on either side of the launchpad limit: 5 days at 2,000 m³ is exactly
    // 10,000 and gives no note, while 5 at 2,000.2 is 10,001 and does. The last sets a power limit
    // of zero, where the bar must read 0% and not the result of a division by zero.
    const std::vector<Case> cases = {
        {"10,000 m³ a visit",
         [](PiReport& r, PiSettings& s) {
             s.visit_days = 5;
             r.planned_chains[0].value.inputs_m3_per_day = 2000;
         },
         "more than one launchpad holds", false},
        {"10,001 m³ a visit",
         [](PiReport& r, PiSettings& s) {
             s.visit_days = 5;
             r.planned_chains[0].value.inputs_m3_per_day = 2000.2;
         },
         launchpad_10001, true},
        {"two limiting P2",
         [](PiReport& r, PiSettings&) { r.planned_chains[0].value.plan.inputs[0].supplied = 2.0; },
         R"(<li class="warnc">Enriched Uranium, Coolant limit output: the factory could make 36.0 a day. More heads )"
         R"((a richer spot, or your survey) raise everything.</li>)",
         true},
        {"no slot left", [](PiReport& r, PiSettings&) { r.planned_chains[0].slots_left = 0; }, "1 colony slot left over", false},
        {"no option", [](PiReport& r, PiSettings&) { r.factory_system_plans[0].options.clear(); }, std::string(kNoFactoryOptionRow), true},
        {"no planned chain", [](PiReport& r, PiSettings&) { r.planned_chains.clear(); }, std::string(kNoPilotPlannedHere), true},
        {"no comparison rows", [](PiReport& r, PiSettings&) { r.pilot_choices.clear(); }, "Factory planets or single-planet chains", false},
        {"nothing available", [](PiReport& r, PiSettings&) { r.planned_chains[1].value.plan.factory.power_limit = 0; },
         R"(<div class="pf-fit"><span class="muted">Power grid</span><div class="progress"><span style="width:0%"></span></div><span class="num">9,500 / 0</span></div>)",
         true},
    };
    for (const auto& c : cases) {
        // Built anew for each case. If the report were shared, the chains cleared by one case
        // would leave a later one indexing an empty vector.
        PiReport report = factory_report();
        PiSettings settings = factory_settings(kRobotics);
        c.change(report, settings);
        EXPECT_EQ(holds(render_factory_sections(report, settings), c.part), c.shown) << c.what;
    }
}

TEST_F(PiFactorySections, OnlyFactorySystemsGetThem) {
    PiSettings single = factory_settings(kRobotics);
    single.factory_systems.clear();
    EXPECT_EQ(render_factory_sections(factory_report(), single), "");
    // The set holds lower-cased names; the system's own spelling still matches.
    PiReport upper = factory_report();
    upper.systems[0].name = "PERIMETER";
    // The heading repeats the report's spelling, not the lower-cased name used for matching.
    EXPECT_TRUE(holds(render_factory_sections(upper, factory_settings(kRobotics)), "<h2>Factory plan in PERIMETER</h2>"));
}

}  // namespace
}  // namespace vantrel::app
