// The Library's shared index and its rebuild.
// - library_find (limit 6) over 8,000 keys for 60 queries of one to three
//   words, each with a word of three characters or more, against the floor of
//   the bare FTS5 MATCH of the same queries on a table built alike; the plain
//   scan of every key (library_find_by_scan) beside them.
// - build_library_index of a 6 MB lists text, against a bare Boost.JSON parse.
// - rebuild_library over 3,000 stored pages with CCP's facts in universe.db,
//   against assemble_library alone on the same inputs in memory.
#include "app/library/library_index.hpp"
#include "app/library/library_lookups.hpp"
#include "app/library/library_prices.hpp"
#include "app/library/library_rebuild.hpp"
#include "app/library/library_store.hpp"
#include "app/readmodel/prices.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "core/db/sqlite.hpp"
#include "domain/library/assembly.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/library_generated.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

// The list builders below write the table sizes as literals, i % 10 for kFirst and kSecond and i %
// 16 for kThird, so a word added or removed here must be followed there.
const char* const kFirst[] = {"Angel", "Blood", "Guristas", "Sansha", "Serpentis", "Drone", "Mordu", "Sleeper",
                              "Triglavian", "Drifter"};
const char* const kSecond[] = {"Hidden", "Forsaken", "Crimson", "Silent", "Broken", "Ancient", "Outer", "Deep",
                               "Lost", "Burning"};
const char* const kThird[] = {"Outpost", "Refinery", "Shipyard", "Hideout", "Depot", "Bunker", "Station", "Haven",
                              "Den", "Stronghold", "Reservoir", "Perimeter", "Cloud", "Nebula", "Blockade", "Convoy"};

// `count` distinct names of three words, in a shuffled order.
std::vector<std::string> names(size_t count, std::mt19937& rng) {
    // All 10 x 10 x 16 = 1,600 combinations are made first, which is also the most this can
    // return.
    std::vector<std::string> out;
    for (const char* a : kFirst)
        for (const char* b : kSecond)
            for (const char* c : kThird) out.push_back(fmt::format("{} {} {}", a, b, c));
    // Shuffling comes before the cut: without it a small count would get only names that start
    // with "Angel". The caller's seeded engine repeats the same order on the next run.
    std::shuffle(out.begin(), out.end(), rng);
    // A plain resize to a larger count would append empty names, hence the min: names(2'000, rng)
    // gives 1,600.
    out.resize(std::min(count, out.size()));
    return out;
}

// Fills up with empty strings so that the caller's next emplace_back lands at index `to`. An entry
// that is already that long comes back unchanged.
json::array pad(json::array entry, size_t to) {
    while (entry.size() < to) entry.emplace_back("");
    return entry;
}

