/*
 * Checks the short status shown with a character's preview: security, system, ship and a warning.
 * The status is looked up by the character's exact name and prefers an online reading from the
 * tracker, with the cached pilot summary behind it. The tests fill these two sources one after the
 * other and change one input at a time.
 */
#include "app/wormhole/preview_status.hpp"

#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/character/summary_fixture.hpp"
#include "tests/support/installed_universe.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr int64_t kPerimeter = 30000144;

// Provides one pilot, Ana, and a small star map. The map and the live state are global, so they
// are cleared before and after each test.
class PreviewStatusTest : public SummaryFixture {
protected:
    void SetUp() override {
        SummaryFixture::SetUp();
        // Drops a map loaded earlier, so the next lookup reads the file written below.
        reset_universe_map_for_tests();
        reset_live_state_for_tests();
        test::write_installed_universe(
            "INSERT INTO regions VALUES (10000002, 'The Forge');"
            "INSERT INTO systems VALUES (30000142, 'Jita', 20000020, 10000002, 0.9459, 7),"
            " (30000144, 'Perimeter', 20000020, 10000002, 0.9, 7);"
            "INSERT INTO market_types VALUES (587, 'Rifter', 25, 27289);");
        add_pilot(kAna, "Ana Pilot");
        save_pilots();
        test::serve_pilot(esi, test::full_pilot(kAna, page.now()));
    }
    void TearDown() override {
        reset_live_state_for_tests();
        reset_universe_map_for_tests();
        SummaryFixture::TearDown();
    }
    // The tracker's reading of Ana.
    static void live(bool online, int64_t system, int64_t ship) {
        LiveStateGuard state;
        // Overwrites Ana's reading, so each call replaces the one before it.
        PilotLive& p = state.create({}).pilots[kAna];
        p.online = online;
        p.location = PilotLocation{1'700'000'000, system, ship, false};
    }
};

TEST_F(PreviewStatusTest, TheTrackerFirstThenThePilotSummary) {
    EXPECT_EQ(character_preview_status("Ana Pilot"), PreviewStatus{}) << "nothing known yet";
    ASSERT_TRUE(character_summary_cached(kAna));
    // The summary adds the ship's own name to its type and the tracker gives the type alone, so
    // the ship text also tells which source was used.
    const PreviewStatus summarised{0.9459, "Jita", "Rifter (Ana's Rifter)", ""};
    EXPECT_EQ(character_preview_status("Ana Pilot"), summarised);
    EXPECT_EQ(character_preview_status("ana pilot"), PreviewStatus{}) << "case counts";
    EXPECT_EQ(character_preview_status("Ana"), PreviewStatus{});

    live(true, kPerimeter, 587);
    EXPECT_EQ(character_preview_status("Ana Pilot"), (PreviewStatus{0.9, "Perimeter", "Rifter", ""}));
    live(false, kPerimeter, 587);
    EXPECT_EQ(character_preview_status("Ana Pilot"), summarised) << "an offline reading doesn't count";
    // Neither id is in the installed tables, so both the system and the ship fall back to the
    // summary.
    live(true, 30099999, 999);
    EXPECT_EQ(character_preview_status("Ana Pilot"), summarised) << "a system and ship the static data lacks";

    // The warning is separate from the other three fields, which keep their values.
    pilots.at(kAna).needs_relogin = true;
    save_pilots();
    EXPECT_EQ(character_preview_status("Ana Pilot"), (PreviewStatus{0.9459, "Jita", "Rifter (Ana's Rifter)", "log in again"}));
}

TEST_F(PreviewStatusTest, WithoutAStarMapThereIsNoSecurity) {
    std::filesystem::remove(core::universe_db_path());
    // Deleting the file is not enough while a loaded map may still be in memory.
    reset_universe_map_for_tests();
    ASSERT_TRUE(character_summary_cached(kAna));
    // Without the map Perimeter has no name and ship 0 has no type, so the summary supplies both
    // texts. Security stays empty.
    live(true, kPerimeter, 0);
    EXPECT_EQ(character_preview_status("Ana Pilot"), (PreviewStatus{std::nullopt, "Jita", "Rifter (Ana's Rifter)", ""}));
}

}  // namespace
}  // namespace vantrel::app
