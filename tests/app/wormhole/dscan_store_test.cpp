/*
 * Checks how d-scans are stored for a system, both those pasted as text and those captured from
 * the screen, using a database in a temporary home. A paste adds a row, while a capture updates
 * the row it continues, found by the id given or else by the pilot and the ships seen. Old and
 * surplus rows are pruned as new ones are inserted. The fixture supplies the clock, the pilots and
 * a few item types, and rows() reads the table directly so that ids and times can be checked.
 */
#include "app/wormhole/dscan_store.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/scan/dscan_text.hpp"
#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::scan::DscanReading;
using domain::scan::ScanObject;

// Whole seconds of this size are exact in a double, so the tests can compare times for equality.
constexpr double kT = 1'750'000'000;
constexpr int64_t kHome = 31000001;
constexpr int64_t kOther = 31000002;
constexpr int64_t kAnn = 90000001, kBen = 90000002, kCid = 90000003, kDot = 90000004;

struct Row {
    int64_t id;
    int64_t system;
    double at;
    std::string text;
    bool operator==(const Row&) const = default;
};

// gtest makes a new fixture object for each test and with it a new home, so row ids start at 1 and
// can be named in the expectations.
class DscanStoreTest : public ::testing::Test {
protected:
    test::TempHome home;
    double now = kT;
    std::function<double()> previous;

    void SetUp() override {
        // The live state belongs to the process, not to the fixture. It is cleared here and again
        // in TearDown so that no pilot passes from one test to the next.
        reset_live_state_for_tests();
        // The clock holds this fixture's address, so TearDown must put the previous one back
        // before the object goes. Until then, changing now moves the time the store sees.
        previous = set_chain_clock([this] { return now; });
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        // Ships are in type_info; the moon and the planet are in space_types as Celestial. That
        // split decides whether an object coming into view moves a row's time. The three ship ids
        // are the ones pilots() puts people in.
        ASSERT_TRUE(universe->exec(
            "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
            " VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 1),"
            " (29990, 'Loki', 963, 'Strategic Cruiser', 6, 'Ship', 1, 1, 1),"
            " (17715, 'Gila', 358, 'Heavy Assault Cruiser', 6, 'Ship', 1, 1, 1);"
            "INSERT INTO space_types VALUES (14, 'Moon', 'Moon', 'Celestial'), (11, 'Planet (Barren)', 'Planet', 'Celestial')"));
    }
    void TearDown() override {
        set_chain_clock(previous);
        reset_live_state_for_tests();
    }

    // Ann scans in kHome; Ben flies a Gila there and Cid a Loki; Dot's Rifter
    // is offline and elsewhere.
    static void pilots() {
        LiveStateGuard live;
        // SetUp has cleared the state, so it is made here; a test that doesn't call pilots() runs
        // without one.
        LiveState& s = live.create({});
        s.pilots[kAnn] = PilotLive{"Ann", "", domain::wormhole::PilotLocation{kT, kHome, 587, false}, true};
        s.pilots[kBen] = PilotLive{"Ben", "", domain::wormhole::PilotLocation{kT, kHome, 17715, false}, true};
        s.pilots[kCid] = PilotLive{"Cid", "", domain::wormhole::PilotLocation{kT, kHome, 29990, false}, true};
        s.pilots[kDot] = PilotLive{"Dot", "", domain::wormhole::PilotLocation{kT, kOther, 587, false}, false};
    }

    // Goes past dscans_for_system, whose results carry neither ids nor systems. Sorted by id, the
    // rows come in the order they were inserted, whatever their times.
    static std::vector<Row> rows() {
        std::vector<Row> out;
        auto db = core::open_db(core::db_path());
        auto st = db->prepare("SELECT id, system_id, at, text FROM dscans ORDER BY id");
        core::for_each_row(*st, [&](core::Stmt& r) { out.push_back({r.col_int(0), r.col_int(1), r.col_double(2), r.col_text(3)}); });
        return out;
    }
};

ScanObject obj(std::string type, std::optional<double> km, std::string name = "") {
    return ScanObject{std::nullopt, km, std::move(name), std::move(type)};
}

