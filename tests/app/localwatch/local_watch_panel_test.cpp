/*
 * Renders the Local watch panel from stored pilots, a star map and the shared watch state, and
 * compares the HTML with exact text. Where the pilots are decides which cards are live and whether
 * the watch section appears; the in-front and lookout statuses fill the table, and the events fill
 * the log below it. The tests set that state through LocalWatchGuard in a scope that closes before
 * the panel is rendered. Two tests call the row renderers directly for the finer cases.
 */
#include "app/localwatch/local_watch_panel.hpp"

#include "tests/app/localwatch/panel_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::kHighSec;
using test::kNullA;
using test::kNullB;
using test::kWormhole;

// The three cards as they look when no pilot is placed anywhere. They are compared whole, so any
// change to the wording or markup of a card has to be made here too.
constexpr std::string_view kCardsOff =
    "<div class=\"gw-feat\"><div class=\"gw-f off\"><h3>Gank alert <span class=\"tag\">high / low</span></h3><div "
    "class=\"state-wait\">Paused: no pilot in high- or low-sec</div><div class=\"muted small\">Ganks and camps near "
    "your home (zKillboard live feed)</div></div><div class=\"gw-f off\"><h3>Mark gankers <span class=\"tag\">high / "
    "low</span></h3><div class=\"state-wait\">Paused: contacts kept as they are</div><div class=\"muted small\">Known "
    "gankers orange/red in your contacts</div></div><div class=\"gw-f off\"><h3>Local watch <span "
    "class=\"tag\">null</span></h3><div class=\"state-wait\">No EVE client running</div><div class=\"muted "
    "small\">Alarms the moment a neutral is in Local</div></div></div>";

// A status with a reading and no reason. A reading's first two numbers are everyone seen and those
// who aren't blue; partial means that the list goes on out of view.
PilotStatus watching(std::string pilot, std::string system, Reading tally, bool partial = false) {
    PilotStatus s;
    s.pilot_name = std::move(pilot);
    s.system_name = std::move(system);
    s.security = -0.3;
    s.tally = tally;
    s.partial = partial;
    return s;
}

// A status with a reason in place of a reading. With alone set, the card shows the reason by
// itself and as a warning; without it, the card puts the pilot's name in front and the table row
// shows the reason muted.
PilotStatus idle(std::string pilot, std::string reason, bool alone) {
    PilotStatus s;
    s.pilot_name = std::move(pilot);
    s.reason = std::move(reason);
    s.reason_alone = alone;
    return s;
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, std::string_view part) {
    size_t n = 0;
    // Moves on by one character after each hit, so overlapping matches would be counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LocalWatchPanel : public ::testing::Test {
protected:
    test::PanelWorld w;
    double now() const { return w.world.now(); }
};

TEST_F(LocalWatchPanel, NothingWatchedShowsTheCardsAndThePilotsLineAlone) {
    w.pilot(90000001, "Ann", kNullA);
    EXPECT_EQ(render_local_watch(), std::string(kCardsOff) + "<div class=\"where muted small\">" +
                                        std::string(kNoPilotOnlineText) + "</div>")
        << "no star map: nobody is placed, so nothing is watched";

    // With the map in place the same stored pilot, Ann, now counts as being in null-sec, and Bea
    // in high-sec turns the two gank cards live.
    w.install_map();
    w.pilot(90000002, "Bea", kHighSec);
    const std::string panel = render_local_watch();
    EXPECT_TRUE(has(panel, "<div class=\"where muted small\">Your pilots now: Ann <b>X-7OMU</b> (null) · Bea "
                           "<b>Jita</b> (high/low)</div><section class=\"panel fit\">"))
        << panel;
    EXPECT_TRUE(has(panel, "<div class=\"gw-f live\"><h3>Gank alert <span class=\"tag\">high / low</span></h3><div "
                           "class=\"state-on\">Running</div>"));
    EXPECT_TRUE(has(panel, "<div class=\"gw-f live\"><h3>Mark gankers <span class=\"tag\">high / low</span></h3><div "
                           "class=\"state-on\">Running</div>"));
    EXPECT_TRUE(has(panel, "<tbody></tbody>")) << "a pilot in null-sec shows the section, but no row without an "
                                                  "in-front status";
}

