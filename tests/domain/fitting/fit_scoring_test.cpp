/*
 * Checks how one set of fit figures is scored against another, and how the activity that picks the
 * weights is parsed, described and guessed. The activity travels as a number, 0 for PvE, 1 for PvP
 * and 2 for mining, and score_fit_against adds up the weighted changes from before to after, so a
 * positive score is a gain. guess_fit_activity finds that number from the fit's modules and mining
 * rate, evaluating the modules against the type data.
 */
#include "domain/fitting/fit_scoring.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

// The defaults form a baseline in which the figures other than mining are above 0, so a relative
// change can be taken. Arguments go by position: a case that changes the range has to repeat the
// seven values before it.
FitStats figures(double dps = 100, double ehp = 5000, double tank = 50, double cap = 0.5, double speed = 300,
                 double align = 10, double sig = 100, double range = 20000, double mining = 0) {
    return {.dps = dps, .ehp = ehp, .tank_rate = tank, .cap_score = cap, .speed = speed, .align_s = align,
            .signature = sig, .weapon_range = range, .mining_rate = mining};
}

TEST(FitScoring, ScoresTheWeightedRelativeChangeByActivity) {
    struct Case {
        std::string label;
        uint8_t activity;
        FitStats before, after;
        double want;
    };
    // A change is taken relative to the old figure and limited to 1 either way: 100 to 500 is +4
    // and counts as 1, so the score is the weight 0.35. From 0 there is no ratio, so a real gain
    // counts in full and 1e-10 as nothing. The capacitor is a plain difference, 0.15 * 0.3. Align
    // time and signature count negatively because lower is better: 10 s to 12 s in mining costs
    // 0.1 * 0.2.
    const Case cases[] = {
        {"PvE: equal figures", 0, figures(), figures(), 0},
        {"PvP: equal figures", 1, figures(), figures(), 0},
        {"mining: equal figures", 2, figures(), figures(), 0},
        {"PvE: DPS 400 to 440", 0, figures(400), figures(440), 0.35 * 0.1},
        {"PvE: DPS from 0 to a little: the full weight", 0, figures(0), figures(0.5), 0.35},
        {"PvE: DPS from 0 to 1e-10 is no gain", 0, figures(0), figures(1e-10), 0},
        {"PvE: DPS 100 to 500 counts +100 %", 0, figures(100), figures(500), 0.35},
        {"PvE: DPS 100 to -300 counts -100 %", 0, figures(100), figures(-300), -0.35},
        {"PvE: repairs 50 to 75", 0, figures(), figures(100, 5000, 75), 0.35 * 0.5},
        {"PvE: the capacitor as a plain difference", 0, figures(), figures(100, 5000, 50, 0.8),
         0.15 * (0.8 - 0.5)},
        {"PvE: range 20 km to 30 km", 0, figures(), figures(100, 5000, 50, 0.5, 300, 10, 100, 30000), 0.15 * 0.5},
        {"PvE ignores EHP, speed, align, signature", 0, figures(), figures(100, 9000, 50, 0.5, 900, 2, 40), 0},
        {"PvP: align 10 s to 9 s", 1, figures(), figures(100, 5000, 50, 0.5, 300, 9), 0.1 * 0.1},
        {"PvP: signature 100 m to 110 m", 1, figures(), figures(100, 5000, 50, 0.5, 300, 10, 110), -0.05 * 0.1},
        {"PvP: EHP, DPS, speed and range", 1, figures(), figures(150, 6000, 0, 0, 330, 10, 100, 22000),
         0.3 * 0.2 + 0.3 * 0.5 + 0.15 * 0.1 + 0.1 * 0.1},
        {"mining: yield, EHP, align", 2, figures(100, 5000, 50, 0.5, 300, 10, 100, 20000, 10),
         figures(0, 4000, 0, 0, 0, 12, 500, 0, 15), 0.7 * 0.5 + 0.2 * -0.2 - 0.1 * 0.2},
        {"an activity of 7 scores as mining", 7, figures(100, 5000, 50, 0.5, 300, 10, 100, 20000, 10),
         figures(100, 5000, 50, 0.5, 300, 10, 100, 20000, 12), 0.7 * 0.2},
    };
    // The products of decimal fractions aren't exact in binary, so the scores are compared within
    // 1e-12.
    for (const Case& c : cases) EXPECT_NEAR(score_fit_against(c.activity, c.before, c.after), c.want, 1e-12) << c.label;
}

