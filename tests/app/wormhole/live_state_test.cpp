// Which system the tracker says the pilot being flown is in, from a live state
// set by hand and a characters file on a fresh home.
#include "app/wormhole/live_state.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr int64_t kAna = 90000001, kBea = 90000002, kCid = 90000003;
constexpr int64_t kJita = 30000142, kAmarr = 30002187, kRens = 30002510;

class TrackedPilotTest : public ::testing::Test {
protected:
    test::TempHome home;
    core::CharacterMap pilots;

    // The live state outlives the temporary home, so it is cleared on both sides of each test.
    TrackedPilotTest() { reset_live_state_for_tests(); }
    ~TrackedPilotTest() override { reset_live_state_for_tests(); }

    // Writes all three pilots each time and varies Bea's main flag alone, so a second call with
    // false takes the main away again.
    void save(bool bea_main) {
        pilots[kAna] = test::pilot_record(kAna, "Ana", "A");
        pilots[kBea] = test::pilot_record(kBea, "Bea", "B");
        pilots[kCid] = test::pilot_record(kCid, "Cid", "C");
        pilots[kBea].main = bea_main;
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    static void seen(int64_t id, int64_t system, bool online) {
        LiveStateGuard live;
        // A repeated create keeps the pilots set before. The tests rely on it: Ana's reading must
        // still be there after Bea's is added.
        PilotLive& p = live.create({}).pilots[id];
        p.online = online;
        // Set for offline pilots too, so it is the online flag that rules them out, not a missing
        // location.
        p.location = PilotLocation{1'700'000'000.0, system, 0, false};
    }
};

TEST_F(TrackedPilotTest, TheMainFirstThenTheFirstPilotInListOrderThatIsOnlineSomewhere) {
    save(true);
    EXPECT_EQ(tracked_pilot_location(), std::nullopt) << "no tracker state yet";
    // Cid's reading comes in before Ana's, which shows that the order of readings doesn't decide.
    seen(kCid, kRens, true);
    seen(kAna, kAmarr, true);
    seen(kBea, kJita, false);
    EXPECT_EQ(tracked_pilot_location(), kAmarr) << "the main is offline: Ana comes before Cid";
    seen(kBea, 0, true);
    EXPECT_EQ(tracked_pilot_location(), kAmarr) << "a reading without a system is not known";
    seen(kBea, kJita, true);
    EXPECT_EQ(tracked_pilot_location(), kJita);

    // The readings stay as they were. Bea is still online in Jita, but without the flag she comes
    // after Ana.
    save(false);
    EXPECT_EQ(tracked_pilot_location(), kAmarr) << "without a main, the list's first online pilot";
    seen(kAna, kAmarr, false);
    seen(kBea, kJita, false);
    seen(kCid, kRens, false);
    EXPECT_EQ(tracked_pilot_location(), std::nullopt);
}

TEST_F(TrackedPilotTest, NothingWithoutAReadableCharactersFile) {
    // With a good reading in place, the empty answer below can only come from the unreadable file.
    seen(kAna, kAmarr, true);
    test::write_file(core::config()->characters_file, "{not json");
    EXPECT_EQ(tracked_pilot_location(), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app
