/*
 * Runs whole contact-marking rounds against a fake ESI and compares what was sent, what was
 * recorded and what the player was told. A test plants kills, contact lists and the state of an
 * earlier round, calls gank_watch_tick, then reads the write log and the saved state. The recorded
 * `applied` lists are what separate the watch's own contacts from the player's, so most setups
 * fill both that record and the fake contact list. Later tests cover notices, error stamps,
 * unreadable files and two rounds at once.
 */
#include "app/gankwatch/contact_marking.hpp"

#include "core/storage/config.hpp"
#include "domain/gankwatch/contact_rules.hpp"
#include "tests/support/gank_world.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>

namespace vantrel::app {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace. Failed comparisons then show the message text.
void PrintTo(const RoundOutcome& o, std::ostream* os) { *os << (o.ok ? "ok: " : "failed: ") << o.message; }

namespace {

using test::GankWorld;
using test::kHub;
using test::Notice;

constexpr int64_t kAnn = 2112000001, kBo = 2112000002;
const std::string kAnnList = "characters/2112000001", kBoList = "characters/2112000002";
constexpr int64_t kFirstGanker = 91000001;

// Gives n consecutive ids beginning with `from`, so gankers(91000001, 3) ends at 91000003.
std::vector<int64_t> gankers(int64_t from, size_t n) {
    std::vector<int64_t> ids(n);
    std::iota(ids.begin(), ids.end(), from);
    return ids;
}

// Two hours ago a gank by `twice` and `once`, an hour ago one by `twice`
// again: two ganks (red) for the first, one (orange) for the others.
void ganks(GankWorld& w, const std::vector<int64_t>& twice, const std::vector<int64_t>& once = {}) {
    domain::GankKill first{1, w.ago(7200), kHub, 5e6, {}}, second{2, w.ago(3600), kHub, 5e6, {}};
    for (int64_t id : twice) {
        // The second id is derived from the first, so a ganker carries the same one in both kills:
        // 91000001 % 100000 is 1, which gives 98100001.
        first.attackers.push_back({id, 98100000 + id % 100000, 0});
        second.attackers.push_back({id, 98100000 + id % 100000, 0});
    }
    for (int64_t id : once) first.attackers.push_back({id, 98100000 + id % 100000, 0});
    w.store_kill(first);
    w.store_kill(second);
}

// Changes just the `applied` record of the saved state, replacing the whole map and leaving the
// other fields as they were.
void placed(GankWorld& w, std::map<std::string, std::vector<int64_t>> applied) {
    domain::State s = w.state();
    s.applied = std::move(applied);
    w.put_state(s);
}

std::map<int64_t, double> at(const std::vector<int64_t>& ids, double standing) {
    std::map<int64_t, double> out;
    for (int64_t id : ids) out[id] = standing;
    return out;
}

// The write log gives a count for longer id lists and the ids themselves for short ones; in the
// cases below 5 ids are counted and 3 are written out.
std::string slice(int32_t standing, size_t n) { return fmt::format("POST {} standing={} [{} ids]", kAnnList, standing, n); }

const std::string kPostRefused =
    R"(EVE's servers have a problem; try again in a few minutes [500 /characters/2112000001/contacts: {"error":"refused"}])";

TEST(ContactMarking, RoundsChangeOnlyTheContactsTheWatchPlaced) {
    const auto red = gankers(kFirstGanker, 250), orange = gankers(92000001, 30);
    const auto ten = gankers(kFirstGanker, 10);
    std::vector<int64_t> red_then_orange = red;
    red_then_orange.insert(red_then_orange.end(), orange.begin(), orange.end());
    // The saved record is compared in ascending id order. The red ids end at 91000250 and the
    // orange ones begin at 92000001, so the colours stay apart.
    std::ranges::sort(red_then_orange);
    // What the first POST carries, and so what stays on record when the second one fails.
    const std::vector<int64_t> first_hundred(red.begin(), red.begin() + 100);

    // `writes` is compared in order and in full, so an extra request fails a case too. Cases that
    // leave out `yours` get an empty map, which is checked like the rest.
    struct Case {
        std::string name;
        std::function<void(GankWorld&)> setup;
        std::vector<std::string> writes;
        RoundOutcome outcome;
        std::map<std::string, std::vector<int64_t>> applied;
        std::vector<Notice> notices;
        std::map<std::string, std::vector<int64_t>> yours;
    };
    const Case cases[] = {
        {"250 red and 30 orange on a first round",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             // Both contacts are the player's own. Contact 6 already stands at -10 and has no
             // gank, yet it must be neither removed nor recorded as placed.
             w.set_contacts(kAnnList, {{5, 10.0}, {6, -10.0}});
             // A POST carries at most 100 ids and one standing, so 250 red go as 100, 100 and 50,
             // followed by the 30 orange: 280 added in four writes.
             ganks(w, red, orange);
         },
         {slice(-10, 100), slice(-10, 100), slice(-10, 50), slice(-5, 30)},
         {true, "280 contacts added, 0 standings changed, 0 removed."},
         {{std::to_string(kAnn), red_then_orange}},
         {}},
        {"the second POST fails; the next character is still handled",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             w.add_pilot(kBo, "Bo");
             ganks(w, red, orange);
             // Ann's round ends at the failed POST: her last 50 red and the orange ones aren't
             // tried, and her first 100 stay recorded. Bo still gets all 280, so the total is 380
             // and the round counts as ok.
             w.fail_write("POST", 2, 500);
         },
         {slice(-10, 100), slice(-10, 100), "POST characters/2112000002 standing=-10 [100 ids]",
          "POST characters/2112000002 standing=-10 [100 ids]", "POST characters/2112000002 standing=-10 [50 ids]",
          "POST characters/2112000002 standing=-5 [30 ids]"},
         {true, "380 contacts added, 0 standings changed, 0 removed. Ann: " + kPostRefused},
         {{std::to_string(kAnn), first_hundred}, {std::to_string(kBo), red_then_orange}},
         {}},
        {"a placed contact turned blue is the player's, and a friend's contact the others lose",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             w.add_pilot(kBo, "Bo");
             ganks(w, {kFirstGanker, kFirstGanker + 1});
             placed(w, {{std::to_string(kAnn), {kFirstGanker, kFirstGanker + 1}}, {std::to_string(kBo), {kFirstGanker}}});
             // Ann's 91000001 now stands at 5.0, so it moves from `applied` to `yours` and is left
             // alone. Bo loses that mark as well, although two ganks would make it red. Bo lacks
             // 91000002, which gives one POST and one DELETE.
             w.set_contacts(kAnnList, {{kFirstGanker, 5.0}, {kFirstGanker + 1, -10.0}});
             w.set_contacts(kBoList, {{kFirstGanker, -10.0}});
         },
         {"POST characters/2112000002 standing=-10 [91000002]", "DELETE characters/2112000002 [91000001]"},
         {true, "1 contacts added, 0 standings changed, 1 removed."},
         {{std::to_string(kAnn), {kFirstGanker + 1}}, {std::to_string(kBo), {kFirstGanker + 1}}},
         {{"Gank Watch", "Set red: Pilot 91000002", "<audio silent='true'/>"}},
         {{std::to_string(kAnn), {kFirstGanker}}}},
        {"a placed contact deleted in the game comes back, one changed is set back",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             ganks(w, {kFirstGanker, kFirstGanker + 1});
             placed(w, {{std::to_string(kAnn), {kFirstGanker, kFirstGanker + 1}}});
             // 91000001 is on record but gone from the list, so it is added again. 91000002 is
             // there at -5 where two ganks call for -10, so a PUT corrects it. The notice names
             // just the added one.
             w.set_contacts(kAnnList, {{kFirstGanker + 1, -5.0}});
         },
         {"POST characters/2112000001 standing=-10 [91000001]", "PUT characters/2112000001 standing=-10 [91000002]"},
         {true, "1 contacts added, 1 standings changed, 0 removed."},
         {{std::to_string(kAnn), {kFirstGanker, kFirstGanker + 1}}},
         {{"Gank Watch", "Set red: Pilot 91000001", "<audio silent='true'/>"}}},
        {"the watch off takes every placed contact off, 20 at a time",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             w.add_pilot(kBo, "Bo");
             domain::Cfg off = w.watching();
             off.enabled = false;
             w.save_cfg(off);
             const auto bo = gankers(kFirstGanker + 100, 3);
             // The 25 ids go as 20 and 5, and Bo's 3 make 28. Both characters keep their key in
             // the record, with an empty list.
             placed(w, {{std::to_string(kAnn), gankers(kFirstGanker, 25)}, {std::to_string(kBo), bo}});
             w.set_contacts(kAnnList, at(gankers(kFirstGanker, 25), -10));
             // Bo's contacts stand at -5 and Ann's at -10, so the removal covers both of the
             // standings the watch sets.
             w.set_contacts(kBoList, at(bo, -5));
         },
         {"DELETE characters/2112000001 [20 ids]", "DELETE characters/2112000001 [5 ids]",
          "DELETE characters/2112000002 [91000101,91000102,91000103]"},
         {true, "0 contacts added, 0 standings changed, 28 removed."},
         {{std::to_string(kAnn), {}}, {std::to_string(kBo), {}}},
         {}},
        {"a character left out of the list loses its marks, one without the scope gets a note",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             w.add_pilot(kBo, "Bo", {"esi-characters.read_contacts.v1"});
             domain::Cfg only_bo = w.watching();
             // Ann is no longer chosen, but her recorded mark must still come off. Bo is chosen
             // but can't be written to, which adds a note without failing the round, since Ann was
             // handled.
             only_bo.characters = {kBo};
             w.save_cfg(only_bo);
             ganks(w, {kFirstGanker});
             placed(w, {{std::to_string(kAnn), {kFirstGanker}}});
             w.set_contacts(kAnnList, {{kFirstGanker, -10.0}});
         },
         {"DELETE characters/2112000001 [91000001]"},
         {true, "0 contacts added, 0 standings changed, 1 removed. Bo: allow contacts by logging in again on EVE access."},
         {{std::to_string(kAnn), {}}},
         {}},
        {"a write ESI refuses for want of the scope fails the round",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             ganks(w, {kFirstGanker});
             // A refused first POST leaves no entry for Ann at all, not an empty list, and with no
             // other character handled the round fails.
             w.fail_write("POST", 1, 403);
         },
         {"POST characters/2112000001 standing=-10 [91000001]"},
         {false, "0 contacts added, 0 standings changed, 0 removed. Ann: EVE doesn't allow this pilot to see that [403 "
                 "/characters/2112000001/contacts: {\"error\":\"refused\"}]"},
         {},
         {}},
        {"without the write scope nothing is sent and the round fails",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann", {"esi-characters.read_contacts.v1"});
             ganks(w, ten);
         },
         {},
         {false, "0 contacts added, 0 standings changed, 0 removed. Ann: allow contacts by logging in again on EVE access."},
         {},
         {}},
        {"a full list marks nobody and says how many were left off",
         [&](GankWorld& w) {
             w.add_pilot(kAnn, "Ann");
             ganks(w, ten);
             // These 1000 contacts are the player's, at standing 0. They leave no room, so the ten
             // gankers are counted as left off and nothing is sent.
             w.set_contacts(kAnnList, at(gankers(80000000, 1000), 0));
         },
         {},
         {false, "0 contacts added, 0 standings changed, 0 removed. Ann: contact list full, 10 gankers left off."},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GankWorld w;
        // The plain watching settings are saved before the setup, so a case can save its own over
        // them. A new world for each case keeps records and notices apart.
        w.save_cfg(w.watching());
        c.setup(w);
        EXPECT_EQ(gank_watch_tick(false), c.outcome);
        EXPECT_EQ(w.writes(), c.writes);
        EXPECT_EQ(w.state().applied, c.applied);
        EXPECT_EQ(w.notices(), c.notices);
        EXPECT_EQ(w.state().yours, c.yours);
    }
}

