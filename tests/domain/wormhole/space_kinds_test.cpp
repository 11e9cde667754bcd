/*
 * Checks how a system's wormhole class and security turn into labels, kinds and grades. The class
 * is asked first: wormhole classes and Pochven decide by themselves, and for the others the
 * security does. The label functions at the end work on the texts alone or on a wormhole type's
 * target class, where no security is at hand. A system the map does not know is neither known
 * space nor a graded exit.
 */
#include "domain/wormhole/space_kinds.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace vantrel::domain::wormhole {
namespace {

// Class and security are the inputs under test; the other fields are fixed filler.
MapSystem sys(std::optional<int32_t> wh_class, double security) { return {1, "X", 2, 3, "", security, wh_class}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A lower grade is a better exit: 0 for high-sec, 1 for low-sec, 2 for null-sec and wormhole
// space, 3 for Pochven.
TEST(SpaceKinds, TheClassAndTheSecurityDecideLabelKindAndGrade) {
    struct Case {
        std::optional<int32_t> wh_class;
        double security;
        std::string_view label;
        bool wormhole;
        int32_t grade;
    };
    // Class 25 gives Pochven at 0.9 as well as at -0.9, so it must be checked before the security.
    // A NaN security fails both threshold comparisons and ends as null-sec.
    const Case cases[] = {
        {3, -1.0, "C3", true, 2},
        {1, -1.0, "C1", true, 2},
        {6, -1.0, "C6", true, 2},
        {12, -1.0, "Thera", true, 2},
        {13, -1.0, "C13", true, 2},
        {14, -1.0, "Drifter", true, 2},
        {18, -1.0, "Drifter", true, 2},
        // Outside wormhole space the security decides, whatever the class table says.
        {7, 0.3, "Low-sec", false, 1},
        {9, 0.9, "High-sec", false, 0},
        {19, -0.2, "Null-sec", false, 2},
        {23, 0.5, "High-sec", false, 0},
        {std::nullopt, 0.9, "High-sec", false, 0},
        {24, 0.1, "Low-sec", false, 1},
        {0, 0.1, "Low-sec", false, 1},
        {-2, -0.5, "Null-sec", false, 2},
        {25, 0.9, "Pochven", false, 3},
        {25, -0.9, "Pochven", false, 3},
        // The thresholds, both sides.
        {std::nullopt, 0.45, "High-sec", false, 0},
        {std::nullopt, 0.4499, "Low-sec", false, 1},
        {std::nullopt, 0.05, "Low-sec", false, 1},
        {std::nullopt, 0.0499, "Null-sec", false, 2},
        {std::nullopt, kNaN, "Null-sec", false, 2},
    };
    for (const Case& c : cases) {
        const MapSystem s = sys(c.wh_class, c.security);
        // The -99 is just text for "no class" in the failure message; the functions get the empty
        // optional.
        const std::string what = fmt::format("class {} security {}", c.wh_class ? *c.wh_class : -99, c.security);
        EXPECT_EQ(space_label(s), c.label) << what;
        EXPECT_EQ(is_wormhole_space(s), c.wormhole) << what;
        EXPECT_EQ(exit_grade(&s), c.grade) << what;
    }
    // A null system gets 9, worse than the grades above, so an unknown exit does not win over a
    // known one.
    EXPECT_EQ(exit_grade(nullptr), 9);
}

TEST(SpaceKinds, WormholeSpaceIsExactlyTheClassesOfTheMask) {
    const std::set<int32_t> wormhole = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 17, 18};
    // The range runs past both ends of the set because shifting a mask by a negative or too large
    // count is undefined in C++. The class has to be range checked before any such shift, which
    // the int32_t limits below test as well.
    for (int32_t c = -40; c <= 40; ++c) EXPECT_EQ(is_wormhole_class(c), wormhole.contains(c)) << c;
    EXPECT_FALSE(is_wormhole_class(std::nullopt));
    EXPECT_FALSE(is_wormhole_class(std::numeric_limits<int32_t>::max()));
    EXPECT_FALSE(is_wormhole_class(std::numeric_limits<int32_t>::min()));
}

TEST(SpaceKinds, KnownSpaceNeedsTheMapToKnowTheSystem) {
    const UniverseMap map = test::MapFixture().wormhole(31000001).low_sec(30000001).build();
    EXPECT_TRUE(is_known_space(map, 30000001));
    EXPECT_FALSE(is_known_space(map, 31000001));
    EXPECT_FALSE(is_known_space(map, 30000002)) << "unknown to the map";
    // The map's answer for an unknown id goes straight into exit_grade, so the two must agree on
    // how "not found" looks.
    EXPECT_EQ(exit_grade(map.system(30000002)), 9);
}

TEST(SpaceKinds, DestinationLabelsShortFormsAndSecurityClasses) {
    struct Dest {
        std::optional<int32_t> target;
        std::string_view label;
    };
    // Classes without a name of their own fall back to "class N". Class 24 does so here, while
    // space_label gives a system of that class a name by its security.
    const Dest dests[] = {
        {std::nullopt, "unknown (exit side)"}, {6, "C6"}, {7, "High-sec"}, {10, "Null-sec"}, {12, "Thera"},
        {21, "Abyssal"}, {24, "class 24"}, {25, "Pochven"}, {30, "class 30"}, {0, "class 0"}, {-3, "class -3"},
    };
    for (const Dest& d : dests) {
        WhType t;
        t.code = "X123";
        t.target_class = d.target;
        EXPECT_EQ(wormhole_class_label(t), d.label) << (d.target ? *d.target : -99);
    }

    struct Short {
        std::string_view in, out;
    };
    // Blanks at the ends are trimmed before the lookup, but case counts: "low-sec" comes back as
    // it is. A label without a short form is returned trimmed, and the unknown destination gives
    // an empty text.
    const Short shorts[] = {
        {"High-sec", "HS"}, {"  Low-sec ", "LS"},   {"Null-sec", "NS"}, {"Pochven", "PO"},
        {"unknown (exit side)", ""}, {"low-sec", "low-sec"}, {"C5", "C5"}, {" Thera\u3000", "Thera"},
        {"", ""},
    };
    for (const Short& s : shorts) EXPECT_EQ(short_space_label(s.in), s.out) << "[" << s.in << "]";

    // Unlike short_space_label, security_label_class does not trim, so " High-sec" matches nothing
    // and passes through with its blank.
    const Short classes[] = {
        {"High-sec", "high-sec"}, {"Low-sec", "low-sec"}, {"Null-sec", "null-sec"},
        {"unknown (exit side)", ""}, {"C3", "C3"},    {"Pochven", "Pochven"},
        {" High-sec", " High-sec"},
    };
    for (const Short& c : classes) EXPECT_EQ(security_label_class(c.in), c.out) << "[" << c.in << "]";
}

}  // namespace
}  // namespace vantrel::domain::wormhole
