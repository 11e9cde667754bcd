/*
 * Builds a library index from JSON lists and checks name lookup, links, gas contents, the version
 * hash, search, and the loading and replacing of the shared index. Functions ending in _in work on
 * the index they are given, so those tests need no stored data. The later tests go through the one
 * index shared by the process: library_index loads it from the lists kept in the library database,
 * put_library_index swaps it, and the hooks of other pages read it. That index, the fault hook and
 * the page hooks outlive a test, so each has to be reset or put back.
 */
#include "app/library/library_index.hpp"

#include "app/library/library_lookups.hpp"
#include "app/library/library_store.hpp"
#include "app/market/market_item_view.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/wormhole/library_links.hpp"
#include "base/json_text.hpp"
#include "base/siphash.hpp"
#include "base/utf8.hpp"
#include "core/db/fault_point.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::string_literals;

// One entry or two per section, with the cases the lookups must tell apart.
// Sites: element 1 the kind, 6 the contents, 15 the page title. Ores: 7 the
// old name. Systems: 5 the other name. Missions: 12 the page title.
constexpr std::string_view kLists = R"json({
  "about": {"ccp": "2025-06-01", "left": 0, "prices": null, "wiki": 0},
  "ore": [
    ["Veldspar", "Veldspar", 0.1, {}, "", [], [], ""],
    ["Kernite", "Kernite", 1.2, {}, "", [], [], "Luminous Kernite"],
    ["Mexallon", "Mexallon", 1.2, {}, "", [], [], "Kernite"],
    ["Twin Name", "x", 1, {}, "", [], [], ""],
    "not an entry",
    [42, "an id that is no text"]
  ],
  "moon": [["Zeolites", "R4", 10, {}, ""]],
  "ice": [["Blue Ice", 1000, {}, "", [], []]],
  "gas": [["Twin Name", "x", 10, "", "", [], []], ["Fullerite-C50", "Fullerite", 1, "", "", [], []]],
  "pi": [["Electrolytes", "P1", [], 20, 30]],
  "sites": [
    ["Barren Perimeter Reservoir", "Gas site", ["Wormhole"], "", "", "", [["Fullerite-C50", 3000], ["Fullerite-C60", 1500], ["Odd", 1.5], ["Odd", "10"], "x"], [], [], 0, "", [], [], [], [], "Barren Perimeter Reservoir (page)", 1],
    ["Empty Cloud", "Gas site", [], "", "", "", [], [], [], 0, "", [], [], [], [], "", 1],
    ["Fractional Cloud", "Gas site", [], "", "", "", [["Fullerite-C28", 2.5]], [], [], 0, "", [], [], [], [], "", 1],
    ["Twice", "Gas site", [], "", "", "", [["First", 1]]],
    ["TWICE", "Gas site", [], "", "", "", [["Second", 2]]],
    ["Core \"<Garrison>\" & 'Co'", "Combat site", [], "", "", "", [], [], [], 0, "", [], [], [], [], "Core Garrison", 1]
  ],
  "wh": [["B274", "High-sec", 16, 2000000000, 300000000, "Battleship", ""]],
  "systems": [["J105443", "C2", "", "", [], "Tesseract"]],
  "missions": [
    ["The Blockade", 1, "", "", "", "", "", "", "", "", "", "", "The Blockade (Level 1)", "", ""],
    ["The Blockade", 4, "", "", "", "", "", "", "", "", "", "", "The Blockade (Level 4)", "", ""],
    ["Short Row", 1, "", "", "", "", "", "", "", "", "", ""]
  ],
  "guides": [["Hacking", "", []]],
  "unknown": [["Never Indexed"]]
})json";

// The members are built before the constructor's body and destroyed after the destructor's, so
// both resets run while the temporary home and the fake clock exist.
class LibraryIndexTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock;
    // Private to the test: library_index does not see it until a test passes it to
    // put_library_index.
    std::shared_ptr<const LibraryIndex> index = build_library_index(std::string(kLists));

    // Resetting at both ends keeps a test from meeting an index, or a wait after a failed load,
    // left by an earlier one.
    LibraryIndexTest() { reset_library_index_for_tests(); }
    ~LibraryIndexTest() override {
        // A test's hook captures that test's locals by reference, so it must be gone before other
        // code reaches a fault point. Doing it here also covers a test that stops at a failed
        // ASSERT.
        core::set_fault_hook_for_tests({});
        reset_library_index_for_tests();
    }

    // Stores the text where library_index looks for it on a load. It does not touch an index that
    // is already loaded.
    static void store_lists(std::string_view text) {
        auto db = open_library_db();
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(library_kept_put(*db, kKeptLists, text));
    }
};