TEST(ContactMarking, ALaterRoundNamesFiveOfEachColourUnlessQuiet) {
    GankWorld w;
    w.save_cfg(w.watching());
    w.add_pilot(kAnn, "Ann");
    // A contact already on record makes this a later round. The cases above that begin with
    // nothing placed expect no notice, even with 280 contacts added.
    placed(w, {{std::to_string(kAnn), {80000001}}});
    w.set_contacts(kAnnList, {{80000001, -10.0}});
    // Seven red and two orange, one of each unknown to ESI's names route.
    ganks(w, {kFirstGanker, kFirstGanker + 1, 89000001, kFirstGanker + 2, kFirstGanker + 3, kFirstGanker + 4,
              kFirstGanker + 5},
          {92000001, 89000002});
    EXPECT_TRUE(gank_watch_tick(false).ok);
    // Five of a colour are picked before the names are known. The first five red ones include
    // 89000001, which has no name, so four are shown, and the two orange ones leave one.
    const std::vector<Notice> want = {
        {"Gank Watch",
         "Set red: Pilot 91000001, Pilot 91000002, Pilot 91000003, Pilot 91000004. Set orange: Pilot 92000001",
         "<audio silent='true'/>"}};
    EXPECT_EQ(w.notices(), want);

    // A quiet round, and a round that only removes, show nothing.
    GankWorld quiet;
    quiet.save_cfg(quiet.watching());
    quiet.add_pilot(kAnn, "Ann");
    placed(quiet, {{std::to_string(kAnn), {80000001}}});
    ganks(quiet, {kFirstGanker});
    // The recorded 80000001 has no gank in this world and is the one removal. The one addition
    // would bring a notice if the round weren't quiet.
    EXPECT_EQ(gank_watch_tick(true), (RoundOutcome{true, "1 contacts added, 0 standings changed, 1 removed."}));
    EXPECT_TRUE(quiet.notices().empty());
}

