/*
 * Drives the on-disk reply store through its public calls and checks what ends up in esi_cache.db
 * through a second connection. Rows go in with reply_put and come back with reply_get, while
 * esi_reply_lookup joins the disk with the process-wide reply memory. EsiTestEnv supplies the data
 * folder, the clock the tests advance and the captured log lines, so it has to exist before the
 * first store call.
 */
#include "core/esi/esi_store.hpp"

#include "core/db/db.hpp"
#include "core/esi/reply_memory.hpp"
#include "tests/support/esi_test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using test::EsiTestEnv;

// One row of the replies table. NULL columns become empty optionals, so a missing etag differs
// from an empty one. The defaulted comparison takes saved exactly, which works because the times
// come from the test clock.
struct Row {
    std::string key;
    std::optional<std::string> etag;
    std::string body;
    std::optional<std::string> pages;
    double saved = 0;
    bool operator==(const Row&) const = default;
};

// What the file holds, read through a connection of its own as another process would.
std::vector<Row> rows_on_disk(const EsiTestEnv& env) {
    auto db = open_connection(env.data_dir() / "esi_cache.db");
    EXPECT_TRUE(db) << db.error().text;
    auto st = db->prepare("SELECT key, etag, body, pages, saved FROM replies ORDER BY key");
    EXPECT_TRUE(st) << st.error().text;
    std::vector<Row> out;
    // A failed step counts as the end of the rows, so a read error shows up as missing rows in the
    // caller's comparison.
    while (st->step().value_or(false)) {
        Row r;
        r.key = st->col_text(0);
        if (!st->col_null(1)) r.etag = st->col_text(1);
        r.body = st->col_blob(2);
        if (!st->col_null(3)) r.pages = st->col_text(3);
        r.saved = st->col_double(4);
        out.push_back(std::move(r));
    }
    return out;
}

TEST(EsiStore, KeepsTheLastRowPerKeyAndReadsAbsentColumnsBack) {
    EsiTestEnv env;
    const double t0 = env.clock.now();
    reply_put("/markets/prices?", ReplyRow{std::nullopt, "[1]", std::nullopt});
    env.clock.advance(5);
    reply_put("char:7|/characters/7/assets/?", ReplyRow{"\"v1\"", "[\"a\"]", "3"});
    env.clock.advance(5);
    reply_put("char:7|/characters/7/assets/?", ReplyRow{"\"v2\"", "[\"b\"]", "4"});

    // Both character puts share a key, so the row saved at t0 + 5 is gone and the one from t0 + 10
    // stands. Rows come sorted by key, and '/' sorts before 'c'.
    EXPECT_EQ(rows_on_disk(env), (std::vector<Row>{
        {"/markets/prices?", std::nullopt, "[1]", std::nullopt, t0},
        {"char:7|/characters/7/assets/?", "\"v2\"", "[\"b\"]", "4", t0 + 10},
    }));
    auto anon = reply_get("/markets/prices?");
    ASSERT_TRUE(anon);
    EXPECT_FALSE(anon->etag);
    EXPECT_FALSE(anon->pages);
    EXPECT_EQ(anon->body, "[1]");
    // Keys match whole: a stored key that is only a prefix of the one asked for is no hit.
    EXPECT_FALSE(reply_get("/markets/prices?x=1").has_value());
}

TEST(EsiStore, RefusesBodiesOver2MiBAndLeavesTheOlderRow) {
    EsiTestEnv env;
    // 2 * 1024 * 1024 = 2,097,152 bytes: a body of just this size is still accepted.
    const std::string exact(2'097'152, 'x');
    reply_put("/alliances/1/?", ReplyRow{"\"a\"", exact, std::nullopt});
    auto got = reply_get("/alliances/1/?");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body.size(), exact.size());

    // One byte more, 2,097,153, and the put is dropped whole. The old etag has to stay with the
    // old body, since an etag paired with another body would confirm the wrong content.
    reply_put("/alliances/1/?", ReplyRow{"\"b\"", exact + "y", std::nullopt});
    got = reply_get("/alliances/1/?");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->etag, "\"a\"");
    EXPECT_EQ(got->body.size(), exact.size());
}

TEST(EsiStore, RepliesKeyedByATokenHashNeverReachTheDisk) {
    EsiTestEnv env;
    // Same path and row under two prefixes, so only the prefix can decide which one is written.
    reply_put("token:0123456789abcdef|/characters/1/wallet/?", ReplyRow{"\"e\"", "1.5", std::nullopt});
    reply_put("char:1|/characters/1/wallet/?", ReplyRow{"\"e\"", "1.5", std::nullopt});
    EXPECT_FALSE(reply_get("token:0123456789abcdef|/characters/1/wallet/?").has_value());
    const auto rows = rows_on_disk(env);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, "char:1|/characters/1/wallet/?");
}

