/*
 * Checks when repeated readings of the screen are taken as real. A directional scan counts once
 * the same rows arrive twice in a row, and one that was cut off can then grow by the rows that
 * continue it. Probe signatures are instead counted one by one, sure after two equal readings and
 * dropped after repeated readings without them. All memory sits in the tracker or tally passed in,
 * so each call moves it on, and adding, removing or reordering calls in a test changes what the
 * later ones return.
 */
#include "domain/scanwatch/scan_settling.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::scanwatch {
namespace {

ScanObject row(std::string type, std::optional<double> km) { return ScanObject{std::nullopt, km, "", std::move(type)}; }

// Sets the count of filtered rows to 0 and the narrow flag to false, so that readings made here
// differ by their rows and by whether more lies below, unless a test changes a field itself.
DscanReading reading(std::vector<ScanObject> rows, bool cut_off = false) {
    DscanReading r;
    r.objects = std::move(rows);
    r.filtered = 0;
    r.more_below = cut_off;
    r.narrow = false;
    return r;
}

// The two readings share the Loki and differ in the other ship, so a partial match must not make
// them the same scan.
const DscanReading A = reading({row("Rifter", 12.0004), row("Loki", 250)});
const DscanReading B = reading({row("Tengu", 40), row("Loki", 250)});

// Gives the change alone, but still advances the tracker. Many calls below ignore the result and
// are there just to feed in a reading.
DscanChange change_of(DscanTracker& t, const DscanReading& r) { return dscan_update_if_changed(t, r).change; }

TEST(DscanSettling, CountsOnlyWhatWasReadTwiceInARow) {
    DscanTracker t;
    EXPECT_EQ(change_of(t, A), DscanChange::unchanged);
    const auto second = dscan_update_if_changed(t, A);
    EXPECT_EQ(second.change, DscanChange::new_scan);
    EXPECT_EQ(second.reading, A);
    EXPECT_EQ(change_of(t, A), DscanChange::unchanged) << "a third A stores nothing";

    // A, A, B, A: B is only ever pending and never counts.
    EXPECT_EQ(change_of(t, B), DscanChange::unchanged);
    // B waits as pending after one reading. When A returns it equals the committed scan, so the
    // pending rows are cleared; a single B later would have to start from the beginning again.
    EXPECT_EQ(t.pending, B.objects);
    EXPECT_EQ(change_of(t, A), DscanChange::unchanged);
    EXPECT_TRUE(t.pending.empty());
    EXPECT_EQ(t.committed, A);
}

TEST(DscanSettling, DistancesCompareInWholeMetres) {
    struct Case {
        double first, second;
        bool one_scan;
    };
    // In metres the first pair is 12000 and 12000, the second 12000 and 12002. The last pair is
    // far too large for the integer and is held at the same largest value, so it counts as equal.
    const Case cases[] = {{12.0004, 12.0001, true}, {12.0004, 12.0016, false}, {1e300, 2e300, true}};
    for (const Case& c : cases) {
        DscanTracker t;
        change_of(t, reading({row("Rifter", c.first)}));
        // The same rows read again: committed at once. Rows a metre apart are a new reading seen once.
        EXPECT_EQ(change_of(t, reading({row("Rifter", c.second)})) == DscanChange::new_scan, c.one_scan)
            << c.first << " and " << c.second;
    }
}

TEST(DscanSettling, ACutOffScanGrowsByTheRowsThatContinueIt) {
    const std::vector<ScanObject> top = {row("Rifter", 10), row("Loki", 20), row("Tengu", 30), row("Moon", 40),
                                         row("Venture", 50)};
    DscanTracker t;
    DscanReading first = reading(top, true);
    // Differs from the 0 in the scrolled reading, so the check further down can tell which of the
    // two counts survives.
    first.filtered = 2;
    change_of(t, first);
    ASSERT_EQ(change_of(t, first), DscanChange::new_scan);
    EXPECT_TRUE(t.extendable);

    // Scrolled down: the last three rows and two more, no longer cut off.
    const DscanReading scrolled =
        reading({top[2], top[3], top[4], row("Drake", 60), row("Astrahus", 70)}, false);
    change_of(t, scrolled);
    // The scrolled list must settle too: the first time it is pending, the second time it extends
    // the scan.
    const DscanUpdate grown = dscan_update_if_changed(t, scrolled);
    ASSERT_EQ(grown.change, DscanChange::extended);
    ASSERT_TRUE(grown.reading);
    // Five rows plus five, less the three that overlap, make seven. The Drake at index 5 is the
    // first row added, right after the old last row.
    EXPECT_EQ(grown.reading->objects.size(), 7u);
    EXPECT_EQ(grown.reading->objects[5], row("Drake", 60));
    EXPECT_EQ(grown.reading->filtered, 2u) << "the first reading's count stays";
    EXPECT_FALSE(grown.reading->more_below);

    // A list that doesn't continue the scan is a new one.
    DscanTracker fresh;
    change_of(fresh, first);
    change_of(fresh, first);
    change_of(fresh, B);
    EXPECT_EQ(change_of(fresh, B), DscanChange::new_scan);
    EXPECT_EQ(fresh.committed, B);

    // Not cut off: never extended, the continuing list replaces it.
    DscanTracker whole;
    // The same rows as before but without the cut-off mark. The scan is taken as finished, so the
    // scrolled list replaces it and five rows remain instead of seven.
    change_of(whole, reading(top));
    change_of(whole, reading(top));
    change_of(whole, scrolled);
    EXPECT_EQ(change_of(whole, scrolled), DscanChange::new_scan);
    EXPECT_EQ(whole.committed.objects.size(), 5u);
}

TEST(DscanSettling, LeavingASystemKeepsTheScanInTheHistory) {
    DscanTracker t;
    change_of(t, A);
    change_of(t, A);
    // Called for its effect: it enters A in the history. Leaving the system then clears the shown,
    // pending and committed scan but not the history, so the same question asked again is answered
    // with true.
    scan::dscan_is_repeat(t.history, A.objects);
    dscan_tracker_leave_system(t);
    EXPECT_TRUE(t.shown.empty() && t.pending.empty() && t.committed.objects.empty() && !t.extendable);
    EXPECT_TRUE(scan::dscan_is_repeat(t.history, A.objects)) << "the same scan back on screen is known";
}

ProbeReading probe(std::vector<Site> sites, bool complete) { return ProbeReading{std::move(sites), complete}; }

// An empty group also gives an empty name, as for a signature that isn't identified yet.
Site sig(std::string id, std::string group = "Wormhole", double signal = 100) {
    return Site{std::move(id), std::move(group), group.empty() ? "" : "Unstable Wormhole", signal};
}

TEST(ProbeTally, SureAfterTwoEqualReadings) {
    ProbeMemory tally;
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("ABC-1")}, true))) << "one reading: nothing sure";
    // "ABC-1" and "ABC-123" are taken as one signature, so the longer id replaces the shorter
    // instead of standing beside it. The count restarts at 1, and the next equal reading makes it
    // sure.
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("ABC-123")}, true))) << "the id grew: counted afresh";
    ASSERT_EQ(tally.remembered.size(), 1u);
    EXPECT_EQ(tally.remembered.begin()->first, "ABC-123");
    const auto sure = probe_tally_merge(tally, probe({sig("ABC-123")}, true));
    ASSERT_TRUE(sure);
    EXPECT_EQ(sure->signatures, std::vector<Site>{sig("ABC-123")});
    EXPECT_TRUE(sure->whole);

    // A cut-short id and a group the picture missed count as the same reading.
    EXPECT_FALSE(probe_tally_merge(tally, probe({Site{"ABC", "", "", 100}}, true)));
    // The poorer reading raises the count from 2 to 3 but overwrites nothing: the full id, group
    // and name stay.
    EXPECT_EQ(tally.remembered.at("ABC-123").seen, 3u);
    EXPECT_EQ(tally.remembered.at("ABC-123").site, sig("ABC-123"));

    // A changed signal starts the count again; nothing newly sure, nothing dropped: nothing to store.
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("ABC-123", "Wormhole", 50)}, true)));
    EXPECT_EQ(tally.remembered.at("ABC-123").seen, 1u);
}

