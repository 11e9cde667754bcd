/*
 * Checks how links are written to and read from the wh_links table, and how the tracker's live
 * copy follows it. save_link replaces the whole row of its pair. load_links takes the current time
 * because reading also deletes the links that have run out by then, while rows it can't read are
 * skipped and kept. The live state belongs to the process and not to the temporary home, so the
 * fixture resets it before and after each test.
 */
#include "app/wormhole/links_store.hpp"

#include "app/wormhole/live_state.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "core/db/db.hpp"
#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using wh::LinkPair;

constexpr double kT = 1'750'000'000;

class LinksStoreTest : public ::testing::Test {
protected:
    test::TempHome home;
    void SetUp() override { reset_live_state_for_tests(); }
    void TearDown() override { reset_live_state_for_tests(); }
    static std::filesystem::path db() { return core::db_path(); }
};

TEST_F(LinksStoreTest, ALinkComesBackAsItWasSavedAndReplacesItsPairWhole) {
    Link full = test::hole(30000142, 31000005, kT);
    full.kind = "unconfirmed";
    full.last_seen = kT + 50;
    full.character_id = 90000001;
    full.eol_at = kT + 40;
    full.reduced = true;
    full.note = "wh-gone";
    full.code = "B274";
    full.sig_a = "ABC-123";
    full.sig_b = "DEF-456";
    full.life = 57600;
    Link plain = test::hole(1, 2, kT);
    ASSERT_TRUE(save_link(db(), full));
    ASSERT_TRUE(save_link(db(), plain));
    // The read is timed at kT + 60, while both links are still alive; a much later time would
    // delete them instead of returning them.
    EXPECT_EQ(load_links(db(), kT + 60), (LinkMap{{{1, 2}, plain}, {{30000142, 31000005}, full}}));

    Link changed = plain;
    changed.critical = true;
    changed.note = "probably-collapsed";
    // Same pair, so the row is overwritten and the table still holds two.
    ASSERT_TRUE(save_link(db(), changed));
    EXPECT_EQ(load_links(db(), kT + 60).at({1, 2}), changed);
    EXPECT_EQ(test::chain_count("SELECT COUNT(*) FROM wh_links"), 2);
}

TEST_F(LinksStoreTest, TheMassMarkIsOneColumn) {
    struct Case {
        bool critical, reduced;
        int64_t stored;
    };
    // Critical wins over reduced: with both set the column holds 1, the same as for critical
    // alone, so the reduced mark doesn't survive a save.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 1}}) {
        Link l = test::hole(1, 2, kT);
        l.critical = c.critical;
        l.reduced = c.reduced;
        ASSERT_TRUE(save_link(db(), l));
        EXPECT_EQ(test::chain_count("SELECT mass_crit FROM wh_links"), c.stored) << c.critical << c.reduced;
    }
    for (int64_t stored : {3, -1}) {
        test::chain_sql(fmt::format("UPDATE wh_links SET mass_crit = {}", stored));
        // The link itself still loads; an unknown mark doesn't make the row unreadable.
        const Link read = load_links(db(), kT).at({1, 2});
        EXPECT_FALSE(read.critical || read.reduced) << stored << " is no mark";
    }
}

