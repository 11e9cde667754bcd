/*
 * Checks the D-scan section of the system panel from its smallest piece up: the age text, the list
 * item for one scan, then the whole section. An item is built from the scan's text and a lookup
 * that gives each type its group and category, which decide whether it counts as a ship, a
 * structure, a wreck and so on. The section adds the saved scans, the clock, the scanner setting
 * and the published screen watches, and chooses its status line from the last two. Expected HTML
 * is compared in full, so any change of wording or markup shows up here.
 */
#include "app/wormhole/panel_dscans.hpp"

#include "app/wormhole/dscan_store.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/scan/dscan_text.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/wormhole/panel_home.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace scan = domain::scan;

constexpr double kNow = 1'750'000'000;

TEST(DscanAge, WholeMinutesRoundedHalfAwayFromZeroThenHours) {
    struct Case {
        double minutes_ago;
        std::string_view want;
    };
    // Rounding comes before the split into hours, so 59.5 minutes becomes 60 and reads "1h 0m",
    // never "60m", while 59.49 stays at 59. A time in the future or NaN reads as 0m. Hours don't
    // roll over into days: 3 * 1440 = 4320 minutes is 72h.
    const Case cases[] = {
        {59, "59m ago"},       {60, "1h 0m ago"},  {135, "2h 15m ago"}, {59.5, "1h 0m ago"},
        {59.49, "59m ago"},    {0.5, "1m ago"},    {0.2, "0m ago"},     {-30, "0m ago"},
        {std::nan(""), "0m ago"}, {3 * 1440, "72h 0m ago"},
    };
    for (const Case& c : cases) EXPECT_EQ(dscan_age_text(kNow - c.minutes_ago * 60, kNow), c.want) << c.minutes_ago;
}

// The static data of these tests, by type name.
const scan::TypeLookup kLookup = [](const scan::ScanObject& o) -> std::optional<scan::GroupCategory> {
    static const std::map<std::string, scan::GroupCategory> known = {
        {"Loki", {"Strategic Cruiser", "Ship"}},   {"Gila", {"Heavy Assault Cruiser", "Ship"}},
        {"Rifter", {"Frigate", "Ship"}},           {"Slasher", {"Frigate", "Ship"}},
        {"Astrahus", {"Citadel", "Structure"}},    {"Moon", {"Moon", "Celestial"}},
        {"Hobgoblin I", {"Combat Drone", "Drone"}}, {"Rifter Wreck", {"Wreck", "Celestial"}},
        {"Mobile Warp Disruptor I", {"Mobile Warp Disruptor", "Deployable"}},
        {"Frozen Corpse", {"Biomass", "Celestial"}},
    };
    auto it = known.find(o.type_name);
    // A type without an entry has no category, and its object ends up under "Not recognised".
    if (it == known.end()) return std::nullopt;
    return it->second;
};

// The scan is dated 600 seconds back, hence the "10m ago" in the items below.
std::string item(std::string_view text) { return render_dscan_item(text, kNow - 600, kNow, kLookup); }

