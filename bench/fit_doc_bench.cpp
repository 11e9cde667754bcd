// Reading and writing a full fit document (five racks with charges and rolled
// values, drones, cargo, implants, boosters, aim and scene), against the floor
// of Boost.JSON parsing the same text and json_text writing it back, nothing
// read from it. The edit route reads the posted document and writes the
// changed one on every edit, so both must stay a small multiple of that floor.
#include "domain/fitting/fit_doc.hpp"

#include "base/json_text.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

#include <cstdlib>
#include <string>

namespace {

using namespace vantrel;
using namespace vantrel::domain;

Doc full_doc() {
    Doc doc = new_fit_doc(24698);
    doc.name = "Bench fit";
    const size_t slots[kRackCount] = {8, 8, 8, 3, 5};
    int64_t type = 2000;
    for (size_t rack = 0; rack < kRackCount; ++rack) {
        for (size_t i = 0; i < slots[rack]; ++i) {
            if (i == 2 && rack < 3) {
                doc.racks[rack].emplace_back();   // an empty slot among the modules
                continue;
            }
            Fitted f{type++, static_cast<uint8_t>(i % 4), std::nullopt, {}};
            if (rack < 2) f.c = 21000 + static_cast<int64_t>(i);
            if (i % 3 == 1) f.r = {{20, 1.0625}, {30, -0.5}, {554, 1.2}};
            doc.racks[rack].push_back(std::move(f));
        }
    }
    for (int64_t i = 0; i < 10; ++i) doc.drones.push_back(Stack{2488 + i, 1 + i, i % 2 == 0});
    for (int64_t i = 0; i < 40; ++i) doc.cargo.push_back(Stack{34 + i, 1000 * (i + 1), false});
    for (int64_t i = 0; i < 10; ++i) doc.implants.push_back(13200 + i);
    doc.boosters = {Drug{28674, {4164, 4165}}, Drug{28672, {}}};
    doc.stance = 34317;
    doc.aim = Aim{"own", 135.5, 3500, 7500, 40, 80, {0.5, 0.75, 0.6, 0.9}};
    doc.scene = Scene{"shield", {{"web", 2}, {"neut_h", 1}, {"painter", 3}}, 30883, "angel"};
    return doc;
}

const std::string& doc_text() {
    static const std::string text = [] {
        const Doc doc = full_doc();
        std::string t = write_fit_doc(doc);
        if (read_fit_doc(t) != doc) std::abort();   // the benchmark must read back what it wrote
        return t;
    }();
    return text;
}

void BM_ReadAndWriteFitDoc(benchmark::State& state) {
    const std::string& text = doc_text();
    for (auto _ : state) {
        auto doc = read_fit_doc(text);
        std::string out = write_fit_doc(*doc);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadFitDoc(benchmark::State& state) {
    const std::string& text = doc_text();
    for (auto _ : state) {
        auto doc = read_fit_doc(text);
        benchmark::DoNotOptimize(doc);
    }
}

void BM_WriteFitDoc(benchmark::State& state) {
    const Doc doc = full_doc();
    for (auto _ : state) {
        std::string out = write_fit_doc(doc);
        benchmark::DoNotOptimize(out);
    }
}

// The floor: the same text parsed into a value and that value written back sorted.
void BM_ParseAndJsonTextOnly(benchmark::State& state) {
    const std::string& text = doc_text();
    for (auto _ : state) {
        boost::json::error_code ec;
        auto value = boost::json::parse(text, ec);
        std::string out = json_text(value, {.sort_keys = true});
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = doc_text();
    for (auto _ : state) {
        boost::json::error_code ec;
        auto value = boost::json::parse(text, ec);
        benchmark::DoNotOptimize(value);
    }
}

void BM_JsonTextOnly(benchmark::State& state) {
    const boost::json::value value = boost::json::parse(doc_text());
    for (auto _ : state) {
        std::string out = json_text(value, {.sort_keys = true});
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_ReadAndWriteFitDoc);
BENCHMARK(BM_ParseAndJsonTextOnly);
BENCHMARK(BM_ReadFitDoc);
BENCHMARK(BM_ParseOnly);
BENCHMARK(BM_WriteFitDoc);
BENCHMARK(BM_JsonTextOnly);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    (void)doc_text();
    test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    test::print_ratio(reporter, "fit document read and written", "BM_ReadAndWriteFitDoc", "BM_ParseAndJsonTextOnly");
    test::print_ratio(reporter, "fit document read", "BM_ReadFitDoc", "BM_ParseOnly");
    test::print_ratio(reporter, "fit document written", "BM_WriteFitDoc", "BM_JsonTextOnly");
    benchmark::Shutdown();
    return 0;
}
