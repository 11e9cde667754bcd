/*
 * Drives the library's refresh from end to end: update_library decides whether the wiki is due,
 * reads it in listings and batches of pages, and rebuilds the lists when something they were made
 * from has moved. A fake wiki records each request, a fake clock records the waits, and the tests
 * compare those with the rows and kept values in the database. Most tests call update_library
 * directly; some go through run_library_refresh or start_library_refresh to check the running
 * flag, the status text and the thread. The teardown has to end that thread before the shared
 * state is reset.
 */
#include "app/library/library_refresh.hpp"

#include "app/library/library_index.hpp"
#include "app/library/library_status.hpp"
#include "app/library/library_store.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/wiki_fake.hpp"
#include "tests/support/work_gate.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using test::FakeReply;
using test::WikiCall;

// The half second must survive in the kept times, which are compared as exact texts such as
// 1750000000.5.
constexpr double kNow = 1'750'000'000.5;
constexpr double kHour = 3'600;

// One row of the pages table without its title, which is the key of the map that pages() returns.
struct StoredPage {
    int64_t rev;
    std::string edited, text;
    bool operator==(const StoredPage&) const = default;
};

class LibraryRefreshTest : public ::testing::Test {
protected:
    test::HttpFake services;   // ESI and Fuzzwork: no answer the refresh needs
    test::EsiTestEnv env{services.base_url()};
    test::WikiFake wiki;
    test::FakePageClock clock{kNow};
    core::DbConn db;

    LibraryRefreshTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), services.base_url());
        env.home().set_env(std::string(kWikiBaseVar), wiki.base_url());
        reset_prices_for_tests();
        reset_library_index_for_tests();
        // The status text is shared by the process, so a text from an earlier test would otherwise
        // still stand.
        set_library_status_text({});
        // Opening the star map creates it, empty. Without it each rebuild would fail because there
        // is no star map to read.
        EXPECT_TRUE(core::open_universe_db(core::universe_db_path()));
        auto opened = open_library_db();
        EXPECT_TRUE(opened) << opened.error().text;
        if (opened) db = std::move(*opened);
    }
    // The wiki stops first, so a refresh still running can't go on reading from it. Then its
    // thread is joined, for at most 20 seconds, before the services and the shared state it uses
    // are taken away.
    ~LibraryRefreshTest() override {
        wiki.http.stop();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
        services.stop();
        reset_prices_for_tests();
        reset_library_index_for_tests();
        set_library_status_text({});
    }

    void put(std::string_view key, std::string_view value) { ASSERT_TRUE(library_kept_put(db, key, value)); }
    std::optional<std::string> kept(std::string_view key) { return library_kept_text(db, key); }
    void sql(std::string_view text) { ASSERT_TRUE(db.exec(text)) << text; }
    // Prices read a moment ago, so the rebuild asks no service for them.
    void fresh_prices() { put(kKeptPrices, fmt::format(R"({{"at":{},"averages":{{}},"bids":{{}}}})", kNow - 100)); }
    // A built Library, current with what it was made from.
    void built_and_current(double wiki_at, double tried) {
        put(kKeptLists, "the lists before");
        put(kKeptWikiAt, library_time_text(wiki_at));
        put(kKeptWikiTried, library_time_text(tried));
        fresh_prices();
        // Has to come last: the made-from text is worked out from the wiki time and the prices put
        // in above.
        put(kKeptMadeFrom, library_made_from(db));
    }

    std::map<std::string, StoredPage> pages() {
        std::map<std::string, StoredPage> out;
        auto st = db.prepare("SELECT title, rev, edited, text FROM pages");
        EXPECT_TRUE(st);
        core::for_each_row(*st, [&](core::Stmt& r) { out[r.col_text(0)] = {r.col_int(1), r.col_text(2), r.col_text(3)}; });
        return out;
    }
    // A set, so the tests don't depend on the order in which the rows were stored.
    std::set<std::pair<std::string, std::string>> members() {
        std::set<std::pair<std::string, std::string>> out;
        auto st = db.prepare("SELECT category, title FROM members");
        EXPECT_TRUE(st);
        core::for_each_row(*st, [&](core::Stmt& r) { out.emplace(r.col_text(0), r.col_text(1)); });
        return out;
    }
    // Includes the requests that continue a long list, in the order they arrived.
    std::vector<WikiCall> listings_of(std::string_view category) {
        std::vector<WikiCall> out;
        for (auto& c : wiki.calls())
            if (c.listing() && c.category() == category) out.push_back(std::move(c));
        return out;
    }
    bool logged(std::string_view line) const {
        const auto lines = env.log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Turns a success into a word, so one comparison covers both the outcome and the wording of an
    // error.
    static std::string text_of(const Status& s) { return s ? "success" : s.error().text; }
};

