// The reference library's checks against CCP's data. load_library_facts on a
// generated universe.db (4,500 dungeons, 3,800 missions, 12,000 types of which
// 4,000 NPCs, 60,000 reprocessing rows), against the floor of the same ten
// statements prepared and stepped to their end with no column read and no
// record built; and build_enemy_list over the waves of 2,000 pages, against
// the floor of match_wiki_name on every row alone (each pass from an empty
// memo, as one rebuild starts).
#include "app/library/library_facts.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/library/foes.hpp"
#include "domain/library/names.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain::library;

// Sizes both type_info and lib_types, whose ids start at 1,000 and 100,000 and so do not overlap.
constexpr int kTypes = 12'000;
constexpr int kNpcs = 4'000;        // the first lib_types rows are NPCs
constexpr int kOres = 300;          // the first type_info rows are asteroids
constexpr int kYieldsPerType = 5;   // 60,000 reprocessing rows
constexpr int kDungeons = 4'500;
constexpr int kMissions = 3'800;
constexpr int kSystems = 2'600;
constexpr int kSchematics = 68;
constexpr int kPages = 2'000;

// Stops the run on the first failed statement, so nothing is ever timed on a half-filled database.
void must(Status s) {
    if (!s) {
        fmt::print(stderr, "fixture: {}\n", s.error().text);
        std::abort();
    }
}

// Prepares the statement once and runs it count times. The bind callback gets the statement and
// the row index and must set every numbered parameter, because SQLite's reset keeps the values of
// the row before.
template <class Bind>
void insert_rows(core::DbConn& db, std::string_view sql, int count, Bind bind) {
    auto st = db.prepare(sql);
    // Wraps the error as a Status so that must() can print it and abort; past this line st holds a
    // statement.
    if (!st) must(std::unexpected(st.error()));
    for (int i = 0; i < count; ++i) {
        st->reset();
        bind(*st, i);
        must(st->run());
    }
}

struct Universe {
    test::TempHome home;
    Universe() {
        auto db = core::open_universe_db(core::universe_db_path());
        if (!db) must(std::unexpected(db.error()));
        // One transaction covers all the tables below, so the rows are not committed one by one.
        must(db->exec("BEGIN"));
        insert_rows(*db, "INSERT INTO type_info VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8, 1)", kTypes,
                    [](core::Stmt& st, int i) {
                        const bool ore = i < kOres;
                        st.bind(1, int64_t{1000 + i}).bind(2, fmt::format("Type {}", i)).bind(3, int64_t{400 + i % 90});
                        st.bind(4, ore ? fmt::format("Ore Group {}", i % 40) : fmt::format("Group {}", i % 90));
                        st.bind(5, int64_t{ore ? 25 : 7}).bind(6, ore ? "Asteroid" : "Module");
                        st.bind(7, int64_t{ore ? 100 : 1}).bind(8, 0.1 + i % 7);
                    });
        // Each type owns five rows in sequence: i / 5 picks the type and i % 5 one of five
        // outputs. Row 7, for example, gives type 1001, output 36 and quantity 7.
        insert_rows(*db, "INSERT INTO reprocess VALUES (?1, ?2, ?3)", kTypes * kYieldsPerType, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{1000 + i / kYieldsPerType}).bind(2, int64_t{34 + i % kYieldsPerType}).bind(3, int64_t{i % 400});
        });
        insert_rows(*db, "INSERT INTO lib_types VALUES (?1, ?2, ?3, ?4)", kTypes, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{100'000 + i}).bind(2, fmt::format("Named Type {}", i)).bind(3, fmt::format("Group {}", i % 120));
            st.bind(4, i < kNpcs ? "Entity" : "Celestial");
        });
        // Uses the same ids as the first 4,000 lib_types rows, so each NPC has its name and group
        // there. The second and third values are JSON arrays kept as text, and every fifth NPC has
        // two effects joined by a comma.
        insert_rows(*db, "INSERT INTO lib_npcs VALUES (?1, ?2, ?3, ?4)", kNpcs, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{100'000 + i}).bind(2, "[12.5,30,0,4.25]").bind(3, "[1500.5,1200,980,2100.75]");
            st.bind(4, i % 5 == 0 ? "Warp Scrambler,Stasis Webifier" : "");
        });
        insert_rows(*db, "INSERT INTO lib_dungeons VALUES (?1, ?2, ?3, ?4, ?5)", kDungeons, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{i + 1}).bind(2, fmt::format("Dungeon {}", i)).bind(3, int64_t{500010 + i % 16});
            st.bind(4, "A pocket of the kind the wiki describes (4 of 10), with a gate.").bind(5, "[25,26,419,420]");
        });
        // Two rows share each name, which gives 1,900 distinct missions: Mission 0 points to
        // dungeons 1 and 2. With fewer missions than dungeons the modulo never wraps, and every id
        // exists in lib_dungeons.
        insert_rows(*db, "INSERT INTO lib_missions VALUES (?1, ?2)", kMissions, [](core::Stmt& st, int i) {
            st.bind(1, fmt::format("Mission {}", i / 2)).bind(2, int64_t{1 + i % kDungeons});
        });
        insert_rows(*db, "INSERT INTO regions VALUES (?1, ?2)", 100,
                    [](core::Stmt& st, int i) { st.bind(1, int64_t{10'000'000 + i}).bind(2, fmt::format("Region {}", i)); });
        insert_rows(*db, "INSERT INTO wh_types VALUES (?1, ?2, ?3, 960, 2000000000, 300000000, NULL)", 90,
                    [](core::Stmt& st, int i) {
                        st.bind(1, fmt::format("W{:03}", i)).bind(2, int64_t{30'000 + i}).bind(3, int64_t{1 + i % 6});
                    });
        insert_rows(*db, "INSERT INTO systems VALUES (?1, ?2, 1, 1, -1.0, ?3)", kSystems, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{31'000'000 + i}).bind(2, fmt::format("J{:06}", i)).bind(3, int64_t{1 + i % 6});
        });
        // Gives each system two planets, as i / 2 repeats the system id. Every ninth planet is of
        // type 30889 and the others are of type 11.
        insert_rows(*db, "INSERT INTO planets VALUES (?1, ?2, ?3, 1)", kSystems * 2, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{40'000'000 + i}).bind(2, int64_t{31'000'000 + i / 2}).bind(3, int64_t{i % 9 == 0 ? 30889 : 11});
        });
        // Products are types 1300 to 1367, the first ones after the ores, so each is present in
        // type_info.
        insert_rows(*db, "INSERT INTO pi_schematics VALUES (?1, ?2, 3600, ?3, 5)", kSchematics, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{100 + i}).bind(2, fmt::format("Schematic {}", i)).bind(3, int64_t{1000 + kOres + i});
        });
        // Four inputs for each schematic, chosen by i / 4. They are types 1400 to 1671, which
        // keeps them apart from the products and inside type_info.
        insert_rows(*db, "INSERT INTO pi_inputs VALUES (?1, ?2, 40)", kSchematics * 4, [](core::Stmt& st, int i) {
            st.bind(1, int64_t{100 + i / 4}).bind(2, int64_t{1000 + kOres + 100 + i});
        });
        must(db->exec("COMMIT"));
    }
};

