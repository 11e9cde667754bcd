// The whole planetary-industry report body for 3 systems, 60 planets, 8 planet
// types of 20 chains each and 20 pilots, against the floor of the same escape
// and number-format calls appended to one string with no markup around them.
#include "app/pagekit/format.hpp"
#include "app/planetary/pi_money.hpp"
#include "app/planetary/pi_system_sections.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>

namespace vantrel {
namespace {

// The position in this list matters: it decides the system a type's chains belong to and which
// planets get the type.
constexpr std::array<const char*, 8> kTypes = {"Barren", "Gas", "Ice", "Lava", "Oceanic", "Plasma", "Storm", "Temperate"};

struct Fixture {
    app::PiReport report;
    app::PiSettings settings;
};

// Builds one chain whose figures shift with k. Income falls from 3,000,000 at k = 0 to 2,050,000
// at k = 19 while the tax rises from 200,000 to 219,000, so a list filled in order of k has its
// best chain in front.
app::ChainCandidate chain(int64_t product, int k) {
    app::ChainCandidate c;
    c.option.type_id = product;
    // The ampersand gives the HTML escape something to replace in each product name.
    c.option.name = fmt::format("Product {} & Co", product);
    c.option.tier = static_cast<uint8_t>(2 + k % 2);
    c.option.units_a_day = 400 + 7.5 * k;
    c.option.price = 9'000 + 130.0 * k;
    c.option.isk_a_day = 3'000'000 - 50'000.0 * k;
    c.option.other_price = 12'000 + k;
    c.option.volume = 0.75;
    c.customs_tax = 200'000 + 1'000.0 * k;
    c.units_per_head = 2'170;
    auto& layout = c.option.figures.layout;
    // The second number of the first extractor cycles through 8, 9 and 10, so the layouts aren't
    // all alike. The ids here and in the factories have entries in the report's type_names and
    // schematics, which the fixture fills.
    layout.extractors = {{2267, static_cast<uint32_t>(8 + k % 3)}, {2268, 7}};
    layout.factories = {{121, 6}, {122, 4}, {65, 2}};
    layout.rate = 3.2;
    layout.power_used = 18'000 + k;
    layout.power_limit = 19'000;
    layout.cpu_used = 21'000 + k;
    layout.cpu_limit = 25'415;
    return c;
}

// The lambda runs once, on the first call, and both benchmarks then read the same constant report.
// They call this before their timed loops.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture x;
        app::PiReport& r = x.report;
        r.systems_label = "Jita, Perimeter & O'Rin";
        r.hub_name = "Jita";
        r.fee_rate = 0.0512;
        r.type_names = {{2267, "Base Metals"}, {2268, "Aqueous Liquids"}};
        const std::pair<int64_t, std::string> schematics[] = {{121, "Water"}, {122, "Reactive Metals"}, {65, "Coolant"}};
        for (const auto& [id, name] : schematics) {
            r.schematics[id] = {.id = id, .name = name, .cycle = 3600, .output_id = id + 1000, .output_qty = 5};
            // Recipe 65 is the one at tier 2; 121 and 122 are at tier 1.
            r.schematic_tiers[id] = id == 65 ? 2 : 1;
        }
        const char* systems[] = {"Jita", "Perimeter", "O'Rin"};
        for (size_t s = 0; s < 3; ++s) {
            // Security comes to 0.9, 0.4 and -0.1, so the report has both positive and negative
            // values.
            r.systems.push_back({systems[s], 0.9 - 0.5 * static_cast<double>(s)});
            app::SystemYield y;
            y.row.system = systems[s];
            y.row.security = r.systems.back().security;
            y.row.tax = 0.1;
            y.row.rate = 2'170 - 300 * static_cast<int64_t>(s);
            r.system_yields.push_back(y);
        }
        for (size_t t = 0; t < kTypes.size(); ++t) {
            // Each type belongs to one system, t % 3: Barren to 0, Gas to 1, Ice to 2, Lava to 0
            // again. That makes 8 lists of 20 chains, with product ids from 2000 to 2159 and no
            // repeats.
            auto& list = r.chains_by_type[{t % 3, kTypes[t]}];
            for (int k = 0; k < 20; ++k) list.push_back(chain(static_cast<int64_t>(2'000 + t * 20 + static_cast<size_t>(k)), k));
        }
        for (size_t p = 0; p < 60; ++p) {
            const size_t system = p % 3;
            const char* type = kTypes[p % kTypes.size()];
            const int64_t id = 40'000'000 + static_cast<int64_t>(p);
            r.planets.push_back({fmt::format("{} {}", systems[system], p + 1), type, id, system, std::nullopt, 0.1});
            // A planet gets chains only if its type's list belongs to its own system. Planet 3 is
            // Lava in system 0 and matches; planet 8 is Barren in system 2 and doesn't. The
            // matches are planets 0 to 7, 24 to 31 and 48 to 55, so 24 of the 60.
            const auto found = r.chains_by_type.find({system, type});
            if (found != r.chains_by_type.end()) r.chains_by_planet[id] = found->second;
        }
        for (size_t i = 0; i < 20; ++i) {
            app::PiPilot pilot;
            pilot.name = fmt::format("Pilot {} & Sons", i);
            pilot.character_id = 90'000'000 + static_cast<int64_t>(i);
            pilot.command_center_level = 5;
            pilot.colony_limit = 6;
            pilot.customs_level = 4;
            // The floor reads colonies.front() for each pilot, so this list must not be empty.
            pilot.colonies = {{r.planets[i].planet_id, r.planets[i].name, "barren", 5, 12}};
            pilot.command_centers_here = {{"Barren", 1}};
            r.pilots.push_back(pilot);
            for (size_t c = 0; c < 3; ++c) {
                // Three planets in a row for each pilot: pilot 0 takes 0 to 2 and pilot 19 takes
                // 57 to 59, so no planet is used twice. Those without chains are skipped, which
                // leaves 24 planned colonies.
                const size_t planet = (i * 3 + c) % r.planets.size();
                const auto chains = r.chains_by_planet.find(r.planets[planet].planet_id);
                if (chains == r.chains_by_planet.end()) continue;
                r.planned_colonies.push_back({i, planet, chains->second.front(), "template"});
            }
        }
        r.command_center_prices = {{"Barren", 9'000'000}, {"Gas", 8'500'000}};
        r.own_programme_days = 7;
        // The keys include 7, the value given to own_programme_days above.
        r.programme_figures = {{3, {1e6, 2e6, 3e6, 4e6}}, {7, {1e6, 2e6, 3e6, 4e6}},
                               {10, {1e6, 2e6, 3e6, 4e6}}, {14, {1e6, 2e6, 3e6, 4e6}}};
        x.settings.systems = {"Jita", "Perimeter", "O'Rin"};
        return x;
    }();
    return f;
}

void BM_RenderPiReport(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // The full string is built anew in each pass, as the floor's is.
        std::string out = app::render_pi_report(f.report, f.settings);
        benchmark::DoNotOptimize(out);
    }
}

// These three go through the app's own escape and format functions, so the floor carries their
// real cost and the ratio shows what the report adds around them.
void escape_to(std::string& out, std::string_view text) { out += app::html_escape(text); }
void short_to(std::string& out, double v) { out += app::format_short_amount(v); }
void decimal_to(std::string& out, double v, unsigned n) { out += app::format_decimal(v, n); }

// What the body must at least do: escape each name and format each figure of
// its rows, every chain row with its layout text, the planets' office-tax and
// guide rows, and the pilots' money and slot rows.
void BM_EscapesAndFormatsFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const app::PiReport& r = f.report;
    for (auto _ : state) {
        std::string out;
        // Covers 160 chains, each with three escapes and ten formatted figures.
        for (const auto& [key, chains] : r.chains_by_type) {
            for (const app::ChainCandidate& k : chains) {
                escape_to(out, key.second);
                escape_to(out, k.option.name);
                // The summary is worked out from the chain and the report inside the timed loop,
                // so building that text counts towards the floor too.
                escape_to(out, app::layout_summary(k, r));
                decimal_to(out, k.option.units_a_day, 1);
                short_to(out, k.option.price);
                short_to(out, k.option.isk_a_day);
                short_to(out, k.customs_tax);
                // The amount left after customs tax: 3,000,000 - 200,000 = 2,800,000 for the first
                // chain of each list.
                short_to(out, k.option.isk_a_day - k.customs_tax);
                decimal_to(out, k.option.other_price, 0);
                for (double v : {k.option.figures.layout.power_used, k.option.figures.layout.power_limit,
                                 k.option.figures.layout.cpu_used, k.option.figures.layout.cpu_limit})
                    decimal_to(out, v, 0);
            }
        }
        for (const app::PiPlanet& p : r.planets) {
            escape_to(out, p.name);
            escape_to(out, p.planet_type);
            decimal_to(out, 10, 1);
            const auto chains = r.chains_by_planet.find(p.planet_id);
            // The 36 planets without a chain list stop here, after two names and one figure.
            if (chains == r.chains_by_planet.end()) continue;
            // At most the first four chains count, and a shorter list ends the loop early.
            for (size_t i = 0; i < 4 && i < chains->second.size(); ++i) {
                escape_to(out, chains->second[i].option.name);
                short_to(out, chains->second[i].option.isk_a_day - chains->second[i].customs_tax);
            }
            escape_to(out, p.name);
            escape_to(out, chains->second.front().option.name);
        }
        for (const app::PiPilot& p : r.pilots) {
            escape_to(out, p.name);
            // Six amounts from 0 to 5,000,000, so the zero case is formatted too.
            for (int i = 0; i < 6; ++i) short_to(out, 1e6 * i);
            escape_to(out, p.name);
            escape_to(out, p.colonies.front().planet_name);
            short_to(out, 6e6);
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_RenderPiReport);
BENCHMARK(BM_EscapesAndFormatsFloor);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    // The plan-and-results panel reads the user database: a fresh home keeps it
    // away from the real one.
    vantrel::test::TempHome home;
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the reporter has no times before it. The two names have to match
    // the registered functions exactly.
    vantrel::test::print_ratio(reporter, "planetary-industry report body", "BM_RenderPiReport",
                               "BM_EscapesAndFormatsFloor");
    benchmark::Shutdown();
    return 0;
}
