/*
 * Renders the item search page against a test database and a fake ESI, and compares the HTML with
 * a page put together from small helpers. A search text is matched against the market types, then
 * against the assets of each pilot in list order, and the stacks found are added up per pilot and
 * type. Counting the asset requests shows which pilots were read at all, which the page alone
 * can't tell. The remaining tests cover the encoding of links and the script that fills the
 * suggestion list.
 */
#include "app/search/item_search.hpp"

#include "app/pagekit/format.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <boost/json.hpp>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// SetUp gives these ids their names; the assets below refer to types by id alone.
constexpr int64_t kVeldspar = 1230, kCompressed = 28430, kMiningBlueprint = 9001, kSalt = 40001, kPlex = 44992;

// The extra text is pasted in as raw JSON members after a comma, so it must hold at least one. It
// replaces the default quantity: an asset given just is_blueprint_copy has no quantity at all.
std::string asset(int64_t item, int64_t type, int64_t location, std::string_view extra = R"("quantity":1)") {
    return fmt::format(R"({{"item_id":{},"type_id":{},"location_id":{},"location_flag":"Hangar",)"
                       R"("location_type":"station",{}}})",
                       item, type, location, extra);
}

// Cuts out the first script element, so the page comparisons don't depend on its text. The 9 is
// the length of the closing tag. If either tag is missing, the page comes back whole and the
// comparison shows it.
std::string without_script(const std::string& html) {
    const size_t a = html.find("<script>"), b = html.find("</script>");
    if (a == std::string::npos || b == std::string::npos) return html;
    return html.substr(0, a) + html.substr(b + 9);
}

// Nothing is escaped here: the caller passes q already escaped for HTML, and the two results as
// finished markup. An empty types argument stands for a page without that table.
std::string search_page(std::string_view q, std::string_view types, std::string_view hangar) {
    return fmt::format(
        "<section class=\"panel\"><header><h2>Item search</h2></header><div class=\"scroll\">"
        "<form method=\"get\" action=\"/search\"><input name=\"q\" value=\"{}\" placeholder=\"Type a name\" "
        "list=\"type-names\" autocomplete=\"off\" autofocus><datalist id=\"type-names\"></datalist>"
        "<button class=\"btn sm\">Search</button></form>"
        "<p class=\"muted small\">Matching names drop down as you type.</p>{}<h3>In a hangar</h3>{}</div></section>",
        q, types, hangar);
}

// The name goes in twice, as cell text and as a form value, and must already be escaped for HTML.
// The link needs its own form, encoded for a query: "Salt &amp; Pepper" goes with
// "Salt+%26+Pepper".
std::string type_row(std::string_view name, int64_t id, std::string_view encoded) {
    return fmt::format(
        "<tr><td>{0}</td><td class=\"num\">{1}</td><td><a href=\"/market?q={2}\">Hubs</a> \u00b7 <form method=\"post\" "
        "action=\"/staples/add\" class=\"inline\"><input type=\"hidden\" name=\"type_id\" value=\"{1}\"><input "
        "type=\"hidden\" name=\"name\" value=\"{0}\"><button class=\"btn sm\">Staple</button></form></td></tr>",
        name, id, encoded);
}

std::string types_table(std::string_view rows) {
    return fmt::format("<table><thead><tr><th>Name</th><th class=\"num\">Type</th><th></th></tr></thead><tbody>{}"
                       "</tbody></table>",
                       rows);
}

std::string hangar_table(std::string_view rows) {
    return fmt::format("<table><thead><tr><th>Pilot</th><th>Item</th><th class=\"num\">Quantity</th></tr></thead>"
                       "<tbody>{}</tbody></table>",
                       rows);
}

// The quantity is text, so that the thousands commas are compared too.
std::string hangar_row(std::string_view pilot, std::string_view item, std::string_view quantity) {
    return fmt::format("<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td></tr>", pilot, item, quantity);
}

