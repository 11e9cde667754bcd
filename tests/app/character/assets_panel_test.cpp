/*
 * Renders a pilot's asset list against fake HTTP servers for prices and ESI, then compares the
 * HTML with hand-worked strings. The fixture sets fees, courier rate, type data and a small gate
 * map; a test fills `books`, signs the pilot in and serves the asset pages before it renders.
 * Rendering then queries the fake price server, whose handler looks up `books` per request. The
 * helper functions build both the asset records going in and the table markup expected back, so a
 * change of markup is mostly made in them.
 */
#include "app/character/assets_panel.hpp"

#include "app/character/character_page.hpp"
#include "app/readmodel/prices.hpp"
#include "core/esi/esi_pilot.hpp"
#include "tests/app/character/tabs_fixture.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <map>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

constexpr int64_t kJita = 60003760, kAmarr = 60008494, kRens = 60004588, kDodixie = 60011866;
constexpr int64_t kPlainStation = 60000004;   // no hub, and no name ESI knows

// Records of Fuzzwork's form; figures may come as numbers or as texts.
std::string sell(double min, int orders = 5) {
    // The buy side is 0 with no orders, so a type given only this record has a price for valuing
    // but nobody to sell to. Doubled braces are fmt's escape for literal ones.
    return fmt::format(R"({{"sell":{{"min":{},"orderCount":{}}},"buy":{{"max":0,"orderCount":0}}}})", min, orders);
}

class AssetsPanelTest : public TabsFixture {
protected:
    test::HttpFake fuzzwork;
    // station -> type -> record; a station missing here answers 503.
    std::map<int64_t, std::map<int64_t, std::string>> books;

    // The base fixture goes first because the settings, ESI replies and database rows below build
    // on it. The handler captures `this` and reads `books` at request time, so a test can still
    // fill the books after this has run.
    void SetUp() override {
        TabsFixture::SetUp();
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(2000));
        fuzzwork.on("GET", "/aggregates/", [this](const test::FakeRequest& req) {
            // Cuts one value out of the raw query without percent-decoding it. For the last
            // parameter `find('&')` gives npos, and the huge count that results is clamped by
            // `substr` to the end of the string. A missing parameter gives an empty string.
            auto param = [&](std::string_view name) {
                const std::string key = std::string(name) + "=";
                const size_t at = req.query.find(key);
                if (at == std::string::npos) return std::string();
                return req.query.substr(at + key.size(), req.query.find('&', at) - at - key.size());
            };
            auto book = books.find(std::stoll(param("station")));
            if (book == books.end()) return FakeReply::json(503, "{}");
            json::object out;
            std::string types = param("types");
            for (size_t at = 0; at < types.size();) {
                // The list may be joined by encoded or plain commas; the plain one is tried only
                // when no encoded one is left. With "34%2C35" the first id ends at 2 and the next
                // begins at 5, three characters on.
                size_t end = types.find("%2C", at);
                if (end == std::string::npos) end = types.find(',', at);
                const std::string id = types.substr(at, end == std::string::npos ? std::string::npos : end - at);
                // A type without a record is left out of the object rather than failing the
                // request, so the reply can be 200 and still lack types that were asked for.
                if (auto rec = book->second.find(std::stoll(id)); rec != book->second.end())
                    out[id] = json::parse(rec->second);
                if (end == std::string::npos) break;
                at = end + (types.compare(end, 3, "%2C") == 0 ? 3 : 1);
            }
            return FakeReply::json(200, json::serialize(out));
        });
        esi.reply("GET", "/markets/prices", FakeReply::json(200, "[]"));

