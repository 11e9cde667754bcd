#include "domain/planetary/colony_template.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

PiSchematic recipe(int64_t id, int64_t output, int64_t qty, std::vector<std::pair<int64_t, int64_t>> inputs) {
    return PiSchematic{id, "Recipe", std::move(inputs), {"Barren"}, 3600, output, qty};
}

const SchematicsById kSchematics = [] {
    const std::vector<PiSchematic> list = {
        recipe(1, 110, 20, {{10, 3000}}),
        recipe(2, 111, 20, {{11, 3000}}),
        recipe(3, 112, 20, {{10, 3000}}),
        recipe(11, 210, 5, {{110, 40}, {111, 40}}),
        recipe(21, 310, 3, {{210, 10}, {211, 10}}),
        recipe(32, 411, 1, {{310, 6}}),
    };
    return schematics_by_id(list);
}();
const TierBySchematic kTiers = {{1, 1}, {2, 1}, {3, 1}, {11, 2}, {21, 3}, {32, 4}};

// Barren's structures.
const PinTypes kBarren{2475, 2544, 2848, 2473, 2474, 2016};
const PinTypes kBarrenWithoutPlant{std::nullopt, 2544, 2848, 2473, 2474, 2016};

TEST(ColonyTemplate, WholeTexts) {
    struct Case {
        const char* name;
        std::string comment;
        uint64_t level;
        PinTypes pins;
        ColonyTemplatePlan plan;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"an empty plan", "", 4, kBarren, {},
         R"({"CmdCtrLv": 4, "Cmt": "", "Diam": 6000.0, "L": [], "P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}], "Pln": 2016, "R": []})"},
        {"three factories of one recipe", "Jita 310", 5, kBarren, {{}, {{21, 3}}},
         R"({"CmdCtrLv": 5, "Cmt": "Jita 310", "Diam": 6000.0, "L": [{"D": 2, "Lv": 0, "S": 1}, {"D": 3, "Lv": 0, "S": 1}, {"D": 4, "Lv": 0, "S": 1}], )"
         R"("P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}, {"H": 0, "La": 1.5708, "Lo": 3.012, "S": 310, "T": 2474}, )"
         R"({"H": 0, "La": 1.58119, "Lo": 2.994, "S": 310, "T": 2474}, {"H": 0, "La": 1.56041, "Lo": 2.994, "S": 310, "T": 2474}], "Pln": 2016, )"
         R"("R": [{"P": [1, 2], "Q": 10, "T": 210}, {"P": [1, 2], "Q": 10, "T": 211}, {"P": [2, 1], "Q": 3, "T": 310}, )"
         R"({"P": [1, 3], "Q": 10, "T": 210}, {"P": [1, 3], "Q": 10, "T": 211}, {"P": [3, 1], "Q": 3, "T": 310}, )"
         R"({"P": [1, 4], "Q": 10, "T": 210}, {"P": [1, 4], "Q": 10, "T": 211}, {"P": [4, 1], "Q": 3, "T": 310}]})"},
        {"a P4 without a high-tech plant", "", 5, kBarrenWithoutPlant, {{}, {{32, 1}}},
         R"({"CmdCtrLv": 5, "Cmt": "", "Diam": 6000.0, "L": [{"D": 2, "Lv": 0, "S": 1}], )"
         R"("P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}, {"H": 0, "La": 1.5708, "Lo": 3.012, "S": 411, "T": 2474}], )"
         R"("Pln": 2016, "R": [{"P": [1, 2], "Q": 6, "T": 310}, {"P": [2, 1], "Q": 1, "T": 411}]})"},
        {"a P4 in the high-tech plant", "", 5, kBarren, {{}, {{32, 1}}},
         R"({"CmdCtrLv": 5, "Cmt": "", "Diam": 6000.0, "L": [{"D": 2, "Lv": 0, "S": 1}], )"
         R"("P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}, {"H": 0, "La": 1.5708, "Lo": 3.012, "S": 411, "T": 2475}], )"
         R"("Pln": 2016, "R": [{"P": [1, 2], "Q": 6, "T": 310}, {"P": [2, 1], "Q": 1, "T": 411}]})"},
        {"a comment with quotes and a line break", "Make \"Robotics\"\nhere", 1, kBarren, {},
         R"({"CmdCtrLv": 1, "Cmt": "Make \"Robotics\"\nhere", "Diam": 6000.0, "L": [], "P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}], "Pln": 2016, "R": []})"},
        // Factories listed top tier first are built lowest tier first; a P1 made on the
        // planet goes to its consumer once, extracted raw materials come from the launchpad;
        // recipe 99 is unknown and dropped.
        {"an extraction planet", "", 3, kBarren, {{{10, 6}, {11, 5}}, {{11, 1}, {99, 2}, {2, 1}, {1, 1}}},
         R"({"CmdCtrLv": 3, "Cmt": "", "Diam": 6000.0, )"
         R"("L": [{"D": 2, "Lv": 0, "S": 1}, {"D": 3, "Lv": 0, "S": 1}, {"D": 4, "Lv": 0, "S": 1}, {"D": 5, "Lv": 0, "S": 1}, {"D": 6, "Lv": 0, "S": 1}], )"
         R"("P": [{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": 2544}, )"
         R"({"H": 6, "La": 1.5708, "Lo": 3.012, "S": 10, "T": 2848}, {"H": 5, "La": 1.58221, "Lo": 3.00371, "S": 11, "T": 2848}, )"
         R"({"H": 0, "La": 1.57785, "Lo": 2.99029, "S": 110, "T": 2473}, {"H": 0, "La": 1.56375, "Lo": 2.99029, "S": 111, "T": 2473}, )"
         R"({"H": 0, "La": 1.55939, "Lo": 3.00371, "S": 210, "T": 2474}], "Pln": 2016, )"
         R"("R": [{"P": [1, 4], "Q": 3000, "T": 10}, {"P": [4, 1], "Q": 20, "T": 110}, {"P": [1, 6], "Q": 40, "T": 110}, )"
         R"({"P": [1, 5], "Q": 3000, "T": 11}, {"P": [5, 1], "Q": 20, "T": 111}, {"P": [1, 6], "Q": 40, "T": 111}, )"
         R"({"P": [6, 1], "Q": 5, "T": 210}]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(write_colony_template(c.comment, 2016, c.level, c.pins, c.plan, kSchematics, kTiers), c.want) << c.name;
}