class ItemSearchTest : public SummaryFixture {
protected:
    void SetUp() override {
        SummaryFixture::SetUp();
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn);
        // One name contains an ampersand, to show that names are escaped in cells and encoded in
        // links.
        auto done = conn->exec(fmt::format(
            "INSERT INTO market_types VALUES ({}, 'Veldspar', 1, 0.1), ({}, 'Compressed Veldspar', 1, 0.001),"
            " ({}, 'Veldspar Mining Blueprint', 2, 0.01), ({}, 'Salt & Pepper', 3, 1), ({}, 'PLEX', 4, 0)",
            kVeldspar, kCompressed, kMiningBlueprint, kSalt, kPlex));
        ASSERT_TRUE(done) << done.error().text;
    }

    // The pilot's assets, split over pages as ESI pages them.
    void serve_assets(int64_t id, std::vector<std::vector<std::string>> pages) {
        // The handler keeps its own copy of the pages, because it is called long after this
        // function has returned. A request beyond the last page throws instead of quietly
        // answering with an empty list.
        esi.on("GET", fmt::format("/characters/{}/assets", id), [pages](const test::FakeRequest& req) {
            size_t n = 1;
            // "page=2" gives 2; a request without a page number gets the first page.
            if (req.query.starts_with("page=")) n = std::stoul(req.query.substr(5));
            std::string body = "[";
            // The body starts as a single bracket, so a longer one already holds an asset and
            // needs a comma before the next.
            for (const auto& a : pages.at(n - 1)) body += (body.size() > 1 ? "," : "") + a;
            // This header tells the reader how many pages to ask for.
            return FakeReply::json(200, body + "]").with_header("X-Pages", std::to_string(pages.size()));
        });
    }
    // Counts requests, not pilots: assets served in two pages count as 2 for one rendering.
    size_t asset_reads(int64_t id) const { return esi.count("GET", fmt::format("/characters/{}/assets", id)); }
};

TEST_F(ItemSearchTest, TypesAndHangarStacksOfEveryPilotInListOrder) {
    // The name contains markup, which has to come back escaped in each of the pilot's rows.
    add_pilot(kAna, "Ana <Main>").main = true;
    add_lapsed_pilot(kBea, "Bea", "Alts").needs_relogin = true;
    add_pilot(kCid, "Cid", "Alts");
    add_pilot(kDee, "Dee", "Alts");
    save_pilots();
    // Ana's Veldspar adds up over both pages, 1000 + 500 = 1,500. A quantity of 0 or -1 counts as
    // one item, and the blueprint copy isn't counted, so the blueprint row says 1 and not 2. PLEX
    // doesn't match the search and gets no row.
    serve_assets(kAna, {{asset(1, kVeldspar, test::kJitaStation, R"("quantity":1000)"),
                         asset(2, kCompressed, test::kJitaStation, R"("quantity":0)"),
                         asset(3, kMiningBlueprint, test::kJitaStation, R"("quantity":-2,"is_blueprint_copy":true)")},
                        {asset(4, kVeldspar, 60008494, R"("quantity":500)"),
                         asset(5, kMiningBlueprint, 60008494, R"("quantity":-1,"is_singleton":true)"),
                         asset(6, kPlex, 60008494, R"("quantity":20)")}});
    serve_assets(kBea, {{asset(7, kVeldspar, test::kJitaStation)}});
    esi.reply("GET", fmt::format("/characters/{}/assets", kCid), test::esi_error(403, "no"));
    // Totals stop at the 64-bit limit, and the limit is written exactly.
    serve_assets(kDee, {{asset(8, kCompressed, test::kJitaStation, "\"quantity\":12345678"),
                         asset(10, kVeldspar, test::kJitaStation, "\"quantity\":9223372036854775807"),
                         asset(11, kVeldspar, 60008494, "\"quantity\":2"),
                         asset(9, kMiningBlueprint, test::kJitaStation, R"("is_blueprint_copy":true)")}});

    // The spaces are ignored in the search but kept in the input box.
    const std::string html = render_item_search("  veldspar  ");
    EXPECT_EQ(without_script(html),
              search_page("  veldspar  ",
                   types_table(type_row("Veldspar", kVeldspar, "Veldspar") +
                               type_row("Veldspar Mining Blueprint", kMiningBlueprint, "Veldspar+Mining+Blueprint") +
                               type_row("Compressed Veldspar", kCompressed, "Compressed+Veldspar")),
                   hangar_table(hangar_row("Ana &lt;Main&gt;", "Veldspar", "1,500") +
                                hangar_row("Ana &lt;Main&gt;", "Veldspar Mining Blueprint", "1") +
                                hangar_row("Ana &lt;Main&gt;", "Compressed Veldspar", "1") +
                                hangar_row("Dee", "Veldspar", "9,223,372,036,854,775,807") +
                                hangar_row("Dee", "Compressed Veldspar", "12,345,678"))));
    EXPECT_EQ(asset_reads(kBea), 0u) << "a pilot who must log in again is skipped";
    // One request for each of her two pages.
    EXPECT_EQ(asset_reads(kAna), 2u);
    EXPECT_EQ(asset_reads(kCid), 1u) << "a failed read skips the pilot silently";
}