// A guide the guides list keeps.
std::string guide_text() {
    std::string text = "== Getting started ==\n";
    for (int i = 0; i < 12; ++i) text += "Scan the site down, warp in and work through the containers one by one.\n";
    return text;
}

// Three digits with leading zeros make the order of the texts the order of the numbers, up to 1000
// titles.
std::vector<std::string> numbered(std::string_view stem, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(fmt::format("{} {:03}", stem, i));
    return out;
}

TEST_F(LibraryRefreshTest, AFirstRunBuildsThenReadsTheWikiThenBuildsAgain) {
    wiki.page("Hacking", 7, guide_text());
    wiki.page("Sleeper Cache", 11, "== Rooms ==\nthree rooms");
    wiki.list("Guides", {"Hacking"});
    wiki.list("Wormhole sites", {"Sleeper Cache"});
    bool built_before_asking = false;
    // Returning nothing lets the fake wiki answer as usual; this hook only looks. Its own
    // connection sees just what has been committed by the time of the first request.
    wiki.intercept([&](const WikiCall&, size_t index) -> std::optional<FakeReply> {
        if (index == 0) {
            auto other = open_library_db();
            built_before_asking = other && library_kept_text(*other, kKeptLists).has_value();
        }
        return std::nullopt;
    });

    ASSERT_TRUE(update_library(false));
    EXPECT_TRUE(built_before_asking) << "an empty file is built before the wiki is asked";

    const std::vector<WikiCall> calls = wiki.calls();
    // One listing for each category, one request for the revisions of the fixed pages, and one for
    // the texts that are new.
    ASSERT_EQ(calls.size(), kLibraryCategoryCount + 2);
    // Listings ask for revision ids and no text, which is enough to tell what changed.
    EXPECT_EQ(calls[0].body,
              "format=json&formatversion=2&maxlag=5&action=query&generator=categorymembers&gcmtitle=Category%3ADED+"
              "Complexes&gcmnamespace=0&gcmlimit=50&prop=revisions&rvprop=ids");
    for (size_t p = 0; p < kLibraryCategoryCount; ++p) {
        EXPECT_EQ(calls[p].category(), kLibraryCategories[p]);
        EXPECT_EQ(calls[p].status, fmt::format("Looking for changes: list {} of 23", p + 1));
    }
    // These 14 titles are asked for whatever the categories hold. They go in one request, joined
    // by an escaped "|".
    EXPECT_EQ(calls[23].body,
              "format=json&formatversion=2&maxlag=5&action=query&titles=Abyssal+Deadspace%7CAsteroids+and+ore%7CGas+"
              "cloud+harvesting%7CHacking%7CIce+harvesting%7CIncursions%7CMoon+mining%7CPlanetary+Industry%7CPochven%"
              "7CProbe+scanning%7CRelic+and+data+sites%7CReprocessing%7CWormholes%7CTemplate%3ANpcwh&prop=revisions&"
              "rvprop=ids");
    // Hacking is both listed and one of the fixed pages, but its text is fetched once. The fixed
    // pages this wiki doesn't have aren't asked for again.
    EXPECT_EQ(calls[24].titles(), (std::vector<std::string>{"Hacking", "Sleeper Cache"}));
    EXPECT_EQ(calls[24].value("rvprop"), "ids|timestamp|content");
    EXPECT_EQ(calls[24].value("rvslots"), "main");
    EXPECT_EQ(calls[24].status, "Reading the EVE University wiki: 0 of 2 pages");
    // Every request waited 250 ms of its own, and nothing else did.
    EXPECT_EQ(clock.sleeps(), std::vector<double>(calls.size(), 0.25));
    // The clock moves by the waits alone, so the requests are exactly a quarter of a second apart.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].at - calls[i - 1].at, 0.25);

    EXPECT_EQ(pages(), (std::map<std::string, StoredPage>{{"Hacking", {7, "2025-05-01", guide_text()}},
                                                          {"Sleeper Cache", {11, "2025-05-01", "== Rooms ==\nthree rooms"}}}));
    EXPECT_EQ(members(), (std::set<std::pair<std::string, std::string>>{{"Guides", "Hacking"},
                                                                         {"Wormhole sites", "Sleeper Cache"}}));
    EXPECT_EQ(kept(kKeptWikiTried), "1750000000.5");
    // Both times are those of the start: the 25 waits add up to 6.25 seconds, and none of that
    // shows here.
    EXPECT_EQ(kept(kKeptWikiAt), "1750000000.5");
    EXPECT_EQ(kept(kKeptMadeFrom), library_made_from(db)) << "built again once wiki_at moved";
    EXPECT_NE(kept(kKeptLists)->find(R"(["Hacking",)"), std::string::npos) << *kept(kKeptLists);
    EXPECT_TRUE(logged("INFO vantrel::library: Library: 2 wiki pages read"));
    // Called directly, update_library leaves the text of its last step standing. Clearing it after
    // a success is the work of the background run.
    EXPECT_EQ(library_status_text(), "Checking everything against CCP's data");
}

