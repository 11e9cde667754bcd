// The planetary settings read every PI page and scan starts from: pi_settings_load
// of a "pi" object with 200 systems (each with terms) and 2,000 planet taxes,
// stored in the user database, against the floor of Boost.JSON parsing the same
// text alone. The load adds the database read, Unicode lower-casing of every
// terms key and the sorted walk of each map; it must stay a small multiple.
#include "app/planetary/pi_settings.hpp"

#include "app/planetary/pi_state.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_text.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

using namespace vantrel;
namespace json = boost::json;

constexpr int kSystems = 200;
constexpr int kPlanetTaxes = 2'000;

json::value big_pi() {
    json::object pi;
    json::array systems;
    json::object terms;
    json::array factory;
    json::object products;
    for (int i = 0; i < kSystems; ++i) {
        const std::string name = fmt::format("Système {:03}", i);
        systems.emplace_back(name);
        terms[name] = json::object{{"tax_pct", 5.0 + i % 7}, {"per_head", 300.0 + i}};
        if (i % 4 == 0) {
            factory.emplace_back(name);
            products[name] = 2393 + i;
        }
    }
    json::object taxes;
    for (int i = 0; i < kPlanetTaxes; ++i) taxes[std::to_string(40'000'000 + i * 7)] = 0.5 * (i % 20);
    pi["systems"] = std::move(systems);
    pi["system_terms"] = std::move(terms);
    pi["factory_systems"] = std::move(factory);
    pi["factory_product"] = std::move(products);
    pi["planet_tax"] = std::move(taxes);
    pi["per_head"] = 420.0;
    pi["tax_pct"] = 8.0;
    pi["visit_days"] = 3.0;
    return pi;
}

struct BenchHome {
    test::TempHome home;
    std::string text = json_compact(big_pi());
    BenchHome() { MUST(app::settings_set(app::kPiSettingsKey, json::parse(text))); }
};

BenchHome& bench_home() {
    static BenchHome* h = new BenchHome;   // kept to the end: the benchmarks share it
    return *h;
}

// The floor: the stored text parsed, nothing read from it.
void BM_ParseTheSameTextAlone(benchmark::State& state) {
    const std::string& text = bench_home().text;
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PiSettingsLoad(benchmark::State& state) {
    bench_home();
    for (auto _ : state) {
        auto s = app::pi_settings_load();
        if (s.planet_tax.size() != kPlanetTaxes || s.system_terms.size() != kSystems) {
            state.SkipWithError("the settings didn't read whole");
            break;
        }
        benchmark::DoNotOptimize(s);
    }
}

BENCHMARK(BM_ParseTheSameTextAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PiSettingsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "pi_settings_load, 200 systems and 2,000 planet taxes", "BM_PiSettingsLoad",
                      "BM_ParseTheSameTextAlone");
    benchmark::Shutdown();
    return 0;
}
