/*
 * Exercises edits to stored chain links: the actions on a single link, tying a signature to it,
 * deleting a whole chain and dropping a chain's wormhole. The tests store links, call the task
 * functions, then compare the returned text and the links read back. A link is kept under one
 * order of its two ends, while the actions accept either order. The tracker's live copy is a
 * second state that has to match the table after a successful edit and stay as it was after a
 * failed one.
 */
#include "app/wormhole/link_edits.hpp"

#include "core/db/fault_point.hpp"
#include "tests/app/wormhole/chain_home.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;

// Folds both outcomes into one string, so a table row can expect a success text or an error in the
// same column.
std::string text_of(const Result<std::string>& r) { return r ? *r : "error: " + r.error().text; }

class LinkEditsTest : public test::ChainHome {
protected:
    // The fault hook is process-wide. Clearing it here also covers a test that stops early at a
    // failed assertion, which would otherwise leave deletes failing in the tests after it.
    void TearDown() override {
        core::set_fault_hook_for_tests({});
        ChainHome::TearDown();
    }
    // The second delete of a chain change fails.
    static void fail_second_delete() {
        // The hook is copied at every point: the count lives outside it.
        core::set_fault_hook_for_tests([n = std::make_shared<int>(0)](std::string_view point) -> Status {
            // The && stops the count from rising at other fault points. The error comes at the
            // second hit alone: in a three-link chain the first delete goes through and the second
            // fails, which leaves something to roll back.
            if (point == kChainDeleteFaultPoint && ++*n == 2) return fail("disk I/O error");
            return ok();
        });
    }
};

TEST_F(LinkEditsTest, EachLinkActionChangesTheLinkAndSaysWhat) {
    Link start = test::hole(kHigh, kHome, kT - 300);
    start.kind = "unconfirmed";
    put_link(start);
    struct Step {
        std::string action;
        bool swapped;  // posts b before a
        std::string text;
        std::function<void(Link&)> change;
    };
    // Each step starts from the link the one before left, so the order of rows matters. "eol" and
    // the two mass actions are toggles: "crit" on an unmarked link sets the mark, and a second
    // "crit" clears it. The marks exclude each other, so "crit" on a reduced link swaps one for
    // the other. "fresh" succeeds even with no mark to clear, and action names are case sensitive.
    const Step steps[] = {
        {"eol", false, "Chain updated.", [](Link& l) { l.eol_at = kT; }},
        {"eol", true, "Chain updated.", [](Link& l) { l.eol_at.reset(); }},
        {"crit", false, "Marked critical.", [](Link& l) { l.critical = true; }},
        {"crit", true, "Mass mark cleared.", [](Link& l) { l.critical = false; }},
        {"reduced", false, "Marked reduced.", [](Link& l) { l.reduced = true; }},
        {"crit", false, "Marked critical.", [](Link& l) { l.reduced = false, l.critical = true; }},
        {"reduced", false, "Marked reduced.", [](Link& l) { l.critical = false, l.reduced = true; }},
        {"reduced", false, "Mass mark cleared.", [](Link& l) { l.reduced = false; }},
        {"crit", false, "Marked critical.", [](Link& l) { l.critical = true; }},
        {"fresh", false, "Mass mark cleared.", [](Link& l) { l.critical = false; }},
        {"fresh", false, "Mass mark cleared.", [](Link&) {}},
        {"confirm", true, "Chain updated.", [](Link& l) { l.kind = "wormhole"; }},
        {"Eol", false, "error: Unknown link action Eol.", [](Link&) {}},
        {"", false, "error: Unknown link action .", [](Link&) {}},
    };
    Link want = start;
    for (const Step& s : steps) {
        auto got = s.swapped ? wh_chain_edit_task(kHome, kHigh, s.action, 0, "")
                             : wh_chain_edit_task(kHigh, kHome, s.action, 0, "");
        EXPECT_EQ(text_of(got), s.text) << s.action;
        s.change(want);
        // The whole link is compared with the expected one carried along from step to step, so an
        // action that touched another field, or an error that changed anything, fails here too.
        EXPECT_EQ(links().at({kHigh, kHome}), want) << s.action;
    }
    EXPECT_EQ(text_of(wh_chain_edit_task(kHigh, kDeep, "eol", 0, "")), "error: That link isn't in the chain.");
    EXPECT_EQ(text_of(wh_chain_edit_task(kHome, kHigh, "delete", 0, "")), "Chain updated.");
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(text_of(wh_chain_edit_task(kHome, kHigh, "delete", 0, "")), "error: That link isn't in the chain.");
}

