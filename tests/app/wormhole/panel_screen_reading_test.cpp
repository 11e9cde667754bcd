/*
 * Checks the block that reports what was read from the player's own screen: which pilot's scanner
 * entry is chosen, how old a list of anomalies is, and the HTML built from both. The two plain
 * tests pass their rows and times in. The fixture tests publish scan watch rows and write raw
 * settings into the fresh home, then render after each step, so the steps build on one another and
 * their order matters. The on/off setting decides the status line, but not whether stored
 * anomalies show.
 */
#include "app/wormhole/panel_screen_reading.hpp"

#include "tests/app/wormhole/panel_home.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// The same values as kT, kHere and kDeep in the test home, repeated because the plain tests have
// no fixture to take them from.
constexpr double kNow = 1'750'000'000;
constexpr int64_t kHere = 31000356, kThere = 31000881;

// An entry counts if it is for the asked system and was seen less than 120 seconds ago. Among
// those, the first without an error wins, and failing that the first with one.
TEST(ScreenReading, TheFirstFreshEntryThatReadItsWindowWins) {
    const ScanWatchRow stale{"Ann", "", kHere, kNow - 120, 3, false};
    // The two failing rows differ in age: Bob's was seen later, but Ben's comes first in the list
    // and is the one expected. Position decides, not recency.
    const ScanWatchRow failing{"Ben", "The window is covered", kHere, kNow - 5, 0, false};
    const ScanWatchRow failing_too{"Bob", "Too small to read", kHere, kNow - 1, 0, false};
    // At 119.9 seconds this row is just inside the limit that the stale row, at exactly 120,
    // misses.
    const ScanWatchRow reading{"Cid", "", kHere, kNow - 119.9, 4, false};
    const ScanWatchRow elsewhere{"Ann", "", kThere, kNow, 9, false};
    struct Case {
        const char* what;
        std::vector<ScanWatchRow> rows;
        std::optional<ScanWatchRow> want;
    };
    const Case cases[] = {
        {"seen exactly 120 s ago is not fresh", {stale}, std::nullopt},
        {"another system", {elsewhere}, std::nullopt},
        {"a later entry that read its window over an error", {stale, failing, reading}, reading},
        {"only errors: the first", {failing, failing_too}, failing},
        {"none", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen_scanner_entry(c.rows, kHere, kNow), c.want) << c.what;
}

// Below 90 seconds the age is in seconds, below 5400 in minutes, and from there in hours, each
// rounded. So 90 s is 1.5 minutes and reads "2 min", 5399 s reads "90 min", and one second more
// reads "2 h". A negative age is held at zero.
TEST(ScreenReading, AnAnomalyListsAgeInSecondsMinutesOrHours) {
    struct Case {
        double seconds;
        std::string_view want;
    };
    const Case cases[] = {
        {-5, "0 s"},    {0, "0 s"},        {89, "89 s"},      {89.4, "89 s"},  {90, "2 min"},
        {3000, "50 min"}, {5399, "90 min"}, {5400, "2 h"},   {7200, "2 h"},   {90000, "25 h"},
    };
    for (const Case& c : cases) EXPECT_EQ(anomaly_age_text(c.seconds), c.want) << c.seconds;
}

class ScreenBlockTest : public test::PanelHome {
protected:
    // The hidden "on" field carries the state that the button will switch to, not the current one:
    // "0" goes with "Turn off" and "1" with "Turn on".
    static std::string block(std::string_view status, std::string_view on, std::string_view label,
                             std::string_view table = "") {
        return fmt::format(
            R"(<h3>From your screen</h3><div class="btn-row" style="margin:0 16px 8px"><p class="muted small" style="flex:1">{}</p> <form method="post" action="/map/scanner" class="inline"><input type="hidden" name="system" value="31000356"><input type="hidden" name="on" value="{}"><button class="btn sm">{}</button></form></div>{})",
            status, on, label, table);
    }
};

TEST_F(ScreenBlockTest, TheStatusSaysWhoseScannerIsReadAndTheSwitchFlipsIt) {
    EXPECT_EQ(render_screen_reading_block(kHere, kT),
              block("Reads the Probe Scanner of any of your pilots in this system, while its window is open and "
                    "nothing covers it.",
                    "0", "Turn off"))
        << "no setting counts as on";

    // Both the pilot's name and the error text are escaped on their way into the status line.
    scan_watch_publish(1, {"Ann <Alt>", "window & title hidden", kHere, kT - 10, 0, false});
    EXPECT_EQ(render_screen_reading_block(kHere, kT),
              block("Can't read Ann &lt;Alt&gt;'s: window &amp; title hidden.", "0", "Turn off"));
    // Ann's failing row is still there under its own key 1. Ben's is shown because an entry
    // without an error goes before one with an error.
    scan_watch_publish(2, {"Ben", "", kHere, kT - 10, 1, false});
    EXPECT_EQ(render_screen_reading_block(kHere, kT), block("Reading Ben's Probe Scanner: 1 site here.", "0", "Turn off"));
    // Publishing under key 2 again replaces Ben's row. Zero sites without an error is still a good
    // reading, and takes the plural.
    scan_watch_publish(2, {"Ben", "", kHere, kT - 10, 0, false});
    EXPECT_EQ(render_screen_reading_block(kHere, kT), block("Reading Ben's Probe Scanner: 0 sites here.", "0", "Turn off"));

    test::put_raw_setting(kScannerWatchKey, R"({"on": "no"})");
    EXPECT_EQ(render_screen_reading_block(kHere, kT), block("Reading Ben's Probe Scanner: 0 sites here.", "0", "Turn off"))
        << "a member that is no boolean counts as on";
    // A real false is needed to turn reading off. Ben's fresh row is still published, but the
    // status no longer mentions it.
    test::put_raw_setting(kScannerWatchKey, R"({"on": false})");
    EXPECT_EQ(render_screen_reading_block(kHere, kT),
              block("Off. Signatures and anomalies come from pasting only.", "1", "Turn on"));
}

TEST_F(ScreenBlockTest, TheAnomaliesFoundHereShowWithTheAgeOfTheirList) {
    test::put_raw_setting(kScannerWatchKey, R"({"on": false})");
    // The sites are stored per system id together with the time of their last change, here 3000
    // seconds before kT, which reads as 50 minutes. The second site has markup in its group and no
    // name, to check the escaping and the empty cell.
    test::put_raw_setting("scanner_sites", fmt::format(R"({{"{}": {{"at": {}, "sites": [
        {{"id": "XYZ-900", "group": "Combat Site", "name": "Perimeter Ambush Point", "signal": 100}},
        {{"id": "QRS-1", "group": "Ore <Site>", "name": "", "signal": 100}}]}}}})",
                                                       kHere, kT - 3000));
    set_library_links({.link_or_text = [](std::string_view section, std::string_view label) {
        return label.empty() ? std::string() : fmt::format("<a href=\"/library/{}\">{}</a>", section, label);
    }});
    EXPECT_EQ(render_screen_reading_block(kHere, kT),
              block("Off. Signatures and anomalies come from pasting only.", "1", "Turn on",
                    R"(<table class="sortable"><thead><tr><th>ID</th><th>Anomaly</th><th>Group</th></tr></thead><tbody><tr><td class="nw">XYZ-900</td><td><a href="/library/sites">Perimeter Ambush Point</a></td><td class="nw">Combat Site</td></tr><tr><td class="nw">QRS-1</td><td></td><td class="nw">Ore &lt;Site&gt;</td></tr></tbody></table><p class="muted small">Last change 50 min ago.</p>)"))
        << "the table shows while reading is off";
    // The time passed in is 86401 seconds after the list's own, one second over a day, so the
    // table and its age line both disappear.
    EXPECT_EQ(render_screen_reading_block(kHere, kT - 3000 + 86401),
              block("Off. Signatures and anomalies come from pasting only.", "1", "Turn on"))
        << "a list more than a day old";
}

}  // namespace
}  // namespace vantrel::app