TEST(ProbeTally, DroppedOnlyAfterThreeCompleteReadingsWithoutIt) {
    // Builds a fresh tally in which both signatures are sure, having been read twice, so each part
    // below starts from the same state.
    auto settled = [] {
        ProbeMemory tally;
        for (int i = 0; i < 2; ++i) probe_tally_merge(tally, probe({sig("ABC-123"), sig("XYZ-789")}, true));
        return tally;
    };
    ProbeMemory tally = settled();
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("XYZ-789")}, true)));
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("XYZ-789")}, true)));
    const auto dropped = probe_tally_merge(tally, probe({sig("XYZ-789")}, true));
    ASSERT_TRUE(dropped) << "a sure signature dropped is a change";
    EXPECT_EQ(dropped->signatures, std::vector<Site>{sig("XYZ-789")});
    EXPECT_TRUE(dropped->whole);

    // Two complete readings without it, then an incomplete one: it stays.
    tally = settled();
    probe_tally_merge(tally, probe({sig("XYZ-789")}, true));
    probe_tally_merge(tally, probe({sig("XYZ-789")}, true));
    probe_tally_merge(tally, probe({sig("XYZ-789")}, false));
    EXPECT_TRUE(tally.remembered.contains("ABC-123"));
    // The incomplete reading neither adds to the count of 2 nor clears it, since a signature
    // missing from half a list may simply be out of sight.
    EXPECT_EQ(tally.missing_count.at("ABC-123"), 2u);

    // Three incomplete readings in a row forget the complete readings' counts.
    probe_tally_merge(tally, probe({sig("XYZ-789")}, false));
    probe_tally_merge(tally, probe({sig("XYZ-789")}, false));
    // With the one above, these are three incomplete readings in a row, which wipes the missing
    // counts. The next complete reading without the signature therefore counts as 1, not as the
    // third that would drop it.
    EXPECT_TRUE(tally.missing_count.empty());
    EXPECT_TRUE(tally.remembered.contains("ABC-123"));
    EXPECT_FALSE(probe_tally_merge(tally, probe({sig("XYZ-789")}, true))) << "counting starts again";
    EXPECT_EQ(tally.missing_count.at("ABC-123"), 1u);
}