// 8,000 keys over the ten lists: names, old names, page titles, other names.
std::string search_lists() {
    // The seed is fixed so that each run searches the same keys.
    std::mt19937 rng(11);
    json::object lists;
    const std::vector<std::string> site_names = names(1'600, rng);
    json::array sites, missions, systems, ores, guides;
    for (size_t i = 0; i < site_names.size(); ++i) {
        // Two elements here, padded to 15, put the page title at index 15. It differs from the
        // name, so a site brings two strings: 1,600 sites give 3,200.
        json::array e{json::string(site_names[i]), i % 5 == 0 ? "Gas site" : "Combat site"};
        e = pad(std::move(e), 15);
        e.emplace_back(json::string(site_names[i] + " (wiki)"));
        sites.push_back(std::move(e));
    }
    // i % 16 and i % 10 repeat together every 80 rows, so 2,200 missions share 80 names. The title
    // at index 12 carries i and stays distinct, which makes 2,280 different strings.
    for (size_t i = 0; i < 2'200; ++i) {
        json::array e{json::string(fmt::format("{} {}", kThird[i % 16], kSecond[i % 10])), 1 + int64_t(i % 5)};
        e = pad(std::move(e), 12);
        e.emplace_back(json::string(fmt::format("{} {} (Level {})", kThird[i % 16], kSecond[i % 10], i)));
        missions.push_back(std::move(e));
    }
    // The other name is already the sixth element, index 5, so pad adds nothing. Every third row
    // has one, and these 500 rows cover the 80 pairs of kFirst and kThird: 1,500 + 80 different
    // strings.
    for (size_t i = 0; i < 1'500; ++i)
        systems.push_back(pad(json::array{json::string(fmt::format("J{:06}", 100'000 + i * 7)), "C2", "", "", json::array(),
                                          json::string(i % 3 == 0 ? fmt::format("{} {}", kFirst[i % 10], kThird[i % 16]) : "")},
                              6));
    // The old name sits at index 7, the last of eight elements. Name and old name both carry i, so
    // 300 ores give 600 strings.
    for (size_t i = 0; i < 300; ++i)
        ores.push_back(pad(json::array{json::string(fmt::format("{} Ore {}", kSecond[i % 10], i)), "", 0.1, json::object(),
                                       "", json::array(), json::array(), json::string(fmt::format("Old Ore {}", i))},
                           8));
    for (size_t i = 0; i < 300; ++i) guides.push_back(json::array{json::string(fmt::format("Guide to {} {}", kFirst[i % 10], i)), "", json::array()});
    lists["sites"] = std::move(sites);
    lists["missions"] = std::move(missions);
    lists["systems"] = std::move(systems);
    lists["ore"] = std::move(ores);
    lists["guides"] = std::move(guides);
    return json_text(lists, {.sort_keys = true});
}

// What the three search benchmarks share, so that they run the same queries over the same keys.
// queries[i] and expressions[i] belong together: the first goes to the Library's searches, the
// second to the bare MATCH.
struct Search {
    // Initialised before the constructor's body runs, which reads index->names for the check, and
    // again to fill the table.
    std::shared_ptr<const app::LibraryIndex> index = app::build_library_index(search_lists());
    std::vector<std::string> queries;
    std::vector<std::string> expressions;   // of the searchable words, for the floor
    // An in-memory database lasts only as long as its connection, so the connection is kept here
    // and not just the statement.
    core::DbConn table;

    Search() {
        // The different strings of search_lists add up to 3,200 + 2,280 + 1,580 + 600 + 300 =
        // 7,960. A count outside these bounds means that the lists or the index's reading of them
        // changed, and times would no longer compare with earlier runs.
        if (index->names.size() < 7'900 || index->names.size() > 8'100) {
            fmt::print(stderr, "search fixture holds {} keys\n", index->names.size());
            std::abort();
        }
        std::mt19937 rng(5);
        const std::vector<std::string> words = {"serp", "guristas", "outpost", "hidden", "blockade", "level", "j100",
                                                "reservoir", "deep", "ore", "old", "cloud", "sansha", "guide",
                                                "crimson", "haven", "wiki", "nebula", "drifter", "convoy", "lost"};
        while (queries.size() < 60) {
            // The first word is taken whole, and the shortest in the list have three letters, so a
            // query has at least one word long enough for a trigram.
            std::string q = words[rng() % words.size()];
            // Adds none, one or two more words, each cut to its first two to five letters, as if
            // half typed: "guristas" with a length of 3 becomes "gur". Two-letter pieces are
            // wanted too; the filter below decides what reaches the expression.
            for (unsigned n = rng() % 3; n > 0; --n) q += " " + words[rng() % words.size()].substr(0, 2 + rng() % 4);
            std::vector<std::string_view> searchable;
            for (std::string_view w : split_white_space(q))
                if (app::KeySearch::searchable(w)) searchable.push_back(w);
            // The views in `searchable` point into q, so the expression has to be built before q
            // is moved into queries.
            expressions.push_back(app::KeySearch::match_expression(searchable));
            queries.push_back(std::move(q));
        }
        // The same table as the index's, for the bare MATCH.
        auto db = core::DbConn::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
        // With content = '' FTS5 keeps the trigram index but not the names, so a match can give
        // back only its rowid. The tokenizer folds no case: names and expressions must already
        // agree in case. The BEGIN puts all the inserts into one transaction.
        if (!db || !db->exec("CREATE VIRTUAL TABLE keys USING fts5(name, tokenize = 'trigram case_sensitive 1', "
                             "content = '')") || !db->exec("BEGIN"))
            std::abort();
        auto insert = db->prepare("INSERT INTO keys (rowid, name) VALUES (?1, ?2)");
        for (size_t i = 0; i < index->names.size(); ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset. On
            // the first pass the reset does nothing.
            insert->reset();
            // The rowid is the key's position in index->names, so it starts at 0 and a match can
            // be traced back to its name.
            insert->bind(1, static_cast<int64_t>(i)).bind(2, index->names[i]);
            if (!insert->run()) std::abort();
        }
        // The insert into the column named after the table is FTS5's command form, not a row.
        // 'optimize' merges the index's segments into one, so that the floor is not slowed by how
        // the rows happened to be inserted.
        if (!db->exec("COMMIT") || !db->exec("INSERT INTO keys (keys) VALUES ('optimize')")) std::abort();
        table = std::move(*db);
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their timed loops, so
// the building is not measured, however often the library reruns a function to settle its
// iteration count.
Search& search() {
    static Search* s = new Search;   // kept to the end of the run
    return *s;
}

// One iteration runs all 60 queries, so the time shown is for the whole set and not for one
// search. The other two search benchmarks count the same way, which lets the times be divided.
void BM_LibraryFind(benchmark::State& state) {
    Search& s = search();
    for (auto _ : state) {
        size_t hits = 0;
        for (const std::string& q : s.queries) hits += app::library_find_in(s.index.get(), q, 6).size();
        // A search that finds nothing would look very fast, so a total of zero stops the run.
        if (hits == 0) std::abort();
        benchmark::DoNotOptimize(hits);
    }
}

void BM_BareMatch(benchmark::State& state) {
    Search& s = search();
    // Prepared once, outside the timing: the floor is binding and stepping only.
    auto match = s.table.prepare("SELECT rowid FROM keys WHERE keys MATCH ?1");
    if (!match) std::abort();
    for (auto _ : state) {
        size_t rows = 0;
        for (const std::string& e : s.expressions) {
            match->reset();
            match->bind(1, e);
            // step gives an error, true for a row or false at the end. Every matching row is read,
            // with no limit and no ranking, whereas the Library's search returns at most 6.
            while (true) {
                auto more = match->step();
                if (!more) std::abort();
                if (!*more) break;
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}

// Same queries and same limit of 6 as BM_LibraryFind, so the two differ only in how the keys are
// searched.
void BM_PlainScan(benchmark::State& state) {
    Search& s = search();
    for (auto _ : state) {
        size_t hits = 0;
        for (const std::string& q : s.queries) hits += app::library_find_by_scan(*s.index, q, 6).size();
        if (hits == 0) std::abort();
        benchmark::DoNotOptimize(hits);
    }
}

// About 6 MB: the ten lists with sections of prose, as the built Library holds them.
const std::string& big_lists() {
    // The lambda runs once, on the first call, and both JSON benchmarks then read the same text.
    // The string is never freed, so the reference stays valid to the end.
    static const std::string* text = [] {
        std::mt19937 rng(3);
        const std::string prose =
            "Warp in at zero and hold position until the first group aggresses; the pocket is large, so keep "
            "transversal up and pull the frigates towards the gate.";
        const std::vector<std::string> site_names = names(1'600, rng);
        json::object lists;
        json::array sites, missions, guides;
        // The paragraph is 150 bytes and is written 1,600 x 4 x 2 + 3,000 x 3 + 500 x 6 x 3 =
        // 30,800 times, about 4.6 MB. Names, fields and punctuation make up the rest.
        for (size_t i = 0; i < site_names.size(); ++i) {
            json::array sections;
            for (int s = 0; s < 4; ++s) sections.push_back(json::array{fmt::format("Pocket {}", s), json::array{prose, prose}, json::array()});
            // The sections are element 11 and the page title element 15, the same place as in
            // search_lists.
            json::array e{json::string(site_names[i]), i % 5 == 0 ? "Gas site" : "Combat site", json::array{"Null-sec"},
                          "Serpentis", "4/10", "Cruiser",
                          json::array{json::array{"Fullerite-C50", 3000}, json::array{"Fullerite-C60", 1500}},
                          json::array(), json::array{"Web"}, 0, "2025-03-01", std::move(sections), json::array(),
                          json::array(), json::array{"Kinetic"}, json::string(site_names[i]), 1};
            sites.push_back(std::move(e));
        }
        for (size_t i = 0; i < 3'000; ++i) {
            json::array sections;
            for (int s = 0; s < 3; ++s) sections.push_back(json::array{"Enemies", json::array{prose}, json::array()});
            json::array e{json::string(fmt::format("{} {}", kThird[i % 16], kSecond[i % 10])), 1 + int64_t(i % 5),
                          "Serpentis", "Battleship", std::move(sections)};
            e = pad(std::move(e), 12);
            e.emplace_back(json::string(fmt::format("{} {} (Level {})", kThird[i % 16], kSecond[i % 10], i)));
            e.emplace_back("");
            e.emplace_back("");
            missions.push_back(std::move(e));
        }
        for (size_t i = 0; i < 500; ++i) {
            json::array sections;
            for (int s = 0; s < 6; ++s) sections.push_back(json::array{fmt::format("Part {}", s), json::array{prose, prose, prose}, json::array()});
            guides.push_back(json::array{json::string(fmt::format("Guide {}", i)), "2025-01-01", std::move(sections), json::array{"Other"}});
        }
        lists["sites"] = std::move(sites);
        lists["missions"] = std::move(missions);
        lists["guides"] = std::move(guides);
        lists["about"] = json::object{{"ccp", "2025-06-01"}, {"left", 0}, {"prices", nullptr}, {"wiki", 0}};
        return new std::string(json_text(lists, {.sort_keys = true}));
    }();
    return *text;
}

void BM_BuildLibraryIndex(benchmark::State& state) {
    const std::string& text = big_lists();
    // Checked before timing: a change to the prose or the counts above must not quietly change
    // what is measured.
    if (text.size() < 5'500'000 || text.size() > 6'500'000) {
        fmt::print(stderr, "lists text of {} bytes\n", text.size());
        std::abort();
    }
    for (auto _ : state) {
        auto index = app::build_library_index(text);
        // The text holds 5,180 different names: 1,600 sites, 80 + 3,000 for missions and 500
        // guides. The bound leaves slack and only catches an index that missed a whole list.
        if (index->names.size() < 4'000) std::abort();
        benchmark::DoNotOptimize(index);
    }
}

// The value is destroyed at the end of each pass, so freeing the tree is part of the time, as
// freeing the index is in BM_BuildLibraryIndex.
void BM_ParseJson(benchmark::State& state) {
    const std::string& text = big_lists();
    for (auto _ : state) {
        json::value v = json::parse(text);
        benchmark::DoNotOptimize(v);
    }
}

// Noon UTC, which falls on the same date as the "2025-06-01" given to assemble_library. The two
// must move together.
constexpr double kRebuildTime = 1'748'779'200;   // 2025-06-01

// A library on disk, filled and rebuilt once, with its section counts compared against the
// in-memory assembly. Any failure aborts, so no time is printed for a rebuild that went wrong.
struct StoredLibrary {
    test::TempHome home;
    core::DbConn db;

    StoredLibrary() {
        // No request may leave the machine: both services point at a closed port.
        home.set_env("VANTREL_ESI_BASE", "http://127.0.0.1:9");
        home.set_env(std::string(app::kFuzzworkBaseVar), "http://127.0.0.1:9");
        const test::GeneratedLibrary& g = test::generated_library();
        test::write_generated_library(g);
        auto opened = app::open_library_db();
        if (!opened) std::abort();
        db = std::move(*opened);
        // The rebuild is handed only the database and a time, so the prices have to be stored
        // before it runs. The in-memory assembly gets the same averages and bids inside g.facts.
        const std::string prices = app::kept_prices_text(kRebuildTime, g.facts.averages, g.facts.bids);
        if (!app::library_kept_put(db, app::kKeptPrices, prices)) std::abort();
        // Writes the counts read below, and means that the timed rebuilds start from a library
        // that already has its lists.
        if (!app::rebuild_library(db, kRebuildTime)) std::abort();
        // The stored lists must be what the assembly gives in memory.
        auto built = domain::library::assemble_library(g.facts, g.pages, "2025-06-01");
        const json::value counts = app::library_kept_get(db, app::kKeptCounts);
        // Compares the number of rows in each section, not their content. The message names the
        // section that differs.
        for (std::string_view key : domain::library::kLibrarySectionKeys) {
            const int64_t stored = counts.at(key).as_int64();
            if (stored != static_cast<int64_t>(built.lists.at(key).as_array().size())) {
                fmt::print(stderr, "{}: {} stored, {} in memory\n", key, stored, built.lists.at(key).as_array().size());
                std::abort();
            }
        }
    }
};

StoredLibrary& stored() {
    static StoredLibrary* s = new StoredLibrary;   // kept to the end of the run
    return *s;
}

void BM_RebuildLibrary(benchmark::State& state) {
    StoredLibrary& s = stored();
    for (auto _ : state) {
        if (!app::rebuild_library(s.db, kRebuildTime)) std::abort();
    }
}

// The call to stored() is for its check alone: the floor is timed only after both ways gave the
// same counts, even when a filter selects just this benchmark.
void BM_AssembleInMemory(benchmark::State& state) {
    stored();
    const test::GeneratedLibrary& g = test::generated_library();
    for (auto _ : state) {
        auto built = domain::library::assemble_library(g.facts, g.pages, "2025-06-01");
        benchmark::DoNotOptimize(built);
    }
}

// Benchmarks run in the order registered, so each floor comes before what is measured against it,
// and BM_BareMatch is the one that builds the shared search data.
BENCHMARK(BM_BareMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLibraryIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags, such as --benchmark_filter, out of argv, and so comes before
    // the run.
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The measured benchmark is named first and its floor second. The names are plain strings and
    // must follow any renaming of the functions.
    test::print_ratio(rep, "library_find", "BM_LibraryFind", "BM_BareMatch");
    test::print_ratio(rep, "plain scan", "BM_PlainScan", "BM_BareMatch");
    test::print_ratio(rep, "build_library_index", "BM_BuildLibraryIndex", "BM_ParseJson");
    test::print_ratio(rep, "rebuild_library", "BM_RebuildLibrary", "BM_AssembleInMemory");
    benchmark::Shutdown();
    return 0;
}
