// The whole /pi body over a report of 20 pilots and 60 planets, each planet
// planned, read and in the restart list. Against its floor in the same run: the
// same html_escape and number-format calls the rows make, appended to one
// string. After the table: the ratio.
#include "app/pagekit/format.hpp"
#include "app/planetary/pi_screen.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "domain/planetary/colony_rules.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

namespace {

using namespace vantrel;

// Planets are dealt out to the pilots in turn, so each pilot has three, within the colony limit of
// 6.
constexpr int kPilots = 20, kPlanets = 60;
// A fixed moment from which the fixture's times are counted, so its stored data are the same in
// each run.
constexpr double kNow = 1'700'000'000;

// Puts one set of data where the app keeps it, as saved states, a setting and a shared view, and
// holds its own copies for the floor to read.
struct Fixture {
    test::TempHome home;
    app::PiReport report;
    app::RestartState restart;
    app::CheckState colonies;
    Fixture() {
        app::reset_pi_views_for_tests();
        report.scanned_at = kNow;
        report.systems = {{"Jita", 0.9}, {"Perimeter", 1.0}};
        for (int p = 0; p < kPilots; ++p) {
            app::PiPilot pilot;
            pilot.name = fmt::format("Pilot & {}", p);
            pilot.character_id = 1000 + p;
            pilot.key = "5";
            pilot.colony_limit = 6;
            report.pilots.push_back(std::move(pilot));
        }
        for (int i = 0; i < kPlanets; ++i) {
            const int64_t planet_id = 40'000'000 + i;
            report.planets.push_back({fmt::format("{} {}", i % 2 ? "Jita" : "Perimeter", i + 1), "Barren", planet_id,
                                      size_t(i % 2), std::nullopt, 0.1});
            // Seven products, 2000 to 2006, shared by the 60 planets. The angle brackets in their
            // names make the escape do real work.
            const int64_t product = 2000 + i % 7;
            report.type_names[product] = fmt::format("Product <{}>", i % 7);
            app::PlannedColony c;
            c.pilot_index = size_t(i % kPilots);
            c.planet_index = size_t(i);
            c.row.option.type_id = product;
            c.row.option.units_a_day = 1000 + i;
            c.row.option.figures.layout.factories = {{500 + i % 7, 4}};
            report.planned_colonies.push_back(std::move(c));
            // The comparison adds 1 on every third planet, so there the product read differs from
            // the planned one: planet 0 plans 2000 and reads 2001, while planet 1 has 2001 for
            // both.
            colonies.colonies.push_back({1000 + i % kPilots, planet_id, product + (i % 3 == 0), 700.0 + i,
                                         {{500 + i % 7, 3}}, {}, true});
            // The first of the two times runs from ten hours before kNow to 49 hours after it, so
            // planets 0 to 9 lie in the past and planet 10 falls on kNow itself. The name comes
            // from the planet pushed earlier in this same step.
            restart.colonies.push_back({1000 + i % kPilots, report.pilots[size_t(i % kPilots)].name, planet_id,
                                        report.planets.back().name, 2, kNow + (i - 10) * 3600.0, kNow + i * 3600.0});
        }
        colonies.read_at = restart.read_at = kNow - 600;
        app::pi_restart_state_save(restart);
        app::pi_colony_state_save(colonies);
        (void)app::settings_set(app::kPiSettingsKey, *parse_json(R"({"systems":["Jita","Perimeter"]})"));
        // The shared views are written under their lock, which is held until the constructor ends.
        std::scoped_lock lock(app::pi_shared_lock());
        // The view gets its own constant copy, apart from the report the floor reads.
        app::pi_shared().views[""] = std::make_shared<const app::PiReport>(report);
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_PiScreen20Pilots60Planets(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        std::string html = app::render_pi_screen(std::nullopt, "");
        benchmark::DoNotOptimize(html);
    }
}

// The floor: each row's escapes and numbers, and nothing else.
void BM_TheRowsEscapesAndNumbersAppended(benchmark::State& state) {
    // Not const, because operator[] on type_names needs a map it may change.
    auto& f = fixture();
    for (auto _ : state) {
        std::string out;
        // Room is set aside up front, so up to this size the floor measures the conversions and
        // not the string's regrowth.
        out.reserve(64 * 1024);
        for (const auto& c : f.restart.colonies) {
            out += app::html_escape(c.pilot);
            out += app::html_escape(c.planet);
            out += std::to_string(c.extractors);
            out += domain::format_duration_minutes(*c.first_stop - kNow);
        }
        // One index serves three lists because the constructor adds one planet, one planned colony
        // and one read colony per step. The pilot comes from the remainder: row 23 belongs to
        // pilot 3.
        for (size_t i = 0; i < f.colonies.colonies.size(); ++i) {
            const auto& a = f.colonies.colonies[i];
            out += app::html_escape(f.report.pilots[i % kPilots].name);
            out += app::html_escape(f.report.planets[i].name);
            out += app::html_escape(f.report.type_names[f.report.planned_colonies[i].row.option.type_id]);
            out += app::format_decimal(f.report.planned_colonies[i].row.option.units_a_day, 0);
            out += app::html_escape(f.report.type_names[*a.product]);
            out += app::format_decimal(a.per_day, 0);
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_PiScreen20Pilots60Planets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TheRowsEscapesAndNumbersAppended)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    fixture();
    // Looks for the first pilot's name in its escaped form. If it isn't in the page the program
    // exits with 1 before any timing, so a page without the rows is never measured.
    if (app::render_pi_screen(std::nullopt, "").find("<td>Pilot &amp; 0</td>") == std::string::npos) {
        fmt::print(stderr, "the page doesn't show the fixture's rows\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "the /pi body over 20 pilots and 60 planets", "BM_PiScreen20Pilots60Planets",
                               "BM_TheRowsEscapesAndNumbersAppended");
    benchmark::Shutdown();
    return 0;
}
