/*
 * Checks the tracker, which on each run asks ESI where the logged-in pilots are, records a change
 * of system as a jump and keeps the wormhole links up to date in the database and in a live copy.
 * A test prepares the ESI replies, moves a fake clock and calls live_location_record through
 * `run`; nothing waits for real time except in the test with two threads. State carries over from
 * one run to the next, so the order of replies and runs matters. The results are read from the
 * tables, the live state and the number of requests made.
 */
#include "app/wormhole/tracker.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

constexpr double kT = 1'750'000'000;
constexpr int64_t kAna = 90000001;
constexpr int64_t kBo = 90000002;
// High-sec 1-2-3-4-5 joined by stargates in a line; 9 high-sec without gates.
constexpr int64_t kH1 = 30000001, kH2 = 30000002, kH3 = 30000003, kH4 = 30000004, kH9 = 30000009;
constexpr int64_t kW1 = 31000001;   // C3
constexpr int64_t kW2 = 31000002;   // C5
constexpr int64_t kStation = 60003760;
constexpr int64_t kRifter = 587;

// What a pilot gets unless a test says otherwise. Location and online are required for being
// followed; without the ship scope a pilot is followed, but the ship stays 0.
const std::vector<std::string> kAllScopes = {std::string(kLocationScope), std::string(kOnlineScope),
                                             std::string(kShipScope)};

// One row of the jumps table. Times can be compared exactly, because the fake clock's value is
// stored and read back as the same double.
struct JumpRow {
    double ts = 0;
    int64_t character = 0, from = 0, to = 0;
    std::string kind;
    int64_t ship = 0;
    bool operator==(const JumpRow&) const = default;
};
// GoogleTest finds this function by the type of its argument and uses it in failure messages,
// which would otherwise show raw bytes.
void PrintTo(const JumpRow& j, std::ostream* os) {
    *os << fmt::format("{{{} {} {}>{} {} {}}}", j.ts, j.character, j.from, j.to, j.kind, j.ship);
}

// Decides which extra id the location reply carries: none in space, station_id in a station,
// structure_id in a structure. Both ids mean docked.
enum class At { Space, Station, Structure };

class TrackerTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Needs the address of `esi`, so the fake server has to be declared, and thus started, before
    // it.
    test::EsiTempHome env{esi.base_url()};
    test::SavedPilots pilots;
    // Atomic because one test runs the tracker on a second thread, which reads this through the
    // chain clock.
    std::atomic<double> now{kT};
    std::function<double()> previous;

    void SetUp() override {
        core::reset_token_refresh_state_for_tests();
        reset_universe_map_for_tests();
        reset_live_state_for_tests();
        // The clock captures `this`, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previous = set_chain_clock([this] { return now.load(); });
        test::write_installed_universe(test::MapFixture()
                                           .high_sec(kH1)
                                           .high_sec(kH2)
                                           .high_sec(kH3)
                                           .high_sec(kH4)
                                           .high_sec(30000005)
                                           .high_sec(kH9)
                                           .wormhole(kW1, 3)
                                           .wormhole(kW2, 5)
                                           .gate_line({kH1, kH2, kH3, kH4, 30000005})
                                           .wh_type({"U210", 30585, 3, 960.0, 3e9, 3e8})
                                           .wh_type({"B274", 30583, 7, 1440.0, 2e9, 3e8})
                                           .sql());
    }
    void TearDown() override {
        set_chain_clock(previous);
        reset_live_state_for_tests();
        reset_universe_map_for_tests();
    }

    // Returns a reference so that a test can still change the pilot, for example expire the login.
    // The tracker sees none of it until pilots.save() is called.
    core::Character& add(int64_t id, std::string name, std::vector<std::string> scopes = kAllScopes) {
        return pilots.add(id, std::move(name), std::move(scopes));
    }
    static std::string route(int64_t id, std::string_view what) { return fmt::format("/characters/{}/{}", id, what); }
    void online(int64_t id, bool on) {
        // The new reply replaces the earlier one for this route, which is how a test changes the
        // world between two runs.
        esi.reply("GET", route(id, "online"), FakeReply::json(200, fmt::format(R"({{"online":{}}})", on)));
    }
    void location(int64_t id, int64_t system, At at = At::Space) {
        std::string extra;
        if (at == At::Station) extra = fmt::format(R"(,"station_id":{})", kStation);
        if (at == At::Structure) extra = R"(,"structure_id":1035466617946)";
        esi.reply("GET", route(id, "location"),
                  FakeReply::json(200, fmt::format(R"({{"solar_system_id":{}{}}})", system, extra)));
    }
    void ship(int64_t id, int64_t type) {
        esi.reply("GET", route(id, "ship"),
                  FakeReply::json(200, fmt::format(R"({{"ship_type_id":{},"ship_item_id":1,"ship_name":"x"}})", type)));
    }
    // Online in space at `system` in a Rifter.
    void flying(int64_t id, int64_t system) {
        online(id, true);
        location(id, system);
        ship(id, kRifter);
    }
    // Counts since the start of the test and is never set back, so the tests compare running
    // totals.
    size_t asked(int64_t id, std::string_view what) const { return esi.count("GET", route(id, what)); }

    // Moves the clock first and then does one run, so `after` is the time between this run and the
    // previous one.
    void run(double after = 0) {
        now = now + after;
        live_location_record();
    }
    // The live state has to go along with the tables. Otherwise the pilot's last system would
    // still be known and the next first reading would count as a jump.
    void forget_everything() {
        reset_live_state_for_tests();
        test::chain_sql("DELETE FROM jumps; DELETE FROM wh_links; DELETE FROM signatures");
    }

    static std::vector<JumpRow> jumps() {
        std::vector<JumpRow> out;
        auto db = core::open_db(core::db_path());
        // Sorted by rowid, which is the order in which the tracker added the rows.
        auto st = db->prepare("SELECT ts, character_id, from_id, to_id, kind, ship_type_id FROM jumps ORDER BY rowid");
        core::for_each_row(*st, [&](core::Stmt& r) {
            out.push_back({r.col_double(0), r.col_int(1), r.col_int(2), r.col_int(3), r.col_text(4), r.col_int(5)});
        });
        return out;
    }
    // Copies the pilot out while the guard is held, so the caller can look at it afterwards. The
    // result is empty both when there is no live state yet and when the pilot isn't followed.
    static std::optional<PilotLive> live_pilot(int64_t id) {
        LiveStateGuard live;
        if (!live.get() || !live->pilots.contains(id)) return std::nullopt;
        return live->pilots.at(id);
    }
    static LinkMap live_links() {
        LiveStateGuard live;
        return live.get() ? live->links : LinkMap{};
    }
    Link new_link(int64_t x, int64_t y, std::string_view kind) const {
        // A link's pair has the lower system id first whichever way the pilot flew, so out of kW1
        // into kH9 gives kH9 as a and kW1 as b.
        Link l = test::hole(std::min(x, y), std::max(x, y), now);
        l.kind = std::string(kind);
        l.character_id = kAna;
        return l;
    }
};

TEST_F(TrackerTest, AChangeOfSystemIsRecordedByWhatExplainsIt) {
    add(kAna, "Ana");
    pilots.save();
    struct Case {
        const char* what;
        int64_t from, to;
        double after;
        At arrival;
        std::string kind;
        bool link;
    };
    // With either end in wormhole space the jump is a wormhole. Between known systems up to two
    // stargates count as "gate", while three, or no path at all, give "unconfirmed". Readings 31 s
    // apart, or an arrival in a station or structure, give "skip", because the pilot may have got
    // there some other way.
    const Case cases[] = {
        {"stargate neighbours", kH1, kH2, 5, At::Space, "gate", false},
        {"known space into a hole", kH1, kW1, 5, At::Space, "wormhole", true},
        {"out of a hole", kW1, kH9, 5, At::Space, "wormhole", true},
        {"two stargates apart", kH1, kH3, 5, At::Space, "gate", false},
        {"three stargates apart", kH1, kH4, 5, At::Space, "unconfirmed", true},
        {"no stargate path", kH9, kH1, 5, At::Space, "unconfirmed", true},
        {"readings 31 s apart", kH1, kW1, 31, At::Space, "skip", false},
        {"arriving docked", kH1, kW1, 5, At::Station, "skip", false},
        {"arriving in a structure", kH9, kH1, 5, At::Structure, "skip", false},
    };
    for (const Case& c : cases) {
        forget_everything();
        flying(kAna, c.from);
        // The first reading only sets the starting point; there is no earlier system to compare it
        // with.
        run(100);
        EXPECT_TRUE(jumps().empty()) << c.what << ": the first reading is no jump";
        location(kAna, c.to, c.arrival);
        run(c.after);
        // A skipped change still gets its row in the table; it just makes no link.
        EXPECT_EQ(jumps(), (std::vector<JumpRow>{{now, kAna, c.from, c.to, c.kind, kRifter}})) << c.what;
        const LinkMap want = c.link ? LinkMap{{wh::link_pair(c.from, c.to), new_link(c.from, c.to, c.kind)}} : LinkMap{};
        EXPECT_EQ(load_links(core::db_path(), now), want) << c.what;
        EXPECT_EQ(live_links(), want) << c.what;
        // The position moves on in every case, skipped ones included, so the next change is
        // measured from the new system.
        EXPECT_EQ(live_pilot(kAna)->location, (PilotLocation{now, c.to, kRifter, c.arrival != At::Space})) << c.what;
    }
}