TEST(FitScoring, ReadsOnlyTheExactActivityWordsAndNamesEachActivity) {
    struct Case {
        std::string_view text;
        std::optional<uint8_t> want;
    };
    // No trimming and no change of case is done; a word that differs at all gives nullopt rather
    // than a default activity.
    const Case cases[] = {{"pve", 0}, {"pvp", 1}, {"mining", 2}, {"PvE", std::nullopt}, {"auto", std::nullopt},
                          {"", std::nullopt}, {" pve", std::nullopt}, {"mining ", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_fit_purpose(c.text), c.want) << c.text;

    // These texts state the same weights that the scoring cases above calculate with, so a changed
    // weight has to be changed in both.
    EXPECT_EQ(activity_texts(0).name, "PvE (missions, ratting, sites)");
    EXPECT_EQ(activity_texts(0).weights,
              "35% DPS, 35% repairs per second (resists included), 15% capacitor, 15% weapon range");
    EXPECT_EQ(activity_texts(1).name, "PvP");
    EXPECT_EQ(activity_texts(1).weights, "30% EHP, 30% DPS, 15% speed, 10% align time, 10% weapon range, 5% signature");
    EXPECT_EQ(activity_texts(2).name, "Mining");
    EXPECT_EQ(activity_texts(2).weights, "70% mining yield, 20% EHP, 10% align time");
    EXPECT_EQ(activity_texts(7).name, "Mining");
}

constexpr int64_t kHull = 587;
constexpr int64_t kWeb = 100, kScram = 101, kAfterburner = 102, kRepairer = 103, kBooster = 104;
constexpr int64_t kSkilledRepairer = 105, kPlain = 106;

TEST(FitScoring, GuessesTheActivityFromTheModules) {
    FittingDataBuilder b;
    b.type(kHull, {.category = kShipCategory});
    b.type(kWeb, {.category = kModuleCategory, .attrs = {{20, -60}}});
    // Having attribute 103 is what counts, so even a value of 0 marks a scrambler. For attribute
    // 20 the sign matters instead: -60 is a web, and the afterburner's 0 is not.
    b.type(kScram, {.category = kModuleCategory, .attrs = {{103, 0}}});   // any value
    b.type(kAfterburner, {.category = kModuleCategory, .attrs = {{20, 0}}});
    b.type(kRepairer, {.category = kModuleCategory, .attrs = {{84, 400}}});
    b.type(kBooster, {.category = kModuleCategory, .attrs = {{68, 50}}});
    // Repairs only once its own effect raises 84 from nothing: the guess reads the evaluated value.
    b.effect(500, 0, {item_modifier("itemID", 84, 9000, 2)});
    // Has no 84 of its own; the effect adds 9000 to it, giving 0 + 100, which counts as repairing.
    b.type(kSkilledRepairer, {.category = kModuleCategory, .attrs = {{9000, 100}}, .effects = {500}});
    const auto data = b.build();

    struct Case {
        std::string label;
        std::vector<EngineModule> modules;
        double mining_rate;
        uint8_t want;
    };
    // Mining rate is decisive first. After that a web or scrambler in whatever state means PvP,
    // unless a repairer or shield booster is in state 2 or above, which turns the guess back to
    // PvE. A repairer that is only online doesn't do so. With no sign either way the guess is PvE.
    // kPlain is never added to the data, so it gives no sign.
    const Case cases[] = {
        {"mining beats a scrambler", {{kScram, 2}}, 1, kMiningActivity},
        {"a web", {{kWeb, 2}}, 0, kPvpActivity},
        {"a scrambler, even offline", {{kScram, 0}}, 0, kPvpActivity},
        {"a web and a running repairer", {{kWeb, 2}, {kRepairer, 2}}, 0, kPveActivity},
        {"a web and an overheated shield booster", {{kBooster, 3}, {kWeb, 1}}, 0, kPveActivity},
        {"a web and a repairer only online", {{kWeb, 2}, {kRepairer, 1}}, 0, kPvpActivity},
        {"a web and a repairer bonused into repairing", {{kWeb, 2}, {kSkilledRepairer, 2}}, 0, kPveActivity},
        {"speed factor 0 is no web", {{kAfterburner, 2}}, 0, kPveActivity},
        {"a repairer alone", {{kRepairer, 2}}, 0, kPveActivity},
        {"modules the data lacks", {{kPlain, 2}}, 0, kPveActivity},
        {"no modules", {}, 0, kPveActivity},
    };
    for (const Case& c : cases) {
        const EngineFit fit{.ship = kHull, .modules = c.modules};
        EXPECT_EQ(guess_fit_activity(data, fit, FitStats{.mining_rate = c.mining_rate}), c.want) << c.label;
    }
}

}  // namespace
}  // namespace vantrel::domain
