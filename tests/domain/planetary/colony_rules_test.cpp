#include "domain/planetary/colony_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The shape of the restart state's colony record: the rules take it as it is.
struct TestColony {
    int64_t character_id = 0;
    std::string pilot;
    int64_t planet_id = 0;
    std::string planet;
    uint32_t extractors = 0;
    std::optional<double> first_stop;
};

constexpr double kHour = 3600;
constexpr double kLead = 6 * kHour;

TEST(RestartReminders, OnceBeforeTheStopAndOnceAfter) {
    std::vector<TestColony> colonies = {{9, "Ana", 40, "Jita IV", 2, 2 * kHour}};
    ToastedMap toasted;
    struct Run {
        double now;
        std::optional<double> stop;   // the colony's stop time on this run
        std::vector<Reminder> want;
        uint8_t stage;
    };
    const Run runs[] = {
        {0, 2 * kHour, {{0, false}}, 1},            // within the lead: "stops soon"
        {kHour, 2 * kHour, {}, 1},                  // already told
        {2 * kHour, 2 * kHour, {{0, true}}, 2},     // the stop time itself counts as stopped
        {3 * kHour, 2 * kHour, {}, 2},
        {3 * kHour, 20 * kHour, {}, 0},             // restarted: starts over, not yet within the lead
        {15 * kHour, 20 * kHour, {{0, false}}, 1},
    };
    for (const Run& r : runs) {
        colonies[0].first_stop = r.stop;
        EXPECT_EQ(pi_restart_reminders(std::span<const TestColony>(colonies), r.now, kLead, toasted), r.want) << r.now;
        ASSERT_EQ(toasted.size(), 1u);
        EXPECT_EQ(toasted.at("9:40"), (Toasted{*r.stop, r.stage})) << r.now;
    }
}

TEST(RestartReminders, StateFollowsTheColoniesGiven) {
    const std::vector<TestColony> colonies = {
        {1, "Ana", 10, "Amarr I", 1, std::nullopt},       // no stop time: skipped, drops out of the state
        {2, "Bo", 20, "Amarr II", 1, 100},                 // already stopped when first seen
        {-3, "Cy", 30, "Amarr III", 1, 50 * kHour},        // far off
        {4, "Di", 40, "Amarr IV", 1, kHour},               // told before, as stage 1, for this stop
        {5, "Ed", 50, "Amarr V", 1, 500},                  // told it stopped, but for another stop time
    };
    ToastedMap toasted = {
        {"1:10", {5, 2}},
        {"4:40", {kHour, 1}},
        {"5:50", {400, 2}},
        {"9:99", {5, 1}},
    };
    const std::vector<Reminder> want = {{1, true}, {4, true}};
    EXPECT_EQ(pi_restart_reminders(std::span<const TestColony>(colonies), 1000, kLead, toasted), want);
    const ToastedMap want_state = {
        {"2:20", {100, 2}},
        {"-3:30", {50 * kHour, 0}},
        {"4:40", {kHour, 1}},
        {"5:50", {500, 2}},
    };
    EXPECT_EQ(toasted, want_state);
}

TEST(RestartReminders, LeadTimeFromTheSetting) {
    struct Case {
        std::optional<double> hours;
        double want;
    };
    const Case cases[] = {
        {std::nullopt, 21600}, {0, 21600}, {-2, 21600}, {kNaN, 21600},
        {0.5, 1800},           {2, 7200},  {72, 259200}, {100, 259200},
    };
    for (const Case& c : cases) EXPECT_EQ(restart_lead_seconds(c.hours), c.want) << c.hours.value_or(-999);
}

