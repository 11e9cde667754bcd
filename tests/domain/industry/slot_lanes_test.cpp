#include "domain/industry/slot_lanes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The labels lane by lane, lanes split by "|".
std::string layout(const std::vector<std::vector<JobBar>>& lanes) {
    std::string out;
    for (const auto& lane : lanes) {
        if (&lane != &lanes.front()) out += "|";
        for (const JobBar& bar : lane) out += bar.label;
    }
    return out;
}

TEST(SlotLanes, BarsTakeTheFirstFreeLaneInStartOrder) {
    struct Case { int32_t lanes; std::vector<JobBar> bars; std::string want; };
    const Case cases[] = {
        {2, {{0, 10, "a"}, {5, 15, "b"}, {10, 20, "c"}}, "ac|b"},          // lanes 1, 2, 1
        {1, {{0, 10, "a"}, {5, 15, "b"}, {10, 20, "c"}}, "abc"},
        {0, {{0, 10, "a"}, {5, 15, "b"}}, "ab"},                           // one lane is made
        {-7, {}, ""},
        {3, {{10, 20, "c"}, {5, 15, "b"}, {0, 10, "a"}}, "ac|b|"},         // sorted by start
        {2, {{5, 6, "x"}, {5, 9, "y"}, {5, 7, "z"}}, "x|yz"},   // equal starts keep input order; z fits nowhere
        {2, {{0, 10 + 5e-10, "a"}, {10, 12, "b"}}, "ab|"},                 // touching within 1e-9 s
        {2, {{0, 10 + 1e-6, "a"}, {10, 12, "b"}}, "a|b"},
        {2, {{0, kInf, "r"}, {1, 2, "a"}, {3, 4, "b"}, {1e12, 1e13, "c"}}, "r|abc"},   // running for good
        {2, {{kNaN, 5, "n"}, {3, 4, "a"}, {-kInf, 1, "m"}}, "ma|n"},       // NaN after every number
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout(assign_slot_lanes(c.lanes, c.bars)), c.want)
            << c.lanes << " lanes, " << c.bars.size() << " bars";
}

TEST(SlotLanes, KeepsEveryBarAndNeverAllocatesImpossibleLanes) {
    std::vector<JobBar> bars;
    for (int i = 0; i < 30; ++i) bars.push_back({0, 100, std::to_string(i)});
    const auto lanes = assign_slot_lanes(4, bars);
    ASSERT_EQ(lanes.size(), 4u);
    size_t total = 0;
    for (const auto& l : lanes) total += l.size();
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(lanes[3].size(), 27u) << "what fits nowhere piles into the last lane";

    const auto wide = assign_slot_lanes(std::numeric_limits<int32_t>::max(), {{0, 1, "a"}});
    EXPECT_EQ(wide.size(), 11u);   // the most slots a pilot can have
    EXPECT_EQ(layout(wide), "a||||||||||");
    EXPECT_EQ(assign_slot_lanes(std::numeric_limits<int32_t>::max(), bars).size(), 30u);
}

}  // namespace
}  // namespace vantrel::domain
