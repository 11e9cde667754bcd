// The name matching of the scanner-window readers over realistic sizes.
// read_dscan_window over the words of a 200-row Directional Scanner with a
// names index of 30,000 types, a third of the rows misread by one or two
// letters; the floor is what reading the rows costs when every name is read
// right: name_match_key of each type cell and one hash lookup. And
// correct_site_name of misread site names against 4,500 known names; the
// floor is one plain Levenshtein distance per known name.
#include "domain/scan/closest_name.hpp"
#include "domain/scan/dscan_reader.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel::domain::scan;
namespace test = vantrel::test;

constexpr int kTypes = 30'000;
constexpr int kRows = 200;
constexpr int kSites = 4'500;

const char* const kSyllables[] = {"ka", "ri", "to", "mon", "vel", "dra", "sus", "qui", "ber", "lan", "tor", "ex",
                                  "ion", "ar", "na", "gur", "is", "tas", "phe", "nix", "cor", "mo", "ran", "dal"};

struct Names {
    // Everything random in a fixture comes from this one stream, so adding a call changes all the
    // names after it. The engine's sequence is set by the C++ standard and reduced with a plain
    // modulo, so it does not depend on the library.
    std::mt19937 next{20240611};

    std::string word() {
        std::string w;
        // Two to four syllables, so a word has between 4 and 12 letters.
        const int syllables = 2 + static_cast<int>(next() % 3);
        for (int i = 0; i < syllables; ++i) w += kSyllables[next() % std::size(kSyllables)];
        // Relies on every syllable starting with a lower-case ASCII letter.
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    }
    // Distinct names of one to three words.
    std::vector<std::string> many(int count) {
        std::set<std::string> seen;
        std::vector<std::string> out;
        while (static_cast<int>(out.size()) < count) {
            std::string name = word();
            for (int w = static_cast<int>(next() % 3); w > 0; --w) name += " " + word();
            // The set only rejects repeats; the vector keeps the order of the draws, which a walk
            // over the set would replace by alphabetical order.
            if (seen.insert(name).second) out.push_back(name);
        }
        return out;
    }
    // One or two letters replaced by another letter.
    std::string misread(std::string name) {
        const int changes = 1 + static_cast<int>(next() % 2);
        for (int i = 0; i < changes; ++i) {
            // Spaces are skipped so the number of words stays the same. The name needs at least
            // one other character, or the inner loop would not end.
            size_t at = next() % name.size();
            while (name[at] == ' ') at = next() % name.size();
            // Turning an x into a y means that each replacement really changes the letter it hits.
            name[at] = name[at] == 'x' ? 'y' : 'x';
        }
        return name;
    }
};

struct TypeRow {
    std::string name, group_name, category_name;
};

struct DscanFixture {
    SpaceTypeIndex index;
    std::unordered_map<std::string, std::string> by_key;   // the floor's table
    std::vector<OcrWord> words;
    std::vector<std::string> cells;
    double height = 0;

    DscanFixture() {
        Names names;
        const auto all = names.many(kTypes);
        std::vector<TypeRow> rows;
        for (size_t i = 0; i < all.size(); ++i)
            rows.push_back({all[i], "Group " + std::to_string(i % 300), i % 5 == 0 ? "Ship" : "Celestial"});
        index = build_space_type_index(rows);
        // If two names share a match key, the first one keeps the entry.
        for (const TypeRow& r : rows) by_key.emplace(name_match_key(r.name), r.name);

        // Splits a cell at its spaces and lays the words out as text recognition would report
        // them, 8 units per letter and 6 between words. "12 234 km" at x 450 gives "12" at 450,
        // "234" at 472 and "km" at 502. After the last word start passes the end of the text,
        // which stops the loop.
        auto cell = [&](const std::string& text, double x, double y) {
            size_t start = 0;
            while (start <= text.size()) {
                size_t end = text.find(' ', start);
                if (end == std::string::npos) end = text.size();
                const std::string w = text.substr(start, end - start);
                words.push_back({w, x, y, 8.0 * static_cast<double>(w.size()), 12});
                x += 8.0 * static_cast<double>(w.size()) + 6;
                start = end + 1;
            }
        };
        // The header cells use the same x positions as the rows below. The widest possible type
        // name, three words of 12 letters, takes 300 units and so ends exactly where the Distance
        // column begins.
        cell("Name", 20, 40);
        cell("Type", 150, 40);
        cell("Distance", 450, 40);
        for (int i = 0; i < kRows; ++i) {
            // Rows are 20 apart and words 12 high, which leaves a gap of 8 between lines.
            const double y = 70 + 20.0 * i;
            std::string type = all[names.next() % all.size()];
            if (i % 3 == 0) type = names.misread(type);
            // The floor gets the text as misread, so it hashes the same cells as the reader; a
            // misread cell is normally just a miss there.
            cells.push_back(type);
            cell("Pilot" + std::to_string(i), 20, y);
            cell(type, 150, y);
            cell(std::to_string(1 + i) + " 234 km", 450, y);
        }
        height = 70 + 20.0 * kRows + 100;
        // A trial run: a reader that failed or lost rows would make the timing meaningless, so the
        // program stops here.
        auto reading = read_dscan_window(words, height, 1, index);
        if (!reading || reading->objects.size() != kRows) std::abort();
    }
};