        market_types("(34, 'Tritanium', 18, 0.01), (35, 'Pyerite', 18, 0.01), (36, 'Mexallon', 18, 0.01),"
                     " (38, 'Isogen', 18, 0.01), (3001, 'Scourge <Light> Missile', 384, 0.015)");
        // Amarr - mid - Jita through high-sec; Dodixie reaches Jita only through low-sec.
        universe_sql(
            "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.95, NULL), (30002187, 'Amarr', 2, 10000043, 1.0, NULL),"
            " (30000001, 'Mid', 1, 10000002, 0.9, NULL), (30002659, 'Dodixie', 3, 10000032, 0.8, NULL),"
            " (30000002, 'Low', 1, 10000002, 0.3, NULL);"
            "INSERT INTO gates VALUES (30002187, 30000001), (30000001, 30002187), (30000001, 30000142), (30000142, 30000001),"
            " (30002659, 30000002), (30000002, 30002659), (30000002, 30000142), (30000142, 30000002);"
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (36, 'Mexallon', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (38, 'Isogen', 18, 'Mineral', 4, 'Material', NULL, 1, 10000, 1);");
        // Listing an item costs both fees, which leaves 1 - 0.03 - 0.05 = 0.92 of the price.
        // Selling into a buy order costs only the sales tax, which leaves 0.95.
        test::put_raw_setting("trader_fees", R"({"broker_pct":3,"sales_tax_pct":5})");
        // One unit pays the larger of its volume share and its collateral share of a full load,
        // per jump. Tritanium at 6 takes 0.01 / 10,000 = 1e-6 by volume against 6 / 1e9 by value,
        // so two jumps cost 2 per unit. Adding the shares instead would turn the 3.52K expected
        // further down into 3.51K.
        test::put_raw_setting("industry", R"({"per_jump":1000000,"load_m3":10000,"collateral_cap":1e9})");
    }
    void TearDown() override {
        // `books` is declared after `fuzzwork` and so is destroyed before it. Stopping the server
        // here comes ahead of both, while the map its handler reads still exists.
        fuzzwork.stop();
        reset_prices_for_tests();
        TabsFixture::TearDown();
    }
};

// Opens the table and its body, which `section` closes. The fifth column exists only for a place
// that gets advice.
std::string head(bool priced) {
    return fmt::format("<table><thead><tr><th>Item</th><th class=\"num\">Quantity</th><th class=\"num\">Unit</th>"
                       "<th class=\"num\">Value</th>{}</tr></thead><tbody>",
                       priced ? "<th>Sell here or haul</th>" : "");
}
// Texts go in as they are, so a caller passes names already escaped. `advice` is a whole table
// cell, not just its words, and stays empty where the place has no advice column.
std::string item_row(std::string_view item, std::string_view quantity, std::string_view unit, std::string_view value,
                     std::string_view advice = "") {
    return fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>{}</tr>",
                       item, quantity, unit, value, advice);
}
// `note` must bring its own leading space, because an empty note has to leave no gap before the
// closing tag.
std::string section(std::string_view place, std::string_view value, std::string_view note, bool priced,
                    std::string_view rows) {
    return fmt::format("<h3>{} <span class=\"num\">{}</span>{}</h3>{}{}</tbody></table>", place, value, note, head(priced),
                       rows);
}

// `location` may be a station, a structure or the item id of another asset, which is how cargo in
// a ship is expressed. The location type says "station" in each case.
std::string asset(int64_t item, int64_t type, int64_t location, int64_t quantity, bool bpc = false) {
    return fmt::format(R"({{"item_id":{},"type_id":{},"location_id":{},"location_flag":"Hangar",)"
                       R"("location_type":"station","quantity":{},"is_singleton":false,"is_blueprint_copy":{}}})",
                       item, type, location, quantity, bpc);
}

