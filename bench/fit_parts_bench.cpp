// The part browser's name search, run as the player types: fitting data of
// 50,000 types named in several words, spread over the ten kinds of part, and
// a search that finds about one name in forty. The floor is the pass the
// search can't avoid: every name lower-cased and searched for the text once.
// What is left over is the kind and filter of every match, the four sort keys
// and the 150 rows written.
#include "app/fit_editor/part_browser.hpp"

#include "base/utf8.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/array.hpp>

#include <array>
#include <string>
#include <string_view>

namespace {

using namespace vantrel;
using namespace vantrel::test;

constexpr int kTypes = 50'000;
constexpr std::string_view kQuery = "pulse";

constexpr std::array<std::string_view, 10> kFirst = {"Small", "Medium", "Large", "Heavy", "Light",
                                                     "Capital", "Compact", "Enduring", "Scoped", "Restrained"};
constexpr std::array<std::string_view, 40> kSecond = {
    "Pulse",    "Beam",     "Focused",  "Modulated", "Rail",      "Blaster",  "Neutron",   "Ion",
    "Electron", "Artillery", "AutoCannon", "Missile", "Torpedo",  "Rocket",   "Shield",    "Armor",
    "Hull",     "Capacitor", "Sensor",   "Tracking", "Warp",      "Stasis",   "Target",    "Signal",
    "Cloaking", "Survey",   "Mining",   "Strip",     "Gas",       "Ice",      "Salvager",  "Tractor",
    "Cargo",    "Inertial", "Nanofiber", "Overdrive", "Gyrostabilizer", "Magnetic", "Heat",  "Ballistic"};
constexpr std::array<std::string_view, 8> kThird = {"Laser", "Booster", "Extender", "Hardener",
                                                    "Amplifier", "Computer", "Disruptor", "Upgrade"};
constexpr std::array<std::string_view, 5> kFourth = {"I", "II", "Prototype", "Experimental", "Limited"};

std::string name_of(int i) {
    std::string out(kFirst[i % kFirst.size()]);
    for (std::string_view word : {kSecond[(i / 10) % kSecond.size()], kThird[(i / 400) % kThird.size()],
                                  kFourth[(i / 3200) % kFourth.size()]}) {
        out += ' ';
        out += word;
    }
    return out + " " + std::to_string(i);
}

// Ten kinds in turn: the five racks, charges, drones, fighters, implants, boosters.
std::shared_ptr<const domain::FittingData> bench_data() {
    FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0).effect(13, 0).effect(2663, 0);
    b.type(587, {.name = "Bench hull", .group = 25, .category = kShipCategory, .attrs = {{1547, 1}}});
    for (int i = 0; i < kTypes; ++i) {
        TypeSpec spec{.name = name_of(i), .group = 100 + i % 97, .group_name = "Group " + std::to_string(i % 97),
                      .meta_group = i % 7, .attrs = {{50, 10}}};
        switch (i % 10) {
            case 0: spec.category = kModuleCategory, spec.effects = {12}; break;
            case 1: spec.category = kModuleCategory, spec.effects = {13}; break;
            case 2: spec.category = kModuleCategory, spec.effects = {11}; break;
            case 3: spec.category = kModuleCategory, spec.effects = {2663}, spec.attrs.emplace_back(1547, 1); break;
            case 4: spec.category = kSubsystemCategory; break;
            case 5: spec.category = kChargeCategory; break;
            case 6: spec.category = kDroneCategory; break;
            case 7: spec.category = kFighterCategory; break;
            case 8: spec.category = kImplantCategory, spec.attrs.emplace_back(domain::kImplantSlotAttr, 3); break;
            default: spec.category = kImplantCategory, spec.group = domain::kBoosterGroupId; break;
        }
        b.type(1'000'000 + i, std::move(spec));
    }
    return b.build();
}

const domain::FittingData& data() {
    static const auto d = bench_data();
    return *d;
}

void BM_SearchView(benchmark::State& state) {
    const app::QueryMap query = {{"q", std::string(kQuery)}, {"kind", "high"}, {"ship", "587"}, {"fits", "1"}};
    const boost::json::object first = app::render_fit_part_browser(data(), query);
    if (first.at("ids").as_array().size() != app::kPartListRows) {
        state.SkipWithError("the search should fill a list");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(app::render_fit_part_browser(data(), query));
}

// Every name lower-cased and searched once.
void BM_LowerCasedSubstringFloor(benchmark::State& state) {
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& [id, name] : data().type_names)
            found += unicode_lower(name).find(kQuery) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_SearchView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerCasedSubstringFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "the part browser's name search", "BM_SearchView",
                               "BM_LowerCasedSubstringFloor");
    benchmark::Shutdown();
    return 0;
}
