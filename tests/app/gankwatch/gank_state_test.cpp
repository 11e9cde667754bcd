/*
 * Checks how the watch's settings and running state are stored as JSON in the settings table, and
 * what happens when the stored text is bad. The two differ on purpose in these tests: unreadable
 * settings quietly become the defaults, while an unreadable state is an error that is logged and
 * must not be written over. gank_state_update is the path for changes: it reads the state, lets a
 * callback alter it and writes it back if the callback returns true. The reading, changing and
 * writing happen under one lock, so writers of different fields don't undo each other.
 */
#include "app/gankwatch/gank_state.hpp"

#include "app/gankwatch/gank_record_json.hpp"
#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace vantrel::app {
namespace {

using domain::BackoffEntry;
using domain::Cfg;
using domain::Kind;
using domain::State;

// Start of the log line for a bad state. The place and the reason follow it, and only the log has
// them; the caller gets the fixed kGankStateUnreadableText.
constexpr std::string_view kUnreadableLine = "WARN vantrel::gankers: gank watch state can't be read: ";

// Starts from the default Cfg, so each expected value below spells out only what differs from the
// defaults.
Cfg with(auto&& change) {
    Cfg c;
    change(c);
    return c;
}

TEST(GankState, SettingsReadWholeOrAsTheDefaults) {
    test::TempHome home;
    test::LogCapture log;
    EXPECT_EQ(gank_cfg_load(), Cfg{});   // no row

    struct Case {
        std::string stored;
        Cfg want;
    };
    // Unknown keys are ignored, at the top and inside a manual entry, and the last of two equal
    // keys wins. Odd but well-typed values such as 50 jumps or 0 days are kept as stored. A wrong
    // type, a missing field in an entry or a number out of range gives the defaults: 2147483648 is
    // one too many for a signed 32-bit jumps, and -2147483649 one too few for standing. Kinds are
    // case-sensitive, so "Alliance" fails. A list with one bad item isn't kept in part: [1,2.5]
    // doesn't leave [1].
    const Case cases[] = {
        {R"({"enabled":true})", with([](Cfg& c) { c.enabled = true; })},
        {R"({"enabled":true,"colour":"red"})", with([](Cfg& c) { c.enabled = true; })},
        {R"({"jumps":50,"days":0})", with([](Cfg& c) { c.jumps = 50;
             c.days = 0; })},
        {R"({"jumps":5,"jumps":7})", with([](Cfg& c) { c.jumps = 7; })},
        {R"({"manual":[{"id":99,"kind":"alliance","name":"X","standing":-5,"note":1}],"never":[-1]})",
         with([](Cfg& c) { c.manual = {{99, Kind::alliance, "X", -5}};
             c.never = {-1}; })},
        {R"({"min_group":18446744073709551615})", with([](Cfg& c) { c.min_group = UINT64_MAX; })},
        {R"({"jumps":10.0})", Cfg{}},
        {R"({"jumps":1e1})", Cfg{}},
        {R"({"jumps":"10"})", Cfg{}},
        {R"({"jumps":2147483648})", Cfg{}},
        {R"({"days":"-1"})", Cfg{}},
        {R"({"min_group":-1})", Cfg{}},
        {R"({"enabled":null})", Cfg{}},
        {R"({"characters":[1,2.5]})", Cfg{}},
        {R"({"manual":[{"id":99,"kind":"alliance","name":"X"}]})", Cfg{}},
        {R"({"manual":[{"id":99,"kind":"Alliance","name":"X","standing":-5}]})", Cfg{}},
        {R"({"manual":[{"id":99,"kind":"alliance","name":"X","standing":-2147483649}]})", Cfg{}},
        {R"([true])", Cfg{}},
        {R"(not json)", Cfg{}},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kGankCfgKey, c.stored);
        EXPECT_EQ(gank_cfg_load(), c.want) << c.stored;
    }
    // None of the bad rows above leaves a log line, unlike a bad state, which logs one warning for
    // each read.
    EXPECT_TRUE(log.lines().empty());

    // A save writes every field, compact and in key order, over whatever was stored.
    ASSERT_TRUE(gank_cfg_save(with([](Cfg& c) { c.manual = {{7, Kind::character, "A \"B\"", -10}}; })));
    // The row held "not json" from the last case, so a save doesn't need the old text to be
    // readable. Fields left alone are written with their defaults, such as days 30 and jumps 10.
    EXPECT_EQ(test::raw_setting(kGankCfgKey),
              R"({"alert_hours":2,"alert_jumps":3,"center":"","characters":[],"days":30,"enabled":false,)"
              R"("jumps":10,"manual":[{"id":7,"kind":"character","name":"A \"B\"","standing":-10}],)"
              R"("min_group":2,"never":[]})");

    // With the table gone, a save hands back the database's own error, while a load still gives
    // the defaults and not the entry saved just above.
    test::BrokenSettingsTable broken;
    auto refused = gank_cfg_save(Cfg{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "no such table: settings");
    EXPECT_EQ(gank_cfg_load(), Cfg{});
}

