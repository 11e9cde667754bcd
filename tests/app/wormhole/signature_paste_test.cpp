/*
 * Checks how pasted scanner rows are merged into the signatures already stored for a system, and
 * how the links naming those signatures follow. Most cases hand ready-made rows to
 * store_pasted_signatures through `store`, then read back what the database holds. The last case
 * goes through paste_signatures_task instead, so raw text is parsed and the tracker's links are
 * reloaded as well. Times are written as offsets from kT, which is also the default paste time, so
 * a row's age and its paste stamp can be compared exactly.
 */
#include "app/wormhole/signature_paste.hpp"

#include "app/wormhole/signatures_store.hpp"
#include "tests/app/wormhole/chain_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::StoredSig;

class SignaturePasteTest : public test::ChainHome {
protected:
    // With `full` false the paste is treated as a part of the list, so the note doesn't name the
    // stored rows it lacks.
    Result<std::string> store(int64_t system, const std::vector<Sig>& pasted, bool full, double now = kT) {
        return store_pasted_signatures(db(), system, pasted, full, now, notice);
    }
    // Code, note and the missing flag stay empty here: they aren't part of what is pasted, so in
    // the merged rows they can only come from what was stored.
    static Sig sig(std::string id, std::string group = "", std::string name = "", double signal = 0) {
        return {std::move(id), std::move(group), std::move(name), signal, "", "", false};
    }
};

TEST_F(SignaturePasteTest, APasteStoresItsRowsUnderOneStampAndKeepsWhatItLacks) {
    put_sig(kHome, {"ABC-123", "Wormhole", "Unstable Wormhole", 100, "B274", "ours", false}, kT - 1000, kT - 500);
    put_sig(kHome, {"DEF-456", "Data Site", "Old", 20, "", "", false}, kT - 900, kT - 500);
    put_sig(kFar, {"ABC-123", "Relic Site", "", 10, "", "", false}, kT - 800, kT - 800);

    // Pasted out of id order, yet the rows are read back sorted. ABC-123 comes without group and
    // name, so the stored ones stay, and its signal of 25 doesn't lower the stored 100; DEF-456
    // rises from 20 to 60.
    auto note =
        store(kHome, {sig("DEF-456", "Relic Site", "Ruins", 60), sig("ABC-123", "", "", 25), sig("GHI-789")}, false);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(*note, "Saved 3 signature(s).");
    // The first time is when the row was first seen, the second its paste stamp. Old rows keep the
    // first; GHI-789 is new, so both are kT.
    const std::vector<StoredSig> want = {
        {{"ABC-123", "Wormhole", "Unstable Wormhole", 100, "B274", "ours", false}, kT - 1000, kT},
        {{"DEF-456", "Relic Site", "Ruins", 60, "", "", false}, kT - 900, kT},
        {{"GHI-789", "", "", 0, "", "", false}, kT, kT},
    };
    EXPECT_EQ(sigs_of(kHome), want);
    EXPECT_EQ(sigs_of(kFar),
              (std::vector<StoredSig>{{{"ABC-123", "Relic Site", "", 10, "", "", false}, kT - 800, kT - 800}}))
        << "another system's row of the same id is its own";
    EXPECT_TRUE(notices.empty()) << "no new hole";
}

TEST_F(SignaturePasteTest, OnlyAFullPasteNamesTheRowsItLacks) {
    for (const char* id : {"AAA-100", "CCC-300", "EEE-500"}) put_sig(kHome, id, "Data Site");

    auto partial = store(kHome, {sig("BBB-200")}, false);
    ASSERT_TRUE(partial) << partial.error().text;
    EXPECT_EQ(*partial, "Saved 1 signature(s).");
    for (const Sig& s : list_signatures(db(), kHome, kT)) EXPECT_FALSE(s.missing) << s.sig_id;

    // One second later, so that EEE-500 and BBB-200 share a stamp newer than the one on AAA-100
    // and CCC-300. That difference is what marks those two as missing.
    auto full = store(kHome, {sig("EEE-500"), sig("BBB-200")}, true, kT + 1);
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(*full, "Saved 2 signature(s). Not in this paste: AAA-100, CCC-300.");
    std::vector<std::string> missing;
    for (const Sig& s : list_signatures(db(), kHome, kT + 1))
        if (s.missing) missing.push_back(s.sig_id);
    EXPECT_EQ(missing, (std::vector<std::string>{"AAA-100", "CCC-300"}));
}