// The table has the pilot in front first, then the lookouts by id, whatever order they were set
// in, then the null-sec pilots nobody watches. Eve and Fay are in no null-sec system and get no
// row. Cyd shares the system of the pilot in front and is called covered, while Dan and the
// unnamed pilot are elsewhere and are not.
TEST_F(LocalWatchPanel, EveryWatchedPilotHasItsRowAndTheUncoveredOnesAreNamed) {
    w.install_map();
    w.pilot(90000001, "Ann", kNullA);
    w.pilot(90000002, "Bea", kNullA);
    w.pilot(90000003, "Cyd", kNullA);
    w.pilot(90000004, "Dan", kNullB);
    w.pilot(90000005, "Eve", kHighSec);
    w.pilot(90000006, "Fay", kWormhole);
    test::PanelWorld::place(90000099, kNullB);   // no stored character of that id
    {
        LocalWatchGuard state;
        state->in_front = watching("Ann", "X-7OMU", {3, 0});
        state->lookout_statuses[90000001] = watching("Ann", "X-7OMU", {3, 0});
        // This status sits under Cyd's id but names Zed. Both names then appear in the table,
        // because a pilot counts as already shown by name and not by id.
        state->lookout_statuses[90000003] = idle("Zed", "client not running", false);
        // Twelve seen, three not blue: two neutral and one red. As the list is partial, the count
        // is shown as "12+" and the row is marked hot.
        state->lookout_statuses[90000002] = watching("Bea", "X-7OMU", {12, 3, 2, 0, 0, 1}, true);
    }
    const std::string panel = render_local_watch();
    EXPECT_TRUE(has(panel, "<div class=\"gw-f live\"><h3>Local watch <span class=\"tag\">null</span></h3><div "
                           "class=\"state-on\">Watching Ann (in front) · X-7OMU</div>"))
        << panel;
    EXPECT_TRUE(has(panel, "Your pilots now:  <b>9-VO0Q</b> (null) · Ann <b>X-7OMU</b> (null) · Bea <b>X-7OMU</b> "
                           "(null) · Cyd <b>X-7OMU</b> (null) · Dan <b>9-VO0Q</b> (null) · Eve <b>Jita</b> (high/low) · "
                           "Fay <b>J123450</b> (wormhole)</div>"))
        << "sorted by name, the unnamed pilot first";
    const std::string rows =
        "<tbody><tr><td>Ann</td><td>X-7OMU</td><td class=\"num\">-0.3</td><td class=\"num\">3</td><td><span "
        "class=\"ok\">all blue</span></td><td><span class=\"ok\">IN FRONT · Local found from its EVE "
        "settings</span></td></tr>"
        "<tr class=\"lw-hot\"><td>Bea</td><td>X-7OMU</td><td class=\"num\">-0.3</td><td class=\"num\">12+</td><td><span "
        "class=\"bad\">2 neutral, 1 red</span></td><td><span class=\"warnc\">The list goes on below: make the Local "
        "window taller</span></td></tr>"
        "<tr><td>Zed</td><td></td><td class=\"num\"></td><td class=\"num\"></td><td></td><td><span "
        "class=\"muted\">client not running</span></td></tr>"
        "<tr><td></td><td>9-VO0Q</td><td></td><td></td><td></td><td class=\"muted\">not in front: switch to it, or make "
        "it a lookout</td></tr>"
        "<tr><td>Cyd</td><td>X-7OMU</td><td></td><td></td><td></td><td class=\"muted\">same system as the one in front: "
        "covered</td></tr>"
        "<tr><td>Dan</td><td>9-VO0Q</td><td></td><td></td><td></td><td class=\"muted\">not in front: switch to it, or "
        "make it a lookout</td></tr></tbody>";
    EXPECT_TRUE(has(panel, rows)) << panel;
    EXPECT_EQ(count_of(panel, "<td>Ann</td>"), 1u) << "a lookout flown in front shows once";
    EXPECT_TRUE(has(panel, "<span class=\"sub\">watches the EVE client you are in, about 4 times a second</span>"));
}

TEST_F(LocalWatchPanel, TheLastHourOfChangesAndTheQuietTime) {
    {
        LocalWatchGuard state;
        state->in_front = idle("Ann", "no Local window saved", true);
        state->lookout_statuses[1] = watching("Bea", "X-7OMU", {5});
        // The remaining time is rounded up to whole minutes, so 90 s reads as "2 more min".
        state->quiet_until = now() + 90;
        add_local_event(*state, {"Old", "+1 neutral", now() - 3601, 4, 5, true});
        // Adds 45 changes a minute apart, oldest first, so that S0 is the newest. Even S44 is only
        // 44 minutes old, so it is the cap of 30 rows and not the hour that hides S30 and those
        // before it.
        for (int i = 44; i >= 0; --i)
            add_local_event(*state, {fmt::format("S{}", i), "+1 red", now() - 60.0 * i, 4, 5, i % 2 == 0});
    }
    const std::string panel = render_local_watch();
    EXPECT_TRUE(has(panel, "<div class=\"state-wait\"><span class=\"warnc\">no Local window saved</span></div>"));
    EXPECT_TRUE(has(panel, "about 4 times a second · <span class=\"warnc\">quiet for 2 more min</span></span>"));
    // Two pilot rows and 30 log rows make 32.
    EXPECT_EQ(count_of(panel, "<tr><td>"), 32u) << "Ann's and Bea's rows and the 30 newest changes";
    EXPECT_TRUE(has(panel, "<td>S0</td>") && has(panel, "<td>S29</td>"));
    EXPECT_FALSE(has(panel, "<td>S30</td>") || has(panel, "<td>Old</td>"));
    EXPECT_TRUE(has(panel, "<table class=\"lw-log\"><tbody><tr><td>22:13:20</td><td>S0</td><td><span "
                           "class=\"bad\">ALARM</span></td><td class=\"num\">4 → 5</td><td>+1 red</td></tr><tr><td>"
                           "22:12:20</td><td>S1</td><td><span class=\"muted\">no alarm</span></td>"));

    {
        LocalWatchGuard state;
        state->quiet_until = now() - 1;
        state->events.clear();
        // Now the only change in the log, so the cap can't be what hides it: at 3601 s it is just
        // past the hour.
        add_local_event(*state, {"Old", "+1 neutral", now() - 3601, 4, 5, true});
        state->in_front = idle("Ann", "can't see Local", false);
    }
    const std::string later = render_local_watch();
    EXPECT_TRUE(has(later, "<div class=\"state-wait\">Ann: can&#39;t see Local</div>"));
    EXPECT_TRUE(has(later, "about 4 times a second</span></header>")) << "no longer quiet";
    EXPECT_TRUE(has(later, "<p class=\"muted small\" style=\"margin:6px 12px\">No changes in the last hour.</p></section>"));
}