TEST_F(LibraryRefreshTest, LongListsFollowTheContinuationAndPagesComeFiftyAtATime) {
    const std::vector<std::string> titles = numbered("Angel Den", 120);
    // The revision tells the pages apart: "Angel Den 077" has to come back with 1077.
    for (size_t i = 0; i < titles.size(); ++i) wiki.page(titles[i], 1000 + int64_t(i), "text " + titles[i]);
    wiki.list("DED Complexes", titles);
    ASSERT_TRUE(update_library(true));

    const auto listed = listings_of("DED Complexes");
    // With at most 50 members to a request, 120 titles take three.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_TRUE(listed[0].body.ends_with("&rvprop=ids")) << listed[0].body;
    // The continuation's members in byte order of their names, after the fixed pairs.
    EXPECT_TRUE(listed[1].body.ends_with("&rvprop=ids&continue=gcmcontinue%7C%7C&gcmcontinue=50")) << listed[1].body;
    EXPECT_TRUE(listed[2].body.ends_with("&rvprop=ids&continue=gcmcontinue%7C%7C&gcmcontinue=100")) << listed[2].body;

    const auto fetched = wiki.content_calls();
    ASSERT_EQ(fetched.size(), 3u);
    const std::vector<size_t> sizes = {fetched[0].titles().size(), fetched[1].titles().size(), fetched[2].titles().size()};
    EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
    EXPECT_EQ(fetched[0].titles().front(), "Angel Den 000");
    EXPECT_EQ(fetched[2].titles().back(), "Angel Den 119");
    // The status counts the pages of the batches already done, so the first says 0 and the last
    // 100, never 120.
    EXPECT_EQ(fetched[0].status, "Reading the EVE University wiki: 0 of 120 pages");
    EXPECT_EQ(fetched[1].status, "Reading the EVE University wiki: 50 of 120 pages");
    EXPECT_EQ(fetched[2].status, "Reading the EVE University wiki: 100 of 120 pages");
    EXPECT_EQ(pages().size(), 120u);
    EXPECT_EQ(pages().at("Angel Den 077"), (StoredPage{1077, "2025-05-01", "text Angel Den 077"}));
    EXPECT_EQ(members().size(), 120u);
    EXPECT_TRUE(logged("INFO vantrel::library: Library: 120 wiki pages read"));
}