// Values picked to catch losses on the way to JSON and back: a seq too big for 32 bits, an empty
// list under "10", quotes inside an error, and a backoff time with half a second beside a whole
// one.
State full_state() {
    State s;
    s.seq = 9'000'000'000;
    s.loaded = "v2:30002187:10:30";
    s.loading_key = "v2:30002187:10:60";
    s.loading_done = 11;
    s.applied = {{"90000001", {5, 7}}, {"10", {}}};
    s.yours = {{"90000001", {7}}};
    s.feed_at = "2025-03-01T12:00:00Z";
    s.sweep_at = "2025-03-01T11:50:00Z";
    s.apply_at = "2025-03-01T11:51:00Z";
    s.errors = {"zKillboard: zKillboard answered 500", "Couldn't \"read\""};
    s.concord = {{1, "2025-03-01T11:00:00Z", 30002187, 95000001, 98000001, 0}};
    s.fights = {{2, "2025-03-01T11:01:00Z", 30002187, {90000001, 90000002}}};
    s.toasted = "2025-03-01T10:00:00Z";
    s.errors_at = "2025-03-01T11:51:00Z";
    s.own_groups = {98000001, 99000001};
    s.backoff = {{"api", {1740830460.5, 60}}, {"feed", {1740830430, 30}}};
    return s;
}

TEST(GankState, StateReadsWholeAndRoundTripsInKeyOrder) {
    test::TempHome home;
    test::LogCapture log;
    // No row at all is a valid empty state, not an error, and logs nothing.
    auto none = gank_state_read_current();
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, State{});
    EXPECT_TRUE(log.lines().empty());

    ASSERT_TRUE(gank_state_write(core::db_path(), full_state()));
    const std::string text = *test::raw_setting(kGankStateKey);
    // Parsing the text and writing it again with sorted keys must give the same bytes, which shows
    // that the writer sorts its keys at every level.
    EXPECT_EQ(text, json_text(parse_json(text).value(), {.sort_keys = true}));
    EXPECT_EQ(gank_state_load(), full_state());

    State seq5;
    seq5.seq = 5;
    State ints;
    ints.backoff = {{"feed", {100.0, 30.0}}};
    struct Case {
        std::string stored;
        std::optional<State> want;   // nothing: unreadable
        std::string why;
    };
    // Missing fields take their defaults, and whole numbers are accepted where backoff wants
    // doubles. Otherwise one bad value fails the entire read. The reason names the way to it from
    // the outside in, with items counted from 0: in `fights`, item 0, `attackers`, item 0 is the
    // null.
    const Case cases[] = {
        {"{}", State{}, ""},
        {R"({"seq":5})", seq5, ""},
        {R"({"backoff":{"feed":[100,30]}})", ints, ""},
        {R"({"backoff":{"feed":[100,30,1]}})", std::nullopt, "`backoff`: \"feed\": expected two numbers, found an array"},
        {R"({"backoff":{"feed":[100,"30"]}})", std::nullopt, "`backoff`: \"feed\": expected a number, found a text"},
        {R"({"loading_done":-1})", std::nullopt, "`loading_done`: expected an unsigned 64-bit integer, found -1"},
        {R"({"seq":1.5})", std::nullopt, "`seq`: expected a signed 64-bit integer, found 1.5"},
        {R"({"concord":[{"killmail_id":1,"time":"t","system_id":2,"character_id":3,"corporation_id":4}]})",
         std::nullopt, "`concord`: item 0: missing field `alliance_id`"},
        {R"({"fights":[{"killmail_id":1,"time":"t","system_id":2,"attackers":[null]}]})", std::nullopt,
         "`fights`: item 0: `attackers`: item 0: expected a signed 64-bit integer, found null"},
        {R"({"applied":{"90000001":[1,"2"]}})", std::nullopt,
         "`applied`: \"90000001\": item 1: expected a signed 64-bit integer, found a text"},
        {"{\"seq\":", std::nullopt, ""},   // the reader's own text, checked below by its start
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kGankStateKey, c.stored);
        log.clear();
        auto read = gank_state_read(core::db_path());
        if (c.want) {
            ASSERT_TRUE(read) << c.stored;
            EXPECT_EQ(*read, *c.want) << c.stored;
            EXPECT_TRUE(log.lines().empty()) << c.stored;
            continue;
        }
        ASSERT_FALSE(read) << c.stored;
        EXPECT_EQ(read.error().text, kGankStateUnreadableText);
        ASSERT_EQ(log.lines().size(), 1u) << c.stored;
        // An empty reason marks the case where the JSON itself is cut off. The parser words that
        // message, so only its start is compared.
        if (!c.why.empty()) {
            EXPECT_EQ(log.lines()[0], std::string(kUnreadableLine) + c.why);
        } else {
            EXPECT_TRUE(log.lines()[0].starts_with(kUnreadableLine)) << log.lines()[0];
        }
        // gank_state_load hides the error and gives a default state. It is a second read of the
        // bad row, so it comes after the check that one read logs one line.
        EXPECT_EQ(gank_state_load(), State{}) << c.stored;
    }
}

