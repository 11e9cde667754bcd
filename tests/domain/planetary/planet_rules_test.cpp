/*
 * Checks the basic planet rules: type names and ids, roman planet names, the length and decay of
 * extractor programmes, the sharing out of colonies and the tally of command centers. Each test
 * runs a table of cases through one function, with the edge cases beside the ordinary ones. The
 * extractor functions build on one another: the programme length sets the cycles, the cycles give
 * the yield factor, and the ratio of two factors rescales a rate. Bad lengths are expected to give
 * a defined result at each of these steps.
 */
#include "domain/planetary/planet_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlanetTypes, NamesAndIdsAreExact) {
    struct Case {
        std::string_view name;
        std::optional<int64_t> want;
    };
    // Names match byte for byte: a lower-case first letter or a trailing space already gives no
    // id.
    const Case cases[] = {
        {"Temperate", 11}, {"Ice", 12},     {"Gas", 13},          {"Oceanic", 2014}, {"Lava", 2015},
        {"Barren", 2016},  {"Storm", 2017}, {"Plasma", 2063},     {"temperate", std::nullopt},
        {"", std::nullopt}, {"Shattered", std::nullopt}, {"Barren ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planet_type_from_name(c.name), c.want) << c.name;
        // The way back from id to word is tested only for names that have an id; the others have
        // nothing to look up.
        if (c.want) {
            EXPECT_EQ(planet_type_word(*c.want), c.name);
        }
    }
    EXPECT_EQ(planet_type_word(30889), std::nullopt) << "a shattered planet has no word";
}