TEST_F(SignaturePasteTest, AWholeIdTakesOverTheShortenedRowAndItsLinks) {
    put_sig(kHome, {"ABC", "Wormhole", "", 0, "B274", "", false}, kT - 500, kT - 500);
    // kHome is the b side of this link, so sig_b is an id in kHome. In the next link the same text
    // in sig_b is an id in kFar and must not be renamed.
    Link ours = test::hole(kHigh, kHome, kT - 600);
    ours.sig_b = "ABC";
    Link elsewhere = test::hole(kHigh, kFar, kT - 600);
    elsewhere.sig_b = "ABC";
    put_link(ours);
    put_link(elsewhere);

    auto note = store(kHome, {sig("ABC-123", "", "", 40)}, false);
    ASSERT_TRUE(note) << note.error().text;
    EXPECT_EQ(sigs_of(kHome),
              (std::vector<StoredSig>{{{"ABC-123", "Wormhole", "", 40, "B274", "", false}, kT - 500, kT}}));
    EXPECT_EQ(links().at({kHigh, kHome}).sig_b, "ABC-123");
    EXPECT_EQ(links().at({kHigh, kFar}).sig_b, "ABC") << "another system's link keeps its id";
}

TEST_F(SignaturePasteTest, TwoStoredBeginningsOfOneIdLoseNothingThePlayerGave) {
    // `stored` holds the rows before the paste of ABC-123, `want` the single row left after it.
    // The merged row takes the earliest first_seen, kT - 700 in both cases, and fills its empty
    // fields from the shorter ids.
    struct Case {
        const char* what;
        std::vector<StoredSig> stored;
        StoredSig want;
    };
    const Case cases[] = {
        {"two prefixes: the second no longer wipes the first",
         {{{"AB", "Wormhole", "", 0, "B274", "", false}, kT - 300, kT - 300},
          {{"ABC", "", "", 0, "", "our hole", false}, kT - 700, kT - 300}},
         {{"ABC-123", "Wormhole", "", 40, "B274", "our hole", false}, kT - 700, kT}},
        {"a row under the whole id already: its own code stays",
         {{{"ABC", "", "", 0, "B274", "short note", false}, kT - 700, kT - 300},
          {{"ABC-123", "Wormhole", "", 10, "C247", "", false}, kT - 200, kT - 200}},
         {{"ABC-123", "Wormhole", "", 40, "C247", "short note", false}, kT - 700, kT}},
    };
    for (const Case& c : cases) {
        test::chain_sql("DELETE FROM signatures; DELETE FROM wh_links;");
        std::vector<Link> held;
        int64_t far = 32000100;
        for (const StoredSig& s : c.stored) {
            put_sig(kHome, s.sig, s.first_seen, s.pasted_at);
            // Each stored row gets a link to a different system, so the links don't overwrite each
            // other and every old id has one to be renamed.
            Link l = test::hole(kHome, ++far, kT - 600);
            l.sig_a = s.sig.sig_id;
            put_link(l);
        }
        auto note = store(kHome, {sig("ABC-123", "", "", 40)}, false);
        ASSERT_TRUE(note) << c.what << ": " << note.error().text;
        EXPECT_EQ(sigs_of(kHome), (std::vector<StoredSig>{c.want})) << c.what;
        for (const auto& [pair, link] : links())
            EXPECT_EQ(link.sig_a, "ABC-123") << c.what << ", link to " << pair.second;
    }
}

TEST_F(SignaturePasteTest, TheFormsPasteNeedsASignatureRowAndReloadsTheTrackersLinks) {
    start_tracker();
    // Stored after the tracker has started, so its live copy doesn't have this link until
    // something reloads it. That makes the reload visible below.
    put_link(test::hole(kHigh, kHome, kT - 10));

    const std::string anomalies = "ABC-123\tCosmic Anomaly\tCombat Site\tAngel Hideaway\t100%\n";
    auto none = paste_signatures_task(kHome, anomalies, notice);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text, "That paste had no signature rows.");
    EXPECT_TRUE(sig_ids_of(kHome).empty());
    EXPECT_TRUE(live_links().empty()) << "nothing was reloaded";

    // The header row is not counted as a signature, and signals with a decimal comma, like 10,0%,
    // are accepted.
    const std::string game_list =
        "ID\tScan Group\tGroup\tName\tSignal\tDistance\r\n"
        "ABC-123\tCosmic Signature\tData Site\t\t10,0%\t3 AU\r\n"
        "DEF-456\tCosmic Signature\t\t\t0,0%\t8 AU\r\n";
    auto saved = paste_signatures_task(kHome, game_list, notice);
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(*saved, "Saved 2 signature(s).");
    EXPECT_EQ(sig_ids_of(kHome), (std::vector<std::string>{"ABC-123", "DEF-456"}));
    EXPECT_EQ(live_links(), links());
    auto one_row = paste_signatures_task(kHome, "DEF-456\tCosmic Signature\tWormhole\t\t20%", notice);
    ASSERT_TRUE(one_row) << one_row.error().text;
    EXPECT_EQ(*one_row, "Saved 1 signature(s). New wormhole: DEF-456.") << "one row is a partial paste";

    // The same text was saved a moment ago, so the failure comes from the database and not from
    // the parsing.
    test::ScrambledDatabase broken;
    auto failed = paste_signatures_task(kHome, game_list, notice);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().text.empty());
}

}  // namespace
}  // namespace vantrel::app
