// A pasted fit of 100 module lines (half of them with a charge) and 40
// quantity lines, imported into a fit document over fitting data of 50,000
// types, against the floor of what any import must do: split the text into
// lines and look each name up once, lower-cased, in the name table. The rest
// is the import's own: the line rules, the type rules, the hull's first stance
// (no line names one), the cargo lines' second lookup and the document.
#include "base/utf8.hpp"
#include "domain/fitting/fit_import.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::test;

// Ids run from 100000 to 149999, and none is zero, which lets the floor use 0 for a name it didn't
// find.
constexpr int64_t kTypes = 50000;
constexpr int64_t kFirstType = 100000;

struct Fixture {
    std::shared_ptr<const FittingData> data;
    std::string text;
};

// The running number makes each name unique. Names must stay free of commas and of " x", because
// the floor splits its lines at those.
std::string type_name(int64_t n) { return fmt::format("Bench Type {} Mark {}", n, n % 7); }

Fixture make_fixture() {
    FittingDataBuilder b;
    b.effect(9001, 1);
    const int64_t slot_effects[] = {11, 13, 12, 2663, 3772};
    for (int64_t n = 0; n < kTypes; ++n) {
        const int64_t id = kFirstType + n;
        // The last digit of n decides the kind of type, and the text below picks its names by that
        // rule: 0 to 3 are modules, 4 a charge, 5 a drone, 6 a fighter, 8 and 9 hulls.
        switch (n % 10) {
            case 0: case 1: case 2: case 3:   // modules of the five slot kinds
                b.type(id, {.name = type_name(n), .group = 500 + n % 40, .category = kModuleCategory,
                            .attrs = {{50, 10}}, .effects = {slot_effects[n % 5], 9001}});
                break;
            case 4: b.type(id, {.name = type_name(n), .group = 384, .category = kChargeCategory}); break;
            case 5: b.type(id, {.name = type_name(n), .group = 100, .category = kDroneCategory}); break;
            case 6: b.type(id, {.name = type_name(n), .group = 1652, .category = kFighterCategory,
                                .attrs = {{2215, 9}}}); break;
            case 7: b.type(id, {.name = type_name(n), .group = n < 200 ? 1306 : 1950, .category = 17}); break;
            default: b.type(id, {.name = type_name(n), .group = 25, .category = kShipCategory}); break;
        }
    }
    Fixture f;
    // Type 8 ends in 8 and so is a hull, as the header line requires.
    f.text = fmt::format("[{}, Bench fit]\n", type_name(8));
    for (int64_t n = 0; n < 100; ++n) {
        // Takes the four modules of each block of ten, so all 100 lines name different ones: n = 6
        // gives 12 and n = 99 gives 243.
        const int64_t module = (n / 4) * 10 + n % 4;
        f.text += type_name(module);
        // Every other line gets the charge from its module's own block of ten: module 12 is paired
        // with type 14.
        if (n % 2 == 0) f.text += ", " + type_name(module / 10 * 10 + 4);
        // Twelve lines, n = 0, 9 and so on to 99, end in this mark. It comes after any charge, so
        // it has to be cut off before the charge name is read.
        if (n % 9 == 0) f.text += " /offline";
        f.text += '\n';
    }
    // The empty line separates the modules from the quantity lines.
    f.text += '\n';
    for (int64_t n = 0; n < 40; ++n) {
        // Of every four lines, one names a drone, one a fighter and two a charge: n = 5 gives type
        // 56 with quantity 6.
        const int64_t kind = n % 4 == 0 ? 5 : n % 4 == 1 ? 6 : 4;
        f.text += fmt::format("{} x{}\n", type_name(n * 10 + kind), n + 1);
    }
    f.data = b.build();
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

void BM_PasteImport(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // Starts empty in each iteration, so a note always belongs to this import. One note is
        // enough to stop, since a line left out would make the import look faster.
        std::vector<std::string> notes;
        auto doc = fit_paste_import(f.data, f.text, notes);
        if (!doc || !notes.empty()) {
            state.SkipWithError("the fit did not import whole");
            return;
        }
        benchmark::DoNotOptimize(doc->racks);
    }
}

void BM_SplitAndLookUpFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const FittingData& data = *f.data;
    auto look_up = [&data](std::string_view name) {
        // The lower-cased string is a temporary that lives until the end of this statement, long
        // enough for the lookup. The iterator points into the table, not into that string.
        auto it = data.type_ids_by_name.find(std::string_view(unicode_lower(name)));
        return it == data.type_ids_by_name.end() ? 0 : it->second;
    };
    for (auto _ : state) {
        int64_t sum = 0;
        bool first = true;
        for_each_line(f.text, [&](std::string_view line) {
            line = trim_white_space(line);
            if (line.empty()) return;
            if (first) {
                first = false;
                // Skips the opening bracket and stops before the comma: with the comma at index
                // 20, the 19 characters from index 1 are the hull name.
                sum += look_up(line.substr(1, line.find(',') - 1));
                return;
            }
            // Tested before the comma, and searched from the end, so that the quantity is cut off
            // and just the name is looked up.
            if (const size_t x = line.rfind(" x"); x != std::string_view::npos) {
                sum += look_up(line.substr(0, x));
                return;
            }
            // The 8 is the length of "/offline"; trimming then drops the space before it.
            if (line.ends_with("/offline")) line = trim_white_space(line.substr(0, line.size() - 8));
            const size_t comma = line.find(',');
            // Without a comma the position is npos, and substr then returns the whole line.
            sum += look_up(line.substr(0, comma));
            if (comma != std::string_view::npos) sum += look_up(trim_white_space(line.substr(comma + 1)));
        });
        // A missing name adds 0 and every id is positive, so a zero sum means that no lookup
        // succeeded.
        if (sum == 0) {
            state.SkipWithError("no name was found");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_PasteImport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAndLookUpFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stays in scope until the ratio is printed, which needs the timings of both benchmarks.
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "fit text paste import", "BM_PasteImport", "BM_SplitAndLookUpFloor");
    benchmark::Shutdown();
    return 0;
}