DscanReading reading(std::vector<ScanObject> objects) {
    DscanReading r;
    r.objects = std::move(objects);
    return r;
}

TEST_F(DscanStoreTest, APasteIsAlwaysANewRow) {
    const std::string paste = "587\tMy Rifter\tRifter\t1,234 km\nBob\tLoki\t5 km\n14\tMoon\tMoon\t1.5 AU";
    EXPECT_EQ(dscan_save(kHome, paste), "D-scan saved: 3 objects.");
    now += 1;
    EXPECT_EQ(dscan_save(kHome, paste), "D-scan saved: 3 objects.");
    const auto refused = dscan_save(kHome, "just some words");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, kNotADscanText);
    EXPECT_EQ(rows(), (std::vector<Row>{{1, kHome, kT, paste}, {2, kHome, kT + 1, paste}}));
    EXPECT_EQ(dscans_for_system(kHome), (std::vector<StoredDscan>{{kT + 1, paste}, {kT, paste}}));
    EXPECT_TRUE(dscans_for_system(kOther).empty());
}

TEST_F(DscanStoreTest, EveryInsertPrunesOldScansAndKeepsTenASystem) {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(dscan_insert(*db, kHome, fmt::format("s{}", i), kT - 10 + i));
    // Age is counted from the time of the scan being inserted, not from the clock, which already
    // stands at kT. So this row, a second past the limit at kT, stays until a scan dated kT comes
    // in.
    ASSERT_TRUE(dscan_insert(*db, kOther, "old", kT - kDscanKeepSeconds - 1));
    ASSERT_TRUE(dscan_insert(*db, kOther, "three days", kT - kDscanKeepSeconds));
    EXPECT_EQ(rows().size(), 12u) << "no insert so far had anything to prune";
    // This one insert prunes in both ways: s0 as the eleventh scan of kHome, and the old scan of
    // the other system by its age. The id is 13 after the twelve rows above.
    EXPECT_EQ(dscan_insert(*db, kHome, "s10", kT), 13);

    std::vector<std::string> home_texts;
    for (const StoredDscan& s : dscans_for_system(kHome)) home_texts.push_back(s.text);
    EXPECT_EQ(home_texts.size(), 10u);
    EXPECT_EQ(home_texts.front(), "s10");
    EXPECT_EQ(home_texts.back(), "s1") << "the eleventh scan dropped the oldest";
    // Three days before the newest scan stays; a second more is gone.
    EXPECT_EQ(dscans_for_system(kOther), (std::vector<StoredDscan>{{kT - kDscanKeepSeconds, "three days"}}));
}