// Covers the places in falling order of value, and a hub that can be priced beside two that
// cannot. Jita is the valuing hub here without any setting for it.
TEST_F(AssetsPanelTest, PlacesByValueWithHaulAdviceAtAnotherHubsStation) {
    books[kJita] = {{34, sell(5)}, {587, sell(500000)}, {3001, sell(100)}, {36, sell(80)}, {38, sell(1, 1)}};
    for (int i = 1; i <= 30; ++i) books[kJita][1000 + i] = sell(1000.0 * i);
    // Tritanium's figures are texts and Pyerite's a number without an order count; both must be
    // read. Pyerite has no Jita record, so it can be sold here but has no value of its own.
    books[kAmarr] = {{34, R"({"buy":{"max":"4.5","orderCount":"3"}})"}, {35, R"({"buy":{"max":12}})"}};   // 36 and 38 left out
    books[kDodixie] = {{34, R"({"buy":{"max":9}})"}};
    // Rens answers 503.

    std::vector<std::string> page1 = {
        asset(1, 587, kJita, 1), asset(2, 3001, 1, 100),   // missiles in the Rifter count at Jita
        asset(3, 34, kJita, 1000), asset(4, 691, kJita, 1, true),
        asset(10, 34, kAmarr, 500), asset(11, 35, kAmarr, 200), asset(12, 36, kAmarr, 10), asset(13, 38, kAmarr, 3),
    };
    // Dodixie's book does answer, unlike Rens's, yet the same note is expected for both: its only
    // gate route to Jita passes a 0.3 system. The Mexallon lies at location 2004, which is shown
    // as asset safety.
    std::vector<std::string> page2 = {
        asset(20, 34, kRens, 10), asset(21, 34, kDodixie, 5), asset(22, 36, 2004, 1), asset(23, 34, test::kLockedStructure, 1),
    };
    for (int i = 1; i <= 30; ++i) page2.push_back(asset(100 + i, 1000 + i, kPlainStation, 1));
    // The string already holds the bracket, so a length above 1 means an item came before and a
    // comma is due.
    auto join = [](const std::vector<std::string>& items) {
        std::string out = "[";
        for (const auto& i : items) out += (out.size() > 1 ? "," : "") + i;
        return out + "]";
    };
    ana_signed_in();
    serve_pages("/assets", {join(page1), join(page2)});

    std::string plain_rows;
    // Types 1030 down to 1006 are the 25 rows a place shows. The five cheapest fold into one row
    // worth 5 + 4 + 3 + 2 + 1 = 15K.
    for (int i = 30; i >= 6; --i) {
        const std::string k = fmt::format("{}.00K", i);
        plain_rows += item_row("type", "1", k, k);
    }
    plain_rows += "<tr><td class=\"muted\">5 more items</td><td></td><td></td><td class=\"num muted\">15.00K</td></tr>";

    // Amarr's figures, with two jumps costing 2 per unit: Tritanium sells for 500 x 4.5 x 0.95 =
    // 2,137.5, or hauls for 500 x (5 x 0.92 - 2) = 1,300. Mexallon hauls for 10 x (80 x 0.92 - 2)
    // = 716. Isogen's haul would lose money and shows as 0, and the tie with 0 here goes to
    // selling here. Unpriced Pyerite comes last but still counts among the 3 better sold here. The
    // blueprint copy appears nowhere, and the places add up to 983,463.
    const std::string want =
        "<p class=\"summary\"><b>983.46K</b> in 7 places, valued at Jita's lowest sell price. <span class=\"muted\">At "
        "another trade hub, each item also shows whether selling there now (into the best buy order) or hauling it to "
        "Jita and listing it nets more, after your fees and the Industry courier rate. Items in ships and containers "
        "count where the ship or container is.</span></p>" +
        section("Jita IV - Moon 4 - Caldari Navy Assembly Plant", "515.00K", "", false,
                item_row("Rifter", "1", "500.00K", "500.00K") +
                    item_row("Scourge &lt;Light&gt; Missile", "100", "100", "10.00K") +
                    item_row("Tritanium", "1,000", "5", "5.00K")) +
        section("Location 60000004", "465.00K", "", false, plain_rows) +
        section("Amarr VIII (Oris) - Emperor Family Academy", "3.30K",
                " <span class=\"muted small\">Amarr hub, 2 high-sec jumps to Jita: 1 worth hauling, 3 better sold here</span>",
                true,
                item_row("Tritanium", "500", "5", "2.50K", "<td class=\"small\"><b>sell here</b> 2.14K vs 1.30K hauled</td>") +
                    item_row("Mexallon", "10", "80", "800", "<td class=\"small\"><b class=\"good\">haul</b> 716 vs 0 here</td>") +
                    item_row("Isogen", "3", "1", "3", "<td class=\"small\"><b>sell here</b> 0 vs 0 hauled</td>") +
                    item_row("Pyerite", "200", "-", "-", "<td class=\"small\"><b>sell here</b> 2.28K vs 0 hauled</td>")) +
        section("Asset safety", "80", "", false, item_row("Mexallon", "1", "80", "80")) +
        section("Location 60004588", "50", " <span class=\"warnc small\">Rens hub: couldn't price it there right now</span>",
                false, item_row("Tritanium", "10", "5", "50")) +
        section("Location 60011866", "25", " <span class=\"warnc small\">Dodixie hub: couldn't price it there right now</span>",
                false, item_row("Tritanium", "5", "5", "25")) +
        section("Structure (no docking access)", "5", "", false, item_row("Tritanium", "1", "5", "5"));
    EXPECT_EQ(render_character_page(kAna, "assets", false), panel("Assets", want));

    // Holds the requests for every station; the loop below picks out Amarr's by its id.
    const auto amarr = fuzzwork.requests_to("GET", "/aggregates/");
    size_t amarr_asks = 0;
    for (const auto& r : amarr)
        if (r.query.find("station=60008494") != std::string::npos) {
            ++amarr_asks;
            // The ids are expected in ascending order with encoded commas, and only those lying at
            // Amarr, not the types of the other places.
            EXPECT_NE(r.query.find("types=34%2C35%2C36%2C38"), std::string::npos) << r.query;
        }
    EXPECT_EQ(amarr_asks, 1u) << "the other hub's records once, for that place's own types";
}