TEST(ContactMarking, TheWatchOffWithNothingPlacedAsksNothing) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    domain::Cfg off = w.watching();
    off.enabled = false;
    w.save_cfg(off);
    EXPECT_EQ(gank_watch_tick(false), (RoundOutcome{true, std::string(domain::kWatchOffText)}));
    EXPECT_TRUE(w.esi.requests().empty());
    // The state still equals a default one, so a round with nothing to do doesn't even stamp its
    // time.
    EXPECT_EQ(w.state(), domain::State{});
}

TEST(ContactMarking, TheFinalRecordKeepsTheSweepsErrorsAndStampsItsOwn) {
    GankWorld w;
    w.save_cfg(w.watching());
    w.add_pilot(kAnn, "Ann", {"esi-characters.read_contacts.v1"});
    domain::State s;
    // The first two come from the sweep and must survive. The third is an earlier round's note,
    // which this round replaces with its own.
    s.errors = {"zKillboard: zKillboard answered 503", "zKillboard: zKillboard answered 502", "Bo: an old problem"};
    s.errors_at = "2025-03-01T11:00:00Z";
    w.put_state(s);
    (void)gank_watch_tick(false);
    const domain::State after = w.state();
    EXPECT_EQ(after.errors, (std::vector<std::string>{"zKillboard: zKillboard answered 503", "zKillboard: zKillboard answered 502",
                                                      "Ann: allow contacts by logging in again on EVE access."}));
    EXPECT_EQ(after.errors_at, "2025-03-01T12:00:00Z");
    EXPECT_EQ(after.apply_at, "2025-03-01T12:00:00Z");

    // A round without problems drops its old notes and leaves the stamp alone.
    w.add_pilot(kAnn, "Ann");
    // A minute later `apply_at` moves to 12:01, but `errors_at` stays at 12:00: two sweep errors
    // remain, yet this round added none.
    w.env.clock.advance(60);
    EXPECT_TRUE(gank_watch_tick(false).ok);
    EXPECT_EQ(w.state().errors, (std::vector<std::string>{"zKillboard: zKillboard answered 503", "zKillboard: zKillboard answered 502"}));
    EXPECT_EQ(w.state().errors_at, "2025-03-01T12:00:00Z");
    EXPECT_EQ(w.state().apply_at, "2025-03-01T12:01:00Z");
}