TEST_F(LibraryIndexTest, LooksNamesUpUnderTheirSectionTrimmedAndInAnyCase) {
    struct Case {
        std::string_view section, name;
        std::optional<std::string_view> want;
    };
    // Missions link by their page title, so the two rows named The Blockade stay apart; the bare
    // name goes to the first of them. Sites can be found by page title too, but their link carries
    // the entry's own name. Blanks and brackets are percent-encoded in the link.
    const Case cases[] = {
        {"ore", "  veldSPAR\t", "/library?v=ore&p=Veldspar"},
        {"ORE", "Veldspar", std::nullopt},                         // the section's case matters
        {"ore", "Luminous Kernite", "/library?v=ore&p=Kernite"},   // an older name finds the current entry
        {"ore", "kernite", "/library?v=ore&p=Kernite"},            // a name keeps its key against a later alias
        {"missions", "The Blockade", "/library?v=missions&p=The%20Blockade%20%28Level%201%29"},
        {"missions", "the blockade (level 4)", "/library?v=missions&p=The%20Blockade%20%28Level%204%29"},
        {"missions", "Short Row", std::nullopt},                   // fewer than 13 elements
        {"sites", "Barren Perimeter Reservoir (page)", "/library?v=sites&p=Barren%20Perimeter%20Reservoir"},
        {"systems", "Tesseract", "/library?v=systems&p=J105443"},
        {"wh", "b274", "/library?v=wh&p=B274"},
        {"guides", "Hacking", "/library?v=guides&p=Hacking"},
        {"unknown", "Never Indexed", std::nullopt},
        {"ore", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library_lookup_in(index.get(), c.section, c.name), c.want) << c.section << " " << c.name;
    // A null index means that no library is there, and it answers like a name that is not found.
    EXPECT_EQ(library_lookup_in(nullptr, "ore", "Veldspar"), std::nullopt);
}

TEST_F(LibraryIndexTest, FindsAnItemsEntryAmongTheResourceLists) {
    struct Case {
        std::string_view item;
        std::optional<std::string_view> want;
    };
    // A leading "Compressed " is dropped before the lookup; with nothing behind it there is no
    // name left to find. B274 exists, but only among the wormholes, which are not searched for
    // items.
    const Case cases[] = {
        {"Compressed Veldspar", "/library?v=ore&p=Veldspar"},
        {"Compressed ", std::nullopt},
        {"compressed Veldspar", std::nullopt},   // only that case is dropped
        {"Electrolytes", "/library?v=pi&p=Electrolytes"},
        {"Twin Name", "/library?v=ore&p=Twin%20Name"},   // an ore before a gas
        {"Zeolites", "/library?v=moon&p=Zeolites"},
        {"Blue Ice", "/library?v=ice&p=Blue%20Ice"},
        {"Fullerite-C50", "/library?v=gas&p=Fullerite-C50"},
        {"B274", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(library_entry_for_ore_in(index.get(), c.item), c.want) << c.item;
}

TEST_F(LibraryIndexTest, LinksANameOrGivesItEscaped) {
    const std::string_view name = "Core \"<Garrison>\" & 'Co'";
    const std::string escaped = "Core &quot;&lt;Garrison&gt;&quot; &amp; &#39;Co&#39;";
    // The name is encoded twice in different ways: percent-encoded in the href, where a quote
    // becomes %22, and as HTML entities in the visible text, where it becomes &quot;.
    EXPECT_EQ(library_link_or_text_in(index.get(), "sites", name),
              "<a href=\"/library?v=sites&p=Core%20%22%3CGarrison%3E%22%20%26%20%27Co%27\" title=\"Open in the "
              "Library\">" + escaped + "</a>");
    // A section that matches no list finds no entry, so the result is the escaped name alone and
    // the section's text does not appear in the output.
    EXPECT_EQ(library_link_or_text_in(index.get(), "si\"tes", name), escaped);
    EXPECT_EQ(library_link_or_text_in(index.get(), "sites\" onclick=\"x", name), escaped);
    EXPECT_EQ(library_link_or_text_in(nullptr, "sites", name), escaped);
}

TEST_F(LibraryIndexTest, GivesAGasSitesGasInStoredOrder) {
    auto gas = library_site_gas_in(index.get(), " barren perimeter reservoir ");
    ASSERT_TRUE(gas);
    EXPECT_EQ(gas->site, " barren perimeter reservoir ") << "the name as passed";
    // The stored pairs have the name first; here the amount comes first. The order of the list is
    // kept.
    EXPECT_EQ(gas->gas, (std::vector<std::pair<int64_t, std::string>>{{3000, "Fullerite-C50"}, {1500, "Fullerite-C60"}}))
        << "a real or text amount and a line that is no pair are skipped";
    // A gas site without a single usable line gives no result at all, not an empty list, so a
    // caller need not check for one.
    EXPECT_EQ(library_site_gas_in(index.get(), "Empty Cloud"), std::nullopt);
    EXPECT_EQ(library_site_gas_in(index.get(), "Fractional Cloud"), std::nullopt);
    EXPECT_EQ(library_site_gas_in(index.get(), "Core Garrison"), std::nullopt) << "no gas site";
    // The two sites differ only in case and so share a key. Here the later one replaces the
    // earlier, whereas a name lookup keeps the first entry.
    auto twice = library_site_gas_in(index.get(), "twice");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->gas, (std::vector<std::pair<int64_t, std::string>>{{2, "Second"}})) << "the later site wins";
}

TEST_F(LibraryIndexTest, AnUnreadableTextGivesAnIndexWithoutEntries) {
    // JSON that breaks off, JSON that is an array instead of an object, and no text at all.
    for (std::string text : {std::string("{\"ore\": [[\"Veldspar\"]]"), std::string("[]"), std::string()}) {
        auto broken = build_library_index(text);
        // Even then the index keeps its text and version, so it can still be told which lists it
        // was built from.
        EXPECT_EQ(broken->lists, text);
        EXPECT_EQ(broken->version, library_version(text));
        EXPECT_TRUE(broken->names.empty()) << text;
        EXPECT_EQ(library_lookup_in(broken.get(), "ore", "Veldspar"), std::nullopt);
        EXPECT_EQ(library_find_in(broken.get(), "veld", 6), json::array());
    }
}

TEST_F(LibraryIndexTest, TheVersionIsStableAndFollowsEveryByte) {
    // SipHash-1-3 with keys 0 over the bytes and 0xFF, as lower-case hex.
    EXPECT_EQ(library_version("{}"), "5477a4babbc26733");
    EXPECT_EQ(library_version(""), fmt::format("{:x}", siphash13(0, 0, "\xFF")));
    EXPECT_EQ(build_library_index(std::string(kLists))->version, index->version);
    std::string changed(kLists);
    changed[changed.find("Veldspar")] = 'W';
    EXPECT_NE(library_version(changed), index->version);
}

TEST_F(LibraryIndexTest, FindRanksNamesThatBeginWithTheFirstWordFirstAndListsEachEntryOnce) {
    const std::string lists = R"({
      "ore": [["Kernite", "", 0, {}, "", [], [], "Luminous Kernite"],
              ["Dark Kernite Ochre", "", 0, {}, "", [], [], ""],
              ["Kernite Pure", "", 0, {}, "", [], [], "Kernite Pure Old"]],
      "gas": [["Kernite", "", 0, "", "", [], []]],
      "guides": [["A Kernite guide", "", []], ["Kernel", "", []]],
      "sites": [["Lum", "Combat site", [], "", "", "", [], [], [], 0, "", [], [], [], [], "Luminous Kernite Site", 1]]
    })";
    auto found = build_library_index(lists);
    // Reduces each row to "kind/label", which shows the order and tells entries of the same name
    // in different sections apart.
    const auto labels = [&](std::string_view q, size_t limit) {
        std::vector<std::string> out;
        for (const json::value& row : library_find_in(found.get(), q, limit))
            out.push_back(json::value_to<std::string>(row.at("kind")) + "/" + json::value_to<std::string>(row.at("label")));
        return out;
    };
    struct Case {
        std::string_view q;
        size_t limit;
        std::vector<std::string> want;
    };
    // Length is that of the name that matched, not of the label. After the names beginning with
    // "kernite" come "A Kernite guide" (15), "Dark Kernite Ochre" (18) and "Luminous Kernite Site"
    // (21), so the site shown as Lum stands last in spite of its three letters. A blank query
    // finds nothing rather than everything.
    const Case cases[] = {
        // Beginning with the word first, even before a shorter or earlier name;
        // equal lengths by id, then by section; Kernite Pure once, at its name.
        {"KERNITE", 10,
         {"Library · Gas/Kernite", "Library · Ore/Kernite", "Library · Ore/Kernite Pure", "Library · Guide/A Kernite guide",
          "Library · Ore/Dark Kernite Ochre", "Library · Site/Lum"}},
        {"kernite", 2, {"Library · Gas/Kernite", "Library · Ore/Kernite"}},
        {"luminous", 10, {"Library · Ore/Kernite", "Library · Site/Lum"}},   // only an alias matched: the id shows
        {"ker pure", 10, {"Library · Ore/Kernite Pure"}},                    // every word, in any place
        {"pure ker", 10, {"Library · Ore/Kernite Pure"}},
        {"  \t ", 10, {}},
        {"ke", 0, {}},
        {"nothing", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(labels(c.q, c.limit), c.want) << c.q;

    const json::array rows = library_find_in(found.get(), "ochre", 6);
    // Compares the whole serialized row, so a renamed, added or reordered field shows up as well.
    EXPECT_EQ(json_text(rows), R"([{"href":"/library?v=ore&p=Dark%20Kernite%20Ochre","kind":"Library · Ore",)"
                               R"("label":"Dark Kernite Ochre"}])");
}

// Keys made of words that the query syntax would read (quotes, NEAR, AND,
// stars, carets, brackets), accents, a NUL and two-character words, searched by
// random queries of one to three words: the table must find what a scan does.
TEST_F(LibraryIndexTest, TheSearchTableFindsWhatAPlainScanFinds) {
    // The s suffix on the last word keeps the text behind the NUL; as a plain literal it would end
    // at "nu".
    const std::vector<std::string> words = {
        "near", "NEAR", "and", "or", "not", "\"quoted\"", "o\"k", "star*", "^cap", "(x)", "a:b", "col:umn", "-dash",
        "veld", "spar", "kernite", "ore", "ice", "gas", "écume", "Ärger", "große", "ab", "c", "zz", "é", "日本",
        "x\"", "near/3", "+plus", "{br}", "\"\"", "nu\0ll"s,
    };
    // With a fixed seed, a query that fails comes back on the next run.
    std::mt19937 rng(7);
    const auto pick = [&] { return words[rng() % words.size()]; };
    json::object lists;
    const char* const sections[] = {"ore", "gas", "guides", "sites", "wh"};
    for (const char* section : sections) {
        json::array entries;
        for (int i = 0; i < 1600; ++i) {
            std::string name = pick();
            // Adds up to three more words, about a third of them without a blank, so that words
            // also turn up in the middle of longer ones.
            for (unsigned n = rng() % 4; n > 0; --n) name += (rng() % 3 ? " " : "") + pick();
            entries.push_back(json::array{json::string(name), "", 0});
        }
        lists[section] = std::move(entries);
    }
    auto searched = build_library_index(json_text(lists));
    // Random names repeat and equal names in a section share a key. This makes sure that enough
    // distinct ones remain out of the 8,000 entries.
    ASSERT_GE(searched->names.size(), 3'000u);

    size_t with_table = 0;
    for (int q = 0; q < 500; ++q) {
        std::string query = pick();
        for (unsigned n = rng() % 3; n > 0; --n) {
            std::string w = pick();
            // Pieces of words too, so that short and mid-word searches come up.
            if (rng() % 2) w = w.substr(rng() % w.size());
            query += " " + w;
        }
        std::vector<std::string> lowered;
        for (std::string_view w : split_white_space(query)) lowered.push_back(unicode_lower(w));
        // A query the table refused would fall back on the scan and hide the fault.
        const bool searchable = std::any_of(lowered.begin(), lowered.end(), &KeySearch::searchable);
        EXPECT_EQ(searched->search.candidates(lowered).has_value(), searchable) << query;
        with_table += searchable;
        // The limit is above the 8,000 entries, so neither side is cut short and a difference
        // cannot hide behind it.
        EXPECT_EQ(library_find_in(searched.get(), query, 100'000), library_find_by_scan(*searched, query, 100'000))
            << query;
    }
    // If most queries fell back on the scan, the comparison above would test the scan against
    // itself.
    EXPECT_GT(with_table, 300u) << "most queries went through the table";
}

TEST_F(LibraryIndexTest, TheSearchTableNarrowsOnlyOnWholeSearchableWords) {
    const std::vector<std::string> names = {"abc", "xabcx", "ab", "a\"b\"c", "zz\0abc"s, "é\"é"};
    KeySearch search(names);
    struct Case {
        std::vector<std::string> words;
        // Positions in names. No value means that the table can't help and the caller has to scan;
        // an empty list would mean that nothing matches.
        std::optional<std::vector<uint32_t>> want;
    };
    // The table holds a text only up to a NUL, so "zz\0abc" is always a candidate.
    const Case cases[] = {
        {{"abc"}, std::vector<uint32_t>{0, 1, 4}},
        {{"\"b\""}, std::vector<uint32_t>{3, 4}},
        {{"é\"é"}, std::vector<uint32_t>{4, 5}},
        {{"abc", "xa"}, std::vector<uint32_t>{0, 1, 4}},   // "xa" is tested by the caller
        {{"ab"}, std::nullopt},
        {{"a\xff\xfe"}, std::nullopt},
        {{"ab\0c"s}, std::nullopt},
        {{"NEAR(abc)"}, std::vector<uint32_t>{4}},
    };
    // The result may hold too many names but must not miss one. For "abc" and "xa" it still lists
    // 0 and 1, although only "xabcx" holds both. A word needs three characters, not bytes: "ab" is
    // refused while é"é is taken. Words with a NUL or invalid UTF-8 are refused as well.
    for (const Case& c : cases) EXPECT_EQ(search.candidates(c.words), c.want) << c.words.front();
    // A search built without names has no table, so it sends every query to the scan.
    EXPECT_EQ(KeySearch().candidates(std::vector<std::string>{"abc"}), std::nullopt);
    const std::vector<std::string_view> quoted = {"a\"b", "near"};
    // Each word is put in quotes and its own quotes are doubled, so near is searched as text
    // instead of being read as an operator.
    EXPECT_EQ(KeySearch::match_expression(quoted), "\"a\"\"b\" \"near\"");
}

TEST_F(LibraryIndexTest, WithoutABuiltLibraryALoadIsTriedOnceInTwoSeconds) {
    // Nothing is stored yet, so this load fails and starts the wait of two seconds.
    EXPECT_EQ(library_index(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(library_db_path())) << "the opener made the file";
    store_lists(kLists);
    clock.advance(1.5);
    EXPECT_EQ(library_index(), nullptr) << "too soon for another load";
    // Now exactly 2.0 seconds have passed since the first try, which is enough. The refused call
    // at 1.5 did not start the wait again, or this one would be refused too.
    clock.advance(0.5);
    auto loaded = library_index();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->lists, kLists);
    EXPECT_EQ(loaded->version, index->version);
    // New lists in the database do not show by themselves: whoever stores them must also put a new
    // index in place.
    store_lists("{}");
    EXPECT_EQ(library_index(), loaded) << "once loaded, only a rebuild replaces it";
}

TEST_F(LibraryIndexTest, CallersDuringASlowLoadWaitForThatOneLoad) {
    store_lists(kLists);
    // Atomic because the hook counts on a loading thread while the test's own thread polls the
    // value.
    std::atomic<int> loads{0};
    std::promise<void> second_started;
    auto started = second_started.get_future().share();
    // Holds the first load at its fault point until the second caller has started, and then lets
    // it go on normally by returning ok.
    core::set_fault_hook_for_tests([&](std::string_view point) -> Status {
        if (point == "library:index-load") {
            ++loads;
            started.wait();
            // The second caller is past its start and waits on the slot.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ok();
    });
    // The async policy is required: a deferred call would not run before get(), and the loop below
    // would wait forever for a load to begin.
    auto first = std::async(std::launch::async, [] { return library_index(); });
    while (loads == 0) std::this_thread::yield();
    // Started only once the first load is under way. The promise is set just before the call,
    // because a waiting library_index gives no sign of its own.
    auto second = std::async(std::launch::async, [&] {
        second_started.set_value();
        return library_index();
    });
    auto a = first.get(), b = second.get();
    EXPECT_EQ(loads, 1);
    ASSERT_NE(a, nullptr);
    // Both callers get the same object, not two equal ones.
    EXPECT_EQ(a, b);
}

TEST_F(LibraryIndexTest, AReaderKeepsTheOldIndexWhileANewOneTakesItsPlace) {
    store_lists(kLists);
    auto old = library_index();
    ASSERT_NE(old, nullptr);
    // A weak pointer watches the index without keeping it alive, so the last check can tell when
    // it is really freed.
    std::weak_ptr<const LibraryIndex> watch = old;
    // Swaps the shared index only. The reader's own pointer still leads to the old one, with its
    // names and its text unchanged.
    put_library_index(build_library_index(R"({"ore":[["Scordite"]]})"));
    EXPECT_EQ(library_lookup_in(old.get(), "ore", "Veldspar"), "/library?v=ore&p=Veldspar");
    EXPECT_EQ(old->lists, kLists);
    auto now = library_index();
    EXPECT_NE(now, old);
    EXPECT_EQ(library_lookup_in(now.get(), "ore", "Scordite"), "/library?v=ore&p=Scordite");
    // Expiry right after this shows that neither the shared slot nor a cache still holds the old
    // index.
    old.reset();
    EXPECT_TRUE(watch.expired()) << "the old index goes with its last reader";
}

TEST_F(LibraryIndexTest, OtherPagesReachTheIndexThroughTheirHooks) {
    // Setting a hook returns the one it replaces. The old hooks are kept so that the end of the
    // test can put them back.
    const LibraryLinks before = set_library_links({});
    const LibraryLookup market_before = set_library_lookup({});
    install_library_lookups();
    // Without an index the hooks still answer: a lookup finds nothing, and a link falls back to
    // the escaped name.
    EXPECT_EQ(library_lookup("systems", "J105443"), std::nullopt) << "nothing built yet";
    EXPECT_EQ(library_link_or_text("wh", "B<274"), "B&lt;274");

    put_library_index(index);
    EXPECT_EQ(library_lookup("systems", "j105443"), "/library?v=systems&p=J105443");
    EXPECT_EQ(library_link_or_text("wh", "B274"), R"(<a href="/library?v=wh&p=B274" title="Open in the Library">B274</a>)");
    auto gas = library_index_lookup("Barren Perimeter Reservoir");
    ASSERT_TRUE(gas);
    // The same gas as from library_site_gas_in, but in the wormhole page's own type and without
    // the site's name.
    EXPECT_EQ(*gas, (std::vector<SiteGas>{{3000, "Fullerite-C50"}, {1500, "Fullerite-C60"}}));
    EXPECT_EQ(library_entry_for_ore("Compressed Veldspar"), "/library?v=ore&p=Veldspar");
    EXPECT_EQ(library_find("veld", kLibraryFindLimit).size(), 1u);
    // One call does two things: it puts the old market hook back and hands over the installed one,
    // which is then called directly.
    const LibraryLookup market = set_library_lookup(market_before);
    ASSERT_TRUE(market);
    EXPECT_EQ(market("Blue Ice"), "/library?v=ice&p=Blue%20Ice");

    // The hooks belong to the process, not to the fixture, so the destructor does not undo them.
    set_library_links(before);
    set_library_entry_for_ore({});
}

}  // namespace
}  // namespace vantrel::app
