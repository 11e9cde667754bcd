// The word-level half of a Probe Scanner look: the result table found among
// the words of a 40-row window (ids, rows, columns, site names corrected
// against the known dungeon names, the Filtered count and the whole-list
// test), and the reading merged into a settled tally. Against the floor of one
// sort of the same words by vertical centre, which any row grouping needs.
#include "domain/scanwatch/probe_table.hpp"
#include "domain/scanwatch/scan_settling.hpp"
#include "synth/scanner_windows.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using domain::scan::OcrWord;
using domain::scanwatch::ProbeReading;

constexpr size_t kRows = 40;

// Holds two separate inputs: words, bottom and dungeons feed the table reader, while reading and
// tally feed the merge. Both come from the same spec, so they describe the same 40 rows.
struct Fixture {
    std::vector<OcrWord> words;
    double bottom = 0;
    std::vector<std::string> dungeons;
    ProbeReading reading;
    domain::scan::ProbeMemory tally;

    Fixture() {
        static constexpr const char* kGroups[] = {"Cosmic Signature", "Wormhole", "Relic Site", "Data Site",
                                                  "Gas Site", "Combat Site"};
        synth::ProbeScannerSpec spec;
        for (size_t i = 0; i < kRows; ++i) {
            const std::string group = kGroups[i % std::size(kGroups)];
            // A Cosmic Signature row has no site name yet. With six groups in turn these are rows
            // 0, 6, 12 up to 36, so 7 rows are nameless and 33 are named.
            const std::string name = group == "Cosmic Signature" ? "" : fmt::format("Forgotten Frontier Site {}", i);
            // Row 1 gives BHL-117. The number is 100 + 17 * i, at most 763 here, so the ids differ
            // by their digits alone.
            const std::string id = fmt::format("{}{}{}-{:03}", char('A' + i % 26), char('A' + i * 7 % 26),
                                               char('A' + i * 11 % 26), 100 + i * 17 % 900);
            spec.results.push_back({id, name, group, group == "Cosmic Signature" ? "23.4%" : "100.0%"});
            // The drawn names are among the known ones, so each has an exact match. With the 9 * 3
            // * 8 = 216 others the list holds 249 names.
            if (!name.empty()) dungeons.push_back(name);
        }
        // A few hundred other known names.
        for (const char* a : {"Forgotten", "Unsecured", "Ruined", "Central", "Crumbling", "Decayed", "Looted", "Vast",
                              "Minor"})
            for (const char* b : {"Frontier", "Core", "Perimeter"})
                for (const char* c : {"Relay", "Outpost", "Hideaway", "Den", "Yard", "Enclave", "Archive", "Temple"})
                    dungeons.push_back(fmt::format("{} {} {}", a, b, c));
        const auto drawn = synth::draw_probe_scanner(spec);
        // The words come straight from the drawing with their boxes, so no text recognition is
        // timed.
        for (const auto& w : drawn.words) words.push_back({w.text, w.x, w.y, w.w, w.h});
        bottom = drawn.picture.height - 120.0;
        for (const auto& r : spec.results) reading.signatures.push_back({r.id, r.group, r.name, 100});
        reading.complete = true;
        // Merged ahead of time so that the timed merges meet a tally which already knows these
        // signatures, not an empty one.
        for (int i = 0; i < 3; ++i) domain::scanwatch::probe_tally_merge(tally, reading);
    }
};

Fixture& fixture() {
    static auto* f = new Fixture;
    return *f;
}

// Leaves the fixture as it was, so the order of the benchmarks does not affect it.
void BM_ProbeTableRead(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto table = domain::scanwatch::probe_table_read(f.words, f.bottom, 1.0, f.dungeons);
        benchmark::DoNotOptimize(table);
    }
}

// The tally is changed in place and carried from one iteration to the next, and on into the
// combined benchmark. The timing stays comparable because the same reading is merged each time.
void BM_ProbeTallyMerge(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto change = domain::scanwatch::probe_tally_merge(f.tally, f.reading);
        benchmark::DoNotOptimize(change);
    }
}

// The table just read is not what gets merged: the prepared reading is. This measures the cost of
// the two steps one after the other.
void BM_TableReadAndMerge(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto table = domain::scanwatch::probe_table_read(f.words, f.bottom, 1.0, f.dungeons);
        auto change = domain::scanwatch::probe_tally_merge(f.tally, f.reading);
        benchmark::DoNotOptimize(table);
        benchmark::DoNotOptimize(change);
    }
}

void BM_SortWordsByCentre(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // A fresh copy each time, or later iterations would sort words already in order. The copy
        // is part of the floor's time.
        std::vector<OcrWord> sorted = f.words;
        std::sort(sorted.begin(), sorted.end(), [](const OcrWord& a, const OcrWord& b) { return a.centre() < b.centre(); });
        benchmark::DoNotOptimize(sorted);
    }
}

BENCHMARK(BM_SortWordsByCentre)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeTableRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeTallyMerge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableReadAndMerge)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    // Three ratios share one floor. The names must match the registered functions exactly.
    return vantrel::test::run_with_ratios(argc, argv, {
        {"the table of a 40-row Probe Scanner", "BM_ProbeTableRead", "BM_SortWordsByCentre"},
        {"merging its reading into the tally", "BM_ProbeTallyMerge", "BM_SortWordsByCentre"},
        {"both", "BM_TableReadAndMerge", "BM_SortWordsByCentre"},
    });
}