TEST(DscanItem, ShipsAndOtherKindsAreSummedUpWithSingularFormsAtOne) {
    EXPECT_EQ(item("Bob\tRifter\t12,000 km"),
              R"(<li><span class="muted small">10m ago · 1 object</span><br><b class="warnc">1 ship</b>, 0 on grid: 1 Frigate<br><span class="muted small">1x Rifter</span></li>)");
    // A dash for the distance counts as off grid. Hulls are listed by falling count and then by
    // name: the two Rifters lead, then Gila, Loki and Slasher with one each.
    EXPECT_EQ(item("A\tRifter\t20,000 km\nB\tRifter\t-\nC\tSlasher\t1 AU\nD\tGila\t11,000 km\nE\tLoki\t-"),
              R"(<li><span class="muted small">10m ago · 5 objects</span><br><b class="warnc">5 ships</b>, 0 on grid: 3 Frigate · 1 Heavy Assault Cruiser · 1 Strategic Cruiser<br><span class="muted small">2x Rifter, 1x Gila, 1x Loki, 1x Slasher</span></li>)")
        << "five ships none of them within 10,000 km";
    // Exactly 10,000 km is still on grid, so the Rifter and the nearer Gila count, and one ship on
    // grid is enough to turn the headline from a warning to bad. Groups, unlike hulls, don't go by
    // count: 1 Frigate stands before 2 Heavy Assault Cruiser.
    EXPECT_EQ(item("A\tRifter\t10,000 km\nB\tGila\t9 km\nC\tGila\t50,000 km"),
              R"(<li><span class="muted small">10m ago · 3 objects</span><br><b class="bad">3 ships</b>, 2 on grid: 1 Frigate (1 on grid) · 2 Heavy Assault Cruiser (1 on grid)<br><span class="muted small">2x Gila, 1x Rifter</span></li>)");
    // The kinds are shown in their own order, not the scan's: the warp disruptor comes sixth in
    // the text and first in the item. Nothing here is a ship, so objects within 10,000 km don't
    // make an "on grid" figure.
    EXPECT_EQ(item("Moon 1\tMoon\t1 AU\nx\tHobgoblin I\t10 km\nx\tRifter Wreck\t5 km\nx\tRifter Wreck\t5 km\n"
                   "x\tAstrahus\t3 AU\nx\tMobile Warp Disruptor I\t20 km\nx\tFrozen Corpse\t1 km\nx\tDrifter <Thing>\t9 km"),
              R"(<li><span class="muted small">10m ago · 8 objects</span><br><b class="good">No ships.</b><br><span class="small"><b class="warnc">1x Mobile Warp Disruptor I</b> · Structures: 1x Astrahus · 1 drone or fighter · 2 wrecks · 1 corpse · 1 planet, moon, belt, gate or station · Not recognised: 1x Drifter &lt;Thing&gt;</span></li>)");
    // Text without a single object row still gives a complete item.
    EXPECT_EQ(item("no objects here"),
              R"(<li><span class="muted small">10m ago · 0 objects</span><br><b class="good">No ships.</b></li>)");
}

TEST(DscanItem, AScreenReadingNamesItsPilotAndLeavesOwnShipsOut) {
    const scan::DscanReading own{{{{}, 2500, "", "Loki"}, {{}, 100, "", "Gila"}}, std::nullopt, false, false};
    const std::vector<std::string> both{"Loki", "Gila"};
    // Both ships are in the list of own hulls, so none is left to report. The object count still
    // says 2, because it covers everything that was read.
    EXPECT_EQ(item(scan::screen_scan_text(own, "Ann", both)),
              R"(<li><span class="muted small">10m ago · 2 objects · Ann's screen</span><br><b class="good">No other ships.</b><br><span class="small">2 ships of your own left out</span></li>)");

    // Four hidden rows and a list that goes on make this reading incomplete, so the item speaks
    // only of the part that could be read and drops the "good" styling. Gila is an own hull that
    // the reading doesn't contain; just the Loki is counted as left out. The empty pilot name
    // becomes "your pilot".
    const scan::DscanReading partial{{{{}, 2500, "", "Loki"}, {{}, 100, "", "Moon"}}, 4, true, false};
    EXPECT_EQ(item(scan::screen_scan_text(partial, "", both)),
              R"(<li><span class="muted small">10m ago · 2 objects · your pilot's screen · 4 hidden by the window's filter · <b class="warnc">the list goes on below: scroll it and the rest is added</b></span><br>No other ships in the part that could be read.<br><span class="small">1 ship of your own left out · 1 planet, moon, belt, gate or station</span></li>)");

    const scan::DscanReading filtered_none{{{{}, 100, "", "Rifter"}}, 0, false, false};
    EXPECT_EQ(item(scan::screen_scan_text(filtered_none, "<Ann>", {})),
              R"(<li><span class="muted small">10m ago · 1 object · &lt;Ann&gt;'s screen</span><br><b class="bad">1 ship</b>, 1 on grid: 1 Frigate (1 on grid)<br><span class="muted small">1x Rifter</span></li>)")
        << "a filter that hid nothing says nothing";
    // Hidden rows alone are enough to make a reading incomplete, even if the list doesn't go on.
    const scan::DscanReading filtered{{}, 2, false, false};
    EXPECT_EQ(item(scan::screen_scan_text(filtered, "Ann", {})),
              R"(<li><span class="muted small">10m ago · 0 objects · Ann's screen · 2 hidden by the window's filter</span><br>No ships in the part that could be read.</li>)");
}

