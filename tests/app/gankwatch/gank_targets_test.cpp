#include "app/gankwatch/gank_targets.hpp"

#include "app/gankwatch/contact_marking.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/ganker_rows.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using domain::GankerRow;
using domain::IdSet;
using test::GankWorld;
using test::kHub;
using test::kPilotAlliance;
using test::kPilotCorp;

constexpr int64_t kAnn = 2112000001, kBo = 2112000002;
const std::vector<std::string> kAllContactScopes = {"esi-characters.read_contacts.v1", "esi-characters.write_contacts.v1",
                                                    "esi-corporations.read_contacts.v1", "esi-alliances.read_contacts.v1"};

// One gank an hour ago in Hub by each pilot, with the corporation it had then.
void ganks_by(GankWorld& w, std::vector<domain::Attacker> attackers) {
    w.store_kill({7, w.ago(3600), kHub, 1e6, std::move(attackers)});
}

TEST(GankTargets, OwnGroupsOnlyGrow) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    domain::State s;
    s.own_groups = {5, 9};
    w.put_state(s);

    w.set_affiliation(kAnn, 9, 7);
    EXPECT_EQ(fetch_own_groups(), (IdSet{kAnn, 5, 7, 9}));
    EXPECT_EQ(w.state().own_groups, (std::vector<int64_t>{5, 7, 9}));

    // Within the hour the set is kept; after it the character's move adds the
    // new corporation and keeps the old one.
    w.set_affiliation(kAnn, 5, 9);
    w.env.clock.advance(3599);
    EXPECT_EQ(fetch_own_groups(), (IdSet{kAnn, 5, 7, 9}));
    EXPECT_EQ(w.esi_count("POST", "/characters/affiliation"), 1u);
    w.env.clock.advance(2);
    w.set_affiliation(kAnn, 11, 0);
    EXPECT_EQ(fetch_own_groups(), (IdSet{kAnn, 5, 7, 9, 11}));
    EXPECT_EQ(w.state().own_groups, (std::vector<int64_t>{5, 7, 9, 11}));
}

TEST(GankTargets, OwnGroupsNeedEveryCharacterConfirmed) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    w.add_pilot(kBo, "Bo");
    w.leave_out_affiliation(kBo);
    EXPECT_FALSE(fetch_own_groups());
    EXPECT_TRUE(w.state().own_groups.empty());

    // Without characters the remembered groups alone, and no request.
    GankWorld none;
    domain::State s;
    s.own_groups = {98000007};
    none.put_state(s);
    EXPECT_EQ(fetch_own_groups(), (IdSet{98000007}));
    EXPECT_TRUE(none.esi.requests().empty());
}

TEST(GankTargets, LeavesOutOwnPeopleFriendsAndTheNeverList) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann", kAllContactScopes);
    domain::Cfg cfg = w.watching();
    cfg.never = {91000004};
    // 91000001 ganks in the player's own alliance now; 91000002 is in a
    // corporation Ann's corporation holds blue; 91000003 sits in an NPC
    // corporation the player's character is in too; 91000004 is allowed;
    // 91000005 was in a corporation Ann left when he ganked; 91000006 is held
    // blue by the alliance.
    domain::State s;
    s.own_groups = {98000099};
    w.put_state(s);
    w.set_affiliation(kAnn, 1000125, kPilotAlliance);
    w.set_affiliation(91000001, 98200001, kPilotAlliance);
    w.set_affiliation(91000002, 98200002, 0);
    w.set_affiliation(91000003, 1000125, 0);
    w.set_contacts("corporations/1000125", {});
    w.set_contacts(fmt::format("alliances/{}", kPilotAlliance), {{91000006, 10.0}, {98200002, 5.0}});
    ganks_by(w, {{91000001, 98200001, 0}, {91000002, 98200002, 0}, {91000003, 1000125, 0}, {91000004, 98200004, 0},
                 {91000005, 98000099, 0}, {91000006, 98200006, 0}, {91000007, 98200007, 0}});
    auto got = gank_targets(cfg);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(test::ganker_ids(*got), (std::vector<int64_t>{91000003, 91000007}));
    // Ann's NPC corporation is never read for contacts.
    EXPECT_EQ(w.esi_count("GET", "/corporations/1000125/contacts"), 0u);
    EXPECT_EQ(w.esi_count("GET", fmt::format("/alliances/{}/contacts", kPilotAlliance)), 1u);
}

