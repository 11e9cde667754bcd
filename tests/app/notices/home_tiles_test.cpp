/*
 * Checks the home page's figure tiles and the range picker of its earnings panel by calling the
 * builders directly with plain values, without a server or stored state. The first tests compare
 * the returned value, small text, style class and chart, largely from tables of cases. The later
 * ones check the markup: a tile turned into HTML, a requested range matched to a listed one, and
 * range links spliced into a panel's header.
 */
#include "app/notices/home_tiles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// Thirty days of earnings whose mean is `avg` and whose last day is `today`.
std::vector<double> month(double today, double avg) {
    // The other 29 days share what is left of the month's sum: month(150, 100) gives each (3000 -
    // 150) / 29, about 98.28, so the thirty days add up to 3000.
    std::vector<double> days(29, (30 * avg - today) / 29);
    days.push_back(today);
    return days;
}

TEST(HomeTiles, NetWorthChangeOverTheHistory) {
    struct Case {
        std::vector<double> history;
        std::string sub, sub_class;
        std::string_view chart_class;   // empty: no chart
    };
    // The change is last minus first, whatever lies between: 1e9, 7e9, 1.5e9 gives +500.00M. A
    // change of 0.004 leaves the small text without a class while the chart is already good; at
    // 0.005 the text is coloured too, though it still prints +0.
    const Case cases[] = {
        {{}, "wallets + assets + orders", "muted", ""},
        {{5e9}, "wallets + assets + orders", "muted", ""},   // one day is no change
        {{0, 0.004}, "+0 \u00B7 30d", "", "good"},
        {{0, 0.005}, "+0 \u00B7 30d", "good", "good"},
        {{0, -0.005}, "0 \u00B7 30d", "bad", "bad"},
        {{1e9, 7e9, 1.5e9}, "+500.00M \u00B7 30d", "good", "good"},
        {{2e9, 1e9}, "-1.00B \u00B7 30d", "bad", "bad"},
    };
    for (const Case& c : cases) {
        // The headline figure comes from the first argument, not the history: it stays 1.50B even
        // where the history ends at 1e9.
        const FigureTile t = net_worth_tile(1.5e9, c.history);
        EXPECT_EQ(t.value, "1.50B");
        EXPECT_EQ(t.sub, c.sub) << c.history.size();
        EXPECT_EQ(t.sub_class, c.sub_class) << c.sub;
        if (c.chart_class.empty()) {
            EXPECT_EQ(t.chart, "") << c.sub;
        } else {
            EXPECT_TRUE(t.chart.starts_with("<svg class=\"kpi-trend " + std::string(c.chart_class) + "\""))
                << c.sub << t.chart;
        }
    }
}

TEST(HomeTiles, EarnedTodayAgainstTheMonthsAverage) {
    struct Case {
        std::vector<double> earnings;
        std::string value, sub, sub_class;
    };
    // The percentage is taken against the size of the average, so its sign follows the direction:
    // 0 against -100 is +100%, and -40 against 10 is -50 / 10, or -500%. The value's class follows
    // its own sign, the small text's class whether today reaches the average. A zero average can't
    // be divided by, so a sentence replaces the percentage.
    const Case cases[] = {
        {month(150, 100), R"(<span class="good">150</span>)", "+50% vs 30-day average", "good"},
        {month(50, 100), R"(<span class="good">50</span>)", "-50% vs 30-day average", "muted"},
        {month(0, -100), R"(<span class="">0</span>)", "+100% vs 30-day average", "good"},
        {month(-40, 10), R"(<span class="bad">-40</span>)", "-500% vs 30-day average", "muted"},
        {month(100, 100), R"(<span class="good">100</span>)", "+0% vs 30-day average", "good"},
        {std::vector<double>(30, 0), R"(<span class="">0</span>)", "no earnings in 30 days", "good"},
        {{}, R"(<span class="">0</span>)", "no earnings in 30 days", "muted"},   // no finance figures
    };
    for (const Case& c : cases) {
        const FigureTile t = earned_today_tile(c.earnings);
        EXPECT_EQ(t.value, c.value) << c.sub;
        EXPECT_EQ(t.sub, c.sub);
        EXPECT_EQ(t.sub_class, c.sub_class) << c.sub;
        EXPECT_EQ(t.chart.empty(), c.earnings.size() < 2) << c.sub;
    }
}

