/*
 * Tests the cache of EVE data in static_cache.db: the ttl table for entries that expire, the
 * static table for bodies and names kept without an expiry, and the connection that serves both.
 * Each test gets a fake HTTP server, a temporary home, a client and an open cache, so it can count
 * which lookups went on to ESI. Results are checked through the cache's own calls and through
 * separate connections, which stand for other programs using the file. The last tests cover many
 * threads, a file changed or replaced from outside and a path that can't be opened.
 */
#include "core/esi/static_cache.hpp"

#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "base/json_text.hpp"
#include "core/esi/request_tracker.hpp"
#include "base/siphash.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::core {
namespace {

namespace json = boost::json;
using test::EsiTempHome;
using test::FakeReply;
using test::FakeRequest;
using test::HttpFake;

// Stands for a page being built: while it lives, this thread's slot holds its tracker. The members
// are initialised in declaration order, so tracker has to stay above scope, which copies it.
struct Tracked {
    explicit Tracked(TrackMode mode) : tracker(std::make_shared<RequestTracker>()), scope(std::make_pair(tracker, mode)) {}
    TrackerHandle tracker;
    TrackScope scope;
};

std::string text(const json::value& v) { return json_compact(v); }

// The order of the members matters: the server must be up before env takes its address, and env
// must have set up the home before the client and the cache are opened from it. Destruction runs
// the other way round.
class StaticCacheTest : public ::testing::Test {
protected:
    HttpFake fake;
    EsiTempHome env{fake.base_url()};
    EsiClient client = esi_client().value();
    StaticCache cache = open_static_cache();