TEST(ProbeTally, AnUnsureMisreadIsForgottenAndTheListIsWholeOnlyWhenSettled) {
    ProbeMemory tally;
    // QQQ-000 is read just once and never becomes sure. Unlike a sure signature, it can be dropped
    // by incomplete readings, and the third one without it removes it.
    probe_tally_merge(tally, probe({sig("ABC-123"), sig("QQQ-000")}, false));
    const auto first = probe_tally_merge(tally, probe({sig("ABC-123")}, false));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->whole) << "an incomplete reading";
    probe_tally_merge(tally, probe({sig("ABC-123")}, false));
    EXPECT_TRUE(tally.remembered.contains("QQQ-000")) << "missed twice while unsure";
    probe_tally_merge(tally, probe({sig("ABC-123")}, false));
    EXPECT_FALSE(tally.remembered.contains("QQQ-000")) << "missed three times";

    // Complete, but an unsure signature is still on the list: not whole.
    ProbeMemory mixed;
    probe_tally_merge(mixed, probe({sig("ABC-123")}, true));
    // The second reading makes ABC-123 sure, which is a change worth returning, while NEW-001 has
    // been seen once. It is left out of the signatures and keeps the list from being whole, even
    // though the reading was complete.
    const auto partly = probe_tally_merge(mixed, probe({sig("ABC-123"), sig("NEW-001")}, true));
    ASSERT_TRUE(partly);
    EXPECT_FALSE(partly->whole);
    EXPECT_EQ(partly->signatures, std::vector<Site>{sig("ABC-123")});
}

}  // namespace
}  // namespace vantrel::domain::scanwatch
