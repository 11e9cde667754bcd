/*
 * Follows signatures from the text a player copies out of the probe scanner to the stored list of
 * a system. parse_probe_scanner_paste turns the text into Sig rows, merge_sigs joins them with the
 * stored ones and reports those the paste lacks, and new_wormhole_ids compares the lists before
 * and after. The last two tests cover the chain side: exit_depths counts holes from a chain's best
 * exit, and is_k162_end takes two such depths to tell which end of a hole is the exit side.
 */
#include "domain/wormhole/signature_paste.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

// The missing flag is set to false here; a test that needs it set does so on the finished value.
Sig sig(std::string id, std::string group = "", std::string name = "", double signal = 0, std::string code = "",
        std::string note = "") {
    return Sig{std::move(id), std::move(group), std::move(name), signal, std::move(code), std::move(note), false};
}

// A row counts when it has at least four fields, an id of three capitals, a dash and three digits,
// and a second field that does not mark an anomaly. A signal that does not read as a number gives
// 0 and does not cost the row.
TEST(ProbeScannerPaste, ReadsTheSignatureRowsOfEveryClientLanguage) {
    struct Case {
        std::string text;
        std::vector<Sig> want;
        const char* what;
    };
    // The group of a wormhole is brought to the one word "Wormhole" from the German, Russian and
    // French texts, since other code compares with that word, while names and other groups stay in
    // the client's language. For the signal, "100,0%" reads as 100 and "17.5%%" as 17.5, but "12.5
    // %" leaves a blank after the number and gives 0.
    const Case cases[] = {
        {"ID\tScan Group\tGroup\tName\tSignal\tDistance\n"
         "ABC-123\tCosmic Signature\tWormhole\tUnstable Wormhole\t100,0%\t4.2 AU\n",
         {sig("ABC-123", "Wormhole", "Unstable Wormhole", 100)},
         "title line skipped, comma decimal, distance not read"},
        {"ABC-123\tCosmic Signature\tWormhole\tUnstable Wormhole\t100,0%\t4.2 AU\r\n"
         "DEF-456\tCosmic Signature\tData Site\tUnsecured Frontier Server Bank\t17.5%%\r\n",
         {sig("ABC-123", "Wormhole", "Unstable Wormhole", 100),
          sig("DEF-456", "Data Site", "Unsecured Frontier Server Bank", 17.5)},
         "CR LF, and every trailing percent sign goes"},
        {"ABC-123\tCosmic Signature\t\t", {sig("ABC-123")}, "four fields, the last without a line end: signal 0"},
        {"ABC-123\tCosmic Signature\t\t\tstrong\n", {sig("ABC-123")}, "a signal that is no number"},
        {"ABC-123\tCosmic Signature\t\t\t\n", {sig("ABC-123")}, "an empty signal"},
        {"  ABC-123 \t Cosmic Signature\t Gas Site \t Barren Perimeter Reservoir\u3000\t\u00a012.5% \n",
         {sig("ABC-123", "Gas Site", "Barren Perimeter Reservoir", 12.5)},
         "fields lose Unicode white space at both ends"},
        {"ABC-123\tCosmic Signature\t\t\t12.5 %\n", {sig("ABC-123")}, "a blank before the percent sign is no number"},
        {"abc-123\tCosmic Signature\tWormhole\tX\t1%\n"
         "ABC123\tCosmic Signature\tWormhole\tX\t1%\n"
         "ABC-12\tCosmic Signature\tWormhole\tX\t1%\n"
         "ABCD-123\tCosmic Signature\tWormhole\tX\t1%\n"
         "ABC-123\tCosmic Signature\tWormhole\n",
         {},
         "lower case, no dash, two digits, four letters, three fields"},
        {"ABC-123\tKosmische Anomalie\tKampfgebiet\tX\t100%\n"
         "DEF-456\tKosmische Signatur\tWurmloch\tInstabiles Wurmloch\t50%\n"
         "GHI-789\tSignature cosmique\tSite de données\tServeur\t30%\n"
         "JKL-012\tКосмическая аномалия\tX\tY\t1%\n"
         "MNO-345\tCosmic Anomaly\tCombat Site\tAngel Hideaway\t100%\n"
         "PQR-678\tКосмическая сигнатура\tЧервоточина\tZ\t3%\n"
         "STU-901\tSignature cosmique\tTrou de ver\tZ\t4%\n",
         {sig("DEF-456", "Wormhole", "Instabiles Wurmloch", 50), sig("GHI-789", "Site de données", "Serveur", 30),
          sig("PQR-678", "Wormhole", "Z", 3), sig("STU-901", "Wormhole", "Z", 4)},
         "anomalies of four languages skipped; holes read as Wormhole; other groups kept"},
        {"BBB-200\tCosmic Signature\t\t\t10%\n"
         "AAA-100\tCosmic Signature\t\t\t5%\n"
         "BBB-200\tCosmic Signature\tRelic Site\tRuins\t60%\n",
         {sig("BBB-200", "Relic Site", "Ruins", 60), sig("AAA-100", "", "", 5)},
         "the same id twice: its first place, the last row's values"},
        {"", {}, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_probe_scanner_paste(c.text), c.want) << c.what;
}

// An empty field in the paste means not known yet, so it must not wipe what is stored: AAA-100
// keeps its group, name, code and note. A filled field replaces the stored one, as with the new
// name of BBB-200.
TEST(MergeSigs, KeepsWhatThePasteLacksAndNamesWhatItLeftOut) {
    // NaN compares false with everything, so a plain "larger of the two" could keep it or drop it
    // depending on the order of its operands. DDD-400 checks that the pasted 30 wins.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Sig> stored = {
        sig("AAA-100", "Wormhole", "Unstable Wormhole", 100, "B274", "ours"),
        sig("BBB-200", "Data Site", "Old Name", 40),
        sig("CCC-300", "Gas Site", "", 10, "", "left out"),
        sig("DDD-400", "Relic Site", "Ruins", nan),
    };
    // The rows are out of order on purpose, because the merged list must come out sorted whatever
    // the order of the paste.
    std::vector<Sig> pasted = {
        sig("DDD-400", "", "", 30),
        sig("BBB-200", "Relic Site", "New Name", 60),
        sig("AAA-100", "", "", 25),
        sig("AAA-10", "", "", 5),
    };
    pasted[0].missing = true;  // a paste never passes the flag on
    const MergedSigs got = merge_sigs(stored, pasted);
    const std::vector<Sig> want_merged = {
        sig("AAA-10", "", "", 5),
        sig("AAA-100", "Wormhole", "Unstable Wormhole", 100, "B274", "ours"),
        sig("BBB-200", "Relic Site", "New Name", 60),
        sig("DDD-400", "Relic Site", "Ruins", 30),
    };
    // AAA-100 keeps 100 over the pasted 25 and BBB-200 rises from 40 to 60, so a weaker later scan
    // does not lower a signal.
    EXPECT_EQ(got.merged, want_merged) << "sorted by bytes, a prefix first; the larger signal; NaN stored loses";
    // CCC-300 is absent from the paste, so it leaves the merged list and comes back here
    // unchanged, note included, for the caller to decide about.
    EXPECT_EQ(got.missing, (std::vector<Sig>{stored[2]}));
}