TEST(PlanetTypes, CommandCenterNamesTheirPlanetType) {
    struct Case {
        std::string_view type_name;
        std::optional<std::string_view> want;
    };
    // The ending " Command Center" is cut off and the rest must be an exact planet word. With two
    // spaces the rest is "Barren " with a space at its end, and with "II" behind it the ending
    // does not match at all.
    const Case cases[] = {
        {"Barren Command Center", "Barren"},
        {"Plasma Command Center", "Plasma"},
        {" Command Center", std::nullopt},
        {"Command Center", std::nullopt},
        {"Barren Command Centre", std::nullopt},
        {"barren Command Center", std::nullopt},
        {"Barren  Command Center", std::nullopt},
        {"Barren Command Center II", std::nullopt},
        {"Shattered Command Center", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(planet_type_of_command_center(c.type_name), c.want) << c.type_name;
}

TEST(PlanetNames, RomanNumeralsAfterTheSystem) {
    struct Case {
        int64_t index;
        std::string want;
    };
    // An index of 0 or less gives the bare system name. The others cover the subtractive pairs:
    // 1994 is M, CM, XC, IV.
    const Case cases[] = {
        {0, "Jita"},        {-3, "Jita"},      {1, "Jita I"},          {4, "Jita IV"},
        {9, "Jita IX"},     {14, "Jita XIV"},  {40, "Jita XL"},        {90, "Jita XC"},
        {444, "Jita CDXLIV"}, {1994, "Jita MCMXCIV"}, {3999, "Jita MMMCMXCIX"},
    };
    for (const Case& c : cases) EXPECT_EQ(planet_name_roman("Jita", c.index), c.want) << c.index;
}

TEST(ExtractorProgrammes, CyclesLengthenPastTwentyFiveHours) {
    struct Case {
        double days;
        ExtractorCycles want;
    };
    // Cycles start at 900 seconds and double each time the programme passes 25 hours, then 50, 100
    // and so on, so ordinary lengths need at most 100 cycles. Seven days are 168 hours, past 25,
    // 50 and 100: three doublings give 7200 seconds, and 604800 / 7200 is 84. Exactly 25 hours
    // still keeps the short cycle.
    const Case cases[] = {
        {1, {900, 96}},
        {25.0 / 24, {900, 100}},
        {2, {1800, 96}},
        {3, {3600, 72}},
        {7, {7200, 84}},
        {10, {14400, 60}},
        {14, {14400, 84}},
        // Below an hour, and lengths that are no number of hours at all, count one hour.
        {0, {900, 4}},
        {-5, {900, 4}},
        {kNaN, {900, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(extractor_cycles(c.days), c.want) << c.days;

    const ExtractorCycles huge = extractor_cycles(1e300);
    EXPECT_EQ(huge.count, 72) << "the cycle grows with the programme, so the count stays small";
    EXPECT_TRUE(std::isfinite(huge.seconds));
}

TEST(ExtractorProgrammes, YieldFactorDecaysCycleByCycle) {
    // One hour: four undecayed-length cycles, each decayed at its middle.
    double one_hour = 0;
    for (int i = 0; i < 4; ++i) one_hour += 1 / (1 + 0.012 * (i + 0.5));
    // The factor is a yield per hour, so for a programme of one hour it is simply the sum over its
    // four cycles.
    EXPECT_DOUBLE_EQ(extractor_yield_factor(1.0 / 24), one_hour);
    EXPECT_NEAR(extractor_yield_factor(7), 1.0932201458326767, 1e-12);
    EXPECT_NEAR(extractor_yield_factor(14), 0.7041650571767322, 1e-12);
    EXPECT_GT(extractor_yield_factor(3), extractor_yield_factor(7)) << "a longer programme yields less an hour";
}

TEST(ExtractorProgrammes, CyclePlanRescalesARate) {
    struct Case {
        double rate, from, to;
        double want_rate, want_second;
    };
    // The new rate is the old one times the factor of the new length over that of the old: 250 x
    // 0.70417 / 1.09322 is about 161.03. The second value is the factor of the old length. If
    // either length is 0, negative or not finite, the rate stays as it was and the second value is
    // the old length itself.
    const Case cases[] = {
        {250, 7, 7, 250, 1.0932201458326767},
        {250, 7, 14, 161.03002214626872, 1.0932201458326767},
        {250, 0, 14, 250, 0},
        {250, 7, 0, 250, 7},
        {250, -1, 7, 250, -1},
        {250, 7, kInf, 250, 7},
        {250, kInf, 7, 250, kInf},
    };
    for (const Case& c : cases) {
        auto [rate, second] = extractor_cycle_plan(c.rate, c.from, c.to);
        EXPECT_NEAR(rate, c.want_rate, 1e-9) << c.from << " -> " << c.to;
        EXPECT_DOUBLE_EQ(second, c.want_second) << c.from << " -> " << c.to;
    }
    // Equal lengths give the very same rate back, not one a rounding step away.
    EXPECT_EQ(extractor_cycle_plan(0.1, 5.3, 5.3).first, 0.1);

    auto [from_nan, second_nan] = extractor_cycle_plan(250, kNaN, 7);
    EXPECT_EQ(from_nan, 250);
    // NaN is unequal to itself, so an equality check could not show this.
    EXPECT_TRUE(std::isnan(second_nan)) << "the second figure is the from length as given";
    EXPECT_EQ(extractor_cycle_plan(250, 7, kNaN).first, 250);

    auto [long_rate, long_second] = extractor_cycle_plan(100, 7, 1e300);
    // The ratio is compared because a tolerance of 1e-9 on the rate itself would also accept 0.
    EXPECT_NEAR(long_rate / 1.9730148495220664e-297, 1, 1e-9) << "a finite, tiny rate";
    EXPECT_EQ(long_second, extractor_yield_factor(7));
    // So long that the cycle length overflows: there is no factor, the rate stays.
    EXPECT_EQ(extractor_cycle_plan(100, 7, 1e306).first, 100);
}

TEST(ExtractorProgrammes, YieldCurveOverAWholeProgramme) {
    struct Case {
        double base, cycle_seconds;
        int64_t cycles, heads;
        std::optional<double> want;
    };
    // The result is units per hour and head, from whole units per cycle. One cycle of 900 seconds
    // yielding 330 units makes 1320 an hour, and two heads halve it to 660. In the fourth row
    // 72071 units over 24 hours and 2 heads give 1501.479. Zero, negative or NaN input gives no
    // value, not a yield of 0.
    const Case cases[] = {
        {1000, 900, 1, 1, 7056},
        // With whole-number division the one cycle would be read half a second
        // earlier and give 1324.
        {287, 900, 1, 1, 1320},
        {287, 900, 1, 2, 660},
        {1000, 1800, 48, 2, 1501.4791666666667},
        {6500, 14400, 84, 10, 517.3029761904761},
        {0.5, 900, 10, 1, std::nullopt},   // every cycle below 2 units
        {0, 900, 10, 1, std::nullopt},
        {-10, 900, 10, 1, std::nullopt},
        {1000, 0, 10, 1, std::nullopt},
        {1000, -900, 10, 1, std::nullopt},
        {1000, kNaN, 10, 1, std::nullopt},
        {1000, 900, 0, 1, std::nullopt},
        {1000, 900, 10, 0, std::nullopt},
        {kNaN, 900, 10, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = extractor_yield_curve(c.base, c.cycle_seconds, c.cycles, c.heads);
        // Both sides must agree on having a value before either is read.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.base << " / " << c.cycle_seconds;
        if (c.want) {
            EXPECT_NEAR(*got, *c.want, 1e-9) << c.base << " / " << c.cycle_seconds;
        }
    }
}

TEST(ExtractorProgrammes, LengthsCompared) {
    struct Case {
        double days;
        std::vector<double> want;
    };
    // The programme's own length joins the four standard ones in sorted order, unless it is
    // practically one of them: 7.005 counts as 7, so no near-duplicate appears.
    const Case cases[] = {
        {7.005, {3, 7, 10, 14}},
        {7, {3, 7, 10, 14}},
        {5, {3, 5, 7, 10, 14}},
        {0.5, {0.5, 3, 7, 10, 14}},
        {20, {3, 7, 10, 14, 20}},
        {-kInf, {-kInf, 3, 7, 10, 14}},
    };
    for (const Case& c : cases) EXPECT_EQ(pi_cycle_choices(c.days), c.want) << c.days;

    auto with_nan = pi_cycle_choices(kNaN);
    ASSERT_EQ(with_nan.size(), 5u);
    EXPECT_TRUE(std::isnan(with_nan.back())) << "NaN sorts last in the total order";
}

using Picks = std::vector<std::pair<size_t, size_t>>;

TEST(ColonySpread, PilotsTakePlanetsInTurnsUpToAFairShare) {
    struct Case {
        std::string what;
        std::vector<uint32_t> wants;
        // One row per pilot, one column per planet; the picks are pairs of pilot and planet in the
        // order they were taken.
        std::vector<std::vector<double>> values;
        Picks want;
    };
    // The cap is the sum of the wants divided by the planets, rounded up. In the first case 5 / 2
    // gives 3: pilots 1 and 2 pick before pilot 0 because they want more, and all three take
    // planet 0. In the second round it is full and already theirs, so both move to planet 1. A
    // pilot may end with fewer colonies than wanted when no planet worth more than 0 is left.
    const Case cases[] = {
        {"three pilots wanting 1, 2 and 2 on two planets: cap 3, the pilot wanting 1 picks last, once",
         {1, 2, 2},
         {{10, 8}, {10, 8}, {10, 8}},
         {{1, 0}, {2, 0}, {0, 0}, {1, 1}, {2, 1}}},
        {"four single colonies on two planets: cap 2 sends the last two elsewhere",
         {1, 1, 1, 1},
         {{9, 1}, {9, 1}, {9, 1}, {9, 1}},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"equal values: fewer colonies first, then the later planet",
         {1, 1},
         {{5, 5}, {5, 5}},
         {{0, 1}, {1, 0}}},
        {"a planet worth 0, NaN or less is never taken",
         {3},
         {{0, kNaN, -1, 2}},
         {{0, 3}}},
        {"a pilot takes each planet once at most",
         {5},
         {{4, 3}},
         {{0, 0}, {0, 1}}},
        {"a missing value row counts 0: that pilot takes nothing",
         {1, 1, 1},
         {{3, 2}, {2, 3}},
         {{0, 0}, {1, 1}}},
        {"a short value row counts 0 where it lacks entries",
         {2, 2},
         {{1, 1}, {7}},
         {{0, 1}, {1, 0}, {0, 0}}},
        {"no value rows", {2}, {}, {}},
        {"no planets in the first row", {2}, {{}}, {}},
        {"nobody wants anything", {0, 0}, {{1, 1}, {1, 1}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(assign_colonies(c.wants, c.values), c.want) << c.what;
}

TEST(CommandCenters, StillNeededAreTalliedMostFirst) {
    const std::vector<std::pair<int64_t, std::string>> entries = {
        {1, "barren Command Center"}, {2, "Gas Command Center"}, {3, "barren Command Center"},
        {4, "Gas Command Center"},    {5, "Lava Command Center"},
    };
    struct Case {
        size_t count;
        std::set<int64_t> held;
        std::vector<std::pair<std::string, int64_t>> want;
    };
    // Only the first count entries are looked at, and those whose id is held are skipped before
    // the tally. With 4 and id 2 held, entries 1 and 3 make two barren and entry 4 one Gas. A
    // count beyond the list just takes all of it.
    const Case cases[] = {
        {4, {2}, {{"barren Command Center", 2}, {"Gas Command Center", 1}}},
        // Ties by name in byte order: upper case before lower case.
        {10, {1}, {{"Gas Command Center", 2}, {"Lava Command Center", 1}, {"barren Command Center", 1}}},
        {0, {}, {}},
        {5, {1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(command_centers_needed(entries, c.count, c.held), c.want) << c.count;
}

TEST(CommandCenters, PurchaseListShowsWhatIsMissing) {
    // Barren appears twice on purpose: the amounts are added to 3 before they are set against the
    // stock.
    const std::vector<std::pair<std::string, int64_t>> needed = {{"Barren", 2}, {"Gas", 1}, {"Barren", 1}};
    // Ice and Lava are held but not needed. They still get a row, with 0 needed and 0 missing.
    const std::map<std::string, int64_t, std::less<>> held = {{"Barren", 5}, {"Lava", 1}, {"Gas", 0}, {"Ice", 1}};
    const std::vector<PurchaseRow> want = {
        {"Gas", 1, 0, 1},
        // More held than needed: missing 0, after every row that misses something.
        {"Barren", 3, 5, 0},
        {"Ice", 0, 1, 0},
        {"Lava", 0, 1, 0},
    };
    EXPECT_EQ(purchase_list(needed, held), want);
    EXPECT_EQ(purchase_list({}, {}), std::vector<PurchaseRow>{});
}

}  // namespace
}  // namespace vantrel::domain