TEST_F(LinksStoreTest, ExpiredLinksAreDeletedAfterTheRead) {
    struct Case {
        const char* what;
        double first_seen, life;
        std::optional<double> eol_at;
        bool alive;
    };
    const double now = kT + 100'000;
    // A link ends at first_seen + life or at eol_at + 14400, whichever comes first, and reaching
    // that moment already counts as expired. The second row ends at now + 0.5 and lives. In the
    // last row the end-of-life mark would leave another 14300 seconds, but the life itself is used
    // up exactly now.
    const Case cases[] = {
        {"expiry equals now", now - 86400, 86400, std::nullopt, false},
        {"a moment before expiry", now - 86399.5, 86400, std::nullopt, true},
        {"life 0", now, 0, std::nullopt, false},
        {"end of life four hours ago, life left", now - 1000, 86400, now - 14400, false},
        {"end of life under four hours ago", now - 1000, 86400, now - 14399, true},
        {"life over before the grace", now - 86400, 86400, now - 100, false},
    };
    int64_t a = 1;
    std::vector<std::pair<LinkPair, const Case*>> pairs;
    for (const Case& c : cases) {
        Link l = test::hole(a, a + 1, c.first_seen);
        l.life = c.life;
        l.eol_at = c.eol_at;
        ASSERT_TRUE(save_link(db(), l));
        // Points at the element of cases, not at a copy, so the loop has to take its rows by
        // reference.
        pairs.push_back({{a, a + 1}, &c});
        // Gives each case its own systems, 1 - 2, then 11 - 12, then 21 - 22, so the count by
        // column a below finds that case's row alone.
        a += 10;
    }
    const LinkMap loaded = load_links(db(), now);
    for (const auto& [pair, c] : pairs) {
        EXPECT_EQ(loaded.contains(pair), c->alive) << c->what;
        EXPECT_EQ(test::chain_count(fmt::format("SELECT COUNT(*) FROM wh_links WHERE a = {}", pair.first)),
                  c->alive ? 1 : 0)
            << c->what;
    }
}

TEST_F(LinksStoreTest, UnreadableRowsAreLeftOutAndLeftInTheTable) {
    ASSERT_TRUE(save_link(db(), test::hole(1, 2, kT)));
    // SQLite stores these values although they don't suit their columns: text as a first_seen
    // time, text as eol_at and a blob as the code. One bad value is enough to leave a row out.
    test::chain_sql(
        "INSERT INTO wh_links (a, b, kind, first_seen, last_seen) VALUES (3, 4, 'wormhole', 'yesterday', 0);"
        "INSERT INTO wh_links (a, b, kind, first_seen, last_seen, eol_at) VALUES (5, 6, 'wormhole', 0, 0, 'soon');"
        "INSERT INTO wh_links (a, b, kind, first_seen, last_seen, code) VALUES (7, 8, 'wormhole', 0, 0, X'4B313632')");
    // All three would have expired long ago were they readable.
    EXPECT_EQ(load_links(db(), kT), (LinkMap{{{1, 2}, test::hole(1, 2, kT)}}));
    EXPECT_EQ(test::chain_count("SELECT COUNT(*) FROM wh_links"), 4);
}

TEST_F(LinksStoreTest, ADatabaseThatCantBeOpenedGivesNothingAndDeletesNothing) {
    Link old = test::hole(1, 2, kT - 200'000);   // expired
    ASSERT_TRUE(save_link(db(), old));
    {
        // The database is broken only until this block closes, so the count after it can read the
        // table again.
        test::ScrambledDatabase broken;
        EXPECT_TRUE(load_links(db(), kT).empty());
        EXPECT_FALSE(save_link(db(), test::hole(3, 4, kT)));
    }
    // The expired link is still there: a load that couldn't open the database must not prune
    // either.
    EXPECT_EQ(test::chain_count("SELECT COUNT(*) FROM wh_links WHERE a = 1"), 1);
}

TEST_F(LinksStoreTest, TheLiveCopyIsReloadedOnlyOnceTheTrackerMadeIt) {
    // reload_live_links is given no time, so the chain clock is fixed shortly after kT; by then
    // the link saved below is still alive.
    const auto previous = set_chain_clock([] { return kT + 10; });
    ASSERT_TRUE(save_link(db(), test::hole(1, 2, kT)));
    reload_live_links(db());
    {
        LiveStateGuard live;
        EXPECT_EQ(live.get(), nullptr) << "no state before the tracker's first run";
        // Starts with a link the table doesn't hold. A reload that merged instead of replacing
        // would leave 8 - 9 behind.
        live.create({{{8, 9}, test::hole(8, 9, kT)}});
    }
    reload_live_links(db());
    {
        LiveStateGuard live;
        ASSERT_NE(live.get(), nullptr);
        EXPECT_EQ(live->links, (LinkMap{{{1, 2}, test::hole(1, 2, kT)}}));
    }
    set_chain_clock(previous);
}

}  // namespace
}  // namespace vantrel::app