TEST_F(DscanStoreTest, CapturesOfOnePilotFoldIntoOneRow) {
    pilots();
    const auto first = reading({obj("Loki", 5000, "x"), obj("Moon", 2e6)});
    auto id = save_dscan(kHome, kAnn, first, std::nullopt);
    ASSERT_TRUE(id) << id.error().text;
    const std::string text = domain::scan::screen_scan_text(first, "Ann", std::vector<std::string>{"Gila", "Loki"});
    EXPECT_EQ(rows(), (std::vector<Row>{{*id, kHome, kT, text}})) << "Ann's own ship is not listed, the others' are";

    // The same reading again: the row and its time stay.
    now = kT + 10;
    EXPECT_EQ(save_dscan(kHome, kAnn, first, std::nullopt), *id);
    EXPECT_EQ(rows().front().at, kT);

    // The window scrolls to show a planet: the text follows, the time doesn't.
    const auto grown = reading({obj("Loki", 5000, "x"), obj("Moon", 2e6), obj("Planet (Barren)", 3e6)});
    // The planet is Celestial in the static data, so it counts as scenery: the text is rewritten
    // and the row keeps kT.
    EXPECT_EQ(save_dscan(kHome, kAnn, grown, *id), *id);
    EXPECT_EQ(rows().front().at, kT);
    EXPECT_EQ(domain::scan::parse_dscan_text(rows().front().text).size(), 3u);

    // A ship comes into view: the time moves.
    now = kT + 20;
    auto with_ship = grown;
    with_ship.objects.push_back(obj("Rifter", 9000, "y"));
    EXPECT_EQ(save_dscan(kHome, kAnn, with_ship, *id), *id);
    EXPECT_EQ(rows().front().at, kT + 20);

    // Another window, the same ships by type and nearness: refreshed in place.
    now = kT + 30;
    // No id is passed, so the row is found through Ann and the ships. Names differ and distances
    // have moved from 9000 to 8000 and from 5000 to 7000 km, which still matches. The text is
    // replaced, not merged: without the moon and planet two objects remain.
    const auto same_scan = reading({obj("Rifter", 8000, "z"), obj("Loki", 7000)});
    EXPECT_EQ(save_dscan(kHome, kAnn, same_scan, std::nullopt), *id);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front().at, kT + 30);
    EXPECT_EQ(domain::scan::parse_dscan_text(rows().front().text).size(), 2u);

    // A ship moved out of near range: a new scan.
    now = kT + 40;
    // The Loki hasn't moved; the Rifter going from 8000 to 80000 km is enough by itself to start a
    // new row.
    auto changed = save_dscan(kHome, kAnn, reading({obj("Rifter", 80000), obj("Loki", 7000)}), std::nullopt);
    ASSERT_TRUE(changed);
    EXPECT_NE(*changed, *id);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(DscanStoreTest, TwoPilotsKeepTwoRowsAndAGoneRowFallsBackToThePilot) {
    pilots();
    const auto scan = reading({obj("Loki", 5000)});
    auto ann = save_dscan(kHome, kAnn, scan, std::nullopt);
    auto ben = save_dscan(kHome, kBen, scan, std::nullopt);
    ASSERT_TRUE(ann && ben);
    EXPECT_NE(*ann, *ben);
    auto headers = [] {
        std::vector<std::string> out;
        for (const Row& r : rows()) out.push_back(domain::scan::screen_scan_header(r.text)->pilot);
        return out;
    };
    EXPECT_EQ(headers(), (std::vector<std::string>{"Ann", "Ben"}));

    // A previous id that was pruned, or that belongs to another system, is
    // passed over: Ann's own row is found by her name.
    EXPECT_EQ(save_dscan(kHome, kAnn, scan, 999), *ann);
    // Ann already has a row with this very scan in kHome, but a row is tied to its system too, so
    // this one is new.
    auto other = save_dscan(kOther, kAnn, scan, std::nullopt);
    ASSERT_TRUE(other);
    // The id given is that of the row in kOther. Following it would write a scan of kHome over
    // another system's.
    EXPECT_EQ(save_dscan(kHome, kAnn, reading({obj("Loki", 5000), obj("Moon", 1e6)}), *other), *ann);
    EXPECT_EQ(domain::scan::parse_dscan_text(rows().back().text).size(), 1u) << "the other system's row is untouched";
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(DscanStoreTest, CapturesWithoutTrackerOrStaticData) {
    // No tracker state: no pilot name and no own ships; no static data: no
    // object is celestial, so a row added later counts as interesting.
    std::filesystem::remove(core::universe_db_path());
    const auto first = reading({obj("Moon", 1e6)});
    auto id = save_dscan(kHome, kAnn, first, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_EQ(domain::scan::screen_scan_header(rows().front().text),
              (domain::scan::ScreenScanHeader{"", {}, std::nullopt, false}));
    now = kT + 5;
    // With static data the second moon would be scenery, like the planet in the folding test, and
    // the time would stay at kT. Here it moves to kT + 5.
    EXPECT_EQ(save_dscan(kHome, kAnn, reading({obj("Moon", 1e6), obj("Moon", 2e6)}), *id), *id);
    EXPECT_EQ(rows().front().at, kT + 5);

    // From here to the end of the test the database can't be used. Both ways of saving give an
    // error, while the listing comes back empty, the same as for a system without scans.
    test::ScrambledDatabase broken;
    EXPECT_FALSE(save_dscan(kHome, kAnn, first, *id));
    EXPECT_FALSE(dscan_save(kHome, "a\tRifter\t5 km"));
    EXPECT_TRUE(dscans_for_system(kHome).empty());
}

}  // namespace
}  // namespace vantrel::app
