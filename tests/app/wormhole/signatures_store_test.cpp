/*
 * Checks how stored signatures are listed, pruned, given a wormhole code and removed once a newer
 * paste lacks them. Rows are written straight into the table with chosen stamps, because whether a
 * row counts as missing is worked out from the stamps when the list is read. The code cases also
 * need the star map, which knows the wormhole types, and the links, which take over a code from
 * the signature they end at. The clock stands still at kT, so limits such as 72 hours can be met
 * exactly.
 */
#include "app/wormhole/signatures_store.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;

constexpr double kT = 1'750'000'000;
constexpr int64_t kHome = 31000001;
constexpr int64_t kNext = 31000002;
constexpr int64_t kHigh = 30000001;

class SignaturesStoreTest : public ::testing::Test {
protected:
    test::TempHome home;
    std::function<double()> previous;

    void SetUp() override {
        // The map and the live state outlive a single test, so both are reset before and after
        // each one. A test that needs a map calls install_map itself.
        reset_universe_map_for_tests();
        reset_live_state_for_tests();
        // set_chain_clock hands back the clock it replaces; TearDown puts that one back.
        previous = set_chain_clock([] { return kT; });
    }
    void TearDown() override {
        set_chain_clock(previous);
        reset_live_state_for_tests();
        reset_universe_map_for_tests();
    }

    static std::filesystem::path db() { return core::db_path(); }

    // B274 leads to class 7 and lives 960 minutes, K162 has no fixed destination. A code outside
    // these two is unknown to the map.
    static void install_map() {
        test::write_installed_universe(test::MapFixture()
                                           .wormhole(kHome, 3)
                                           .wormhole(kNext, 5)
                                           .high_sec(kHigh)
                                           .wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8})
                                           .wh_type({"K162", 30579, std::nullopt, 960.0, 2e9, 3e8})
                                           .sql());
        ASSERT_TRUE(load_universe_map());
    }
    static void paste(int64_t system, std::string_view sig_id, double at, std::string_view group = "Wormhole",
                      std::string_view code = "") {
        // Replacing lets a test paste the same id again with a newer stamp. `at` fills both time
        // columns, so first_seen moves too, unlike in a real paste, which keeps it.
        test::chain_sql(fmt::format("INSERT OR REPLACE INTO signatures VALUES ({}, '{}', '{}', '', 50, '{}', '', {}, {})",
                                    system, sig_id, group, code, at, at));
    }
    // Reduces the list to id and missing flag. The call isn't a pure read: list_signatures also
    // prunes old rows, measured from `now`.
    static std::vector<std::pair<std::string, bool>> listed(int64_t system, double now = kT) {
        std::vector<std::pair<std::string, bool>> out;
        for (const Sig& s : list_signatures(db(), system, now)) out.emplace_back(s.sig_id, s.missing);
        return out;
    }
    static std::string code_of(int64_t system, std::string_view sig_id) {
        auto conn = core::open_db(db());
        auto st = conn->prepare("SELECT code FROM signatures WHERE system_id = ?1 AND sig_id = ?2");
        st->bind(1, system).bind(2, sig_id);
        auto row = st->step();
        // The text for an absent row differs from an empty code, so a cleared code can't be
        // mistaken for a deleted row.
        return row && *row ? st->col_text(0) : "(no row)";
    }
};

using Listed = std::vector<std::pair<std::string, bool>>;

// The newest stamp in the system decides. If two or more rows share it, it counts as a full paste
// and rows with older stamps are missing; if one row has it alone, nothing is marked.
TEST_F(SignaturesStoreTest, OnlyAPasteOfTwoOrMoreRowsMarksTheOthersMissing) {
    paste(kHome, "CCC-300", kT - 300);
    paste(kHome, "BBB-200", kT - 200);
    paste(kHome, "AAA-100", kT - 100);
    EXPECT_EQ(listed(kHome), (Listed{{"AAA-100", false}, {"BBB-200", false}, {"CCC-300", false}}))
        << "all stamps differ: no full paste to compare with";

    // These two replace their old rows and now share kT - 50, which leaves CCC-300 behind at kT -
    // 300.
    paste(kHome, "AAA-100", kT - 50);
    paste(kHome, "BBB-200", kT - 50);
    EXPECT_EQ(listed(kHome), (Listed{{"AAA-100", false}, {"BBB-200", false}, {"CCC-300", true}}));

    paste(kHome, "DDD-400", kT - 10);
    EXPECT_EQ(listed(kHome), (Listed{{"AAA-100", false}, {"BBB-200", false}, {"CCC-300", false}, {"DDD-400", false}}))
        << "a single row's paste says nothing of the others";
    EXPECT_EQ(listed(kNext), Listed{});
}

