// The reference library's assembly. assemble_library over 3,000 generated
// wiki pages (1,200 sites, 1,500 missions, 300 guides; a fifth of the site and
// mission titles miss their exact key, so the closest-name search runs) with
// facts of 4,500 dungeons, 3,800 missions and 6,000 NPCs, against the floor of
// reading the same pages' sections and NPC tables (parse_wiki_sections and
// read_npc_tables), which every builder does first.
#include "domain/library/assembly.hpp"
#include "domain/library/categories.hpp"
#include "domain/library/wiki.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/library_generated.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain::library;

void BM_AssembleLibrary(benchmark::State& state) {
    const test::GeneratedLibrary& f = test::generated_library();
    for (auto _ : state) {
        BuiltLibrary built = assemble_library(f.facts, f.pages, "2025-06-01");
        const size_t listed = built.lists.at("sites").as_array().size() + built.lists.at("missions").as_array().size() +
                              built.lists.at("guides").as_array().size();
        if (listed < 2'000) std::abort();
        benchmark::DoNotOptimize(built);
    }
}

void BM_ReadSectionsAndWaves(benchmark::State& state) {
    const test::GeneratedLibrary& f = test::generated_library();
    const WikiFields no_codes;
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& text : f.texts) {
            found += parse_wiki_sections(text).size();
            found += read_npc_tables(text, no_codes).size();
        }
        if (found == 0) std::abort();
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_ReadSectionsAndWaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "library assembly", "BM_AssembleLibrary", "BM_ReadSectionsAndWaves");
    benchmark::Shutdown();
    return 0;
}