const DscanFixture& dscan() {
    static const DscanFixture* f = new DscanFixture;
    return *f;
}

void BM_ReadDscanWindow(benchmark::State& state) {
    const DscanFixture& f = dscan();
    for (auto _ : state) {
        auto reading = read_dscan_window(f.words, f.height, 1, f.index);
        benchmark::DoNotOptimize(reading);
    }
}

void BM_KeyAndLookupPerRow(benchmark::State& state) {
    const DscanFixture& f = dscan();
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& cell : f.cells) found += f.by_key.count(name_match_key(cell));
        benchmark::DoNotOptimize(found);
    }
}

struct SiteFixture {
    std::vector<std::string> known;
    std::vector<std::string> texts;
    SiteFixture() {
        Names names;
        known = names.many(kSites);
        for (int i = 0; i < 20; ++i) {
            std::string t = known[names.next() % known.size()];
            if (i % 2 == 0) t = names.misread(t);
            // Indexes 1, 5, 9, 13 and 17 keep two thirds of their letters, 8 of 12 for example.
            // These are odd, so a text is never both misread and cut; five of the 20 stay exact.
            if (i % 4 == 1) t = t.substr(0, t.size() * 2 / 3);   // cut off by the column
            texts.push_back(t);
        }
    }
};

const SiteFixture& sites() {
    static const SiteFixture* f = new SiteFixture;
    return *f;
}

void BM_CorrectSiteName(benchmark::State& state) {
    const SiteFixture& f = sites();
    for (auto _ : state)
        for (const std::string& text : f.texts) {
            std::string name = correct_site_name(text, f.known);
            benchmark::DoNotOptimize(name);
        }
}

void BM_LevenshteinPerName(benchmark::State& state) {
    const SiteFixture& f = sites();
    // Kept across iterations, so the floor stops allocating once the row has grown to the longest
    // name.
    std::vector<uint32_t> row;
    for (auto _ : state)
        for (const std::string& text : f.texts) {
            uint32_t best = UINT32_MAX;
            for (const std::string& name : f.known) {
                // One row of the distance table is enough. row[j] is the distance between the
                // letters of text read so far and the first j of name, and starts as j for no
                // letters. The size must be exact, as the result is read from the last cell.
                row.resize(name.size() + 1);
                for (size_t j = 0; j <= name.size(); ++j) row[j] = static_cast<uint32_t>(j);
                for (size_t i = 1; i <= text.size(); ++i) {
                    uint32_t diag = row[0];
                    row[0] = static_cast<uint32_t>(i);
                    for (size_t j = 1; j <= name.size(); ++j) {
                        // Saves the old cell before it is overwritten, since the next column needs
                        // it as its diagonal. For "ka" against "ra" the row goes from 0 1 2 to 1 1
                        // 2 and then to 2 2 1, so the distance is 1.
                        const uint32_t up = row[j];
                        row[j] = std::min({up + 1, row[j - 1] + 1, diag + (text[i - 1] == name[j - 1] ? 0u : 1u)});
                        diag = up;
                    }
                }
                best = std::min(best, row.back());
            }
            benchmark::DoNotOptimize(best);
        }
}

BENCHMARK(BM_KeyAndLookupPerRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadDscanWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevenshteinPerName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorrectSiteName)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The case names must match the registered function names.
    test::print_ratio(rep, "reading a 200-row d-scan window", "BM_ReadDscanWindow", "BM_KeyAndLookupPerRow");
    test::print_ratio(rep, "correcting 20 site names", "BM_CorrectSiteName", "BM_LevenshteinPerName");
    benchmark::Shutdown();
    return 0;
}
