/*
 * Runs gank_feed_poll() against a fake zKillboard that serves a sequence number and numbered
 * killmail files. A poll picks a starting file from the stored number and, at times, the sequence,
 * then walks upward until a file is missing, an error comes or the limit is reached. Ganks go to
 * the kill table; CONCORD kills, fights, the next file number and the time the head was reached go
 * to the state. Tests therefore set up config, state and replies first, poll, then compare the
 * requests sent with what was stored.
 */
#include "app/gankwatch/live_feed.hpp"

#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "tests/support/gank_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::GankTestEnv;
using test::GankWorld;
using test::kHub;
using test::kL2;
using test::kL3;

constexpr int64_t kAnn = 2112000001;
constexpr int64_t kMaxSeq = std::numeric_limits<int64_t>::max();

// A killmail in zKillboard's form: the game's killmail under "esi".
std::string feed_file(int64_t id, const std::string& time, int64_t system, std::string_view labels,
                      std::string_view attackers) {
    // The victim's ids are fixed, and the first-run test expects them again in the CONCORD entry
    // made from file 1002. Doubled braces are fmt's way of writing one brace.
    return fmt::format(
        R"({{"esi":{{"killmail_id":{},"killmail_time":"{}","solar_system_id":{},"attackers":[{}],)"
        R"("victim":{{"character_id":93000001,"corporation_id":98400001}}}},"zkb":{{"labels":[{}],"totalValue":2e7}}}})",
        id, time, system, attackers, labels);
}

// -6.1 is under the -5.0 at which a pilot counts as an outlaw.
constexpr std::string_view kOutlaw = R"({"character_id":91000001,"corporation_id":98200001,"security_status":-6.1})";
constexpr std::string_view kConcord = R"({"corporation_id":1000125,"ship_type_id":3885})";
constexpr std::string_view kRats = R"({"corporation_id":1000127,"ship_type_id":17924})";
// Two pilots in one text, so that the test can see both of them recorded on the fight.
constexpr std::string_view kDuellists =
    R"({"character_id":91000002,"corporation_id":98200002,"security_status":1.2},{"character_id":91000003,"corporation_id":98200003,"security_status":0.3})";
constexpr std::string_view kGankLabels = R"("ganked","loc:highsec")";
constexpr std::string_view kFightLabels = R"("pvp","loc:highsec")";

class LiveFeedTest : public ::testing::Test {
protected:
    GankWorld w;
    // The fixture starts with the watch off. The poll still reads the feed, because the live alert
    // alone is reason enough, but it marks no one. A test that wants contact writes has to save
    // w.watching() again.
    void SetUp() override {
        w.add_pilot(kAnn, "Ann");
        domain::Cfg cfg = w.watching();
        cfg.enabled = false;
        w.save_cfg(cfg);
    }
    // A later call replaces the earlier answer, which is how a test moves the head forward between
    // polls.
    void sequence(std::string body) {
        w.env.zkill.reply("GET", GankTestEnv::feed_path("/sequence.json"), FakeReply::json(200, std::move(body)));
    }
    void file(int64_t n, std::string body) {
        w.env.zkill.reply("GET", GankTestEnv::feed_path(fmt::format("/{}.json", n)), FakeReply::json(200, std::move(body)));
    }
    // Counts over the whole request log, so the numbers add up across polls until the log is
    // cleared.
    size_t asked(int64_t n) const { return w.env.zkill.count("GET", GankTestEnv::feed_path(fmt::format("/{}.json", n))); }
    size_t sequence_reads() const { return w.env.zkill.count("GET", GankTestEnv::feed_path("/sequence.json")); }
    // Reads the state back first and changes one field, so feed_at and the lists from an earlier
    // poll survive.
    void stored_seq(int64_t seq) {
        domain::State s = w.state();
        s.seq = seq;
        w.put_state(s);
    }
    // Relies on the test systems having consecutive ids from kHub to kL5; a kill stored outside
    // that range would not show up here. The empty cutoff takes in any time.
    std::vector<int64_t> stored_kills() const {
        domain::IdSet systems;
        for (int64_t id = test::kHub; id <= test::kL5; ++id) systems.insert(id);
        std::vector<int64_t> ids;
        for (const auto& k : gank_kills_since("", systems)) ids.push_back(k.killmail_id);
        std::ranges::sort(ids);
        return ids;
    }
};