TEST(Durations, RoundedToWholeMinutes) {
    struct Case {
        double seconds;
        std::string want;
    };
    const Case cases[] = {
        {0, "0 min"},
        {29, "0 min"},
        {89, "1 min"},
        {90, "2 min"},   // half a minute rounds up
        {3600, "1 h"},
        {5400, "1 h 30 min"},
        {86400 - 60, "23 h 59 min"},
        {86400, "1 d"},
        {90000, "1 d 1 h"},
        {86460, "1 d"},   // minutes are dropped from a day up
        {-1, "0 min"},
        {-1e300, "0 min"},
        {kNaN, "0 min"},
        // Past the 64-bit range the minutes saturate instead of wrapping.
        {1e300, "6405119470038038 d 18 h"},
        {kInf, "6405119470038038 d 18 h"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_duration_minutes(c.seconds), c.want) << c.seconds;
}

TEST(ColonyOrder, SoonestStopFirstThenNames) {
    std::vector<TestColony> colonies = {
        {1, "Bo", 1, "Jita I", 0, 200},
        {2, "Ana", 2, "Jita II", 0, std::nullopt},
        {3, "Ana", 3, "Jita III", 0, 100},
        {4, "Ana", 4, "Amarr I", 0, 200},
        {5, "ana", 5, "Amarr I", 0, 200},
        {6, "Ana", 6, "Dodixie I", 0, kNaN},
        {7, "Ana", 7, "Amarr I", 0, 200},
    };
    order_colonies(colonies);
    std::vector<int64_t> ids;
    for (const TestColony& c : colonies) ids.push_back(c.character_id);
    // 100, then the 200s by pilot (bytes: upper case first) and planet, equal
    // ones in their order; a stop time that is not a number sorts with none,
    // and among those the names decide.
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 4, 7, 1, 5, 6, 2}));
}

TEST(Shortfall, NeededAgainstOnHand) {
    const std::vector<std::string> names = {"Coolant", "Water", "Oxygen"};
    const std::vector<NeedLine> needs = {{"Coolant", 5}, {"Water", 1}, {"Coolant", 7}, {"Robotics", 4}};
    struct Case {
        std::map<std::string, int64_t, std::less<>> on_hand;
        std::vector<ShortfallRow> want;
    };
    const Case cases[] = {
        {{{"Coolant", 10}}, {{"Coolant", 12, 10, 2}, {"Water", 1, 0, 1}, {"Oxygen", 0, 0, 0}}},
        {{{"Coolant", 15}, {"Water", 1}, {"Oxygen", 3}}, {{"Coolant", 12, 15, 0}, {"Water", 1, 1, 0}, {"Oxygen", 0, 3, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(shortfall_rows(names, needs, c.on_hand), c.want);
}

TEST(SmallOrders, KeyPositionsLinkedIdsFaultsAndReferenceOrder) {
    const std::vector<uint64_t> keys = {5, 1, 5, 0, std::numeric_limits<uint64_t>::max()};
    EXPECT_EQ(order_by_key_positions(keys), (std::vector<size_t>{3, 1, 0, 2, 4})) << "unsigned: the largest key last";
    EXPECT_EQ(order_by_key_positions({}), std::vector<size_t>{});

    const std::vector<int64_t> ids = {1, 2, 3};
    const std::unordered_map<int64_t, std::vector<int64_t>> links = {{1, {10, -5, 11}}, {2, {11, 12}}, {4, {13}}};
    EXPECT_EQ(linked_ids_in_set(ids, links, {10, 11, -5, 13}), (std::set<int64_t>{-5, 10, 11}));

    struct FaultCase {
        std::vector<uint32_t> codes;
        bool want;
    };
    const FaultCase faults[] = {{{}, false}, {{6, 9}, false}, {{6, 5}, true}, {{0}, true}};
    for (const FaultCase& c : faults) EXPECT_EQ(colony_check_has_fault(c.codes), c.want) << c.codes.size();

    const std::vector<int64_t> reference = {30, 10, 20};
    const std::vector<int64_t> at_20 = {20, 99}, at_10 = {99, 10}, none = {99}, at_30_and_20 = {20, 30};
    struct OrderCase {
        ReferenceKey a, b;
        bool want;
    };
    const OrderCase orders[] = {
        {{at_10, 0}, {at_20, 0}, true},
        {{at_20, 0}, {at_10, 0}, false},
        {{at_30_and_20, 0}, {at_10, 0}, true},   // its earliest id counts
        {{none, -7}, {at_20, 9}, false},          // none of its ids: last
        {{at_20, -1}, {at_20, 2}, true},          // equal places: by the signed tie-break
        {{none, 1}, {none, 1}, false},
    };
    for (const OrderCase& c : orders) EXPECT_EQ(order_by_reference_position(c.a, c.b, reference), c.want);
}

}  // namespace
}  // namespace vantrel::domain