TEST_F(LibraryRefreshTest, AContinuationThatDoesntMoveOnFailsTheReadAndChangesNothing) {
    struct Case {
        const char* name;
        const char* continuation;
        size_t requests;   // of the stuck category
    };
    // Repeated pairs can only be noticed on the second answer, hence two requests. A continuation
    // holding nothing but a number gives no usable pair, so the first answer already ends the
    // read.
    const Case cases[] = {
        {"the same pairs again", R"({"continue":"gcmcontinue||","gcmcontinue":"page|41|7"})", 2},
        {"only a number", R"({"offset":50})", 1},
    };
    for (const Case& c : cases) {
        // Each case starts from one old page and its listing, so the checks can tell whether a
        // failed read touched them.
        sql("DELETE FROM kept; DELETE FROM pages; DELETE FROM members;"
            "INSERT INTO pages VALUES ('Old Guide', 1, '2020-01-01', 'old');"
            "INSERT INTO members VALUES ('Guides', 'Old Guide')");
        // A read 25 hours old, last tried 2 hours ago, is due without being forced.
        built_and_current(kNow - 25 * kHour, kNow - 2 * kHour);
        // The waits of the case before moved the clock on.
        clock.set_now(kNow);
        wiki.clear_calls();
        wiki.intercept([&](const WikiCall& call, size_t) -> std::optional<FakeReply> {
            if (!call.listing() || call.category() != "Unrated Complexes") return std::nullopt;
            return FakeReply::json(200, fmt::format(R"({{"continue":{},"query":{{"pages":[)"
                                                    R"({{"title":"Drone Den","revisions":[{{"revid":4}}]}}]}}}})",
                                                    c.continuation));
        });
        EXPECT_EQ(text_of(update_library(false)),
                  "The EVE University wiki didn't answer: the list Category:Unrated Complexes doesn't move on")
            << c.name;
        EXPECT_EQ(listings_of("Unrated Complexes").size(), c.requests) << c.name;
        // The extra one is the listing of the category that comes first; none of the later
        // categories are asked.
        EXPECT_EQ(wiki.calls().size(), 1 + c.requests) << c.name << ": the read stops there";
        EXPECT_EQ(members(), (std::set<std::pair<std::string, std::string>>{{"Guides", "Old Guide"}})) << c.name;
        EXPECT_EQ(pages().size(), 1u) << c.name;
        EXPECT_EQ(kept(kKeptWikiAt), library_time_text(kNow - 25 * kHour)) << c.name;
        // The time of the try moves although the read failed, which keeps the next refresh from
        // asking again within the hour. The time of the last good read stays.
        EXPECT_EQ(kept(kKeptWikiTried), library_time_text(kNow)) << c.name;
    }
}

TEST_F(LibraryRefreshTest, TheWikiIsReadOnceADayAndTriedAgainAfterAnHour) {
    struct Case {
        const char* name;
        std::optional<std::string> wiki_at, tried;
        bool force, read;
    };
    // Two limits have to be met together: a day since the last good read and an hour since the
    // last try. Both are met at exactly 24 hours and 1 hour. Forcing skips both, even a minute
    // after a try. The text "nan" counts as 0 like any unreadable time, so it can't block the read
    // for good.
    const Case cases[] = {
        {"2 h since the read", library_time_text(kNow - 2 * kHour), std::nullopt, false, false},
        {"2 h, forced", library_time_text(kNow - 2 * kHour), library_time_text(kNow - 60), true, true},
        {"25 h, tried 30 min ago", library_time_text(kNow - 25 * kHour), library_time_text(kNow - 0.5 * kHour), false,
         false},
        {"25 h, tried 61 min ago", library_time_text(kNow - 25 * kHour), library_time_text(kNow - 61 * 60), false, true},
        {"exactly a day and an hour", library_time_text(kNow - 24 * kHour), library_time_text(kNow - kHour), false,
         true},
        {"never read", std::nullopt, std::nullopt, false, true},
        {"unreadable times count as 0", "yesterday", "nan", false, true},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM kept");
        put(kKeptLists, "{}");
        fresh_prices();
        if (c.wiki_at) put(kKeptWikiAt, *c.wiki_at);
        if (c.tried) put(kKeptWikiTried, *c.tried);
        const auto tried_before = kept(kKeptWikiTried);
        clock.set_now(kNow);
        wiki.clear_calls();
        EXPECT_TRUE(update_library(c.force)) << c.name;
        EXPECT_EQ(!wiki.calls().empty(), c.read) << c.name;
        // A refresh that doesn't ask the wiki leaves the time of the last try alone, whether there
        // was one or not.
        EXPECT_EQ(kept(kKeptWikiTried), c.read ? library_time_text(kNow) : tried_before) << c.name;
    }
}