TEST_F(SignaturesStoreTest, ListingPrunesEverySystemsRowsOlderThan72Hours) {
    // 72 hours are 259200 seconds. A row of exactly that age stays, one a millisecond older goes.
    paste(kHome, "AAA-100", kT - 259200);
    paste(kHome, "BBB-200", kT - 259200.001);
    paste(kNext, "CCC-300", kT - 300000);
    paste(kNext, "DDD-400", kT);
    // Only kHome is listed, but CCC-300 in kNext is 300000 seconds old and goes as well. AAA-100
    // and DDD-400 are the two rows left.
    EXPECT_EQ(listed(kHome), (Listed{{"AAA-100", false}}));
    EXPECT_EQ(test::chain_count("SELECT COUNT(*) FROM signatures"), 2) << "the other system was pruned too";
}

TEST_F(SignaturesStoreTest, ARowThatCantBeReadIsLeftOut) {
    paste(kHome, "AAA-100", kT);
    paste(kHome, "BBB-200", kT);
    // SQLite keeps text in a numeric column when it can't be converted, so the row exists but its
    // signal can't be read as a number. One such row must not cost the caller the rest of the
    // list.
    test::chain_sql(fmt::format("UPDATE signatures SET signal = 'strong' WHERE sig_id = 'BBB-200'"));
    const std::vector<Sig> sigs = list_signatures(db(), kHome, kT);
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_EQ(sigs[0], (Sig{"AAA-100", "Wormhole", "", 50, "", "", false}));

    // With the whole database unreadable the list comes back empty, and only prune_signatures
    // reports the failure.
    test::ScrambledDatabase broken;
    EXPECT_TRUE(list_signatures(db(), kHome, kT).empty());
    EXPECT_FALSE(prune_signatures(db(), kT));
}

TEST_F(SignaturesStoreTest, ACodeIsCheckedReadAndStored) {
    install_map();
    paste(kHome, "ABC-123", kT);
    struct Case {
        std::string_view code;
        bool ok;
        std::string text;   // the note, or the error
        std::string stored;
    };
    // The cases build on each other through one row. The word "wormhole" in front, spaces around
    // the code and lower case are accepted; K16 and k1620 have the wrong length and 162K the wrong
    // order. Z999 has the right form but no type in the map. A refused code leaves B274 from the
    // third case in place, and the refusal repeats the text as typed.
    const Case cases[] = {
        {"wormhole k162", true, "Saved K162.", "K162"},
        {" K162 ", true, "Saved K162.", "K162"},
        {"WORMHOLEb274", true, "Saved B274.", "B274"},
        {"K16", false, "K16 isn't a wormhole code (like B274 or K162).", "B274"},
        {"k1620", false, "k1620 isn't a wormhole code (like B274 or K162).", "B274"},
        {" 162K", false, " 162K isn't a wormhole code (like B274 or K162).", "B274"},
        {"Z999", false, "No wormhole type Z999 in CCP's data.", "B274"},
        {"  ", true, "Code cleared.", ""},
    };
    for (const Case& c : cases) {
        auto got = set_signature_code(kHome, "ABC-123", c.code);
        EXPECT_EQ(got.has_value(), c.ok) << "'" << c.code << "'";
        EXPECT_EQ(got ? *got : got.error().text, c.text) << "'" << c.code << "'";
        EXPECT_EQ(code_of(kHome, "ABC-123"), c.stored) << "'" << c.code << "'";
    }

    auto gone = set_signature_code(kHome, "XYZ-999", "K162");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().text, "That signature is gone. Paste the scanner again.");
    // ABC-123 exists, but in kHome: a signature is found by system and id together.
    auto elsewhere = set_signature_code(kNext, "ABC-123", "K162");
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error().text, "That signature is gone. Paste the scanner again.");
}

