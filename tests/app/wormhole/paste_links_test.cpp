/*
 * Checks what a pasted scanner list does beyond storing its rows: it can tie a new signature to a
 * hole without one, fill in codes, mark holes as probably collapsed and raise notices. Each test
 * sets up links and signatures in the database and calls store_pasted_signatures through the
 * fixture's paste. It then compares the returned note, the stored links and signatures and the
 * recorded notices. Some tests start the tracker too, to see whether its live copy of the links
 * was reloaded.
 */
#include "app/wormhole/paste_links.hpp"

#include "app/wormhole/signature_paste.hpp"
#include "tests/app/wormhole/chain_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::RecordedNotice;

// The notices below are expected to carry this as their third field, so they make no sound.
constexpr std::string_view kSilent = "<audio silent='true'/>";

class PasteLinksTest : public test::ChainHome {
protected:
    // Turns pairs of id and group into full rows. The code is left blank, so a code found after a
    // paste was either stored before it or filled in by the link step. With full set, stored
    // signatures that are not in the rows are reported as gone.
    Result<std::string> paste(int64_t system, std::vector<std::pair<std::string, std::string>> rows, bool full,
                              double now = kT) {
        std::vector<Sig> pasted;
        for (auto& [id, group] : rows) pasted.push_back({id, group, "", 50, "", "", false});
        return store_pasted_signatures(db(), system, pasted, full, now, notice);
    }
    static std::string code_of(int64_t system, std::string_view id) {
        for (const test::StoredSig& s : sigs_of(system))
            if (s.sig.sig_id == id) return s.sig.code;
        // A text that is no code, so a missing row can't pass for a signature whose code is empty.
        return "(no row)";
    }
};

TEST_F(PasteLinksTest, AnUnsignedHoleTakesTheOneFreeWormholeAndItsExitSideIsK162) {
    install_map();
    struct Case {
        const char* what;
        std::vector<Link> links;
        int64_t pasted;           // the system pasted
        std::string stored_code;  // of AAA-100, stored before the paste; none when empty
        wh::LinkPair tied;        // the link that gets the signature
        std::string code;         // on the link and the signature after
    };
    // The home side of this hole already has a signature. That leaves the hole between kHome and
    // kDeep as the one free match for a paste in either of those systems.
    Link signed_entry = test::hole(kHigh, kHome, kT - 300);
    signed_entry.sig_b = "ZZZ-999";
    const Case cases[] = {
        {"wormhole space towards high-sec", {test::hole(kHigh, kHome, kT - 300)}, kHome, "", {kHigh, kHome}, "K162"},
        {"high-sec towards wormhole space", {test::hole(kHigh, kHome, kT - 300)}, kHigh, "", {kHigh, kHome}, ""},
        {"the nearer of two wormhole ends",
         {signed_entry, test::hole(kHome, kDeep, kT - 200)},
         kHome,
         "",
         {kHome, kDeep},
         ""},
        {"the deeper of two wormhole ends",
         {signed_entry, test::hole(kHome, kDeep, kT - 200)},
         kDeep,
         "",
         {kHome, kDeep},
         "K162"},
        {"the signature's own code wins", {test::hole(kHigh, kHome, kT - 300)}, kHome, "B274", {kHigh, kHome}, "B274"},
    };
    for (const Case& c : cases) {
        // The cases share one database, so links and signatures from the case before must go
        // first, or they would count as candidates.
        test::chain_sql("DELETE FROM signatures; DELETE FROM wh_links;");
        for (const Link& l : c.links) put_link(l);
        put_sig(c.pasted, "DDD-400", "Data Site");
        // A stored row makes AAA-100 a known wormhole, which is why the note for this case lacks
        // the part about a new one.
        if (!c.stored_code.empty()) put_sig(c.pasted, "AAA-100", "Wormhole", c.stored_code);
        auto note = paste(c.pasted, {{"AAA-100", "Wormhole"}, {"DDD-400", "Data Site"}}, false);
        ASSERT_TRUE(note) << c.what << ": " << note.error().text;
        EXPECT_EQ(*note, c.stored_code.empty() ? "Saved 2 signature(s). Linked AAA-100. New wormhole: AAA-100."
                                               : "Saved 2 signature(s). Linked AAA-100.")
            << c.what;
        const Link tied = links().at(c.tied);
        EXPECT_EQ(tied.signature_at(c.pasted), "AAA-100") << c.what;
        EXPECT_EQ(tied.code, c.code) << c.what;
        // Filling in a code also changes the hole's life: 86400 seconds, or 24 hours, without a
        // code, and 57600, or 16 hours, for the two codes used here.
        EXPECT_EQ(tied.life, c.code.empty() ? 86400 : 57600) << c.what;
        EXPECT_EQ(code_of(c.pasted, "AAA-100"), c.code) << c.what;
    }
}

