/*
 * Checks how shopping lines become table rows and copy texts, and when a view that would be empty
 * gets a row saying so. What is left to buy is the quantity less the stock here and elsewhere, and
 * the data-buy and data-haul flags on the rows follow from these amounts. The tests pass in their
 * own name lookup and prices.
 */
#include "app/industry/shopping_rows.hpp"

#include "app/industry/idea_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// Type 34 gets a name full of characters that HTML must escape; other types read as T and their
// number.
std::string name_of(int64_t id) { return id == 34 ? R"(<b>&"')" : "T" + std::to_string(id); }

TEST(ShoppingRows, NoLinesReadNothingToBuyWithEmptyCopyTexts) {
    const ShoppingRows got = render_shopping_rows({}, name_of, {});
    EXPECT_EQ(got.rows, R"(<tr><td colspan="5" class="muted">Nothing to buy.</td></tr>)");
    EXPECT_EQ(got.buy_text, "");
    EXPECT_EQ(got.all_text, "");
    EXPECT_EQ(got.haul_text, "");
    EXPECT_EQ(got.unpriced, 0);
    EXPECT_EQ(unpriced_lines_note(0), "");
}

TEST(ShoppingRows, GroupsHeadTheirLinesWithViewsOverEveryLine) {
    const std::vector<domain::GroupedLine> lines = {
        {0, {.type_id = 7, .quantity = 2, .from_here = 2}},                              // nothing to buy
        {1, {.type_id = 34, .quantity = 12'345, .from_here = 100, .from_elsewhere = 45}},  // buy 12,200
        {1, {.type_id = 35, .quantity = 10, .from_here = 0, .from_elsewhere = 0}},
    };
    const domain::PriceMap prices{{34, 5.0}, {7, 1000.0}};
    const ShoppingRows got = render_shopping_rows(lines, name_of, prices);
    const std::string hostile = "&lt;b&gt;&amp;&quot;&#39;";
    // The mineral needs 12,345 - 100 - 45 = 12,200, which at 5.0 costs 61,000. A header takes a
    // flag when a line below it has it, so Minerals gets data-haul 1 from the 45 elsewhere
    // although T35 has 0. With no price for T35, its title stays empty instead of giving a cost of
    // 0.
    EXPECT_EQ(got.rows,
              R"(<tr class="ip-grp" data-buy="0" data-haul="0"><td colspan="5">Parts to buy</td></tr>)"
              R"(<tr data-buy="0" data-haul="0"><td title="T7">)" + type_icon_html(7) +
                  R"( T7</td><td class="num">2</td><td class="num">2</td><td class="num"></td>)"
                  R"(<td class="num" title="0 at the hub"><b><span class="good">✓</span></b></td></tr>)"
                  R"(<tr class="ip-grp" data-buy="1" data-haul="1"><td colspan="5">Minerals</td></tr>)"
                  R"(<tr data-buy="1" data-haul="1"><td title=")" + hostile + R"(">)" + type_icon_html(34) + " " +
                  hostile +
                  R"(</td><td class="num"><span title="12,345">12.3K</span></td><td class="num">100</td>)"
                  R"(<td class="num warnc">45</td><td class="num" title="61.00K at the hub">)"
                  R"(<b><span title="12,200">12.2K</span></b></td></tr>)"
                  R"(<tr data-buy="1" data-haul="0"><td title="T35">)" + type_icon_html(35) +
                  R"( T35</td><td class="num">10</td><td class="num">0</td><td class="num"></td>)"
                  R"(<td class="num" title=""><b>10</b></td></tr>)");
    // The texts give different amounts for the same line: 12200 to buy, 12345 in all, 45 to haul.
    // A line with nothing for a text is left out of it.
    EXPECT_EQ(got.buy_text, hostile + " 12200\nT35 10");
    EXPECT_EQ(got.all_text, "T7 2\n" + hostile + " 12345\nT35 10");
    EXPECT_EQ(got.haul_text, hostile + " 45");
    EXPECT_EQ(got.unpriced, 1);
    EXPECT_DOUBLE_EQ(got.still_to_buy, 61'000.0);
}

// "Still to buy" shows rows whose data-buy is 1 and "Haul" those whose data-haul
// is 1; the style sheet keeps the rows of class ip-none out of "Everything".
TEST(ShoppingRows, AViewThatHidesEveryLineSaysSo) {
    const std::string nothing_to_buy =
        R"(<tr class="ip-none" data-buy="1" data-haul="0"><td colspan="5" class="muted">Nothing to buy.</td></tr>)";
    const std::string nothing_to_haul =
        R"(<tr class="ip-none" data-buy="0" data-haul="1"><td colspan="5" class="muted">Nothing to haul.</td></tr>)";
    // These lines cover the flags: here sets neither, away has 10 - 4 - 6 = 0 to buy but 6 to
    // haul, and bought has 10 to buy and nothing to haul.
    const domain::BuyLine here{.type_id = 34, .quantity = 10, .from_here = 10};
    const domain::BuyLine away{.type_id = 35, .quantity = 10, .from_here = 4, .from_elsewhere = 6};
    const domain::BuyLine bought{.type_id = 36, .quantity = 10};
    struct Case {
        std::string what;
        std::vector<domain::GroupedLine> lines;
        std::string tail;   // after the last line
    };
    const Case cases[] = {
        {"all in the hangars here", {{1, here}}, nothing_to_buy + nothing_to_haul},
        {"the rest lies elsewhere", {{1, here}, {1, away}}, nothing_to_buy},
        {"only bought", {{1, bought}}, nothing_to_haul},
        {"some of each", {{1, away}, {1, bought}}, ""},
    };
    for (const Case& c : cases) {
        const std::string rows = render_shopping_rows(c.lines, name_of, {}).rows;
        EXPECT_TRUE(rows.ends_with(c.tail)) << c.what << ": " << rows;
        // An empty tail matches any ending, so in that case this check does the work. The 11 is
        // the length of the markup before ip-none in its row, which puts the first such row
        // exactly where the tail begins.
        EXPECT_EQ(rows.find("ip-none"), c.tail.empty() ? std::string::npos : rows.size() - c.tail.size() + 11)
            << c.what << ": no such row before the end";
    }
}

TEST(ShoppingRows, PriceNoteCountsUnpricedLines) {
    // The note brings its own leading space, so it can follow other text directly.
    EXPECT_EQ(unpriced_lines_note(2), " 2 item(s) have no seller at the hubs and are left out of the ISK.");
}

}  // namespace
}  // namespace vantrel::app