    // One statement against the file, as another reader of the cache would run it.
    std::vector<std::vector<std::string>> rows(std::string_view sql) {
        // A new connection for each call sees only what has been committed, not what the cache's
        // own connection may still hold.
        auto db = open_connection(cache.path);
        EXPECT_TRUE(db) << db.error().text;
        auto st = db->prepare(sql);
        EXPECT_TRUE(st) << st.error().text;
        std::vector<std::vector<std::string>> out;
        while (true) {
            auto r = st->step();
            // An error ends the loop like the last row does, so it shows up as missing rows in the
            // comparison.
            if (!r || !*r) break;
            std::vector<std::string> row;
            // Every column is read as text, which is why counts are compared with strings such as
            // "2000".
            for (int i = 0; i < st->column_count(); ++i) row.push_back(st->col_text(i));
            out.push_back(std::move(row));
        }
        return out;
    }
    // Changes the file behind the cache's back; to the cache it is another connection's commit.
    // ASSERT_TRUE leaves only this helper, so after a failure the calling test still runs on.
    void exec(std::string_view sql) {
        auto db = open_connection(cache.path);
        ASSERT_TRUE(db) << db.error().text;
        auto r = db->exec(sql);
        ASSERT_TRUE(r) << r.error().text;
    }
};

TEST_F(StaticCacheTest, TheFileHasTheLayoutItsOtherReadersRelyOn) {
    EXPECT_EQ(cache.path, config()->static_cache_file);
    EXPECT_EQ(cache.path.filename(), "static_cache.db");
    EXPECT_TRUE(fs::exists(cache.path));
    // WAL mode is recorded in the file itself, so even a new connection reports it.
    EXPECT_EQ(rows("PRAGMA journal_mode"), (std::vector<std::vector<std::string>>{{"wal"}}));
    // Each column reads name|type|primary key|NOT NULL: "key|TEXT|1|1" is the key, "body|TEXT|0|1"
    // an ordinary column that refuses NULL.
    const std::pair<std::string, std::vector<std::string>> tables[] = {
        {"static", {"key|TEXT|1|1", "body|TEXT|0|1", "fetched_at|REAL|0|1"}},
        {"meta", {"key|TEXT|1|1", "value|TEXT|0|1"}},
        {"ttl", {"key|TEXT|1|1", "body|TEXT|0|1", "expires|REAL|0|1"}},
    };
    for (const auto& [table, want] : tables) {
        SCOPED_TRACE(table);
        // The query below quotes "notnull" because NOTNULL is an SQLite operator. SQLite reports 0
        // there for a TEXT primary key not declared NOT NULL, so OR pk turns it into 1.
        std::vector<std::string> got;
        // name, type, part of the primary key, NOT NULL (the key is NOT NULL by being the key)
        for (const auto& r : rows(fmt::format("SELECT name, type, pk, \"notnull\" OR pk FROM pragma_table_info('{}')", table)))
            got.push_back(fmt::format("{}|{}|{}|{}", r[0], r[1], r[2], r[3]));
        EXPECT_EQ(got, want);
    }
}

// ---------------------------------------------------------------- ttl

TEST_F(StaticCacheTest, ATtlEntryIsFreshForItsLifetimeAndStaleOnlyWhereAllowed) {
    struct Case {
        std::string name;
        double later;
        std::optional<TrackMode> mode;
        bool found;
        bool stale;
    };
    // The entry lives 300 seconds and has ended at 300 itself, not a second later. From then on
    // only a page in AllowStale mode gets it, and its tracker is marked stale.
    const Case cases[] = {
        {"a second before it ends", 299, std::nullopt, true, false},
        {"the moment it ends", 300, std::nullopt, false, false},
        {"after it ends, outside a page", 301, std::nullopt, false, false},
        {"after it ends, on a page that may show old data", 301, TrackMode::AllowStale, true, true},
        {"after it ends, on a page that wants it fresh", 301, TrackMode::DemandFresh, false, false},
        {"at its end, on a page that may show old data", 300, TrackMode::AllowStale, true, true},
        {"while fresh, on a page", 10, TrackMode::DemandFresh, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a key of its own, since the clock keeps moving on and an earlier entry
        // would already be old.
        const std::string key = fmt::format("book:10000002:{}", ++n);
        const json::value value = json::parse(R"({"orders":[1,2,3],"region":"The Forge"})");
        ASSERT_TRUE(ttl_put(cache, key, value, 300));
        env.clock.advance(c.later);

        // The page starts after the put, because a put is noted in the tracker as well and would
        // fill seen even where the read finds nothing.
        std::optional<Tracked> page;
        if (c.mode) page.emplace(*c.mode);
        auto got = ttl_get(cache, key);
        ASSERT_TRUE(got) << got.error().text;
        EXPECT_EQ(got->has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(text(**got), text(value));
        }
        if (page) {
            std::lock_guard lock(page->tracker->lock);
            // In DemandFresh mode the ended entry is a plain miss: it is not noted, so stale stays
            // false and seen stays empty.
            EXPECT_EQ(page->tracker->stale, c.stale);
            EXPECT_EQ(page->tracker->seen.size(), c.found ? 1u : 0u);
        }
    }
}

TEST_F(StaticCacheTest, TtlNotesWhatThePageUsedInItsTracker) {
    Tracked page(TrackMode::DemandFresh);
    const double put_at = env.clock.now();
    // This put notes its expiry of put_at + 120 at once. The second put and the read bring put_at
    // + 600, but the earliest expiry never moves later, so 120 is what remains.
    ASSERT_TRUE(ttl_put(cache, "esi:status", json::parse(R"({"players":23456})"), 120));
    ASSERT_TRUE(ttl_put(cache, "esi:status", json::parse(R"({"players":34567})"), 600));
    auto got = ttl_get(cache, "esi:status");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(text(**got), R"({"players":34567})") << "the second put replaced the first";

    std::lock_guard lock(page.tracker->lock);
    EXPECT_EQ(page.tracker->earliest_expiry, put_at + 120);
    EXPECT_FALSE(page.tracker->stale);
    ASSERT_EQ(page.tracker->seen.size(), 1u);
    std::string framed = R"({"players":34567})";
    // The body is hashed with a closing 0xFF byte, unlike sip_hash_str, which puts the length in
    // front. The two give different fingerprints for the same body.
    framed.push_back('\xFF');
    EXPECT_EQ(page.tracker->seen.begin()->first, track_key_fingerprint("esi:status"));
    EXPECT_EQ(page.tracker->seen.begin()->second, siphash13(0, 0, framed));
}

// ---------------------------------------------------------------- static

TEST_F(StaticCacheTest, ManyKeysAreReadInChunksAndOnlyFoundKeysComeBack) {
    std::vector<std::pair<std::string, json::value>> entries;
    std::vector<std::string> keys;
    // 1,201 stored keys and a missing one after every fourth, from 0 to 1200, make 1,502 keys to
    // ask for. The gaps are spread over the whole list, so a mix-up between chunks would show.
    for (int i = 0; i < 1201; ++i) {
        entries.emplace_back(fmt::format("/universe/types/{}/", i), json::object{{"type_id", i}});
        keys.push_back(entries.back().first);
        if (i % 4 == 0) keys.push_back(fmt::format("/universe/types/{}/missing", i));
    }
    ASSERT_TRUE(static_put(cache.path, entries));
    auto found = static_get_many(cache.path, keys);
    ASSERT_EQ(found.size(), 1201u);
    for (const auto& [key, value] : entries) EXPECT_EQ(text(found.at(key)), text(value)) << key;

    // Neither the folder nor the file exists, so opening a connection here could leave a trace.
    const fs::path untouched = env.home().root() / "elsewhere" / "static_cache.db";
    EXPECT_TRUE(static_get_many(untouched, {}).empty());
    EXPECT_FALSE(fs::exists(untouched)) << "no keys: the file is not even opened";
}

TEST_F(StaticCacheTest, APutStopsAtTheFirstFailingEntryAndKeepsThoseBefore) {
    // The trigger makes SQLite refuse one key, a failure in the middle of the list that needs no
    // damage to the file.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON static WHEN NEW.key = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // A null value is passed over without a row and without an error. "bad" ends the put, so
    // "third" is never tried, while "first" is not rolled back.
    const std::vector<std::pair<std::string, json::value>> entries = {
        {"first", json::value(1)}, {"nothing", json::value(nullptr)}, {"bad", json::value(2)}, {"third", json::value(3)}};
    auto r = static_put(cache.path, entries);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "refused");
    EXPECT_EQ(rows("SELECT key, body FROM static ORDER BY key"), (std::vector<std::vector<std::string>>{{"first", "1"}}));
}

TEST_F(StaticCacheTest, ABodyThatIsNotJsonReadsAsNull) {
    // The expiry of 9e15 lies far ahead, so the ttl row counts as fresh and its body is what
    // decides the result.
    exec("INSERT INTO static VALUES ('/killmails/1/abc/', 'not json', 1.0);"
         "INSERT INTO ttl VALUES ('zkill:system:30000142', '{broken', 9e15);");
    auto stored = static_lookup(cache, "/killmails/1/abc/");
    // The row is found and its value is null, which is not the same as no row at all. Callers that
    // need content have to check for both.
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->is_null());
    auto ttl = ttl_get(cache, "zkill:system:30000142");
    ASSERT_TRUE(ttl && *ttl);
    EXPECT_TRUE((*ttl)->is_null());
}