TEST_F(LinkEditsTest, TheSigActionTiesASignatureOfOneEndWithItsCode) {
    put_link(test::hole(kHigh, kHome, kT - 300));
    put_sig(kHome, "ABC-123", "Wormhole", "B274");
    put_sig(kDeep, "DEF-456", "Wormhole", "B274");
    struct Case {
        int64_t system;
        std::string sig_id;
        std::string text;
        std::string sig_a, sig_b, code;
        bool map;
    };
    // The rows share one link, so later rows expect signatures tied by earlier ones. The ends are
    // posted as kHome, kHigh, yet sig_a belongs to kHigh and sig_b to kHome, as in the stored
    // pair. XYZ-999 was never stored as a signature and is still accepted, without a code. ABC-123
    // gives no code before the map is installed; tying it again afterwards brings B274.
    const Case cases[] = {
        {0, "ABC-123", "error: Pick the signature.", "", "", "", false},
        {kHome, "", "error: Pick the signature.", "", "", "", false},
        {kDeep, "DEF-456", "error: That link isn't in the chain.", "", "", "", false},
        {kHome, "ABC-123", "Chain updated.", "", "ABC-123", "", false},
        {kHigh, "XYZ-999", "Chain updated.", "XYZ-999", "ABC-123", "", false},
        {kHome, "ABC-123", "Chain updated.", "XYZ-999", "ABC-123", "B274", true},
    };
    for (const Case& c : cases) {
        if (c.map) install_map();
        auto got = wh_chain_edit_task(kHome, kHigh, "sig", c.system, c.sig_id);
        EXPECT_EQ(text_of(got), c.text) << c.system << " " << c.sig_id;
        const Link l = links().at({kHigh, kHome});
        EXPECT_EQ(l.sig_a, c.sig_a) << c.system << " " << c.sig_id;
        EXPECT_EQ(l.sig_b, c.sig_b) << c.system << " " << c.sig_id;
        EXPECT_EQ(l.code, c.code) << c.system << " " << c.sig_id;
    }
    // 57600 seconds is 16 hours.
    EXPECT_EQ(links().at({kHigh, kHome}).life, 57600) << "the code brings its type's life";
}

TEST_F(LinkEditsTest, TheTrackersLinksAreReloadedAfterASuccessOnly) {
    start_tracker();
    // Stored behind the tracker's back: the live copy stays empty until an edit reloads it. Had
    // either failing call below reloaded the links, this one would show up there.
    put_link(test::hole(kHigh, kHome, kT - 300));
    EXPECT_FALSE(wh_chain_edit_task(kHigh, kHome, "nonsense", 0, ""));
    EXPECT_FALSE(wh_link_delete(kFar));
    EXPECT_TRUE(live_links().empty());
    ASSERT_TRUE(wh_chain_edit_task(kHigh, kHome, "crit", 0, ""));
    EXPECT_EQ(live_links(), links());
}