TEST_F(LiveFeedTest, AFirstRunJumpsToTheNewestFileAndReadsUntilTheHead) {
    const std::string half_hour_ago = w.ago(1800);
    // The state holds no file number yet, so the start is more than 5000 behind and the walk
    // begins at 1000 itself.
    sequence(R"({"sequence":1000})");
    file(1000, feed_file(1000, half_hour_ago, kHub, kGankLabels, kOutlaw));
    file(1001, feed_file(1001, half_hour_ago, kL3, kGankLabels, kOutlaw));   // the alert area only
    file(1002, feed_file(1002, half_hour_ago, kL2, R"("loc:highsec")", kConcord));
    file(1003, feed_file(1003, half_hour_ago, kL2, kFightLabels, kDuellists));
    // Read like the others but expected in none of the lists: neither a gank, a CONCORD kill nor a
    // player fight.
    file(1004, feed_file(1004, half_hour_ago, kHub, R"("loc:highsec","npc")", kRats));
    file(1005, feed_file(1005, half_hour_ago, test::kL5, kFightLabels, kDuellists));   // beyond the alert area
    // What a day keeps: one exactly a day old stays, one a second older goes,
    // and a CONCORD kill seen before is not added twice.
    domain::State s;
    s.concord = {{1002, half_hour_ago, kL2, 93000001, 98400001, 0}, {900, w.ago(86400), kL2, 5, 0, 0},
                 {901, w.ago(86401), kL2, 6, 0, 0}};
    w.put_state(s);

    gank_feed_poll();
    const domain::State after = w.state();
    // seq names the next file to read, not the last one read: 1000 to 1005 were there and 1006 was
    // missing.
    EXPECT_EQ(after.seq, 1006);
    EXPECT_EQ(after.feed_at, "2025-03-01T12:00:00Z");
    // Only the two ganks reach the table; 1002 and 1003 are kept in the state's own lists, checked
    // below.
    EXPECT_EQ(stored_kills(), (std::vector<int64_t>{1000, 1001}));
    const std::vector<domain::Concorded> concord = {{1002, half_hour_ago, kL2, 93000001, 98400001, 0},
                                                    {900, w.ago(86400), kL2, 5, 0, 0}};
    EXPECT_EQ(after.concord, concord);
    EXPECT_EQ(after.fights, (std::vector<domain::Fight>{{1003, half_hour_ago, kL2, {91000002, 91000003}}}));
    // Seven files are asked for, 1000 to 1006, with a pause of 0.1 s between one and the next,
    // hence six.
    EXPECT_EQ(w.env.clock.sleeps(), std::vector<double>(6, 0.1));
    // Switched off, the watch marks nobody; the kills are old, so no notice.
    EXPECT_TRUE(w.writes().empty());
    EXPECT_TRUE(w.notices().empty());
}

TEST_F(LiveFeedTest, NewGanksStartARoundWhenTheWatchIsOn) {
    w.save_cfg(w.watching());
    sequence(R"({"sequence":10})");
    file(10, feed_file(10, w.ago(1800), kHub, kGankLabels, kOutlaw));
    gank_feed_poll();
    // The round puts the gank's attacker on Ann's contacts with standing -5.
    EXPECT_EQ(w.writes(), (std::vector<std::string>{"POST characters/2112000001 standing=-5 [91000001]"}));

    // The same gank again is nothing new: no round.
    w.clear_writes();
    // Winds the feed back by one file, so the same killmail arrives a second time.
    stored_seq(10);
    gank_feed_poll();
    // Proves the file really was read again; without this, the empty write list could just mean
    // that nothing was fetched.
    EXPECT_EQ(asked(10), 2u);
    EXPECT_TRUE(w.writes().empty());
}

