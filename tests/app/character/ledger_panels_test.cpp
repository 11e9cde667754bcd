/*
 * Checks the Loyalty and Contracts tables that a character page builds from ESI replies, and the
 * error text that five ESI-backed tabs show when their read fails. The tests put fake replies on
 * `esi`, render through render_character_page() and compare the whole panel, so a change in
 * markup, escaping or number format shows up here. The shared table heads end with an open tbody,
 * which the expected text has to close itself.
 */
#include "app/character/ledger_panels.hpp"

#include "app/character/character_page.hpp"
#include "core/esi/esi_pilot.hpp"
#include "tests/app/character/tabs_fixture.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr std::string_view kLoyaltyHead =
    "<table><thead><tr><th>Corporation</th><th class=\"num\">Points</th></tr></thead><tbody>";
constexpr std::string_view kContractsHead =
    "<table><thead><tr><th>Status</th><th>Type</th><th>Title</th><th class=\"num\">Price</th></tr></thead><tbody>";

class LedgerPanelsTest : public TabsFixture {};

// Odd fields cost a row only their own value: 12.6 points round to 13, points sent as text read as
// 0, and a fractional or absent corporation id falls back to the word corp, as does 99999999,
// which gets no name.
TEST_F(LedgerPanelsTest, LoyaltyBalancesKeepEsiOrderWithGroupedPoints) {
    ana_signed_in();
    esi.reply("GET", "/characters/90000001/loyalty/points",
              FakeReply::json(200, R"([{"corporation_id":98000001,"loyalty_points":1234567},)"
                                   R"({"corporation_id":99999999,"loyalty_points":12.6},)"
                                   R"({"corporation_id":1.5,"loyalty_points":"50"},{"loyalty_points":7}])"));
    EXPECT_EQ(render_character_page(kAna, "loyalty", false),
              panel("Loyalty", std::string(kLoyaltyHead) +
                                   "<tr><td>Ana Holdings</td><td class=\"num\">1,234,567</td></tr>"
                                   "<tr><td>corp</td><td class=\"num\">13</td></tr>"
                                   "<tr><td>corp</td><td class=\"num\">0</td></tr>"
                                   "<tr><td>corp</td><td class=\"num\">7</td></tr>"
                                   "</tbody></table>"));
    auto client = core::esi_client_public();
    ASSERT_TRUE(client);
    // An object where a list belongs gives the head and no rows, not a row made from its members.
    EXPECT_EQ(render_loyalty_panel(*client, boost::json::parse(R"({"corporation_id":98000001})")),
              std::string(kLoyaltyHead) + "</tbody></table>");
}

TEST_F(LedgerPanelsTest, ContractsShowTheFirstFortyOfTheJoinedPagesEscaped) {
    ana_signed_in();
    std::vector<std::string> pages(2);
    for (int i = 0; i < 55; ++i) {
        // Contracts 0 to 29 fill the first page and 30 to 54 the second, so the forty shown are 30
        // from one and 10 from the other.
        std::string& page_text = pages[i < 30 ? 0 : 1];
        page_text += page_text.empty() ? "[" : ",";
        if (i == 0)
            page_text += R"({"status":"outstanding","type":"item_exchange","title":"<Rifter> & co","price":1500000})";
        else if (i == 1)
            page_text += R"({"status":"finished","type":"courier"})";
        else
            page_text += fmt::format(R"({{"status":"s{0}","type":"t","title":"c{0}","price":{0}}})", i);
    }
    for (auto& p : pages) p += "]";
    serve_pages("/contracts", pages);

    std::string rows = "<tr><td>outstanding</td><td>item_exchange</td><td>&lt;Rifter&gt; &amp; co</td>"
                       "<td class=\"num\">1.50M</td></tr>"
                       "<tr><td>finished</td><td>courier</td><td></td><td class=\"num\">0</td></tr>";
    // Contracts 40 to 54 are read but must not be drawn. A small price stays a plain figure, while
    // 1500000 above became 1.50M.
    for (int i = 2; i < 40; ++i) rows += fmt::format("<tr><td>s{0}</td><td>t</td><td>c{0}</td><td class=\"num\">{0}</td></tr>", i);
    EXPECT_EQ(render_character_page(kAna, "contracts", false), panel("Contracts", std::string(kContractsHead) + rows + "</tbody></table>"));
    EXPECT_EQ(esi.count("GET", "/characters/90000001/contracts"), 2u) << "both pages read";
}

// Every tab read from ESI: a pilot without the scope sees why inside that tab's panel.
TEST_F(LedgerPanelsTest, AFailedRouteIsItsTextInsideTheTabsOwnPanel) {
    ana_signed_in();
    struct Case {
        std::string_view tab, title, suffix;
    };
    const Case cases[] = {
        {"assets", "Assets", "/assets"},
        {"alerts", "Alerts", "/notifications"},
        {"loyalty", "Loyalty", "/loyalty/points"},
        {"contracts", "Contracts", "/contracts"},
        {"fittings", "Fittings", "/fittings"},
    };
    for (const Case& c : cases) {
        // The failed route is part of the message, so the expected text needs the full path; the
        // alerts tab reads /notifications, not a path of its own name.
        const std::string route = fmt::format("/characters/{}{}", kAna, c.suffix);
        esi.reply("GET", route, test::esi_error(403, "token not valid for scope"));
        EXPECT_EQ(render_character_page(kAna, c.tab, false),
                  panel(c.title, fmt::format("<p class=\"bad\">EVE doesn&#39;t allow this pilot to see that [403 {}: "
                                             "token not valid for scope]</p>",
                                             route)))
            << c.tab;
    }

}

}  // namespace
}  // namespace vantrel::app