TEST(GankState, WritersOfDifferentFieldsKeepEachOthersChanges) {
    test::TempHome home;
    std::promise<void> feed_read, groups_saved;
    auto feed_has_read = feed_read.get_future();
    auto groups_done = groups_saved.get_future();
    // The feed's change waits for the other writer to finish: under the lock it
    // can't (the wait runs out), without the lock it would, and the feed's
    // write would then carry the state it read before.
    std::thread feed([&] {
        // The callback has to run exactly once, since a second set_value on the same promise would
        // throw.
        EXPECT_TRUE(gank_state_update([&](State& s) {
            feed_read.set_value();
            // The wait needs its time limit: the other writer can't finish while this callback
            // holds the lock, so waiting without end would hang both threads.
            groups_done.wait_for(std::chrono::milliseconds(200));
            s.seq = 5;
            return true;
        }));
    });
    // The second writer starts only once the feed is inside its callback with the state already
    // read, so the two overlap on every run.
    feed_has_read.wait();
    std::thread groups([&] {
        EXPECT_TRUE(gank_state_update([](State& s) {
            s.own_groups = {98000001, 99000001};
            return true;
        }));
        groups_saved.set_value();
    });
    feed.join();
    groups.join();
    const State s = gank_state_load();
    // The feed writes seq 5 first; the other writer then reads that state and adds its groups, so
    // both changes are there.
    EXPECT_EQ(s.seq, 5);
    EXPECT_EQ(s.own_groups, (std::vector<int64_t>{98000001, 99000001}));

    // Nothing to change writes nothing.
    ASSERT_TRUE(gank_state_update([](State& st) {
        st.seq = 77;
        return false;
    }));
    EXPECT_EQ(gank_state_load().seq, 5);
    EXPECT_EQ(gank_own_group_ids(), s.own_groups);
}

TEST(GankState, AnUnreadableStateIsNeverReplaced) {
    test::TempHome home;
    test::LogCapture log;
    // own_groups is fine here and only loading_done is bad, yet nothing of the row may be used or
    // replaced.
    const std::string stored = R"({"own_groups":[98000001],"loading_done":-1})";
    test::put_raw_setting(kGankStateKey, stored);

    bool changed = false;
    // The comma operators set both values and then return true, which would ask for a write.
    // changed staying false proves that the callback wasn't called at all.
    auto saved = gank_state_update([&](State& s) { return changed = true, s.seq = 5, true; });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, kGankStateUnreadableText);
    EXPECT_FALSE(changed);
    log_state_not_saved(saved.error());
    EXPECT_EQ(test::raw_setting(kGankStateKey), stored);
    // Gives an empty list, not the 98000001 in the row, because one bad field makes the whole
    // state unreadable.
    EXPECT_EQ(gank_own_group_ids(), std::vector<int64_t>{});
    // Three lines in order: the read inside the update, log_state_not_saved, and the read behind
    // gank_own_group_ids. The update itself doesn't log that nothing was saved; its caller does
    // that.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               std::string(kUnreadableLine) + "`loading_done`: expected an unsigned 64-bit integer, found -1",
                               "WARN vantrel::gankers: gank watch state not saved: " + std::string(kGankStateUnreadableText),
                               std::string(kUnreadableLine) + "`loading_done`: expected an unsigned 64-bit integer, found -1",
                           }));

    // A read that fails for the database's sake is not saved over either.
    test::put_raw_setting(kGankStateKey, R"({"seq":3})");
    {
        // The row is valid this time and only reading it fails. Taking that for an empty state
        // would store seq 4 and lose the rest. The block ends the failure before the row is read
        // back.
        test::SettingReadsFail reads_fail;
        EXPECT_FALSE(gank_state_update([](State& s) { return s.seq = 4, true; }));
    }
    EXPECT_EQ(test::raw_setting(kGankStateKey), R"({"seq":3})");
}

}  // namespace
}  // namespace vantrel::app