TEST_F(LibraryRefreshTest, TheLibraryIsBuiltAgainOnlyWhenWhatItWasMadeFromMoved) {
    struct Case {
        const char* name;
        std::optional<std::string> prices;     // in place of fresh ones, the made-from kept current
        std::optional<std::string> made_from;  // in place of the current one ("" removes it)
        bool force, rebuilt;
    };
    // The day of the prices is tested half a second to each side. Cutting kNow to whole seconds
    // makes the first age 86400.5 seconds, which is too old; the other is 86399.5 and still good.
    // Prices whose time can't be read count as old.
    const Case cases[] = {
        {"nothing moved", std::nullopt, std::nullopt, false, false},
        {"prices a day old", fmt::format(R"({{"at":{}}})", int64_t(kNow) - 86'400), std::nullopt, false, true},
        {"prices just under a day old", fmt::format(R"({{"at":{}}})", kNow - 86'399.5), std::nullopt, false, false},
        {"prices without a time", R"({"at":"today"})", std::nullopt, false, true},
        {"prices that aren't JSON", "at 5", std::nullopt, false, true},
        {"made from another release", std::nullopt, "1 other 1 2", false, true},
        {"no made-from", std::nullopt, "", false, true},
        {"forced", std::nullopt, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM kept");
        // Both times lie 2 hours back, so the wiki isn't due, and only the forced case reads it.
        built_and_current(kNow - 2 * kHour, kNow - 2 * kHour);
        if (c.prices) {
            put(kKeptPrices, *c.prices);
            // Worked out again with the new prices, so that their age is the only reason left for
            // a rebuild.
            put(kKeptMadeFrom, library_made_from(db));
        }
        if (c.made_from && c.made_from->empty()) sql("DELETE FROM kept WHERE key = 'made_from'");
        else if (c.made_from) put(kKeptMadeFrom, *c.made_from);
        // A rebuild writes its own status text, so this word survives only if there was none.
        set_library_status_text("before");
        EXPECT_TRUE(update_library(c.force)) << c.name;
        EXPECT_EQ(library_status_text() == "before", !c.rebuilt) << c.name << ": " << library_status_text();
        EXPECT_EQ(kept(kKeptLists) == "the lists before", !c.rebuilt) << c.name;
    }
}

TEST_F(LibraryRefreshTest, PastContentIsNeitherFetchedNorKeptButTheExtraPagesAlwaysAre) {
    // Old Belt is stored at an older revision, Gone is no longer in any list, and Same is stored
    // at the revision the wiki has.
    sql("INSERT INTO pages VALUES ('Old Belt', 3, '2019-01-01', 'belt'), ('Gone', 2, '2019-01-01', 'gone'),"
        "('Same', 9, '2024-01-01', 'same text');"
        "INSERT INTO members VALUES ('Ore sites', 'Gone')");
    wiki.page("Old Belt", 4, "belt, newer");
    // The wiki's text differs from the stored one at the same revision, so a needless fetch would
    // show in the table.
    wiki.page("Same", 9, "same text, never asked for");
    wiki.page("Template:Npcwh", 5, "{{#switch:}}");
    wiki.page("Hacking", 6, guide_text());
    wiki.list("Ore sites", {"Old Belt", "Same"});
    wiki.list("Past content", {"Old Belt"});
    // This template sits in a category of outdated pages and is fetched all the same, because it
    // is one of the fixed pages.
    wiki.list("Deprecated pages", {"Template:Npcwh"});
    ASSERT_TRUE(update_library(true));

    std::vector<std::string> fetched;
    for (const WikiCall& c : wiki.content_calls())
        for (auto& t : c.titles()) fetched.push_back(t);
    EXPECT_EQ(fetched, (std::vector<std::string>{"Hacking", "Template:Npcwh"}));
    const auto stored = pages();
    // Being listed as past content removes a page already stored, although Ore sites still names
    // it. Gone is removed because nothing names it any more.
    EXPECT_FALSE(stored.contains("Old Belt"));
    EXPECT_FALSE(stored.contains("Gone"));
    EXPECT_EQ(stored.at("Same"), (StoredPage{9, "2024-01-01", "same text"}));
    EXPECT_EQ(stored.at("Template:Npcwh"), (StoredPage{5, "2025-05-01", "{{#switch:}}"}));
    // The listings are kept as the wiki gave them, including the page whose text was dropped. The
    // old row for Gone is replaced with the rest.
    EXPECT_EQ(members(), (std::set<std::pair<std::string, std::string>>{{"Ore sites", "Old Belt"},
                                                                         {"Ore sites", "Same"},
                                                                         {"Past content", "Old Belt"},
                                                                         {"Deprecated pages", "Template:Npcwh"}}));
}

TEST_F(LibraryRefreshTest, NothingChangedMeansNoContentRequest) {
    sql("INSERT INTO pages VALUES ('Same', 9, '2024-01-01', 'same text')");
    wiki.page("Same", 9, "same text");
    wiki.list("Ore sites", {"Same"});
    ASSERT_TRUE(update_library(true));
    EXPECT_TRUE(wiki.content_calls().empty());
    // The last request is the one for the fixed pages, which has no status of its own and still
    // shows that of the last listing.
    EXPECT_EQ(wiki.calls().back().status, "Looking for changes: list 23 of 23");
    EXPECT_TRUE(logged("INFO vantrel::library: Library: 0 wiki pages read"));
    // A read that found nothing new is a good read, so the day starts again.
    EXPECT_EQ(kept(kKeptWikiAt), library_time_text(kNow));
}

// A page that suddenly shrinks this far keeps its stored text and only takes the new revision.
TEST_F(LibraryRefreshTest, ANewRevisionUnderATenthOfALongStoredTextKeepsTheText) {
    struct Case {
        const char* title;
        std::string stored, fetched;
        bool kept;
    };
    auto times = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The stored text has to be longer than 400 characters, and the new one shorter than a tenth
    // rounded down: a tenth of 401 is 40, so 39 keeps the old text and 40 replaces it. Lengths
    // count characters, not bytes. In case G the 60 new ones take 240 bytes but are still fewer
    // than 100.
    const Case cases[] = {
        {"A 1000, new 99", times("x", 1000), times("y", 99), true},
        {"B 1000, new 100", times("x", 1000), times("y", 100), false},
        {"C 400, new 1", times("x", 400), "y", false},
        {"D 401, new 39", times("x", 401), times("y", 39), true},
        {"E 401, new 40", times("x", 401), times("y", 40), false},
        {"F 1000 characters of two bytes, new 60 of them", times("é", 1000), times("é", 60), true},
        {"G 1000 of one byte, new 60 of four bytes", times("x", 1000), times("\xF0\x9F\x98\x80", 60), true},
    };
    std::vector<std::string> titles;
    for (const Case& c : cases) {
        auto st = db.prepare(kPagePutSql);
        ASSERT_TRUE(st);
        // Stored at revision 1 while the wiki has 2, so each page is fetched.
        st->bind(1, c.title).bind(2, int64_t{1}).bind(3, "2020-01-01").bind(4, c.stored);
        ASSERT_TRUE(st->run());
        wiki.page(c.title, 2, c.fetched);
        titles.push_back(c.title);
    }
    wiki.list("Ore sites", titles);
    ASSERT_TRUE(update_library(true));
    const auto stored = pages();
    for (const Case& c : cases) {
        // A kept text also keeps its date, but the revision moves to 2, so the same short text
        // isn't fetched again next time.
        const StoredPage want = c.kept ? StoredPage{2, "2020-01-01", c.stored} : StoredPage{2, "2025-05-01", c.fetched};
        EXPECT_EQ(stored.at(c.title), want) << c.title;
    }
}

TEST_F(LibraryRefreshTest, AWikiFailureInTheSecondBatchKeepsTheFirstAndTheListingsAsTheyWere) {
    sql("INSERT INTO pages VALUES ('Old Guide', 1, '2020-01-01', 'old');"
        "INSERT INTO members VALUES ('Guides', 'Old Guide')");
    built_and_current(kNow - 25 * kHour, kNow - 2 * kHour);
    const std::vector<std::string> titles = numbered("Blood Den", 120);
    for (const auto& t : titles) wiki.page(t, 5, "text");
    wiki.list("DED Complexes", titles);
    size_t contents = 0;
    wiki.intercept([&](const WikiCall& call, size_t) -> std::optional<FakeReply> {
        // The first batch of 50 pages has been answered by now, and the failure hits the second of
        // three.
        if (call.contents() && ++contents == 2) return FakeReply::text(404, "gone");
        return std::nullopt;
    });

    // run_library_refresh is called here on the test's own thread, without the start that normally
    // sets the flag. Setting it by hand shows that the run clears it, even after a failure.
    library_refresh_running() = true;
    run_library_refresh();
    constexpr std::string_view kFailure = "The EVE University wiki didn't answer: 404 Not Found";
    EXPECT_EQ(library_status_text(), kFailure);
    EXPECT_TRUE(logged(fmt::format("WARN vantrel::library: Library: {}", kFailure)));
    EXPECT_FALSE(library_refresh_running());

    // Each batch is stored as soon as it arrives, so a failure costs only the pages after it. The
    // listings wait for the whole read.
    const auto stored = pages();
    EXPECT_EQ(stored.size(), 51u) << "the first 50 and the old guide";
    EXPECT_TRUE(stored.contains("Blood Den 049"));
    EXPECT_FALSE(stored.contains("Blood Den 050"));
    EXPECT_EQ(members(), (std::set<std::pair<std::string, std::string>>{{"Guides", "Old Guide"}}));
    EXPECT_EQ(kept(kKeptWikiAt), library_time_text(kNow - 25 * kHour));
    EXPECT_EQ(kept(kKeptWikiTried), library_time_text(kNow));
    EXPECT_EQ(kept(kKeptLists), "the lists before") << "prices fresh and the made-from unchanged: no rebuild";
    // A 404 ends the read at once, with no second try and no third batch.
    EXPECT_EQ(wiki.content_calls().size(), 2u);
}

TEST_F(LibraryRefreshTest, AFileThatCantBeWrittenDuringTheReadIsWordedAsAWriteFailure) {
    wiki.page("Hacking", 6, guide_text());
    wiki.list("Guides", {"Hacking"});
    // Everything is current except the wiki, so no rebuild reads the pages table before the wiki
    // is asked.
    built_and_current(kNow - 25 * kHour, kNow - 2 * kHour);
    // The batch's statements fail: the table went away while the pages were asked for.
    wiki.intercept([&](const WikiCall& call, size_t) -> std::optional<FakeReply> {
        if (call.contents()) {
            auto other = open_library_db();
            // Renaming through a second connection works only because the refresh holds no write
            // lock while it waits for the wiki.
            EXPECT_TRUE(other && other->exec("ALTER TABLE pages RENAME TO pages_away"));
        }
        return std::nullopt;
    });
    const Status got = update_library(false);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text.starts_with("The Library's file can't be written: ")) << got.error().text;
    EXPECT_TRUE(got.error().text.find("no such table: pages") != std::string::npos) << got.error().text;
    EXPECT_EQ(kept(kKeptWikiAt), library_time_text(kNow - 25 * kHour));
    EXPECT_TRUE(members().empty()) << "the listings are written only with the whole read";
}

TEST_F(LibraryRefreshTest, ABatchLandsWholeOrNotAtAll) {
    built_and_current(kNow - 25 * kHour, kNow - 2 * kHour);
    const std::vector<std::string> titles = numbered("Angel Den", 3);
    for (const auto& t : titles) wiki.page(t, 5, "text");
    wiki.list("DED Complexes", titles);
    // The second of three pages is refused, so one insert of the batch has already succeeded when
    // the failure comes.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON pages WHEN NEW.title = 'Angel Den 001' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(text_of(update_library(false)), "The Library's file can't be written: refused");
    EXPECT_TRUE(pages().empty()) << "the page before the refused one went back too";
    EXPECT_TRUE(members().empty());
    EXPECT_EQ(kept(kKeptWikiAt), library_time_text(kNow - 25 * kHour));
}

TEST(LibraryPageRecords, TakeTheKeptRevisionOnlyWhenItIsAWholeNumber) {
    // The revisions are JSON values because a stored one need not be a number.
    const StoredRevisions kept = {
        {"Seven", 7}, {"Text", "7"}, {"Real", 7.5}, {"Negative", -3}, {"Null", nullptr},
        {"Largest", json::value(uint64_t{18446744073709551615u})},
    };
    const std::vector<std::string> titles = {"Seven", "Text", "None", "Real", "Negative", "Null", "Largest", "Seven"};
    std::vector<std::tuple<std::string, bool, uint64_t>> got;
    for (const LibraryPageRecord& r : library_page_records(titles, kept)) got.emplace_back(r.title, r.text.has_value(), r.rev);
    // Whatever isn't a whole number from 0 up becomes revision 0, so it can't pass for the one the
    // wiki has. The largest unsigned 64-bit number comes through unharmed. A title given twice
    // makes two records, and no record has a text yet.
    const std::vector<std::tuple<std::string, bool, uint64_t>> want = {
        {"Seven", false, 7}, {"Text", false, 0},     {"None", false, 0},
        {"Real", false, 0},  {"Negative", false, 0}, {"Null", false, 0},
        {"Largest", false, 18446744073709551615u},   {"Seven", false, 7},
    };
    EXPECT_EQ(got, want);
}

TEST_F(LibraryRefreshTest, AStoredRevOfTheWrongKindIsFetchedAgainAndStillDroppedWhenUnwanted) {
    // SQLite keeps a text in a number column if it can't turn it into a number, so such rows can
    // exist.
    sql("INSERT INTO pages VALUES ('Wanted', 'seven', '2020-01-01', 'old'), ('Unwanted', 'six', '2020-01-01', 'x')");
    wiki.page("Wanted", 7, "new");
    wiki.list("Ore sites", {"Wanted"});
    ASSERT_TRUE(update_library(true));
    // The unreadable revision of Wanted is replaced by 7, and that of Unwanted doesn't save it
    // from being removed.
    EXPECT_EQ(pages(), (std::map<std::string, StoredPage>{{"Wanted", {7, "2025-05-01", "new"}}}));
}

TEST_F(LibraryRefreshTest, ARefreshStartedTwiceRunsOnceAndAnotherStartsOnceItEnded) {
    fresh_prices();
    test::WorkGate gate;
    // Holds the run at its first request, so the two further starts are sure to meet it while it
    // is under way.
    wiki.intercept([&](const WikiCall&, size_t index) -> std::optional<FakeReply> {
        if (index == 0) gate.wait();
        return std::nullopt;
    });
    start_library_refresh();
    EXPECT_TRUE(library_refresh_running());
    start_library_refresh();
    start_library_refresh();
    // The run has to be over when this returns, since the checks below read its results without
    // joining the thread.
    gate.let_through();
    EXPECT_FALSE(library_refresh_running());
    EXPECT_EQ(listings_of("DED Complexes").size(), 1u);
    EXPECT_EQ(library_status_text(), "") << "a run that succeeded leaves no text";

    // Two days on, the read is due again by both limits, so a second listing shows that the new
    // start did run.
    clock.advance(2 * 86'400);
    start_library_refresh();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
    EXPECT_EQ(listings_of("DED Complexes").size(), 2u);
}

TEST_F(LibraryRefreshTest, AThreadThatCantStartClearsTheFlagAndSaysWhy) {
    // With the shutdown asked for, no thread can be started, and that is the failure wanted here.
    request_shutdown();
    start_library_refresh();
    // Taken back before the checks, so that not even a failing one leaves the process in its
    // stopping state.
    reset_shutdown_for_tests();
    constexpr std::string_view kText = "Library: couldn't start the update: the program is stopping";
    EXPECT_FALSE(library_refresh_running());
    EXPECT_EQ(library_status_text(), kText);
    EXPECT_TRUE(logged(fmt::format("WARN vantrel::library: {}", kText)));
    // The start failed before any work was done on the test's own thread.
    EXPECT_TRUE(wiki.calls().empty());
}

TEST_F(LibraryRefreshTest, ARunThatThrowsIsAFailedRunWithItsMessage) {
    // set_page_clock hands back the clock it replaces, here the fixture's fake one, which is put
    // back right after the run.
    const PageClock before = set_page_clock({.unix_now = []() -> double { throw std::runtime_error("the clock broke"); }});
    library_refresh_running() = true;
    // The exception must not leave this call: on a background thread it would end the program. Its
    // message becomes the status text and the logged warning instead.
    run_library_refresh();
    set_page_clock(before);
    EXPECT_FALSE(library_refresh_running());
    EXPECT_EQ(library_status_text(), "the clock broke");
    EXPECT_TRUE(logged("WARN vantrel::library: Library: the clock broke"));
}

}  // namespace
}  // namespace vantrel::app