TEST_F(StaticCacheTest, AFetchedRouteIsAskedForOnceAndFailuresLeaveNothing) {
    fake.reply("GET", "/universe/stations/60003760/", FakeReply::json(200, R"({"name":"Jita IV - Moon 4 - Caldari Navy Assembly Plant"})"));
    // The first round asks ESI and stores the body; the second is answered from the file, so the
    // count below stays at 1.
    for (int i = 0; i < 2; ++i) {
        auto got = static_fetch(cache, client, "/universe/stations/60003760/");
        ASSERT_TRUE(got) << esi_error_text(got.error());
        EXPECT_EQ(text(*got), R"({"name":"Jita IV - Moon 4 - Caldari Navy Assembly Plant"})");
    }
    EXPECT_EQ(fake.count("GET", "/universe/stations/60003760/"), 1u);
    auto stored = static_lookup(cache, "/universe/stations/60003760/");
    ASSERT_TRUE(stored);

    fake.reply("GET", "/universe/structures/1/", FakeReply::json(403, R"({"error":"Forbidden"})"));
    auto refused = static_fetch(cache, client, "/universe/structures/1/");
    ASSERT_FALSE(refused);
    EXPECT_EQ(esi_error_text(refused.error()), "EVE doesn't allow this pilot to see that [403 /universe/structures/1/: Forbidden]");
    // Storing the refusal would keep the route closed to a pilot who is allowed to see it.
    EXPECT_FALSE(static_lookup(cache, "/universe/structures/1/"));
}