TEST_F(ItemSearchTest, ShortAndUnknownTextsAndTheEncodedHubsLink) {
    add_pilot(kAna, "Ana");
    save_pilots();
    serve_assets(kAna, {{asset(1, kSalt, test::kJitaStation, R"("quantity":3)")}});
    struct Case {
        std::string q, types, hangar;
    };
    // Lengths are counted in bytes: "é" is one character but two bytes in UTF-8, so it is long
    // enough to search the hangars. "SALT &" finds "Salt & Pepper", so case doesn't matter.
    const Case cases[] = {
        {"v", "", std::string(kTypeTwoCharactersHtml)},
        // The untrimmed text decides the types' row, the trimmed one the hangars.
        {"v ", types_table(std::string(kNoMarketTypeRowHtml)), std::string(kTypeTwoCharactersHtml)},
        {" \u00e9 ", types_table(std::string(kNoMarketTypeRowHtml)), std::string(kNoHangarStackHtml)},
        {"", "", std::string(kTypeTwoCharactersHtml)},
        {"zz", types_table(std::string(kNoMarketTypeRowHtml)), std::string(kNoHangarStackHtml)},
        {"SALT &", types_table(type_row("Salt &amp; Pepper", kSalt, "Salt+%26+Pepper")),
         hangar_table(hangar_row("Ana", "Salt &amp; Pepper", "3"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_script(render_item_search(c.q)), search_page(html_escape(c.q), c.types, c.hangar)) << c.q;
    // The three are " é ", "zz" and "SALT &". Each rendering asks for the assets again.
    EXPECT_EQ(asset_reads(kAna), 3u) << "texts under two bytes read no hangar";
}

TEST_F(ItemSearchTest, FortyRowsStopTheSearchBeforeTheNextPilotIsRead) {
    add_pilot(kAna, "Ana");
    add_pilot(kBea, "Bea");
    save_pilots();
    std::vector<std::string> stacks;
    std::string want;
    {
        // The inner block closes this connection before the page is rendered.
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn);
        for (int i = 0; i < 45; ++i) {
            const int64_t type = 50000 + i;
            // Two digits keep the names in the same order as the numbers; without the zero, "Ore
            // 10" would sort before "Ore 2".
            ASSERT_TRUE(conn->exec(fmt::format("INSERT INTO market_types VALUES ({}, 'Ore {:02}', 1, 1)", type, i)));
            stacks.push_back(asset(100 + i, type, test::kJitaStation, R"("quantity":2)"));
            if (i < 40) want += hangar_row("Ana", fmt::format("Ore {:02}", i), "2");
        }
    }
    serve_assets(kAna, {stacks});
    serve_assets(kBea, {{asset(1, 50000, test::kJitaStation)}});
    const std::string html = render_item_search("ore");
    // The expected table includes its closing tags, so a 41st row would make the search fail.
    EXPECT_NE(html.find(hangar_table(want)), std::string::npos);
    // Bea has a matching stack too, but Ana's stacks alone fill the forty rows.
    EXPECT_EQ(asset_reads(kBea), 0u);

    // An unreadable character file must give a message in the hangar part and not fail the whole
    // page.
    test::write_file(core::config()->characters_file, "{not json");
    EXPECT_NE(render_item_search("ore").find("<h3>In a hangar</h3><p>Couldn't open the character file.</p>"),
              std::string::npos);
}

TEST(ItemSearchQuery, EncodesEveryByteButLettersDigitsAndThreeMarks) {
    struct Case {
        std::string in, want;
    };
    // A space becomes a plus, so a real plus must become %2B or it would be read back as a space.
    // Encoding goes byte by byte, so "é" gives two groups. The last input is built with its
    // length, because a zero byte would otherwise end it.
    const Case cases[] = {
        {"", ""},
        {"Salt & Pepper", "Salt+%26+Pepper"},
        {"a-b.c_d~e", "a-b.c_d%7Ee"},
        {"100% +x/y?z=1#", "100%25+%2Bx%2Fy%3Fz%3D1%23"},
        {"\u00e9\t\n", "%C3%A9%09%0A"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(query_encode(c.in), c.want) << c.in;
}

// Names come from the market and from other players' contracts; the suggestion
// list must never read one as markup.
TEST(ItemSearchScript, FillsTheListThroughElementPropertiesFromTheTypesRoute) {
    // The script has to be on the page before anything has been searched.
    const std::string html = render_item_search("");
    const size_t a = html.find("<script>"), b = html.find("</script>");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    const std::string script = html.substr(a, b - a);
    // These checks look at the script's text and don't run it, so a change of spelling or spacing
    // fails them even when the behaviour stays the same.
    EXPECT_NE(script.find("fetch('/market/types?q='+encodeURIComponent(box.value)"), std::string::npos);
    EXPECT_NE(script.find("document.createElement('option')"), std::string::npos);
    EXPECT_NE(script.find("o.value="), std::string::npos);
    EXPECT_NE(script.find("},300)"), std::string::npos);
    EXPECT_NE(script.find(".abort()"), std::string::npos);
    // Each of these parses its text as HTML, so a name containing a tag would become an element;
    // setting an option's value keeps it as text.
    for (std::string_view sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write"})
        EXPECT_EQ(script.find(sink), std::string::npos) << sink;
}

}  // namespace
}  // namespace vantrel::app