// No install_map here. A new code has to be looked up in the map, so it is refused and the old one
// stays; clearing needs no lookup and works.
TEST_F(SignaturesStoreTest, WithoutAStarMapACodeCanOnlyBeCleared) {
    paste(kHome, "ABC-123", kT, "Wormhole", "B274");
    auto set = set_signature_code(kHome, "ABC-123", "K162");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().text, "The star map isn't loaded yet.");
    EXPECT_EQ(code_of(kHome, "ABC-123"), "B274");
    auto cleared = set_signature_code(kHome, "ABC-123", "");
    ASSERT_TRUE(cleared) << cleared.error().text;
    EXPECT_EQ(*cleared, "Code cleared.");
    EXPECT_EQ(code_of(kHome, "ABC-123"), "");
}

TEST_F(SignaturesStoreTest, ACodeGoesToTheLinksEndingAtThatSignatureOnThisSide) {
    install_map();
    paste(kHome, "ABC-123", kT);
    Link ours = test::hole(kHigh, kHome, kT - 100);   // kHome is its b
    ours.sig_b = "ABC-123";
    Link far_side = test::hole(kHome, kNext, kT - 100);   // the same id, but on kNext's side
    far_side.sig_b = "ABC-123";
    Link other = test::hole(kHigh, kNext, kT - 100);
    other.sig_a = "ABC-123";
    for (const Link& l : {ours, far_side, other}) ASSERT_TRUE(save_link(db(), l));
    {
        // The live state starts without links, so finding them in it later shows that the reload
        // took place. The block ends the guard before set_signature_code touches the same state.
        LiveStateGuard live;
        live.create({});
    }

    auto saved = set_signature_code(kHome, "ABC-123", "b274");
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(*saved, "Saved B274.");
    const LinkMap links = load_links(db(), kT);
    // Only the link whose kHome side carries the id changes. It gets the code and, from the type's
    // 960 minutes, a life of 960 * 60 = 57600 seconds.
    Link want = ours;
    want.code = "B274";
    want.life = 57600;   // B274 lives 960 minutes
    EXPECT_EQ(links.at({kHigh, kHome}), want);
    EXPECT_EQ(links.at({kHome, kNext}), far_side);
    EXPECT_EQ(links.at({kHigh, kNext}), other);
    LiveStateGuard live;
    EXPECT_EQ(live->links, links) << "the tracker's copy was reloaded";
}

TEST_F(SignaturesStoreTest, RemovingTheMissingRowsCountsThem) {
    struct Step {
        std::vector<std::pair<std::string_view, double>> pasted;   // into kHome, (id, seconds before kT)
        std::string want;
    };
    // CCC-300 in the second step is older than the pair at kT - 10, so it is missing at once. In
    // the third step BBB-200 is the one left behind, in the fourth AAA-100, CCC-300 and DDD-400.
    const Step steps[] = {
        {{{"AAA-100", 10}, {"BBB-200", 10}}, "Removed 0 signatures."},
        {{{"CCC-300", 20}}, "Removed 1 signature."},
        {{{"AAA-100", 5}, {"CCC-300", 5}, {"DDD-400", 5}}, "Removed 1 signature."},
        {{{"EEE-500", 1}, {"FFF-600", 1}}, "Removed 3 signatures."},
    };
    // Another system's rows, one of them missing there, stay as they are.
    paste(kNext, "DDD-400", kT - 20);
    paste(kNext, "EEE-500", kT - 10);
    paste(kNext, "FFF-600", kT - 10);
    for (const Step& step : steps) {
        for (const auto& [id, ago] : step.pasted) paste(kHome, id, kT - ago);
        auto removed = signature_delete(kHome);
        ASSERT_TRUE(removed) << removed.error().text;
        EXPECT_EQ(*removed, step.want);
    }
    EXPECT_EQ(listed(kHome), (Listed{{"EEE-500", false}, {"FFF-600", false}}));
    EXPECT_EQ(listed(kNext), (Listed{{"DDD-400", true}, {"EEE-500", false}, {"FFF-600", false}}));
}

}  // namespace
}  // namespace vantrel::app