TEST(ColonyTemplate, FactoryOrderWithinATier) {
    // 112 and 110 both take the first extractor's resource: the lower recipe id goes first,
    // whatever the plan's order; 111 takes the second extractor's and follows them.
    const ColonyTemplatePlan plan{{{10, 1}, {11, 1}}, {{2, 1}, {3, 1}, {1, 1}}};
    const std::string text = write_colony_template("", 2016, 1, kBarren, plan, kSchematics, kTiers);
    const size_t p110 = text.find(R"("S": 110)"), p112 = text.find(R"("S": 112)"), p111 = text.find(R"("S": 111)");
    ASSERT_NE(p110, std::string::npos);
    ASSERT_NE(p112, std::string::npos);
    ASSERT_NE(p111, std::string::npos);
    EXPECT_LT(p110, p112);
    EXPECT_LT(p112, p111);
    // Without a tier map every recipe counts as tier 1 and is built as a basic facility.
    const std::string untiered = write_colony_template("", 2016, 1, kBarren, {{}, {{21, 1}}}, kSchematics, {});
    EXPECT_NE(untiered.find(R"("S": 310, "T": 2473})"), std::string::npos) << untiered;
}

TEST(ColonyTemplate, Pieces) {
    const std::pair<double, std::string> coordinates[] = {
        {3.0, "3.0"}, {1.5708 + 0.012, "1.5828"}, {3.012, "3.012"}, {2.994, "2.994"}, {1.0000001, "1.0"}, {0.000001, "0.0"},
    };
    for (const auto& [v, want] : coordinates) EXPECT_EQ(template_coordinate_text(v), want) << v;

    EXPECT_EQ(template_links_json(2, 4), R"({"D": 2, "Lv": 0, "S": 1}, {"D": 3, "Lv": 0, "S": 1}, {"D": 4, "Lv": 0, "S": 1})");
    EXPECT_EQ(template_links_json(5, 5), R"({"D": 5, "Lv": 0, "S": 1})");
    EXPECT_EQ(template_links_json(2, 1), "");
    EXPECT_EQ(template_links_json(UINT64_MAX, UINT64_MAX), R"({"D": 18446744073709551615, "Lv": 0, "S": 1})");

    EXPECT_EQ(template_pin_json(0, 0.012, 3, 0, 2268, 2848), R"({"H": 3, "La": 1.5708, "Lo": 3.012, "S": 2268, "T": 2848})")
        << "no pins counts as one";
    EXPECT_EQ(template_pin_json(4, 0.012, 0, 1, 2393, 2473), R"({"H": 0, "La": 1.5828, "Lo": 3.0, "S": 2393, "T": 2473})");
    EXPECT_EQ(template_pin_json(4, 0.012, 0, 1, -7, 2473), R"({"H": 0, "La": 1.5828, "Lo": 3.0, "S": -7, "T": 2473})");
}

TEST(ColonyTemplate, FactoryPlanetPlanTakesThePlannersFactories) {
    FactoryPlan plan;
    plan.factory.factories = {{21, 2}, {32, 1}};
    plan.feeders.push_back({"Barren", ColonyLayout{{{10, 4}}, {{1, 1}}, 1, 1, 1, 1, 1}, 210});
    EXPECT_EQ(factory_planet_plan(plan), (ColonyTemplatePlan{{}, {{21, 2}, {32, 1}}}));
}

}  // namespace
}  // namespace vantrel::domain