class DscanSectionTest : public test::PanelHome {
protected:
    // Stores a scan for kHere with a chosen time. A failed ASSERT_TRUE ends this helper but not
    // the calling test, which would go on without the scan.
    static void saved(double at, std::string_view text) {
        auto db = core::pooled_db(core::db_path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(dscan_insert(**db, kHere, text, at));
    }
    // The fixed frame of the section, so a test states just the status line and the list. The
    // hidden system field is spelled out as a number, which ties the frame to kHere.
    static std::string section(std::string_view status, std::string_view list) {
        return fmt::format(
            "<section class=\"panel\"><header><h2>D-scan</h2><span class=\"sub\">last 10, kept 3 days</span></header>"
            "<div class=\"scroll body\"><p class=\"muted small\">{}</p>{}\n        <details><summary class=\"small "
            "muted\">Paste a D-scan instead</summary><form method=\"post\" action=\"/map/dscan\"><input type=\"hidden\" "
            "name=\"system\" value=\"31000356\"><textarea name=\"text\" rows=\"4\" placeholder=\"In game: D-scan "
            "window, select all, copy, paste here\"></textarea> <button class=\"btn sm\">Save D-scan</button></form>"
            "</details>\n        <p class=\"muted small\">On grid = within 10,000 km; the D-scan gives no distance "
            "for ships further off. Cloaked ships and combat recons never show.</p></div></section>",
            status, list);
    }
    static constexpr std::string_view kWaiting =
        "Press Scan in EVE with the D-scan window open and nothing over it: what it finds shows here by itself. A "
        "scan in one direction (under 180°) is left out.";
};

TEST_F(DscanSectionTest, SavedScansNewestFirstUnderTheScreenReadingsStatus) {
    EXPECT_EQ(render_dscan_section(kHere), section(kWaiting, R"(<p class="muted small">No D-scans saved for this system.</p>)"));

    // Recognition draws on two tables: Rifter is found through type_info, Moon through
    // space_types.
    install_map(
        "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
        " VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 1);"
        "INSERT INTO space_types VALUES (14, 'Moon', 'Moon', 'Celestial');");
    // Saved oldest first, so the section has to turn the order round.
    saved(kT - 135 * 60, "x\tRifter\t5 km");
    saved(kT - 59 * 60, "Moon 1\tMoon\t1 AU");
    // One minute more makes the ages 60 and 136 minutes, which read "1h 0m" and "2h 16m".
    now = kT + 60;   // the section reads the clock itself
    const std::string list =
        R"(<ul class="dscans"><li><span class="muted small">1h 0m ago · 1 object</span><br><b class="good">No ships.</b><br><span class="small">1 planet, moon, belt, gate or station</span></li>)"
        R"(<li><span class="muted small">2h 16m ago · 1 object</span><br><b class="bad">1 ship</b>, 1 on grid: 1 Frigate (1 on grid)<br><span class="muted small">1x Rifter</span></li></ul>)";
    EXPECT_EQ(render_dscan_section(kHere), section(kWaiting, list));

    scan_watch_publish(1, {"Ann", "", kHere, now - 5, 0, false});     // the Probe Scanner only
    scan_watch_publish(2, {"Ben", "", kHere, now - 120, 0, true});    // too long ago
    scan_watch_publish(3, {"Cid", "", kDeep, now, 0, true});          // elsewhere
    EXPECT_EQ(render_dscan_section(kHere), section(kWaiting, list));
    // At 119 seconds a watch still counts, while Ben's at 120 didn't: it has to be less than two
    // minutes old, cover the D-scan and be in this system.
    scan_watch_publish(4, {"Dee & Co", "", kHere, now - 119, 0, true});
    EXPECT_EQ(render_dscan_section(kHere),
              section("Reading Dee &amp; Co's D-scan: press Scan in EVE and it shows here.", list));

    // Dee's watch is still recent enough, so this shows that the setting overrules a running
    // watch. The saved scans stay listed.
    test::put_raw_setting(kScannerWatchKey, R"({"on": false})");
    EXPECT_EQ(render_dscan_section(kHere),
              section("Reading the screen is off (From your screen, above): paste your scans.", list));

    // Types are looked up at each draw, not when a scan is saved. The same two scans therefore
    // lose their ship and their moon once this file is gone, and the second item even says "No
    // ships."
    std::filesystem::remove(core::universe_db_path());
    EXPECT_EQ(render_dscan_section(kHere),
              section("Reading the screen is off (From your screen, above): paste your scans.",
                      R"(<ul class="dscans"><li><span class="muted small">1h 0m ago · 1 object</span><br><b class="good">No ships.</b><br><span class="small">Not recognised: 1x Moon</span></li>)"
                      R"(<li><span class="muted small">2h 16m ago · 1 object</span><br><b class="good">No ships.</b><br><span class="small">Not recognised: 1x Rifter</span></li></ul>)"))
        << "without static data nothing is recognised";
}

}  // namespace
}  // namespace vantrel::app