TEST(GankTargets, ManualEntriesAreMarkedUnlessTheyAreOwn) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    w.set_contacts(fmt::format("characters/{}", kAnn), {{98300001, 10.0}});
    domain::Cfg cfg = w.watching();
    cfg.never = {98300002};
    cfg.manual = {{98300001, domain::Kind::corporation, "Friends of Ann", -10},
                  {98300002, domain::Kind::corporation, "Allowed", -5},
                  {kPilotCorp, domain::Kind::corporation, "Ann's own", -10}};
    auto got = gank_targets(cfg);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(test::ganker_ids(*got), (std::vector<int64_t>{98300001, 98300002}));
}

TEST(GankTargets, AnyContactListThatCantBeReadStopsTheRound) {
    GankWorld w;
    // Ann reads her corporation's list, which fails; Bo has no corporation scope.
    w.add_pilot(kAnn, "Ann", kAllContactScopes);
    w.add_pilot(kBo, "Bo");
    w.set_affiliation(kBo, 98000002, 0);
    w.fail_contacts(fmt::format("corporations/{}", kPilotCorp), 403);
    w.set_contacts(fmt::format("alliances/{}", kPilotAlliance), {});
    ganks_by(w, {{91000001, 98200001, 0}});
    auto got = gank_targets(w.watching());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, kCantConfirmGroupsText);
    EXPECT_EQ(w.esi_count("GET", "/corporations/98000002/contacts"), 0u);

    // The round records it after the sweep's messages and changes nothing.
    w.save_cfg(w.watching());
    domain::State s;
    s.errors = {"zKillboard: zKillboard answered 503", "Bo: an old problem"};
    w.put_state(s);
    EXPECT_EQ(gank_watch_tick(false), (RoundOutcome{false, std::string(kCantConfirmGroupsText)}));
    EXPECT_EQ(w.state().errors,
              (std::vector<std::string>{"zKillboard: zKillboard answered 503", std::string(kCantConfirmGroupsText)}));
    EXPECT_EQ(w.state().errors_at, "2025-03-01T12:00:00Z");
    EXPECT_TRUE(w.state().apply_at.empty());
    EXPECT_TRUE(w.writes().empty());
}

TEST(GankTargets, AGankerWhoseCorporationIsUnknownStopsTheRound) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    w.leave_out_affiliation(91000002);
    ganks_by(w, {{91000001, 98200001, 0}, {91000002, 98200002, 0}});
    auto got = gank_targets(w.watching());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, kCantConfirmGroupsText);

    // The area's own message comes first.
    domain::Cfg nowhere = w.watching();
    nowhere.center = "Atlantis";
    EXPECT_EQ(gank_targets(nowhere).error().text, "No system called Atlantis.");
}

TEST(GankTargets, FriendsAreReadOnceAQuarterHourButNotKeptFromAPage) {
    GankWorld w;
    w.add_pilot(kAnn, "Ann");
    const std::string list = fmt::format("/characters/{}/contacts", kAnn);
    {
        // A page's build is used, not kept.
        auto tracker = std::make_shared<core::RequestTracker>();
        core::TrackScope page(std::make_pair(tracker, core::TrackMode::DemandFresh));
        ASSERT_TRUE(gank_targets(w.watching()));
    }
    ASSERT_TRUE(gank_targets(w.watching()));
    EXPECT_EQ(w.esi_count("GET", list), 2u);
    w.env.clock.advance(899);
    ASSERT_TRUE(gank_targets(w.watching()));
    EXPECT_EQ(w.esi_count("GET", list), 2u);
    w.env.clock.advance(2);
    ASSERT_TRUE(gank_targets(w.watching()));
    EXPECT_EQ(w.esi_count("GET", list), 3u);
}

}  // namespace
}  // namespace vantrel::app