TEST_F(StaticCacheTest, AReplyWithoutJsonIsReturnedButNeverKept) {
    const std::string kRoute = "/killmails/123/hash/";
    for (const auto& body : {std::string(), std::string("<html>maintenance</html>")}) {
        SCOPED_TRACE(body.empty() ? "an empty body" : "a body that is not JSON");
        // Drops the requests of the previous body, so the count of 2 belongs to this one alone.
        fake.clear_log();
        fake.reply("GET", kRoute, FakeReply::text(200, body));
        for (int i = 0; i < 2; ++i) {
            auto got = static_fetch(cache, client, kRoute);
            ASSERT_TRUE(got) << esi_error_text(got.error());
            // The caller gets a success holding null, not an error, since ESI did answer with 200.
            EXPECT_TRUE(got->is_null());
        }
        EXPECT_EQ(fake.count("GET", kRoute), 2u) << "nothing was kept, so ESI is asked again";
        EXPECT_FALSE(static_lookup(cache, kRoute));
    }

    // A row that no longer reads as JSON is fetched again and mended.
    exec("INSERT INTO static VALUES ('/killmails/123/hash/', 'damaged', 1.0);");
    fake.reply("GET", kRoute, FakeReply::json(200, R"({"killmail_id":123})"));
    auto mended = static_fetch(cache, client, kRoute);
    ASSERT_TRUE(mended);
    EXPECT_EQ(text(*mended), R"({"killmail_id":123})");
    // The damaged row was overwritten under the same key, so the next fetch can be answered from
    // the file again.
    EXPECT_EQ(text(*static_lookup(cache, kRoute)), R"({"killmail_id":123})");
}

// ---------------------------------------------------------------- names

// /universe/names: a name for every id, 404 for a list holding an unknown id,
// 500 for a list holding a broken one.
void serve_names(HttpFake& fake, std::set<int64_t> unknown = {}, std::set<int64_t> broken = {}) {
    // The sets are captured by value because the handler is called long after serve_names has
    // returned. Unknown ids are looked for first, so a list holding both kinds gets the 404.
    fake.on("POST", "/universe/names", [unknown, broken](const FakeRequest& req) {
        auto ids = json::parse(req.body).as_array();
        for (const auto& id : ids)
            if (unknown.contains(id.as_int64())) return FakeReply::json(404, R"({"error":"Ensure all IDs are valid before resolving."})");
        for (const auto& id : ids)
            if (broken.contains(id.as_int64())) return FakeReply::json(500, R"({"error":"boom"})");
        json::array out;
        for (const auto& id : ids) out.push_back(json::object{{"id", id}, {"name", fmt::format("Name {}", id.as_int64())}});
        return FakeReply::json(200, json::serialize(out));
    });
}

// The number of ids in each request still in the fake's log, which shows how a lookup was split
// up.
std::vector<size_t> batch_sizes(const HttpFake& fake) {
    std::vector<size_t> sizes;
    for (const auto& r : fake.requests_to("POST", "/universe/names")) sizes.push_back(json::parse(r.body).as_array().size());
    return sizes;
}

TEST_F(StaticCacheTest, CachedNamesAnswerWithoutARequest) {
    // 999 makes ESI refuse the whole list with 404, yet the names of the other ids must come back.
    // The lookup has to ask again without it, and how many requests that takes is left open.
    serve_names(fake, {999});
    // The repeated id appears once in the result, and 999 is simply absent rather than an error.
    const std::vector<int64_t> ids = {90000001, 30000142, 999, 90000001};
    const std::map<int64_t, std::string> want = {{30000142, "Name 30000142"}, {90000001, "Name 90000001"}};
    EXPECT_EQ(static_names(cache, client, ids), want);
    const size_t asked = fake.count("POST", "/universe/names");
    EXPECT_GE(asked, 1u);

    // 999 is left out here: no row was stored for it, so asking again could send a request and
    // spoil the count.
    EXPECT_EQ(static_names(cache, client, std::vector<int64_t>{90000001, 30000142}), want);
    EXPECT_EQ(fake.count("POST", "/universe/names"), asked) << "both names came from the cache";
    // A name is stored as a JSON string, quotes included, under "name:" and its id.
    EXPECT_EQ(rows("SELECT key, body FROM static ORDER BY key"),
              (std::vector<std::vector<std::string>>{{"name:30000142", "\"Name 30000142\""},
                                                     {"name:90000001", "\"Name 90000001\""}}));
}