TEST_F(TrackerTest, FlyingAKnownLinkRefreshesItAndOnlyAWormholeJumpUpgradesIt) {
    add(kAna, "Ana");
    pilots.save();
    // Saved before the first run, so the tracker starts out knowing both links. This one is
    // unconfirmed and noted as gone, the second joins two high-sec systems three stargates apart.
    Link gone = test::hole(kH1, kW1, kT - 1000);
    gone.kind = "unconfirmed";
    gone.note = "wh-gone";
    gone.code = "B274";
    Link hole = test::hole(kH1, kH4, kT - 1000);
    ASSERT_TRUE(save_link(core::db_path(), gone));
    ASSERT_TRUE(save_link(core::db_path(), hole));

    flying(kAna, kH1);
    run();
    location(kAna, kW1);
    run(5);
    // Flying back finds the same link, since the pair is ordered by id. Its last_seen becomes kT +
    // 10 and no second link appears.
    location(kAna, kH1);
    run(5);
    location(kAna, kH4);
    run(5);
    EXPECT_EQ(jumps(), (std::vector<JumpRow>{{kT + 5, kAna, kH1, kW1, "wormhole", kRifter},
                                              {kT + 10, kAna, kW1, kH1, "wormhole", kRifter},
                                              {kT + 15, kAna, kH1, kH4, "unconfirmed", kRifter}}));
    // The wormhole jump raises the kind and clears the "wh-gone" note, since the hole was
    // evidently still there; the code stays.
    Link want_gone = gone;
    want_gone.kind = "wormhole";
    want_gone.note = "";
    want_gone.last_seen = kT + 10;
    // An unconfirmed jump only moves last_seen. It says less than the link already does, so the
    // kind is left alone.
    Link want_hole = hole;
    want_hole.last_seen = kT + 15;
    const LinkMap want{{{kH1, kW1}, want_gone}, {{kH1, kH4}, want_hole}};
    EXPECT_EQ(load_links(core::db_path(), now), want);
    EXPECT_EQ(live_links(), want);
}

TEST_F(TrackerTest, TheHoleIsTiedToTheSignatureItCanOnlyBe) {
    add(kAna, "Ana");
    pilots.save();
    auto sig = [](int64_t system, std::string_view id, std::string_view group, std::string_view code) {
        test::chain_sql(fmt::format("INSERT INTO signatures VALUES ({}, '{}', '{}', '', 100, '{}', '', {}, {})", system,
                                    id, group, code, kT, kT));
    };
    // Two holes out of H1: only ABC-123 leads to a C3, where the pilot arrives.
    sig(kH1, "ABC-123", "Wormhole", "U210");
    sig(kH1, "DEF-456", "Wormhole", "B274");
    flying(kAna, kH1);
    run();
    location(kAna, kW1);
    run(5);
    Link want = new_link(kH1, kW1, "wormhole");
    want.sig_a = "ABC-123";
    want.code = "U210";
    want.life = 57600;
    EXPECT_EQ(load_links(core::db_path(), now).at({kH1, kW1}), want);

    // In W1 (the b side of the next link), ABC-123 is the first link's far end
    // and says nothing here; XYZ-999 is another link's, so DEF-456 is the one left.
    sig(kW1, "DEF-456", "Wormhole", "");
    sig(kW1, "XYZ-999", "Wormhole", "");
    // A relic site is no way out, so it isn't a candidate even though no link uses it.
    sig(kW1, "GHI-789", "Relic Site", "");
    Link other = test::hole(kH2, kW1, kT - 50);
    other.sig_b = "XYZ-999";
    ASSERT_TRUE(save_link(core::db_path(), other));
    // save_link alone changes the database. The tracker works from its live copy and would not
    // know that XYZ-999 is already taken.
    reload_live_links(core::db_path());
    location(kAna, kH9);
    run(5);
    Link out = new_link(kH9, kW1, "wormhole");
    // kH9 has the lower id, so the hole's signature in kW1 goes to the b side. DEF-456 has no
    // code, and the link gets none either.
    out.sig_b = "DEF-456";
    EXPECT_EQ(load_links(core::db_path(), now).at({kH9, kW1}), out);
    EXPECT_EQ(live_links().at({kH9, kW1}), out);
}

