// The library's wiki readers over 3,000 generated pages of 5 to 40 KB (the
// sections, waves, infobox fields and categories of each), against the floor
// of one find-all of "\{\{|\[\[" through the same pattern wrapper over the same
// texts; and match_wiki_name on 20,000 enemy cells against the floor of one
// hash probe of each cell's simplify_name. The readers make some thirty
// passes over a page and clean every line; matching tries several candidates
// per alternative and a loose search for the names CCP doesn't know.
#include "base/pattern.hpp"
#include "domain/library/names.hpp"
#include "domain/library/wiki.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain::library;

constexpr int kPages = 3000;
constexpr int kCells = 20'000;

const char* const kFactions[] = {"Angel", "Blood Raider", "Guristas", "Sansha", "Serpentis", "Rogue Drone", "Mordu"};
const char* const kRanks[] = {"Arch", "Elder", "Dire", "Commander", "Domination", "Dread", "True", "Shadow"};
const char* const kHulls[] = {"Thug", "Outlaw", "Hijacker", "Despoiler", "Destroyer", "Saint", "Ravener",
                              "Enforcer", "Smasher", "Nomad", "Wrecker", "Crusher", "Sentinel", "Predator"};

std::string npc_name(std::mt19937& rng) {
    return fmt::format("{} {} {}", kRanks[rng() % 8], kFactions[rng() % 7], kHulls[rng() % 14]);
}

// One page of the kinds the wiki serves: an infobox, sections of prose with
// links, templates and lists, an NPC table, a data table, notes and categories.
std::string make_page(std::mt19937& rng, size_t target) {
    std::string p = fmt::format("{{{{Infobox site\n| name = Site {}\n| faction = [[{}]]\n| difficulty = {}/10\n"
                                "| space class = C{}\n}}}}\n",
                                rng() % 1000, kFactions[rng() % 7], rng() % 10, 1 + rng() % 6);
    p += "{{note|Read the [[Combat site]] guide first|Scrams are common}}\n";
    int section = 0;
    while (p.size() < target) {
        p += fmt::format("== Pocket {} ==\n", ++section);
        for (int i = 0; i < 3; ++i)
            p += fmt::format("The '''pocket''' holds [[{}|ships]] and {{{{sh|Rifter}}}} wrecks; damage is "
                             "{{{{Damagetype|Kin|Th}}}}.<ref>seen 2024</ref> See [https://example.org/x the log].\n",
                             npc_name(rng));
        p += "* Approach the gate\n* Kill the trigger\n# Loot the can\n<!-- editors: keep this list short -->\n";
        p += "{{NPCTableHead|Wave " + std::to_string(section) + "}}\n";
        for (int r = 0; r < 6; ++r)
            p += fmt::format("{{{{NPCTableRow|x|{}-{}|[[{}]]|trigger={}}}}}\n", 1 + r % 3, 2 + r % 3, npc_name(rng),
                             r == 5 ? "Kill all · next wave" : "");
        p += "{| class=\"wikitable\"\n! Item !! Count !! Value\n";
        for (int r = 0; r < 8; ++r)
            p += fmt::format("|-\n| [[Item {}]] || {} || align=right | {} ISK\n", rng() % 500, rng() % 9, rng() % 100000);
        p += "|}\n";
    }
    p += "[[Category:Combat sites]]\n[[Category:Wormhole sites|C3]]\n";
    return p;
}

struct Pages {
    std::vector<std::string> texts;
    Pages() {
        std::mt19937 rng(42);
        for (int i = 0; i < kPages; ++i) texts.push_back(make_page(rng, 5'000 + rng() % 35'000));
    }
};

const Pages& pages() {
    static const Pages* p = new Pages;
    return *p;
}

void BM_WikiReaders(benchmark::State& state) {
    const WikiFields codes{{"vigil", "Vigil Drone"}};
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& page : pages().texts) {
            n += parse_wiki_sections(page).size();
            n += read_npc_tables(page, codes).size();
            n += wiki_infobox_fields(page).size();
            n += wiki_categories(page).size();
        }
        if (n == 0) std::abort();
        benchmark::DoNotOptimize(n);
    }
}

const Pattern kOpeners{R"(\{\{|\[\[)"};

void BM_FindAllOpeners(benchmark::State& state) {
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& page : pages().texts) n += kOpeners.find_all(page).size();
        if (n == 0) std::abort();
        benchmark::DoNotOptimize(n);
    }
}

struct Enemies {
    NameIndex index;
    std::vector<std::string> cells;
    NameMap<std::vector<int64_t>> npcs;   // the floor's map, the index's own keys

    Enemies() {
        std::mt19937 rng(7);
        std::vector<std::string> names;
        int64_t id = 1;
        for (const char* r : kRanks)
            for (const char* f : kFactions)
                for (const char* h : kHulls) {
                    std::string name = fmt::format("{} {} {}", r, f, h);
                    names.push_back(name);
                    npcs[simplify_name(name)].push_back(id++);
                }
        NameMap<std::string> others{{"stasis tower", "Stasis Tower"}, {"sentry gun", "Sentry Gun"}};
        index = build_name_index(npcs, others);
        // Most cells name one NPC as CCP does; the others add counts, a second
        // ship, a plural, a typo or a name CCP doesn't have.
        for (int i = 0; i < kCells; ++i) {
            const std::string& a = names[rng() % names.size()];
            const std::string& b = names[rng() % names.size()];
            switch (rng() % 10) {
                case 0: cells.push_back(a + " (x2)"); break;
                case 1: cells.push_back(a + " / " + b.substr(b.rfind(' ') + 1)); break;
                case 2: cells.push_back(a + "s"); break;
                case 3: cells.push_back(a.substr(0, a.size() - 2) + "xe"); break;
                case 4: cells.push_back(fmt::format("Unknown Beast {}", rng() % 300)); break;
                default: cells.push_back(a);
            }
        }
    }
};

Enemies& enemies() {
    static Enemies* e = new Enemies;
    return *e;
}

void BM_MatchWikiNames(benchmark::State& state) {
    Enemies& e = enemies();
    for (auto _ : state) {
        state.PauseTiming();
        e.index.memo.clear();   // each pass matches as one rebuild does, from an empty memo
        state.ResumeTiming();
        size_t n = 0;
        for (const std::string& cell : e.cells) n += match_wiki_name(e.index, cell).size();
        if (n == 0) std::abort();
        benchmark::DoNotOptimize(n);
    }
}

void BM_SimplifiedNameProbe(benchmark::State& state) {
    Enemies& e = enemies();
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& cell : e.cells) n += e.npcs.contains(simplify_name(cell));
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_FindAllOpeners)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WikiReaders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimplifiedNameProbe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchWikiNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "wiki readers", "BM_WikiReaders/iterations:3", "BM_FindAllOpeners");
    test::print_ratio(rep, "enemy names", "BM_MatchWikiNames", "BM_SimplifiedNameProbe");
    benchmark::Shutdown();
    return 0;
}