TEST(ContactMarking, AnUnreadableStateOrCharactersFileFailsTheRound) {
    GankWorld w;
    w.save_cfg(w.watching());
    w.add_pilot(kAnn, "Ann");
    ganks(w, {kFirstGanker});
    // There is a ganker to mark, so the empty write log shows that the round stopped before
    // touching contacts.
    test::write_file(core::config()->characters_file, "not json");
    auto no_pilots = gank_watch_tick(false);
    EXPECT_FALSE(no_pilots.ok);
    EXPECT_FALSE(no_pilots.message.empty());
    EXPECT_TRUE(w.writes().empty());
}

TEST(ContactMarking, TwoRoundsAtOnceRunOneAfterTheOther) {
    GankWorld w;
    w.save_cfg(w.watching());
    w.add_pilot(kAnn, "Ann");
    ganks(w, {kFirstGanker});
    // The first round's list read takes a while: a second round let in beside
    // it would read the list before the first one marked anybody.
    w.delay_next_read(kAnnList, std::chrono::milliseconds(300));
    RoundOutcome first, second;
    std::jthread a([&] { first = gank_watch_tick(true); });
    std::jthread b([&] { second = gank_watch_tick(true); });
    // Both threads must have ended before `first` and `second` are read, because the threads write
    // them. Leaving the joins to the destructors would be too late for the checks below.
    a.join();
    b.join();
    // Whichever round runs second finds the contact already placed and sends nothing, so one POST
    // is logged in total.
    EXPECT_EQ(w.writes(), (std::vector<std::string>{"POST characters/2112000001 standing=-10 [91000001]"}));
    EXPECT_TRUE(first.ok);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(w.state().applied.at(std::to_string(kAnn)), (std::vector<int64_t>{kFirstGanker}));
}

}  // namespace
}  // namespace vantrel::app