TEST_F(TrackerTest, AFailingPilotWaitsLongerEachTimeUpToFiveMinutes) {
    add(kAna, "Ana");
    pilots.save();
    online(kAna, true);
    esi.reply("GET", route(kAna, "location"), test::esi_error(500, "boom"));
    ship(kAna, kRifter);
    run();
    ASSERT_EQ(asked(kAna, "location"), 1u);
    const std::string error = "EVE's servers have a problem; try again in a few minutes [500 /characters/90000001/location: boom]";
    EXPECT_EQ(live_pilot(kAna)->error, error);
    size_t polls = 1;
    // The wait doubles from 10 seconds with each failure; after 160 it would be 320 but stops at
    // 300. Half a second before the end of each wait the pilot must still be left alone.
    for (double wait : {10, 20, 40, 80, 160, 300, 300}) {
        run(wait - 0.5);
        EXPECT_EQ(asked(kAna, "location"), polls) << "left alone within " << wait << " s";
        run(0.5);
        EXPECT_EQ(asked(kAna, "location"), ++polls) << "asked again after " << wait << " s";
    }
    // Location is asked before ship, so its failure ends the poll and the ship route is never
    // reached.
    EXPECT_EQ(asked(kAna, "ship"), 0u);

    location(kAna, kH1);
    // The 300 seconds let the last wait run out. One success clears the error and the retry entry,
    // which is why the run five seconds later asks again.
    run(300);
    EXPECT_EQ(live_pilot(kAna)->error, "");
    run(5);
    EXPECT_EQ(asked(kAna, "location"), polls + 2) << "back to every tick";
    LiveStateGuard live;
    EXPECT_FALSE(live->retry.contains(kAna));
}

TEST_F(TrackerTest, EachKindOfFailureIsKeptAsItsTextAndBacksThePilotOff) {
    add(kAna, "Ana");
    pilots.save();

    struct Case {
        std::string route;
        FakeReply reply;
        std::string error;
    };
    const Case cases[] = {
        {"location", test::esi_error(403, "token not valid for scope"),
         "EVE doesn't allow this pilot to see that [403 /characters/90000001/location: token not valid for scope]"},
        {"online", test::esi_error(420, "error limited"),
         "EVE asked the app to slow down; it tries again by itself [420 /characters/90000001/online: error limited]"},
        {"online", FakeReply{.close_without_reply = true}, ""},
    };
    // The fresh state makes every case a first failure, so each ends with a count of 1 and a wait
    // of 10 seconds. `flying` also puts good replies back on the routes, replacing the bad one of
    // the case before.
    for (const Case& c : cases) {
        reset_live_state_for_tests();
        flying(kAna, kH1);
        esi.reply("GET", route(kAna, c.route), c.reply);
        run(1000);
        const PilotLive ana = *live_pilot(kAna);
        // An empty `error` marks the dropped connection. The end of that message depends on the
        // system, so only its start is compared; status 0 stands for no reply at all.
        if (!c.error.empty()) EXPECT_EQ(ana.error, c.error);
        else EXPECT_TRUE(ana.error.starts_with("EVE's servers can't be reached [0 /characters/90000001/online: "))
            << ana.error;
        EXPECT_EQ(ana.location, std::nullopt) << c.error;
        LiveStateGuard live;
        EXPECT_EQ(live->retry.at(kAna), (RetryState{1, now + 10})) << c.error;
    }
}