Universe& universe() {
    static Universe* u = new Universe;   // kept to the end of the run
    return *u;
}

void BM_LoadLibraryFacts(benchmark::State& state) {
    universe();
    for (auto _ : state) {
        auto facts = app::load_library_facts();
        // Each inserted NPC and dungeon must come back as one record. A loader that dropped rows
        // would look faster, so a wrong count aborts the run.
        if (!facts || facts->npcs.size() != kNpcs || facts->dungeons.size() != kDungeons) std::abort();
        benchmark::DoNotOptimize(facts);
    }
}

void BM_StepFactStatements(benchmark::State& state) {
    universe();
    for (auto _ : state) {
        auto db = core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READONLY);
        if (!db) std::abort();
        size_t rows = 0;
        // Iterates over the app's own list of statements, so a change to that list changes the
        // floor too.
        for (std::string_view sql : app::kLibraryFactStatements) {
            auto st = db->prepare(sql);
            if (!st) std::abort();
            while (true) {
                // A step has three outcomes: an error aborts, false means the statement has no
                // more rows, and true is one more row to count.
                auto more = st->step();
                if (!more) std::abort();
                if (!*more) break;
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}

const char* const kPirates[] = {"Angel", "Blood Raider", "Guristas", "Sansha", "Serpentis", "Rogue Drone", "Mordu"};
const char* const kTitles[] = {"Arch", "Elder", "Dire", "Commander", "Domination", "Dread", "True", "Shadow"};
const char* const kShips[] = {"Thug", "Outlaw", "Hijacker", "Despoiler", "Saint", "Ravener", "Enforcer",
                              "Smasher", "Nomad", "Wrecker", "Crusher", "Sentinel", "Predator", "Sentry Gun"};

// The index and the NPC records are built from the same generated names, and the pages then draw
// their rows from those names, so most rows have something to match.
struct Pages {
    NameIndex index;
    NpcsById npcs;
    std::vector<std::vector<Wave>> waves;   // per page
    Pages() {
        // The standard fixes this generator's sequence, and only its raw output is used, so the
        // seed gives the same pages everywhere.
        std::mt19937 rng(11);
        NameMap<std::vector<int64_t>> npc_names;
        std::vector<std::string> names;
        int64_t id = 1;
        // Eight titles, seven pirates and fourteen ships make 784 NPCs, each with a name of its
        // own.
        for (const char* t : kTitles)
            for (const char* p : kPirates)
                for (const char* s : kShips) {
                    std::string name = fmt::format("{} {} {}", t, p, s);
                    // Splits 100 between the first two figures: a draw of 30 gives 30 and 70.
                    const double d = static_cast<double>(rng() % 100);
                    npcs[id] = {name, fmt::format("{} {}", p, s), {d, 100 - d, 0, 5},
                                {1000.0 + rng() % 500, 1000.0 + rng() % 500, 1100, 1300}, {}};
                    if (rng() % 6 == 0) npcs[id].ewar = {"Stasis Webifier", "Warp Scrambler"};
                    // The id moves on only here, after the record has been stored under it. The
                    // name is moved away on the next line, once all its other uses are done.
                    npc_names[simplify_name(name)].push_back(id++);
                    names.push_back(std::move(name));
                }
        // The two extra names have no record in npcs. Rows of the Cargo Container kind below use
        // one of them.
        index = build_name_index(std::move(npc_names), {{"stasis tower", "Stasis Tower"}, {"cargo container", "Cargo Container"}});
        for (int p = 0; p < kPages; ++p) {
            std::vector<Wave> page;
            const int wave_count = 1 + static_cast<int>(rng() % 4);
            for (int w = 0; w < wave_count; ++w) {
                // The first wave has no title and the second is "Wave 2", so the numbers follow
                // the position on the page.
                Wave wave{w == 0 ? "" : fmt::format("Wave {}", w + 1), {}};
                const int rows = 4 + static_cast<int>(rng() % 7);
                for (int r = 0; r < rows; ++r) {
                    const std::string& a = names[rng() % names.size()];
                    const std::string& b = names[rng() % names.size()];
                    std::string name;
                    // About six rows in ten carry an exact name. The other four cases, one in ten
                    // each, are a joined pair, a plural, a container and an unknown name. The
                    // unknown ones come from just 50, so they recur across pages.
                    switch (rng() % 10) {
                        // Keeps only the last word of the second name: "Arch Angel Thug" and "Dire
                        // Sansha Outlaw" become "Arch Angel Thug / Outlaw".
                        case 0: name = a + " / " + b.substr(b.rfind(' ') + 1); break;
                        case 1: name = a + "s"; break;
                        case 2: name = "Cargo Container"; break;
                        case 3: name = fmt::format("Unknown Beast {}", rng() % 50); break;
                        default: name = a;
                    }
                    // The count is a range that cycles through "1-2", "2-3" and "3-4". Only the
                    // last row of a wave has the note.
                    wave.rows.push_back({fmt::format("{}-{}", 1 + r % 3, 2 + r % 3), std::move(name),
                                         r == rows - 1 ? "Starts next wave" : ""});
                }
                page.push_back(std::move(wave));
            }
            waves.push_back(std::move(page));
        }
    }
};

// Returned without const because each pass clears the memo inside the index. Both name benchmarks
// share this one object.
Pages& pages() {
    static Pages* p = new Pages;
    return *p;
}

// Each pass over every page from an empty memo, as one rebuild starts;
// `count(page)` says how much it found, which must not be nothing.
template <class Count>
void over_pages(benchmark::State& state, Count count) {
    Pages& p = pages();
    for (auto _ : state) {
        // Clearing is left out of the time, since its cost depends on how much the pass before had
        // stored. Without it, later passes would find names already matched, and the average would
        // fall as the iterations grew.
        state.PauseTiming();
        p.index.memo.clear();
        state.ResumeTiming();
        size_t found = 0;
        for (const std::vector<Wave>& page : p.waves) found += count(p, page);
        if (found == 0) std::abort();
        benchmark::DoNotOptimize(found);
    }
}

void BM_BuildEnemyLists(benchmark::State& state) {
    over_pages(state, [](Pages& p, const std::vector<Wave>& page) {
        size_t lines = 0;
        // The loop may use the returned list directly: binding its waves member to the range keeps
        // the whole temporary alive until the loop ends.
        for (const EnemyWave& w : build_enemy_list(page, p.index, p.npcs).waves) lines += w.lines.size();
        return lines;
    });
}

void BM_MatchRowNames(benchmark::State& state) {
    over_pages(state, [](Pages& p, const std::vector<Wave>& page) {
        size_t keys = 0;
        // Matches the names and builds nothing from them. The key counts are summed so that
        // over_pages can check that something was found.
        for (const Wave& w : page)
            for (const WaveRow& row : w.rows) keys += match_wiki_name(p.index, row.name).size();
        return keys;
    });
}

BENCHMARK(BM_StepFactStatements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibraryFacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchRowNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEnemyLists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Each ratio pairs a benchmark with its own floor: loading against bare stepping, and enemy
    // lists against name matching alone.
    test::print_ratio(rep, "library facts", "BM_LoadLibraryFacts", "BM_StepFactStatements");
    test::print_ratio(rep, "enemy lists", "BM_BuildEnemyLists", "BM_MatchRowNames");
    benchmark::Shutdown();
    return 0;
}