TEST_F(StaticCacheTest, IdsOutsideTheNamedRangeAreNeverAskedFor) {
    serve_names(fake);
    // These ids are dropped before any request goes out. Together with the check below this puts
    // the accepted range at 1 to 999,999,999,999, both ends included.
    EXPECT_TRUE(static_names(cache, client, std::vector<int64_t>{0, -5, 1'000'000'000'000, INT64_MIN}).empty());
    EXPECT_EQ(fake.count("POST", "/universe/names"), 0u);
    EXPECT_EQ(static_names(cache, client, std::vector<int64_t>{1, 999'999'999'999}),
              (std::map<int64_t, std::string>{{1, "Name 1"}, {999'999'999'999, "Name 999999999999"}}));
}

TEST_F(StaticCacheTest, ACachedNameThatIsNoTextIsAskedForAgain) {
    serve_names(fake);
    // 42 is valid JSON but a number, so parsing alone wouldn't reveal the bad row. Such a row
    // counts as missing and is overwritten.
    exec("INSERT INTO static VALUES ('name:42', '42', 1.0);");
    EXPECT_EQ(static_names(cache, client, std::vector<int64_t>{42}), (std::map<int64_t, std::string>{{42, "Name 42"}}));
    EXPECT_EQ(batch_sizes(fake), std::vector<size_t>{1});
    EXPECT_EQ(rows("SELECT body FROM static WHERE key = 'name:42'"), (std::vector<std::vector<std::string>>{{"\"Name 42\""}}));
}

TEST_F(StaticCacheTest, NamesGoOutAThousandAtATimeAndAFailingBatchKeepsTheOnesBefore) {
    // 2,500 distinct ids (given twice, in descending order); the last batch holds a broken one.
    std::vector<int64_t> ids;
    for (int64_t id = 2500; id >= 1; --id) ids.push_back(id);
    for (int64_t id = 2500; id >= 1; --id) ids.push_back(id);
    // 2400 falls into the third batch, 2001 to 2500, once the ids are sorted and the repeats
    // removed.
    serve_names(fake, {}, {2400});

    auto names = static_names(cache, client, ids);
    // 5,000 ids become 2,500. The failed batch appears once: a 500 is not answered by asking again
    // with smaller lists, unlike the 404 for an unknown id.
    EXPECT_EQ(batch_sizes(fake), (std::vector<size_t>{1000, 1000, 500}));
    auto first = json::parse(fake.requests_to("POST", "/universe/names").front().body).as_array();
    EXPECT_EQ(first.front().as_int64(), 1);
    EXPECT_EQ(first.back().as_int64(), 1000);

    // The ids 1 to 2000 are both returned and stored, although the lookup as a whole didn't
    // finish.
    ASSERT_EQ(names.size(), 2000u);
    EXPECT_EQ(names.begin()->first, 1);
    EXPECT_EQ(names.rbegin()->first, 2000);
    EXPECT_EQ(rows("SELECT count(*) FROM static WHERE key LIKE 'name:%'"), (std::vector<std::vector<std::string>>{{"2000"}}));
    // static_names has no error to return, so the log is where the early stop can be seen.
    const auto lines = env.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARN vantrel_core::cache: Name lookup stopped early: EVE's servers have a problem; try again "
                        R"(in a few minutes [500 /universe/names: {"error":"boom"}])"),
              lines.end());

    // The next lookup asks only for what is still missing.
    fake.clear_log();
    serve_names(fake);
    // 2001 to 2500 are still missing, and the new handler no longer fails for 2400.
    EXPECT_EQ(static_names(cache, client, ids).size(), 2500u);
    EXPECT_EQ(batch_sizes(fake), std::vector<size_t>{500});
}

TEST_F(StaticCacheTest, FetchMissingNamesGivesTheNamesOfTheBatchesBeforeAFailure) {
    // 1500 is in the second batch, so only 1 to 1000 have been named when the failure comes.
    serve_names(fake, {}, {1500});
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= 2000; ++id) ids.push_back(id);
    // Unlike static_names, this reports the failure itself. The names gathered so far travel in
    // the error's extra, so a caller that ignores the error's content loses them.
    auto r = fetch_missing_names(client, ids);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 500);
    EXPECT_EQ(r.error().extra.size(), 1000u);
    EXPECT_EQ(r.error().extra.rbegin()->first, 1000);
}

// ---------------------------------------------------------------- the one connection

TEST_F(StaticCacheTest, TheConnectionStaysOpenBetweenOperations) {
    ASSERT_TRUE(ttl_put(cache, "esi:status", json::value(1), 60));
    ASSERT_TRUE(ttl_get(cache, "esi:status"));
    // A connection closed after each operation takes the journal with it.
    EXPECT_TRUE(fs::exists(fs::path(cache.path.string() + "-wal")));
}

TEST_F(StaticCacheTest, ManyThreadsShareTheConnection) {
    constexpr int kThreads = 8, kEach = 40;
    // Counted from several threads, so it has to be atomic. The checks are made after the join
    // rather than inside the workers.
    std::atomic<int> failures{0};
    {
        // This block joins the threads at its end; without it the counts below could be taken
        // while they still write.
        std::vector<std::jthread> threads;
        // t is copied into each lambda because the loop changes it while earlier threads run.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const std::string key = fmt::format("book:{}:{}", t, i);
                    if (!ttl_put(cache, key, json::value(i), 60)) ++failures;
                    auto got = ttl_get(cache, key);
                    if (!got || !*got || **got != json::value(i)) ++failures;
                    // With 40 entries per thread, t * 1000 + i never repeats: thread 1 uses 1000
                    // to 1039. Hence 8 * 40 = 320 rows in each table.
                    const std::pair<std::string, json::value> entry{fmt::format("name:{}", t * 1000 + i), json::value("n")};
                    if (!static_put(cache.path, std::span(&entry, 1))) ++failures;
                }
            });
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ttl"), (std::vector<std::vector<std::string>>{{"320"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM static"), (std::vector<std::vector<std::string>>{{"320"}}));
}