TEST_F(TrackerTest, ALoginThatCantBeUsedIsAFailureToo) {
    core::Character& lapsed = add(kBo, "Bo");
    // Without a token and with an expiry of 0 the login has to be renewed before ESI can be asked,
    // and the fake login server refuses that.
    lapsed.access_token.clear();
    lapsed.expires_at = 0;
    pilots.save();
    test::HttpFake sso;
    sso.reply("POST", "/v2/oauth/token", test::esi_error(400, "invalid_grant"));
    env.home().set_env(std::string(core::kSsoBaseVar), sso.base_url());
    // ESI would answer, so the absence of requests below comes from the refused login alone.
    flying(kBo, kH1);
    run();
    {
        LiveStateGuard live;
        EXPECT_EQ(live->pilots.at(kBo).error, "Couldn't use this login.");
        EXPECT_EQ(live->retry.at(kBo), (RetryState{1, kT + 10}));
        EXPECT_FALSE(live->clients.contains(kBo));
    }
    EXPECT_TRUE(esi.requests().empty());

    // The refusal marked the login for renewal, so the next run lets the pilot go.
    auto store = core::load_characters();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->characters.at(kBo).needs_relogin);
    // Ten seconds later the retry is due. That no request follows and the pilot is gone from the
    // state shows that he was dropped and isn't just waiting.
    run(10);
    EXPECT_EQ(live_pilot(kBo), std::nullopt);
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(TrackerTest, OnlyPilotsWithBothScopesAreFollowedAndOthersAreForgotten) {
    add(kAna, "Ana");
    // Bo lacks the online scope, and Cy below has all scopes but needs a new login; neither may be
    // asked about.
    add(kBo, "Bo", {std::string(kLocationScope), std::string(kShipScope)});
    add(90000003, "Cy").needs_relogin = true;
    pilots.save();
    for (int64_t id : {kAna, kBo, int64_t{90000003}}) flying(id, kH1);
    run();
    EXPECT_EQ(asked(kAna, "location"), 1u);
    EXPECT_EQ(esi.requests().size(), 3u) << "Ana's three routes alone";
    EXPECT_EQ(live_pilot(kAna)->name, "Ana");
    EXPECT_EQ(live_pilot(kBo), std::nullopt);

    // Ana was followed until now. Once the online scope is gone, the next run must remove her from
    // every map of the live state, or the old entries would stay there for good.
    pilots.pilots.at(kAna).scopes = {std::string(kLocationScope)};
    pilots.save();
    run(5);
    EXPECT_EQ(esi.requests().size(), 3u);
    LiveStateGuard live;
    EXPECT_TRUE(live->pilots.empty() && live->clients.empty() && live->online_polled_at.empty() &&
                live->ship_polled_at.empty() && live->retry.empty());
}

TEST_F(TrackerTest, PollsFollowTheirIntervalsAndShipIsAskedOnlyWhenItCanTellSomething) {
    add(kAna, "Ana");
    add(kBo, "Bo", {std::string(kLocationScope), std::string(kOnlineScope)});   // no ship scope
    pilots.save();
    flying(kAna, kH1);
    flying(kBo, kH1);
    struct Step {
        const char* what;
        double after;
        std::function<void()> change;
        // Totals after the step, not the requests of that step.
        size_t online, location, ship;   // Ana's requests so far
    };
    // Location is asked on each run while the pilot is online, online every 60 s. Ship is asked
    // every 60 s in space and every 15 s when docked, and at once on docking, undocking or a jump.
    // A failed ship request counts as asked, so it isn't repeated on the next run. Once offline,
    // neither location nor ship is asked.
    const Step steps[] = {
        {"first run", 0, [] {}, 1, 1, 1},
        {"same place in space", 5, [] {}, 1, 2, 1},
        {"59.9 s on", 54.9, [] {}, 1, 3, 1},
        {"60 s on", 0.1, [] {}, 2, 4, 2},
        {"docked", 5, [&] { location(kAna, kH1, At::Station); }, 2, 5, 3},
        {"docked 14.9 s", 14.9, [] {}, 2, 6, 3},
        {"docked 15 s", 0.1, [] {}, 2, 7, 4},
        {"undocked", 5, [&] { location(kAna, kH1); }, 2, 8, 5},
        {"jumped", 5, [&] { location(kAna, kH2); }, 2, 9, 6},
        {"ship route fails", 5,
         [&] {
             location(kAna, kH3);
             esi.reply("GET", route(kAna, "ship"), test::esi_error(500, "boom"));
         },
         2, 10, 7},
        {"failed ship stamped: not again before 60 s", 5, [] {}, 2, 11, 7},
        {"60 s after the failure (and the last online poll)", 55, [] {}, 3, 12, 8},
        {"the failure again stamped", 5, [] {}, 3, 13, 8},
        {"offline", 60, [&] { online(kAna, false); }, 4, 13, 8},
        {"offline stays offline", 5, [] {}, 4, 13, 8},
    };
    for (const Step& s : steps) {
        // The reply changes before the clock moves, so the run of the same step already sees it.
        s.change();
        run(s.after);
        EXPECT_EQ(asked(kAna, "online"), s.online) << s.what;
        EXPECT_EQ(asked(kAna, "location"), s.location) << s.what;
        EXPECT_EQ(asked(kAna, "ship"), s.ship) << s.what;
    }
    const PilotLive ana = *live_pilot(kAna);
    EXPECT_EQ(ana.error, "") << "a failed ship request is no failure of the pilot";
    EXPECT_FALSE(ana.online);
    // kT + 160 is the last run before the pilot went offline. The failed ship requests after the
    // jump to kH3 left the earlier Rifter in place.
    EXPECT_EQ(ana.location, (PilotLocation{kT + 160, kH3, kRifter, false})) << "kept, with the last known ship";
    EXPECT_EQ(asked(kBo, "ship"), 0u) << "never without the scope";
    EXPECT_EQ(live_pilot(kBo)->location->ship_type_id, 0);
}