// The feed jumps to the head only if it is more than 5000 files behind: from 4999 the distance is
// 5001 and it jumps, from 5000 it walks. Plain subtraction from the smallest int64 would overflow,
// so that case guards the distance. A sequence that isn't a positive whole number in an object is
// ignored: "9000" as text would otherwise put 700 far enough behind to jump.
TEST(LiveFeed, WhereTheFeedStartsAfterARestart) {
    struct Case {
        int64_t stored;
        std::string sequence;
        int64_t first_read;   // the file the walk asks for first
    };
    const Case cases[] = {
        {4000, R"({"sequence":10000})", 10000},   // 6000 behind: jumps
        {6000, R"({"sequence":10000})", 6000},   // 4000 behind: catches up file by file
        {5000, R"({"sequence":10000})", 5000},   // exactly 5000 behind: no jump
        {4999, R"({"sequence":10000})", 10000},
        {0, R"({"sequence":10000})", 10000},
        {std::numeric_limits<int64_t>::min(), R"({"sequence":10000})", 10000},   // the distance doesn't wrap round
        {700, R"({"sequence":0})", 700},
        {700, R"({"sequence":"9000"})", 700},
        {700, R"([9000])", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs a world of its own, since only the first poll after a start looks at the
        // sequence without having been stuck.
        GankWorld fresh;
        fresh.add_pilot(kAnn, "Ann");
        fresh.save_cfg(fresh.watching());
        domain::State s;
        s.seq = c.stored;
        fresh.put_state(s);
        fresh.env.zkill.reply("GET", GankTestEnv::feed_path("/sequence.json"), FakeReply::json(200, c.sequence));
        gank_feed_poll();
        const auto sent = fresh.env.zkill.requests();
        // The sequence, then one file. No file has a reply here, so the walk ends at its first
        // request and the number stays where it began.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].path, GankTestEnv::feed_path(fmt::format("/{}.json", c.first_read)));
        EXPECT_EQ(fresh.state().seq, c.first_read);
        EXPECT_EQ(fresh.state().feed_at, "2025-03-01T12:00:00Z");   // the head was reached
    }
    // No sequence at all leaves a feed without a place where it was.
    GankWorld none;
    none.add_pilot(kAnn, "Ann");
    none.save_cfg(none.watching());
    gank_feed_poll();
    EXPECT_EQ(none.env.zkill.requests().size(), 1u);
    // Nothing is saved, not even a time, so the next poll is again a feed that has no place.
    EXPECT_EQ(none.state(), domain::State{});
}

TEST_F(LiveFeedTest, LaterRunsLookAtTheSequenceOnlyAfterAQuarterHourStuck) {
    // File 500 never comes (a gap, or the head): the feed waits there until it
    // is more than 60 behind a quarter of an hour on.
    stored_seq(500);
    // 560 is 60 ahead of the stored number, far below the 5000 that would make a first run jump.
    sequence(R"({"sequence":560})");
    gank_feed_poll();   // 60 behind at the start: no jump, caught up at 500
    EXPECT_EQ(sequence_reads(), 1u);
    // Exactly 900 s since the head was last reached is still not stuck: the limit has to be
    // passed, as the extra second below shows.
    w.env.clock.advance(900);
    gank_feed_poll();
    EXPECT_EQ(sequence_reads(), 1u);
    w.env.clock.advance(1);
    gank_feed_poll();   // stuck for more than 900 s: looks, but 60 is not more than 60
    EXPECT_EQ(sequence_reads(), 2u);
    EXPECT_EQ(asked(500), 3u);

    // One more file makes it 61 behind, which is over the limit, so this look at the sequence
    // moves the feed to 561.
    sequence(R"({"sequence":561})");
    w.env.clock.advance(901);
    gank_feed_poll();
    EXPECT_EQ(sequence_reads(), 3u);
    EXPECT_EQ(asked(561), 1u);
    EXPECT_EQ(w.state().seq, 561);
    // 900 + 1 + 901 = 1802 seconds after noon, which shows that the jump renewed the time.
    EXPECT_EQ(w.state().feed_at, "2025-03-01T12:30:02Z");
}

TEST_F(LiveFeedTest, AWalkReadsAtMostThreeHundredFilesAndNeverWrapsTheNumber) {
    // The largest number there is: adding one would overflow, so the walk has to stay on it. It
    // then gets the same file each time, and only the limit of 300 ends the loop.
    stored_seq(kMaxSeq);
    // Lower than the stored number, so the feed isn't behind and keeps its place.
    sequence(R"({"sequence":5})");
    file(kMaxSeq, feed_file(77, w.ago(60), test::kL5, R"("loc:highsec")", kConcord));
    gank_feed_poll();
    EXPECT_EQ(asked(kMaxSeq), 300u);
    EXPECT_EQ(w.state().seq, kMaxSeq);
    EXPECT_TRUE(w.state().feed_at.empty());   // neither caught up nor moved
}

// A 503 is not treated as a missing file: the number stays at 40 so that the file is tried again,
// and feed_at stays empty because the head was not reached. The wait is kept under the name
// "feed".
TEST(LiveFeed, AnErrorEndsTheWalkAndTheFeedWaits) {
    GankWorld failing;
    failing.add_pilot(kAnn, "Ann");
    failing.save_cfg(failing.watching());
    domain::State s;
    s.seq = 40;
    failing.put_state(s);
    failing.env.zkill.reply("GET", GankTestEnv::feed_path("/sequence.json"), FakeReply::json(200, R"({"sequence":41})"));
    failing.env.zkill.reply("GET", GankTestEnv::feed_path("/40.json"), FakeReply::text(503, "busy"));
    gank_feed_poll();
    EXPECT_EQ(failing.state().seq, 40);
    EXPECT_TRUE(failing.state().feed_at.empty());
    EXPECT_EQ(zkill_backoff_remaining("feed"), 30.0);
    // Empties the log so that the next check sees the second poll alone. The clock hasn't moved,
    // so all 30 seconds are still left.
    failing.env.zkill.clear_log();
    gank_feed_poll();   // waiting: nothing is sent
    EXPECT_TRUE(failing.env.zkill.requests().empty());
}

// Each of these must stop the poll before its first request and leave the state untouched. All but
// the first case add a pilot, so that the condition they name is the one that stops it.
TEST(LiveFeed, NothingIsAskedWithoutACharacterACentreOrAPilotInEmpireSpace) {
    struct Case {
        std::string name;
        std::function<void(GankWorld&)> setup;
    };
    const Case cases[] = {
        {"no character", [](GankWorld&) {}},
        {"a blank centre and no home",
         [](GankWorld& g) {
             g.add_pilot(kAnn, "Ann");
             domain::Cfg cfg = g.watching();
             cfg.center = "  ";
             g.save_cfg(cfg);
         }},
        {"the watch off and no live alert",
         [](GankWorld& g) {
             g.add_pilot(kAnn, "Ann");
             domain::Cfg cfg = g.watching();
             // Both have to be off. With the live alert still on, the feed is read even when the
             // watch is disabled, as the fixture's tests show.
             cfg.enabled = false;
             cfg.alert_jumps = 0;
             g.save_cfg(cfg);
         }},
        {"no pilot in empire space",
         [](GankWorld& g) {
             g.add_pilot(kAnn, "Ann");
             g.set_in_empire_space(false);
         }},
        {"an unknown centre",
         [](GankWorld& g) {
             g.add_pilot(kAnn, "Ann");
             domain::Cfg cfg = g.watching();
             cfg.center = "Atlantis";
             g.save_cfg(cfg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GankWorld g;
        // Saved before the setup, so a case that changes nothing in the config still runs with a
        // working one.
        g.save_cfg(g.watching());
        c.setup(g);
        g.env.zkill.reply("GET", GankTestEnv::feed_path("/sequence.json"), FakeReply::json(200, R"({"sequence":5})"));
        gank_feed_poll();
        EXPECT_TRUE(g.env.zkill.requests().empty());
        EXPECT_EQ(g.state(), domain::State{});
    }
}

}  // namespace
}  // namespace vantrel::app