TEST_F(LinkEditsTest, RemovingAChainDeletesItsLinksTogetherOrNotAtAll) {
    start_tracker();
    const std::vector<Link> chain = {test::hole(kHigh, kHome, kT - 300), test::hole(kHome, kDeep, kT - 200),
                                     test::hole(kDeep, kFar, kT - 100)};
    // Shares no system with the three links above, so it is a chain of its own and has to survive
    // their removal.
    const Link other = test::hole(kLow, 32000001, kT - 50);
    for (const Link& l : chain) put_link(l);
    put_link(other);

    EXPECT_EQ(text_of(wh_link_delete(0)), "error: That chain is already gone.");
    EXPECT_EQ(text_of(wh_link_delete(-5)), "error: That chain is already gone.");
    EXPECT_EQ(text_of(wh_link_delete(30000099)), "error: That chain is already gone.");

    fail_second_delete();
    EXPECT_EQ(text_of(wh_link_delete(kDeep)), "error: disk I/O error");
    EXPECT_EQ(links().size(), 4u) << "the first delete was rolled back";
    EXPECT_TRUE(live_links().empty());
    core::set_fault_hook_for_tests({});

    // kDeep is an inner system: the chain is followed from it in both directions, through kHome to
    // kHigh and on to kFar, which makes three links.
    EXPECT_EQ(text_of(wh_link_delete(kDeep)), "Removed the chain, 3 links.");
    EXPECT_EQ(links(), (LinkMap{{{kLow, 32000001}, other}}));
    EXPECT_EQ(live_links(), links());
    // Either end names the chain. This is the second system of the one link left, and the text
    // turns to the singular.
    EXPECT_EQ(text_of(wh_link_delete(32000001)), "Removed the chain, 1 link.");
    EXPECT_EQ(text_of(wh_link_delete(32000001)), "error: That chain is already gone.");
}

TEST_F(LinkEditsTest, WhGoneKeepsTheKnownSpaceSidesAndDropsTheRest) {
    // No link is stored yet, so this also shows that the missing map is reported ahead of the
    // missing chain.
    EXPECT_EQ(text_of(wh_link_action(kHome)), "error: The star map isn't loaded yet.");
    install_map();
    EXPECT_EQ(text_of(wh_link_action(0)), "error: That chain is already gone.");
    EXPECT_EQ(text_of(wh_link_action(kHome)), "error: That chain is already gone.");

    // kHigh - kHome - kDeep - kFar: one known-space entrance, two holes beyond.
    const std::vector<Link> chain = {test::hole(kHigh, kHome, kT - 300), test::hole(kHome, kDeep, kT - 200),
                                     test::hole(kDeep, kFar, kT - 100)};
    for (const Link& l : chain) put_link(l);
    fail_second_delete();
    EXPECT_EQ(text_of(wh_link_action(kFar)), "error: disk I/O error");
    EXPECT_EQ(links().size(), 3u);
    // A note left behind after the failure would mark the entrance as gone while the links beyond
    // it are still stored.
    for (const auto& [pair, l] : links()) EXPECT_EQ(l.note, "") << pair.first << "-" << pair.second;
    core::set_fault_hook_for_tests({});

    EXPECT_EQ(text_of(wh_link_action(kFar)), "Kept the k-space side. The wormhole is off this chain.");
    Link kept = chain[0];
    kept.mark_wh_gone();
    // Only kHigh - kHome touches known space, so it stays and gets the note. The other two join
    // wormhole systems to each other and are deleted, although the call named kFar, at the far
    // end.
    EXPECT_EQ(links(), (LinkMap{{{kHigh, kHome}, kept}}));
    EXPECT_EQ(text_of(wh_link_action(kHome)), "error: That chain has no wormhole to drop.")
        << "its one link is noted already";

    test::chain_sql("DELETE FROM wh_links");
    // Both links have a known-space end, so nothing is deleted and both are noted; two kept links
    // also give the plural text.
    for (const Link& l : {test::hole(kHigh, kHome, kT - 300), test::hole(kLow, kHome, kT - 200)}) put_link(l);
    EXPECT_EQ(text_of(wh_link_action(kHome)), "Kept the k-space sides. The wormhole is off this chain.");
    for (const auto& [pair, l] : links()) EXPECT_EQ(l.note, "wh-gone") << pair.first << "-" << pair.second;
}

}  // namespace
}  // namespace vantrel::app