TEST_F(PasteLinksTest, ALinkThatCantBeSavedIsLeftOutOfTheNoteWithoutFailingThePaste) {
    install_map();
    put_link(test::hole(kHigh, kHome, kT - 300));
    // Created after put_link, since the trigger would stop that insert as well. From here on
    // writes to the links fail while signatures can still be saved.
    test::chain_sql("CREATE TRIGGER no_links BEFORE INSERT ON wh_links BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
    auto note = paste(kHome, {{"AAA-100", "Wormhole"}}, false);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(*note, "Saved 1 signature(s). New wormhole: AAA-100.");
    EXPECT_EQ(links().at({kHigh, kHome}).sig_b, "");
    EXPECT_EQ(code_of(kHome, "AAA-100"), "K162") << "the signature's code was written before the link";
}

TEST_F(PasteLinksTest, TwoFreeHolesWithoutCodesLinkNothing) {
    install_map();
    start_tracker();
    put_link(test::hole(kHigh, kHome, kT - 300));
    // Both rows are stored as wormholes beforehand, so neither is new and no notice is due. Either
    // could be the one open hole, and a guess could tie the wrong one.
    put_sig(kHome, "AAA-100");
    put_sig(kHome, "BBB-200");
    auto note = paste(kHome, {{"AAA-100", "Wormhole"}, {"BBB-200", "Wormhole"}}, true);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(*note, "Saved 2 signature(s).");
    EXPECT_EQ(links().at({kHigh, kHome}).sig_b, "");
    // The tracker runs but its links are still empty, which shows that the reload depends on a
    // link having changed and not on the paste alone.
    EXPECT_TRUE(live_links().empty()) << "nothing linked, nothing reloaded";
    EXPECT_TRUE(notices.empty());
}

TEST_F(PasteLinksTest, NewHolesRaiseOneSilentNoticeNamingTheSystem) {
    // A row that turns from a data site into a wormhole counts as new, while CCC-300 was a
    // wormhole already. The ids are pasted in reverse and named in order.
    put_sig(kHome, "AAA-100", "Data Site");
    put_sig(kHome, "CCC-300", "Wormhole");
    auto note = paste(kHome, {{"CCC-300", "Wormhole"}, {"BBB-200", "Wormhole"}, {"AAA-100", "Wormhole"}}, false);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(*note, "Saved 3 signature(s). New wormhole: AAA-100, BBB-200.");

    // The first paste ran without a map. The second one, with the map, shows that the name is
    // looked up at the time of the paste.
    install_map();
    note = paste(kHigh, {{"EEE-500", "Wormhole"}}, false);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(notices,
              (std::vector<RecordedNotice>{{"New wormhole", "AAA-100, BBB-200 in 31000001.", std::string(kSilent)},
                                           {"New wormhole", "EEE-500 in Jita.", std::string(kSilent)}}))
        << "the id without a star map, the name with one";
}

TEST_F(PasteLinksTest, AFullPasteMarksTheHolesOfGoneCodedSignaturesOnceAndAPasteShowingThemClearsTheMark) {
    install_map();
    // kHome is end b of this hole and end a of the next, so its signature goes in sig_b here and
    // in sig_a there. The far side's id belongs to another system.
    Link coded = test::hole(kHigh, kHome, kT - 300);
    coded.sig_b = "AAA-100";
    Link gone = test::hole(kHome, kDeep, kT - 300);
    gone.sig_a = "BBB-200";
    // Marked before the paste, so the note lists BBB-200 as absent but not as newly collapsed.
    gone.mark_wh_gone();
    Link uncoded = test::hole(kLow, kHome, kT - 300);
    uncoded.sig_b = "CCC-300";
    // The same id on the far side of other systems' holes.
    Link other_system = test::hole(kDeep, kFar, kT - 300);
    other_system.sig_b = "AAA-100";
    other_system.note = "probably-collapsed";
    Link other_plain = test::hole(kLow, kFar, kT - 300);
    other_plain.sig_b = "AAA-100";
    for (const Link& l : {coded, gone, uncoded, other_system, other_plain}) put_link(l);
    // The codes decide who gets a mark: AAA-100 and BBB-200 have one, and CCC-300 has none, so its
    // hole stays unmarked though its signature is just as absent.
    put_sig(kHome, "AAA-100", "Wormhole", "B274");
    put_sig(kHome, "BBB-200", "Wormhole", "C247");
    put_sig(kHome, "CCC-300", "Wormhole");
    put_sig(kHome, "DDD-400", "Data Site");
    put_sig(kDeep, "AAA-100", "Wormhole", "K162");

    auto first = paste(kHome, {{"DDD-400", "Data Site"}, {"EEE-500", "Data Site"}}, true);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(*first,
              "Saved 2 signature(s). Not in this paste: AAA-100, BBB-200, CCC-300. Probably collapsed: AAA-100.");
    EXPECT_EQ(notices, (std::vector<RecordedNotice>{
                           {"Hole probably collapsed", "AAA-100 is missing from the scanner.", std::string(kSilent)}}));
    Link want = coded;
    want.note = "probably-collapsed";
    // Compares the whole map, so a mark on any other hole would fail, above all on the two that
    // carry the id AAA-100 for kFar.
    EXPECT_EQ(links(), (LinkMap{{{kHigh, kHome}, want},
                                {{kHome, kDeep}, gone},
                                {{kLow, kHome}, uncoded},
                                {{kLow, kFar}, other_plain},
                                {{kDeep, kFar}, other_system}}));

    // The absent rows are still stored after the first paste, so they are listed a second time.
    auto again = paste(kHome, {{"DDD-400", "Data Site"}, {"EEE-500", "Data Site"}}, true, kT + 1);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(*again, "Saved 2 signature(s). Not in this paste: AAA-100, BBB-200, CCC-300.");
    EXPECT_EQ(notices.size(), 1u) << "a mark already there raises no second notice";

    // The group is empty, as for a signature not yet scanned down. The id alone is enough to clear
    // the mark, and the row is not announced as a new wormhole.
    auto back = paste(kHome, {{"AAA-100", ""}}, false, kT + 2);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, "Saved 1 signature(s).");
    EXPECT_EQ(links().at({kHigh, kHome}), coded) << "a one-row paste clears the mark too";
    EXPECT_EQ(links().at({kDeep, kFar}), other_system);
}