// Swaps the roles: Amarr's sell price now values everything, and Jita becomes the other hub whose
// items get advice.
TEST_F(AssetsPanelTest, WithAmarrChosenItsOwnStationHasNoAdviceAndJitasHas) {
    test::put_raw_setting("market_hub", R"({"station_id":60008494})");
    books[kAmarr] = {{34, sell(6)}};
    books[kJita] = {{34, R"({"buy":{"max":5.6}})"}};
    ana_signed_in();
    serve_pages("/assets", {"[" + asset(1, 34, kAmarr, 100) + "," + asset(2, 34, kJita, 1000) + "]"});
    // Per unit at Jita: here 5.6 x 0.95 = 5.32; haul 6 x 0.92 - 2 jumps x 1M x 1e-6 = 3.52.
    const std::string html = render_character_page(kAna, "assets", false);
    EXPECT_NE(html.find(section("Jita IV - Moon 4 - Caldari Navy Assembly Plant", "6.00K",
                                " <span class=\"muted small\">Jita hub, 2 high-sec jumps to Amarr: 0 worth hauling, 1 better "
                                "sold here</span>",
                                true,
                                item_row("Tritanium", "1,000", "6", "6.00K",
                                         "<td class=\"small\"><b>sell here</b> 5.32K vs 3.52K hauled</td>"))),
              std::string::npos)
        << html;
    // The valuing hub's own station has neither a note nor a fifth column, as hauling from it to
    // itself means nothing.
    EXPECT_NE(html.find(section("Amarr VIII (Oris) - Emperor Family Academy", "600", "", false,
                                item_row("Tritanium", "100", "6", "600"))),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("valued at Amarr's lowest sell price."), std::string::npos);
}

// 27 types lie at Jita, two more than are shown. The heading's value covers them all, 6K + 351K =
// 357K, while its counts cover just the 25 judged.
TEST_F(AssetsPanelTest, APricedPlaceJudgesOnlyItsFirst25Items) {
    test::put_raw_setting("market_hub", R"({"station_id":60008494})");
    books[kAmarr] = {{34, sell(6)}};
    // An empty book differs from a missing one: it answers 200 with no records, so the place is
    // priced and selling there nets 0. Without this entry the server would answer 503.
    books[kJita] = {};   // answers, but has no buy order for any of them
    std::string reply = "[" + asset(1, 34, kJita, 1000);
    for (int i = 1; i <= 26; ++i) {
        books[kAmarr][1000 + i] = sell(1000.0 * i);
        reply += "," + asset(1 + i, 1000 + i, kJita, 1);
    }
    reply += "]";
    ana_signed_in();
    serve_pages("/assets", {reply});
    const std::string html = render_character_page(kAna, "assets", false);
    // Tritanium's 6.00K ties with type 1006 and goes first by its lower id; 1002 and 1001 are left over.
    // Courier per unit: 2 jumps x 1M x the collateral share (6,000 / 1e9), so 1006 hauls 0.92 x 6,000 - 12.
    EXPECT_NE(html.find("<h3>Jita IV - Moon 4 - Caldari Navy Assembly Plant <span class=\"num\">357.00K</span> <span "
                        "class=\"muted small\">Jita hub, 2 high-sec jumps to Amarr: 25 worth hauling, 0 better sold "
                        "here</span></h3>"),
              std::string::npos)
        << html;
    // Searching for the two rows joined together also proves that nothing stands between them,
    // which pins the order of the tie.
    EXPECT_NE(html.find(item_row("Tritanium", "1,000", "6", "6.00K",
                                 "<td class=\"small\"><b class=\"good\">haul</b> 3.52K vs 0 here</td>") +
                        item_row("type", "1", "6.00K", "6.00K",
                                 "<td class=\"small\"><b class=\"good\">haul</b> 5.51K vs 0 here</td>")),
              std::string::npos)
        << html;
    // In a priced place the leftover row needs a fifth, empty cell to match the header.
    EXPECT_TRUE(html.ends_with("<tr><td class=\"muted\">2 more items</td><td></td><td></td><td class=\"num muted\">3.00K</td>"
                               "<td></td></tr></tbody></table></div></section>"))
        << html;
}

// Calls the panel directly with replies that hold nothing to show: an empty list, an object
// instead of a list, only a blueprint copy, and a type id sent as text.
TEST_F(AssetsPanelTest, NoPlaceIsNoAssets) {
    auto client = core::esi_client_public();
    ASSERT_TRUE(client);
    for (std::string_view reply : {"[]", R"({"assets":[]})", R"([{"item_id":1,"type_id":691,"location_id":60003760,"is_blueprint_copy":true}])",
                                   R"([{"item_id":1,"type_id":"34","location_id":60003760}])"})
        EXPECT_EQ(render_assets_panel(*client, json::parse(reply)), "<p class=\"muted\">No assets.</p>") << reply;
    // With nothing to value, no price may be asked for.
    EXPECT_TRUE(fuzzwork.requests().empty());
}

}  // namespace
}  // namespace vantrel::app