TEST_F(LocalWatchPanel, RowsAndCardSayWhatTheStatusHolds) {
    struct Case {
        PilotStatus status;
        std::string row;
    };
    // A list seen in full with no one but blues is "all blue", but a partial one says only "none
    // in view", as others may be below. In the third case the fourth and fifth numbers are 1,
    // which gives "1 neutral, 1 orange". The caption gives way to the advice on the window's
    // height when the list is partial, and to the reason when there is no reading.
    const Case cases[] = {
        {watching("A", "X", {7, 0}),
         "<tr><td>A</td><td>X</td><td class=\"num\">-0.3</td><td class=\"num\">7</td><td><span class=\"ok\">all "
         "blue</span></td><td><span class=\"ok\">CAPTION</span></td></tr>"},
        {watching("A", "X", {7, 0}, true),
         "<tr><td>A</td><td>X</td><td class=\"num\">-0.3</td><td class=\"num\">7+</td><td><span class=\"warnc\">none in "
         "view</span></td><td><span class=\"warnc\">The list goes on below: make the Local window taller</span></td></tr>"},
        {watching("A", "X", {7, 2, 0, 1, 1, 0}),
         "<tr class=\"lw-hot\"><td>A</td><td>X</td><td class=\"num\">-0.3</td><td class=\"num\">7</td><td><span "
         "class=\"bad\">1 neutral, 1 orange</span></td><td><span class=\"ok\">CAPTION</span></td></tr>"},
        {idle("<A & B>", "a \"fault\" <b>", true),
         "<tr><td>&lt;A &amp; B&gt;</td><td></td><td class=\"num\"></td><td class=\"num\"></td><td></td><td><span "
         "class=\"warnc\">a &quot;fault&quot; &lt;b&gt;</span></td></tr>"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_watch_row(c.status, "CAPTION"), c.row);

    PilotStatus odd = watching("O'Neil", "X<7", {1});
    // Security is shown with one decimal and rounded, so 0.46 becomes 0.5.
    odd.security = 0.46;
    EXPECT_EQ(render_watch_row(odd, "C"),
              "<tr><td>O&#39;Neil</td><td>X&lt;7</td><td class=\"num\">0.5</td><td class=\"num\">1</td><td><span "
              "class=\"ok\">all blue</span></td><td><span class=\"ok\">C</span></td></tr>");

    {
        LocalWatchGuard state;
        // Names come from outside, so the card has to escape them just as the rows do. A partial
        // list adds its own warning after the system.
        state->in_front = watching("<Ann>", "X&Y", {3}, true);
    }
    EXPECT_TRUE(has(render_local_watch(), "<div class=\"gw-f live\"><h3>Local watch <span class=\"tag\">null</span></h3>"
                                          "<div class=\"state-on\">Watching &lt;Ann&gt; (in front) · X&amp;Y · <span "
                                          "class=\"warnc\">not everyone in Local shows</span></div>"));
}

TEST_F(LocalWatchPanel, ALogRowsTimeIsItsTimeOfDayInWholeSeconds) {
    struct Case {
        double at;
        std::string time;
    };
    // Fractions are cut off and never rounded up, so 86399.99 stays 23:59:59, and a full day of
    // 86400 s starts again at 00:00:00. A negative time is held at zero and doesn't count back
    // into the day before. 3661 is one hour, one minute and one second.
    const Case cases[] = {{1700000000.9, "22:13:20"}, {86399.99, "23:59:59"}, {86400, "00:00:00"},
                          {-5, "00:00:00"},           {3661, "01:01:01"}};
    for (const Case& c : cases)
        EXPECT_EQ(render_change_log_rows({"<S>", "a & b", c.at, 12, 11, false}),
                  "<tr><td>" + c.time + "</td><td>&lt;S&gt;</td><td><span class=\"muted\">no alarm</span></td><td "
                  "class=\"num\">12 → 11</td><td>a &amp; b</td></tr>")
            << c.at;
}

}  // namespace
}  // namespace vantrel::app