TEST_F(PasteLinksTest, OnePasteCanSayEverythingInItsOrder) {
    install_map();
    start_tracker();
    Link unsigned_entry = test::hole(kHigh, kHome, kT - 300);
    Link deeper = test::hole(kHome, kDeep, kT - 300);
    // A coded signature that the full paste leaves out, so its hole gets the mark. DDD-400 is left
    // out too, but as a data site it has no hole to mark.
    deeper.sig_a = "CCC-300";
    put_link(unsigned_entry);
    put_link(deeper);
    put_sig(kHome, "CCC-300", "Wormhole", "C247");
    put_sig(kHome, "DDD-400", "Data Site");

    auto note = paste(kHome, {{"AAA-100", "Wormhole"}, {"BBB-200", "Relic Site"}}, true);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(*note,
              "Saved 2 signature(s). Not in this paste: CCC-300, DDD-400. Linked AAA-100. New wormhole: AAA-100. "
              "Probably collapsed: CCC-300.");
    EXPECT_EQ(notices, (std::vector<RecordedNotice>{
                           {"New wormhole", "AAA-100 in J100001.", std::string(kSilent)},
                           {"Hole probably collapsed", "CCC-300 is missing from the scanner.", std::string(kSilent)}}));
    EXPECT_EQ(links().at({kHigh, kHome}).sig_b, "AAA-100");
    EXPECT_EQ(links().at({kHome, kDeep}).note, "probably-collapsed");
    EXPECT_EQ(live_links().at({kHigh, kHome}).sig_b, "AAA-100") << "reloaded after the link step";
}

}  // namespace
}  // namespace vantrel::app
