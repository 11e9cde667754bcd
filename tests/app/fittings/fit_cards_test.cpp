/*
 * Checks the exact HTML and text that make up a fit's card, from the card's frame down to the
 * figures on it. Plain values go straight to the renderers first; then EFT texts are run against
 * the fixture's ship data, so that parsing, skill checks and limits feed the same stats line and
 * tags. The tags end up in the card renderer, which drops blank ones, and that is why a tag
 * function may return an empty string for "nothing to say".
 */
#include "app/fittings/fit_cards.hpp"

#include "app/server/request_layers.hpp"
#include "tests/app/fittings/finder_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app::finder {
namespace {

TEST(FitCardsTest, ACardEscapesItsKeyAndLeavesEmptyTagsOut) {
    // The key is escaped because it sits inside an attribute, but the name and the tags go in as
    // HTML, so a caller has to escape any user text in them first.
    const std::vector<std::string> tags{"<b>1</b>", "", "two"};
    EXPECT_EQ(render_fit_card("ship:\"1&2\"", 587, "Rifter <span>x</span>", tags, "<details>m</details>"),
              fmt::format("<div class=\"fe-fit\"><button data-load=\"ship:&quot;1&amp;2&quot;\"><img "
                          "src=\"{}/types/587/icon?size=64\" width=\"26\" height=\"26\" alt=\"\" loading=\"lazy\">"
                          "<span class=\"n\">Rifter <span>x</span><small><b>1</b></small><small>two</small></span>"
                          "</button><details>m</details></div>",
                          kImageServerOrigin));
    EXPECT_EQ(render_fit_card("k", 1, "n", {}, ""),
              fmt::format("<div class=\"fe-fit\"><button data-load=\"k\"><img src=\"{}/types/1/icon?size=64\" "
                          "width=\"26\" height=\"26\" alt=\"\" loading=\"lazy\"><span class=\"n\">n</span></button></div>",
                          kImageServerOrigin));
}

TEST(FitCardsTest, TheStatsLineShowsDamageTankAndCapacitor) {
    struct Case {
        domain::FitStats stats;
        std::string want;
    };
    auto stats = [](double dps, double ehp, std::optional<double> stable, std::optional<double> lasts) {
        domain::FitStats s;
        s.dps = dps;
        s.ehp = ehp;
        s.cap_stable_pct = stable;
        s.cap_lasts_s = lasts;
        return s;
    };
    // Figures are rounded before they are split or grouped: 59.6 s becomes 60 and then "1m 0s",
    // and 99.5 becomes 100. Damage of zero or less is left out, while a zero EHP still shows. With
    // neither capacitor value set, that part goes and leaves no separator behind.
    for (const Case& c : std::vector<Case>{
             {stats(0, 1234.4, 40.6, std::nullopt), "1,234 EHP · cap stable 41%"},
             {stats(350.6, 4210, std::nullopt, 150), "351 DPS · 4,210 EHP · cap lasts 2m 30s"},
             {stats(12, 0, std::nullopt, 59.6), "12 DPS · 0 EHP · cap lasts 1m 0s"},
             {stats(-1, 99.5, std::nullopt, std::nullopt), "100 EHP"},
             {stats(1, 1e6, 100, std::nullopt), "1 DPS · 1,000,000 EHP · cap stable 100%"}})
        EXPECT_EQ(render_stats_line(c.stats), c.want);
}

TEST(FitCardsTest, TagsCountLossesAndSkills) {
    EXPECT_EQ(losses_tag(1, 12'500'000), "1 loss · 12.50M");
    EXPECT_EQ(losses_tag(2, 3'100'000'000), "2 losses · 3.10B");
    EXPECT_EQ(losses_tag(0, 0), "0 losses · 0");
    // The first argument says whether the fit is within the ship's limits. When it is false, the
    // skill count no longer matters.
    EXPECT_EQ(skills_or_limits_tag(true, 0), "");
    EXPECT_EQ(skills_or_limits_tag(true, 1), "<span class=\"warnc\">needs 1 more skill</span>");
    EXPECT_EQ(skills_or_limits_tag(true, 3), "<span class=\"warnc\">needs 3 more skills</span>");
    EXPECT_EQ(skills_or_limits_tag(false, 3), "<span class=\"bad\">over the ship's limits</span>");
}

TEST(FitCardsTest, AFitsFiguresComeWithThePilotsSkills) {
    const auto data = finder_data();
    const std::string burner = "[Rifter, a]\n\n1MN Afterburner II";
    const auto card = fit_stats_for_card(data, burner, {});
    ASSERT_TRUE(card);
    // A missing skill doesn't make the fit invalid: fits stays true, and the gap is counted apart.
    EXPECT_EQ(card->missing_skills, 1u);
    EXPECT_TRUE(card->stats.fits);
    EXPECT_EQ(card->stats.ehp, 1100);
    EXPECT_EQ(fit_stats_for_card(data, burner, {{kBurnerSkill, 1}})->missing_skills, 0u);

    const auto tags = fit_stats_tags(data, burner, {});
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], fmt::format("{} · {}", card->activity, render_stats_line(card->stats)));
    EXPECT_EQ(tags[1], "<span class=\"warnc\">needs 1 more skill</span>");
    EXPECT_EQ(fit_stats_tags(data, burner, {{kBurnerSkill, 5}})[1], "");

    // Five guns of 10 tf on 40 tf of CPU.
    const std::string guns = "[Rifter, b]\n\n200mm AutoCannon II\n200mm AutoCannon II\n200mm AutoCannon II\n"
                             "200mm AutoCannon II\n200mm AutoCannon II";
    // Five guns need 50 tf, so the fit is over with or without the burner skill.
    EXPECT_EQ(fit_stats_tags(data, guns, {{kBurnerSkill, 5}})[1], "<span class=\"bad\">over the ship's limits</span>");
    EXPECT_EQ(fit_stats_tags(data, guns, {})[1], "<span class=\"bad\">over the ship's limits</span>");

    // A hull the data doesn't know gives no card at all. Text that can't be read gives an empty
    // list, not two blank tags, so index 1 exists only for a readable fit.
    EXPECT_EQ(fit_stats_for_card(data, "[Nothing we know, c]\n\nMiner I", {}), std::nullopt);
    EXPECT_TRUE(fit_stats_tags(data, "", {}).empty());
}

}  // namespace
}  // namespace vantrel::app::finder