TEST(HomeTiles, CountsSlotsAndColonies) {
    // The fields run title, value, class of the small text, small text, chart.
    EXPECT_EQ(in_wallets_tile(2500, 1), (FigureTile{"In wallets", "2.50K", "muted", "1 pilot", ""}));
    EXPECT_EQ(in_wallets_tile(0, 2).sub, "2 pilots");
    EXPECT_EQ(in_wallets_tile(0, 0).sub, "0 pilots");
    EXPECT_EQ(sell_orders_tile(3e6, 0), (FigureTile{"Sell orders", "3.00M", "muted", "none outbid at the last check", ""}));
    EXPECT_EQ(sell_orders_tile(3e6, 2), (FigureTile{"Sell orders", "3.00M", "bad", "2 outbid", ""}));

    struct SlotCase {
        std::optional<IndustrySummary> industry;
        FigureTile want;
    };
    // A summary without slots reads the same as no summary. Free slots are slots minus busy: 11 -
    // 10 = 1 gets the warning class, 0 stays muted.
    const SlotCase slots[] = {
        {std::nullopt, {"Industry slots", "\u2014", "muted", "after the first Industry scan", ""}},
        {IndustrySummary{.has_slots = false}, {"Industry slots", "\u2014", "muted", "after the first Industry scan", ""}},
        {IndustrySummary{.has_slots = true, .busy = 10, .slots = 11}, {"Industry slots", "10 / 11", "warnc", "1 free now", ""}},
        {IndustrySummary{.has_slots = true, .busy = 11, .slots = 11}, {"Industry slots", "11 / 11", "muted", "0 free now", ""}},
    };
    for (const SlotCase& c : slots) EXPECT_EQ(industry_slots_tile(c.industry), c.want) << c.want.value;

    struct ColonyCase {
        PiSummary pi;
        std::optional<double> stored_lead;
        std::string sub, sub_class;
    };
    // The lead is held between 6 and 72 hours and loses its fraction: 100 gives 72h, -3 gives 6h,
    // 12.5 gives 12h. A stopped colony outranks those about to end, so the last case doesn't
    // mention the two due.
    const ColonyCase colonies[] = {
        {PiSummary{}, std::nullopt, "none read yet", "muted"},
        {PiSummary{.colonies = 3}, std::nullopt, "all running", "muted"},
        {PiSummary{.colonies = 3, .due = 2}, 100, "2 end within 72h", "warnc"},
        {PiSummary{.colonies = 3, .due = 2}, 0, "2 end within 6h", "warnc"},
        {PiSummary{.colonies = 3, .due = 2}, -3, "2 end within 6h", "warnc"},
        {PiSummary{.colonies = 3, .due = 2}, 12.5, "2 end within 12h", "warnc"},
        {PiSummary{.colonies = 3, .due = 2, .stopped = 1}, 12, "1 stopped", "bad"},
    };
    for (const ColonyCase& c : colonies) {
        const FigureTile t = colonies_tile(c.pi, colony_lead_hours(c.stored_lead));
        EXPECT_EQ(t.value, std::to_string(c.pi.colonies));
        EXPECT_EQ(t.sub, c.sub);
        EXPECT_EQ(t.sub_class, c.sub_class) << c.sub;
    }
}

TEST(HomeTiles, TileMarkup) {
    // Only the title is escaped. Value, small text and chart go in as finished markup, so the code
    // that fills a tile must escape what it puts there.
    EXPECT_EQ(render_tile({"In <wallets>", "<b>1</b>", "", "<i>x</i>", "<svg/>"}),
              R"(<div class="kpi"><h3>In &lt;wallets&gt;</h3><div class="big"><b>1</b></div><p class="small "><i>x</i></p>)"
              R"(<svg/></div>)");
}

TEST(HomeTiles, RangeOfTheEarningsPanel) {
    struct Case {
        std::optional<std::string_view> asked;
        std::string_view chosen;
        int days;
    };
    // The text must match a listed value exactly: " 7" with its leading space falls back to 30
    // days, as does an absent one.
    const Case cases[] = {{"7", "7", 7},   {"30", "30", 30}, {"90", "90", 90}, {"14", "30", 30},
                          {"abc", "30", 30}, {"", "30", 30},  {" 7", "30", 30}, {std::nullopt, "30", 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(chosen_range(c.asked).value, c.chosen) << c.asked.value_or("(none)");
        EXPECT_EQ(chosen_range(c.asked).days, c.days);
    }
    const std::string links = render_range_links(kEarningsRanges, "7");
    EXPECT_EQ(links, R"(<a href="/?range=7" class="on">7D</a><a href="/?range=30" class="">30D</a>)"
                     R"(<a href="/?range=90" class="">90D</a>)");

    EXPECT_EQ(with_range_links("<section><header><h2>E</h2></header><p></h2></header></p>", "L"),
              "<section><header><h2>E</h2><span class=\"seg\">L</span></header><p></h2></header></p>")
        << "only the first header end";
    // Without a header end there is no place for the links, so the panel comes back unchanged.
    EXPECT_EQ(with_range_links("<p>no header</p>", "L"), "<p>no header</p>");
}

}  // namespace
}  // namespace vantrel::app
