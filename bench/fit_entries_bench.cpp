// Reading the entries of a full fit document (five racks with charges and rolled
// values, drones, fighters, cargo) from its text, against the floor of Boost.JSON
// parsing the same text alone. The fit editor reads the whole document on every
// edit, so the entry reader (which also refuses keys given twice) must stay a
// small multiple of the parse.
#include "domain/fitting/fit_entries.hpp"

#include "base/json_text.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

#include <cstdlib>
#include <string>

namespace {

using namespace vantrel;
using namespace vantrel::domain;

std::string full_fit_text() {
    FitEntries e;
    const size_t slots[kRackCount] = {8, 8, 8, 3, 4};
    int64_t type = 2000;
    for (size_t rack = 0; rack < kRackCount; ++rack) {
        for (size_t i = 0; i < slots[rack]; ++i) {
            if (i == 2) {
                e.racks[rack].emplace_back();   // an empty slot among the modules
                continue;
            }
            Fitted f{type++, static_cast<uint8_t>(i % 3), std::nullopt, {}};
            if (rack == 0) f.c = 21000 + static_cast<int64_t>(i);
            if (i % 4 == 1) f.r = {{20, 1.0625}, {30, -0.5}, {554, 1.2}};
            e.racks[rack].push_back(std::move(f));
        }
    }
    for (int i = 0; i < 5; ++i) e.drones.push_back(Stack{2488 + i, 1 + i, i % 2 == 0});
    for (int i = 0; i < 3; ++i) e.fighters.push_back(Stack{40000 + i, 9, false});
    for (int i = 0; i < 20; ++i) e.cargo.push_back(Stack{34 + i, 1000 * (i + 1), false});

    boost::json::object doc{{"ship", 24698}, {"name", "Bench fit"}, {"pilot", "all5"}, {"stance", nullptr}};
    doc["racks"] = racks_to_json(e.racks);
    for (auto [key, list] : {std::pair{"drones", &e.drones}, {"fighters", &e.fighters}, {"cargo", &e.cargo}}) {
        boost::json::array a;
        for (const Stack& s : *list) a.push_back(stack_to_json(s));
        doc[key] = std::move(a);
    }
    doc["aim"] = boost::json::object{{"kind", "own"}, {"signature", 400.0}, {"through", {1.0, 1.0, 1.0, 1.0}}};
    doc["scene"] = boost::json::object{{"boosts", ""}, {"on_you", boost::json::object{}}, {"beacon", nullptr}};
    return json_text(doc, {.sort_keys = true});
}

const std::string& fit_text() {
    static const std::string text = [] {
        std::string t = full_fit_text();
        if (!read_fit_entries(t)) std::abort();   // the benchmark must read a valid document
        return t;
    }();
    return text;
}

void BM_ReadFitEntries(benchmark::State& state) {
    const std::string& text = fit_text();
    for (auto _ : state) {
        auto entries = read_fit_entries(text);
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor: Boost.JSON parsing the same text into a value, nothing read from it.
void BM_BoostParseOnly(benchmark::State& state) {
    const std::string& text = fit_text();
    for (auto _ : state) {
        boost::json::error_code ec;
        auto value = boost::json::parse(text, ec);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ReadFitEntries);
BENCHMARK(BM_BoostParseOnly);

}  // namespace

BENCHMARK_MAIN();