TEST_F(TrackerTest, OtherFeaturesSeeWhereOnlinePilotsAre) {
    add(kAna, "Ana");
    pilots.save();
    EXPECT_EQ(character_location(kAna), std::nullopt);
    EXPECT_TRUE(snapshot_character_locations().empty());
    flying(kAna, kH1);
    run();
    EXPECT_EQ(character_location(kAna), (TrackedPosition{kH1, kT}));
    EXPECT_EQ(snapshot_character_locations(), std::set<int64_t>{kAna});
    EXPECT_EQ(character_location(kBo), std::nullopt);
    online(kAna, false);
    // Online is asked again only after 60 seconds; a shorter step would still show the pilot as
    // online.
    run(60);
    EXPECT_EQ(character_location(kAna), std::nullopt);
    EXPECT_TRUE(snapshot_character_locations().empty());
    EXPECT_TRUE(live_pilot(kAna)->location) << "kept while offline";
}

TEST_F(TrackerTest, WithoutAStarMapItPollsButRecordsNoJump) {
    add(kAna, "Ana");
    pilots.save();
    // SetUp has installed a map, so the file and any copy in memory must both go. Without it the
    // tracker can't tell a stargate from a hole, so it follows the pilot but writes neither jump
    // nor link.
    std::filesystem::remove(core::universe_db_path());
    reset_universe_map_for_tests();
    flying(kAna, kH1);
    run();
    location(kAna, kW1);
    run(5);
    EXPECT_EQ(live_pilot(kAna)->location->system_id, kW1);
    EXPECT_TRUE(jumps().empty());
    EXPECT_TRUE(live_links().empty());
}

TEST_F(TrackerTest, RunsNeverOverlapAndTheStateStaysReadableDuringOne) {
    add(kAna, "Ana");
    pilots.save();
    flying(kAna, kH1);
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, released = false;
    // Holds the first run inside its ESI request until the test sets `released`. The limit of ten
    // seconds keeps a failing test from hanging.
    esi.on("GET", route(kAna, "online"), [&](const test::FakeRequest&) {
        std::unique_lock lock(mu);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        return FakeReply::json(200, R"({"online":true})");
    });
    std::atomic<bool> first_done = false;
    std::thread first([&] {
        live_location_record();
        first_done = true;
    });
    {
        std::unique_lock lock(mu);
        // The second run may start only when the first is known to be inside its request. The
        // condition also covers the case that the signal came before this wait began.
        cv.wait(lock, [&] { return entered; });
    }
    // Must return at once without polling. If it waited for the first run instead, that run would
    // be done by the next line.
    live_location_record();
    EXPECT_FALSE(first_done) << "the second run returned while the first still held its lock";
    // The first run is still waiting for its first reply, so no position is known yet.
    EXPECT_TRUE(snapshot_character_locations().empty());
    EXPECT_EQ(character_location(kAna), std::nullopt);
    EXPECT_FALSE(first_done) << "readers don't wait for ESI";
    {
        std::scoped_lock lock(mu);
        released = true;
    }
    cv.notify_all();
    // The handler and the thread use local variables by reference, so the thread must end before
    // they do.
    first.join();
    // One request on each route: the second run added none.
    EXPECT_EQ(asked(kAna, "online"), 1u);
    EXPECT_EQ(asked(kAna, "location"), 1u);
}

}  // namespace
}  // namespace vantrel::app