// What a caller kept of an entry holds while the generation stays: this
// process's own writes keep it, another connection's commit and another file at
// the path change it. The entry's expiry comes with its value.
TEST_F(StaticCacheTest, TheGenerationMovesOnlyWhenEntriesChangedElsewhere) {
    ASSERT_TRUE(ttl_put(cache, "kept", json::value(1), 60));
    auto entry = ttl_get_entry(cache, "kept");
    ASSERT_TRUE(entry && *entry);
    EXPECT_EQ((*entry)->body, "1");
    EXPECT_DOUBLE_EQ((*entry)->expires, env.clock.now() + 60);

    // Starts above 0 for a cache that opened; the value itself means nothing beyond being equal or
    // different.
    const uint64_t first = static_cache_generation(cache);
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(ttl_put(cache, "mine", json::value(2), 60));
    const std::pair<std::string, json::value> name{"name:1", json::value("Jita")};
    // static_put gets only the path, not the cache object, and still has to count as a write of
    // this process.
    ASSERT_TRUE(static_put(cache.path, std::span(&name, 1)));
    EXPECT_EQ(static_cache_generation(cache), first) << "own writes";

    // The helper's own connection makes this commit foreign, though it comes from the same
    // process.
    exec("UPDATE ttl SET body = '5' WHERE key = 'kept'");
    const uint64_t second = static_cache_generation(cache);
    EXPECT_NE(second, first) << "another connection's commit";
    // Asking doesn't move the generation: one outside change gives one new value.
    EXPECT_EQ(static_cache_generation(cache), second);

    // The empty companion is the database file itself. All three are moved, since a journal left
    // behind would no longer belong to the file at the path.
    for (std::string_view companion : {"", "-wal", "-shm"})
        if (fs::exists(cache.path.string() + std::string(companion)))
            fs::rename(cache.path.string() + std::string(companion), cache.path.string() + ".aside" + std::string(companion));
    // Another program's move is not counted by this process: the file is looked
    // at again within a quarter of a second, not for every ask.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Polls in real time and stops as soon as the change is seen; the two seconds are only the
    // limit for a slow machine.
    while (static_cache_generation(cache) == second && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(static_cache_generation(cache), second) << "another file at the path";
}

TEST_F(StaticCacheTest, AFileSetAsideIsLeftAloneAndANewOneTakesItsPlace) {
    ASSERT_TRUE(ttl_put(cache, "old", json::value(1), 60));
    // Another program moves the file aside with its companions and starts a new one.
    const fs::path aside = cache.path.string() + ".unreadable-1";
    // The companions take the new base name too: SQLite looks for the journal beside the file
    // under the file's name plus "-wal", and "old" may still be only there.
    for (std::string_view companion : {"", "-wal", "-shm"})
        if (fs::exists(cache.path.string() + std::string(companion)))
            fs::rename(cache.path.string() + std::string(companion), aside.string() + std::string(companion));
    // Stays open until the checks on its row are done. Closing the last connection would move the
    // journal into the file and hide a lost journal.
    auto other = open_connection(cache.path);
    ASSERT_TRUE(other) << other.error().text;
    ASSERT_TRUE(other->exec("PRAGMA journal_mode=WAL;\n"
                            "CREATE TABLE ttl (key TEXT PRIMARY KEY, body TEXT NOT NULL, expires REAL NOT NULL);\n"
                            "INSERT INTO ttl VALUES ('theirs', '2', 1e12);"));

    // The first operation after the move has to notice the new file at once; written through the
    // old connection, "new" would end up in the file set aside.
    ASSERT_TRUE(ttl_put(cache, "new", json::value(3), 60));
    auto old = ttl_get(cache, "old");
    ASSERT_TRUE(old);
    // A miss is a success holding an empty optional, so the two checks here tell it apart from a
    // failed read.
    EXPECT_FALSE(*old) << "the entry went with the file set aside";
    // The other program's row was still only in its journal when this one let go of
    // the old file: letting go must not have removed that journal.
    auto theirs = ttl_get(cache, "theirs");
    ASSERT_TRUE(theirs) << theirs.error().text;
    EXPECT_TRUE(*theirs);
    other.value().close();

    // The old file took no write after it was moved.
    EXPECT_EQ(rows("SELECT key FROM ttl ORDER BY key"), (std::vector<std::vector<std::string>>{{"new"}, {"theirs"}}));
    auto moved = open_connection(aside);
    ASSERT_TRUE(moved) << moved.error().text;
    // group_concat gives NULL for an empty table, which the check below reads as "". Just "old"
    // means that "new" didn't follow the moved file.
    auto keys = moved->query_text("SELECT group_concat(key) FROM ttl");
    ASSERT_TRUE(keys) << keys.error().text;
    EXPECT_EQ(keys->value_or(""), "old");
}

// ---------------------------------------------------------------- a cache that can't be opened

TEST_F(StaticCacheTest, AnUnusableFileFailsTheWritesAndReadsAsEmpty) {
    // A plain file can't hold a database below it, so the open fails whatever the user's rights
    // are.
    const fs::path blocker = env.home().root() / "not-a-folder";
    test::write_file(blocker, "a file where the folder should be");
    StaticCache broken = static_cache_open_at(blocker / "static_cache.db");

    EXPECT_FALSE(ttl_put(broken, "esi:status", json::value(1), 60));
    // Here the result itself is an error, not an empty optional as for a missing key;
    // static_lookup below only says that there is nothing.
    EXPECT_FALSE(ttl_get(broken, "esi:status"));
    const std::pair<std::string, json::value> entry{"name:1", json::value("Name")};
    EXPECT_FALSE(static_put(broken.path, std::span(&entry, 1)));
    EXPECT_FALSE(static_lookup(broken, "name:1"));

    serve_names(fake);
    // The lookups still work without a usable file: the answers come from ESI, and failing to
    // store them doesn't fail the call.
    EXPECT_EQ(static_names(broken, client, std::vector<int64_t>{7}), (std::map<int64_t, std::string>{{7, "Name 7"}}));
    fake.reply("GET", "/universe/types/34/", FakeReply::json(200, R"({"name":"Tritanium"})"));
    auto fetched = static_fetch(broken, client, "/universe/types/34/");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(text(*fetched), R"({"name":"Tritanium"})");
}

}  // namespace
}  // namespace vantrel::core