TEST(EsiStore, PrunesRowsOlderThan30DaysOnlyWhenItOpens) {
    EsiTestEnv env;
    const double now = env.clock.now();
    {
        auto db = open_connection(env.data_dir() / "esi_cache.db");
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(open_reply_store(*db, now - 100 * 86400));
        auto st = db->prepare("INSERT INTO replies (key, etag, body, pages, saved) VALUES (?1, NULL, 'b', NULL, ?2)");
        ASSERT_TRUE(st);
        // 30 * 86,400 = 2,592,000 seconds: a row of just that age stays, one a second older is
        // pruned.
        for (auto [key, age] : {std::pair{"old", 2'592'001.0}, {"edge", 2'592'000.0}, {"young", 86400.0}}) {
            // A statement that has run must be reset before SQLite accepts new bindings.
            st->reset();
            st->bind(1, key).bind(2, now - age);
            ASSERT_TRUE(st->run());
        }
    }
    EXPECT_FALSE(reply_get("old").has_value());   // the first operation opens and prunes
    EXPECT_TRUE(reply_get("edge").has_value());
    EXPECT_TRUE(reply_get("young").has_value());

    // "edge" is now 90 days old and "young" 61, both past the limit, yet neither the put nor the
    // reads remove them.
    env.clock.advance(60 * 86400);   // a process that runs for months prunes nothing more
    reply_put("new", ReplyRow{std::nullopt, "n", std::nullopt});
    EXPECT_TRUE(reply_get("edge").has_value());
    EXPECT_TRUE(reply_get("young").has_value());
}

TEST(EsiStore, PurgingAPilotLeavesOtherPilotsAndAnonymousRows) {
    EsiTestEnv env;
    // "char:123|" begins with "char:12" too, and "char:12/x?" lacks the "|" that ends a pilot
    // prefix; matching on the bare "char:12" would take both.
    for (const char* key : {"char:12|/characters/12/assets/?", "char:12|/characters/12/wallet/?page=2",
                            "char:123|/characters/123/assets/?", "/markets/prices?", "char:12/x?"}) {
        reply_put(key, ReplyRow{std::nullopt, "b", std::nullopt});
        StoredReply r;
        r.body = "b";
        reply_memory_put(key, r);
    }
    purge_pilot_replies(12);

    std::vector<std::string> keys;
    for (const auto& r : rows_on_disk(env)) keys.push_back(r.key);
    // Bytewise key order: after "char:12", '/' comes before '3'.
    const std::vector<std::string> left{"/markets/prices?", "char:12/x?", "char:123|/characters/123/assets/?"};
    EXPECT_EQ(keys, left);
    EXPECT_EQ(reply_memory().find("char:12|/characters/12/assets/?"), nullptr);
    // Five keys were put and two belonged to pilot 12. The exact count also needs the shared
    // memory to start empty.
    EXPECT_EQ(reply_memory().size(), 3u);
    EXPECT_TRUE(env.log_lines().empty());
}

TEST(EsiStore, AKeptRouteFoundOnlyOnDiskComesBackExpiredWithOnlyXPages) {
    EsiTestEnv env;
    reply_put("char:5|/characters/5/assets/?", ReplyRow{"\"tag\"", "[1,2]", "7"});
    reply_put("/markets/prices?", ReplyRow{std::nullopt, "[]", "two\npages"});

    auto got = esi_reply_lookup("char:5|/characters/5/assets/?", true);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "[1,2]");
    EXPECT_EQ(got->etag, "\"tag\"");
    // The table has no expiry column, so a reply read from disk comes back with 0.
    EXPECT_EQ(got->expires, 0);
    EXPECT_EQ(got->fingerprint, sip_hash_str("[1,2]"));
    ASSERT_EQ(got->headers.items().size(), 1u);
    EXPECT_EQ(got->headers.get("x-pages"), "7");
    // Now it is remembered as well.
    EXPECT_NE(reply_memory().find("char:5|/characters/5/assets/?"), nullptr);

    // A page count that is no header value is left out.
    auto odd = esi_reply_lookup("/markets/prices?", true);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->headers.empty());
    // Without the kept flag the disk is never read.
    reply_put("/alliances/9/?", ReplyRow{std::nullopt, "{}", std::nullopt});
    EXPECT_EQ(esi_reply_lookup("/alliances/9/?", false), nullptr);
}

TEST(EsiStore, LookupOfARouteNotKeptNeverLeavesTheMemory) {
    EsiTestEnv env;
    reply_put("/universe/types/34/?", ReplyRow{std::nullopt, "{}", std::nullopt});
    EXPECT_EQ(esi_reply_lookup("/universe/types/34/?", false), nullptr);
    StoredReply remembered;
    // This body differs from the "{}" on disk, so the check below shows which of the two answered.
    remembered.body = "{\"type_id\":34}";
    remembered.expires = 55;
    reply_memory_put("/universe/types/34/?", remembered);
    auto got = esi_reply_lookup("/universe/types/34/?", false);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->body, "{\"type_id\":34}");
    EXPECT_EQ(got->expires, 55);
}

TEST(EsiStore, AnUnusableDataFolderIsLoggedAndNothingIsStored) {
    EsiTestEnv env;
    // A file where the data folder should be: nothing can be opened in it, even as root.
    std::filesystem::remove_all(env.data_dir());
    std::ofstream(env.data_dir()) << "not a folder";

    reply_put("/markets/prices?", ReplyRow{std::nullopt, "[]", std::nullopt});
    EXPECT_FALSE(reply_get("/markets/prices?").has_value());
    purge_pilot_replies(3);

    const std::string cant_open = "WARN vantrel_core::esi_store: ESI reply store: unable to open database file";
    // Put, get and purge each try to open the file and log a warning, so one failed open doesn't
    // stop later attempts. The purge adds a line for the deletion that didn't happen.
    EXPECT_EQ(env.log_lines(), (std::vector<std::string>{
        cant_open, cant_open, cant_open,
        "WARN vantrel_core::esi_store: ESI reply store: couldn't delete a removed pilot's replies",
    }));
}

}  // namespace
}  // namespace vantrel::core