// The first argument is the whole id, the second the beginning. An id does not complete itself, so
// equal ids give false, while an empty beginning fits.
TEST(SignatureIds, AWholeIdCompletesOnlyAShorterBeginning) {
    EXPECT_TRUE(completes_id("ABC-123", "ABC"));
    EXPECT_TRUE(completes_id("ABC-123", ""));
    EXPECT_FALSE(completes_id("ABC-123", "ABC-123"));
    EXPECT_FALSE(completes_id("ABC", "ABC-123"));
    EXPECT_FALSE(completes_id("ABC-123", "ABD"));
}

// BBB-200 was a hole already and CCC-300 became a gas site, so neither is new. AAA-100 counts
// although its id was stored, because it was a data site then.
TEST(NewWormholes, AreTheHolesNotStoredAsHolesBefore) {
    const std::vector<Sig> stored = {sig("AAA-100", "Data Site"), sig("BBB-200", "Wormhole"), sig("CCC-300", "")};
    const std::vector<Sig> merged = {sig("AAA-100", "Wormhole"), sig("BBB-200", "Wormhole"), sig("CCC-300", "Gas Site"),
                                     sig("DDD-400", "Wormhole")};
    EXPECT_EQ(new_wormhole_ids(stored, merged), (std::vector<std::string>{"AAA-100", "DDD-400"}));
}

// In each row the answer is true exactly when here_depth is the larger depth; equal depths give
// false, so neither end is then called the exit side.
TEST(K162End, IsTheExitSideOfTheHole) {
    struct Case {
        bool here_wh, there_wh;
        int32_t here_depth, there_depth;
        bool want;
        const char* what;
    };
    const Case cases[] = {
        {true, false, 1, 0, true, "wormhole space towards high-sec"},
        {false, true, 0, 1, false, "high-sec towards wormhole space"},
        {true, true, 2, 1, true, "the deeper of two wormhole ends"},
        {true, true, 1, 2, false, "the nearer of two wormhole ends"},
        {true, true, 1, 1, false, "two wormhole ends at one depth"},
        {false, false, 2, 1, true, "known space deeper in the chain than the other end"},
        {false, false, 1, 1, false, "two known-space ends at one depth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_k162_end(c.here_wh, c.there_wh, c.here_depth, c.there_depth), c.want) << c.what;
}

TEST(ExitDepths, CountHolesFromEachChainsBestExit) {
    // 10 (high-sec) - 1 - 2 - 3 in wormhole space, seen most recently at the
    // far end, so the chain's own root is 3 until it is re-rooted at 10.
    const UniverseMap map =
        test::MapFixture().high_sec(10).wormhole(1).wormhole(2).wormhole(3).wormhole(7).wormhole(8).build();
    // The key repeats the link's own ends, smaller id first, as the other tests of LinkMap do.
    LinkMap links;
    for (const Link& l : {test::hole(1, 10, 100), test::hole(1, 2, 200), test::hole(2, 3, 300), test::hole(7, 8, 50)})
        links.emplace(LinkPair{l.a, l.b}, l);
    // Rooted at 10 the depths run 0, 1, 2, 3 along 10, 1, 2, 3. Left at the old root 3 they would
    // run the other way, with 10 at depth 3.
    const auto depths = exit_depths(links, 400, map);
    EXPECT_EQ(depths.at(10), 0);
    EXPECT_EQ(depths.at(1), 1);
    EXPECT_EQ(depths.at(2), 2);
    EXPECT_EQ(depths.at(3), 3);
    // Either end may be the root, so the sum is checked: one end has 0 and the other 1.
    EXPECT_EQ(depths.at(7) + depths.at(8), 1) << "a chain without known space keeps its own root";
    EXPECT_FALSE(depths.contains(99));
}

}  // namespace
}  // namespace vantrel::domain::wormhole
