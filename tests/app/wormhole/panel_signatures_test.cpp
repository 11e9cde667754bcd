/*
 * Checks the signature table of a system: each row's code form, destination, tie buttons and
 * bookmark name, the choice of the way-out hole, and the worth of gas sites. Expected rows are put
 * together by the helpers from the same parts the table has, so a case states just what differs.
 * rows() renders for kHere with the fixed links() below, while the map, the way-out hole and the
 * gas values are passed in and can be left out. The gas tests add installed type names, a Library
 * index and a price reply, since gas_values needs all three.
 */
#include "app/wormhole/panel_signatures.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/app/wormhole/panel_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

// The two forms a row may hold, as the table writes them.
std::string code_form(std::string_view id, std::string_view code, std::string_view about = "") {
    // The Library link, where there is one, sits in the same cell right behind the form, so it is
    // passed in ready made with its leading space.
    return fmt::format(
        R"(<form method="post" action="/map/sigs" class="inline"><input type="hidden" name="system" value="31000356"><input type="hidden" name="action" value="code"><input type="hidden" name="sig_id" value="{}"><input name="code" value="{}" size="6" maxlength="16" placeholder="B274" title="Wormhole code from Show Info"><button class="mini">Save</button></form>{})",
        id, code, about);
}
// The markup starts with a space, so several buttons can simply be joined. The ends a and b keep
// the order of the link itself, because together they tell which hole the signature is being tied
// to.
std::string tie_form(int64_t a, int64_t b, std::string_view id, std::string_view to) {
    return fmt::format(
        R"( <form method="post" action="/map/link" class="inline"><input type="hidden" name="a" value="{}"><input type="hidden" name="b" value="{}"><input type="hidden" name="action" value="sig"><input type="hidden" name="system" value="31000356"><input type="hidden" name="sig_id" value="{}"><button class="mini ghost" title="This signature is the hole to {}">Hole to {}</button></form>)",
        a, b, id, to, to);
}
std::string row(std::string_view row_class, std::string_view id, std::string_view group, std::string_view name,
                std::string_view code, std::string_view leads_to, std::string_view ties, std::string_view bookmark) {
    // The bookmark goes in twice, once to read and once as the text that the button copies; the
    // two must be the same.
    return fmt::format(
        R"(<tr{}><td class="nw">{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}{}</td><td><code>{}</code> <button type="button" class="mini ghost" data-copy="{}" title="Copy, then paste it as the bookmark's name in game">Copy</button></td></tr>)",
        row_class, id, group, name, code, leads_to, ties, bookmark, bookmark);
}

// The fixed values are a signal of 50 and an empty text after the code; no test here varies them.
wh::Sig sig(std::string id, std::string group, std::string name = "", std::string code = "", bool missing = false) {
    return {std::move(id), std::move(group), std::move(name), 50, std::move(code), "", missing};
}

class PanelSignaturesTest : public test::PanelHome {
protected:
    // Built in memory and handed over as a pointer, so a test can pass nullptr to stand for a star
    // map that isn't loaded.
    wh::UniverseMap map = map_fixture().build();
    static constexpr int64_t kUnknown = 31009999;   // not on the map

    // Here to Perimeter at ABC-100 (end of life), Here to Deep and Here to an
    // unknown system without a signature on this side, Perimeter to Jita.
    std::vector<wh::Link> links() const {
        // kHere is the second end of this link, so its own signature is sig_b, and ZZZ-999 belongs
        // to Perimeter. In the next two links kHere is the first end, so both directions are
        // covered.
        wh::Link out = test::hole(kPerimeter, kHere, kT);
        out.sig_b = "ABC-100";
        out.sig_a = "ZZZ-999";
        out.eol_at = kT - 60;
        wh::Link deep = test::hole(kHere, kDeep, kT);
        // A signature on the far side alone does not tie the hole here, so this link still has to
        // offer a button.
        deep.sig_b = "QQQ-111";   // Deep's side
        // The last link does not touch kHere at all and must never produce a button in its rows.
        return {out, deep, test::hole(kHere, kUnknown, kT), test::hole(kJita, kPerimeter, kT)};
    }
    std::string rows(const std::vector<wh::Sig>& sigs, const wh::UniverseMap* m,
                     const std::optional<WayOutHole>& hole = std::nullopt, const GasValues& gas = {}) const {
        return render_signature_rows(kHere, sigs, m, links(), hole, gas);
    }
};

TEST_F(PanelSignaturesTest, EachRowShowsItsTieCodeLeadsToAndBookmark) {
    // lookup knows B274 alone, so the rows with O477 or K162 get no "About" link. link_or_text
    // wraps even an empty name, which is where the empty links in the expected rows come from.
    set_library_links({.lookup = [](std::string_view section, std::string_view name) -> std::optional<std::string> {
                           if (section == "wh" && name == "B274") return "/library/wh/B274";
                           return std::nullopt;
                       },
                       .link_or_text = [](std::string_view section, std::string_view label) {
                           return fmt::format("<a href=\"/library/{}\">{}</a>", section, label);
                       }});
    const std::string about = R"( <a class="small" href="/library/wh/B274" title="This wormhole in the Library">About</a>)";
    // One button for each of the two holes without a signature on this side. The unknown system is
    // not on the map, so its button shows the id in place of a name.
    const std::string untied_ties =
        tie_form(kHere, kDeep, "DEF-200", "J114342") + tie_form(kHere, kUnknown, "DEF-200", "31009999");
    struct Case {
        const char* what;
        wh::Sig sig;
        std::string want;
    };
    // The bookmark follows what is known. A tied hole takes the class of the far system (".HS"),
    // an untied one the class its code leads to (O477 gives ".C3"), and a bare "." remains when
    // neither tells. Other rows join the first part of the id with the kind of site, as in "JKL
    // Data", or with "?" while unscanned. K162 has no target class in the map fixture, hence
    // "unknown (exit side)".
    const Case cases[] = {
        {"tied: where it leads; a hole of the way out would name itself by the way out", sig("ABC-100", "Wormhole", "", "B274"),
         row("", "ABC-100", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("ABC-100", "B274", about),
             "Perimeter (High-sec)", "", ".HS")},
        {"untied: a button for each hole here without a signature on this side", sig("DEF-200", "Wormhole"),
         row("", "DEF-200", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("DEF-200", ""), "",
             untied_ties, ".")},
        {"untied with a code: its class leads", sig("DEF-200", "Wormhole", "", "O477"),
         row("", "DEF-200", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("DEF-200", "O477"), "C3",
             untied_ties, ".C3")},
        {"unscanned: a code form, no tie buttons", sig("GHI-300", ""),
         row("", "GHI-300", "", R"(<a href="/library/sites"></a>)", code_form("GHI-300", ""), "", "", "GHI ?")},
        {"a data site has no code form", sig("JKL-400", "Data Site", "Unsecured Perimeter Amplifier"),
         row("", "JKL-400", "Data Site", R"(<a href="/library/sites">Unsecured Perimeter Amplifier</a>)", "", "", "",
             "JKL Data")},
        {"until a code is saved on it", sig("JKL-400", "Data Site", "", "K162"),
         row("", "JKL-400", "Data Site", R"(<a href="/library/sites"></a>)", code_form("JKL-400", "K162"),
             "unknown (exit side)", "", ".")},
        {"missing: muted, plain name", sig("MNO-500", "Wormhole", "Unstable <Wormhole>", "", true),
         row(R"( class="muted")", "MNO-500", "Wormhole", "Unstable &lt;Wormhole&gt; · not in last paste",
             code_form("MNO-500", ""), "",
             tie_form(kHere, kDeep, "MNO-500", "J114342") + tie_form(kHere, kUnknown, "MNO-500", "31009999"), ".")},
    };
    for (const Case& c : cases) EXPECT_EQ(rows({c.sig}, &map), c.want) << c.what;

    // The name worked out for the way out replaces ".HS" in the bookmark, while the rest of the
    // row stays as in the first case.
    EXPECT_EQ(rows({cases[0].sig}, &map, WayOutHole{"ABC-100", "*1 HS EOL"}),
              row("", "ABC-100", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("ABC-100", "B274", about),
                  "Perimeter (High-sec)", "", "*1 HS EOL"))
        << "the way-out hole's own name";
    // The "About" link survives because it comes from the Library, not from the map. The tie to
    // ABC-100 still holds too, so no tie buttons appear although the destination is blank.
    EXPECT_EQ(rows({cases[0].sig}, nullptr),
              row("", "ABC-100", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("ABC-100", "B274", about),
                  "", "", "."))
        << "without the map: no class, no leads-to";
    EXPECT_EQ(rows({sig("DEF-200", "Wormhole")}, nullptr),
              row("", "DEF-200", "Wormhole", R"(<a href="/library/sites"></a>)", code_form("DEF-200", ""), "",
                  tie_form(kHere, kDeep, "DEF-200", "31000881") + tie_form(kHere, kUnknown, "DEF-200", "31009999"), "."))
        << "tie buttons name the other end by id";
}

// The button to forget missing signatures is offered as soon as one row is marked missing; with
// none marked, nothing is rendered.
TEST_F(PanelSignaturesTest, NoSignaturesIsOneRowAndRemoveMissingNeedsAMissingRow) {
    EXPECT_EQ(rows({}, &map), kNoSignaturesRow);
    EXPECT_EQ(render_remove_missing(kHere, std::vector<wh::Sig>{sig("ABC-100", "Wormhole")}), "");
    EXPECT_EQ(render_remove_missing(kHere, std::vector<wh::Sig>{sig("ABC-100", "Wormhole"), sig("B-1", "", "", "", true)}),
              R"(<form method="post" action="/map/sigs" class="inline"><input type="hidden" name="system" value="31000356"><input type="hidden" name="action" value="remove_missing"><button class="btn sm" title="Forget the signatures your last full paste didn't include">Remove missing</button></form>)");
}

TEST_F(PanelSignaturesTest, TheWayOutHoleIsTheSignatureOnThisSideOfTheFirstHop) {
    const PanelWayOut way = panel_way_out(kHere, links(), kT, map);
    // The first hop out of kHere is the link to Perimeter. The result takes kHere's own signature,
    // ABC-100, not ZZZ-999, and the name ends in EOL because that link has its end-of-life time
    // set.
    EXPECT_EQ(way_out_hole(kHere, way, links()), (WayOutHole{"ABC-100", "*1 HS EOL"}));
    std::vector<wh::Link> unsigned_links = links();
    // The route out is unchanged, but without a signature on this side there is no row to put its
    // name on.
    unsigned_links[0].sig_b.clear();
    EXPECT_EQ(way_out_hole(kHere, panel_way_out(kHere, unsigned_links, kT, map), unsigned_links), std::nullopt);
    EXPECT_EQ(way_out_hole(kPerimeter, panel_way_out(kPerimeter, links(), kT, map), links()), std::nullopt)
        << "k-space has no way out";
}

class PanelGasTest : public PanelSignaturesTest {
protected:
    static constexpr int64_t kC50 = 30370, kC60 = 30371, kC28 = 30375;

    void SetUp() override {
        PanelSignaturesTest::SetUp();
        // These rows are how a gas name from the Library becomes the type id that prices are asked
        // by. "Mystery Gas" is left out on purpose.
        install_map(
            "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
            " VALUES (30370, 'Fullerite-C50', 711, 'Harvestable Cloud', 2, 'Celestial', 1, 1, 1),"
            " (30371, 'Fullerite-C60', 711, 'Harvestable Cloud', 2, 'Celestial', 1, 1, 1),"
            " (30375, 'Fullerite-C28', 711, 'Harvestable Cloud', 2, 'Celestial', 1, 1, 1);");
        // Setting index_lookup alone leaves the other Library functions unset, so site names in
        // these tests appear as plain text without a link.
        set_library_links({.index_lookup = [](std::string_view site) -> std::optional<std::vector<SiteGas>> {
            if (site == "Barren Perimeter Reservoir")
                return std::vector<SiteGas>{{3000, "Fullerite-C50"}, {1500, "Fullerite-C60"}, {100, "Mystery Gas"}};
            if (site == "Minor Perimeter Reservoir") return std::vector<SiteGas>{{5000, "Fullerite-C28"}};
            return std::nullopt;
        }});
        // The prices come once as a string and once as a number, and both must be understood. The
        // third gas has a buy price but no sell price, which must not be taken as its worth.
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) {
            return FakeReply::json(200, R"({"30370": {"sell": {"min": "2000"}}, "30371": {"sell": {"min": 4233.34}},
                                            "30375": {"buy": {"max": "9000"}}})");
        });
    }
};

TEST_F(PanelGasTest, AGasSiteIsWorthItsGasesAtTheHubsLowestAsk) {
    // The five cover a priced site, one whose gas has no sell price, one the index doesn't know, a
    // relic site under a gas site's name, and a missing signature. Values are kept by site name,
    // so the first and last share one entry.
    const std::vector<wh::Sig> sigs{sig("AAA-100", "Gas Site", "Barren Perimeter Reservoir"),
                                    sig("BBB-200", "Gas Site", "Minor Perimeter Reservoir"),
                                    sig("CCC-300", "Gas Site", "Sizeable Perimeter Reservoir"),
                                    sig("DDD-400", "Relic Site", "Barren Perimeter Reservoir"),
                                    sig("EEE-500", "Gas Site", "Barren Perimeter Reservoir", "", true)};
    const GasValues gas = gas_values(sigs);
    // 3000 × 2000 + 1500 × 4233.34 = 12,350,010. The gas without a known type adds nothing to the
    // sum but is still listed in the text.
    EXPECT_EQ(gas, (GasValues{{"Barren Perimeter Reservoir",
                               {3000 * 2000 + 1500 * 4233.34,
                                "3,000 Fullerite-C50, 1,500 Fullerite-C60, 100 Mystery Gas at Jita's lowest ask (EVE "
                                "University wiki)"}}}))
        << "a site whose gases have no sell price has no worth";
    // The gases of all the sites go out in a single request, not one for each site.
    ASSERT_EQ(fuzzwork.requests().size(), 1u);
    EXPECT_EQ(fuzzwork.requests()[0].query, "station=60003760&types=30370%2C30371%2C30375")
        << "a gas the static data doesn't know is not asked for";

    // 12,350,010 is shortened to 12.35M. The missing row gets no worth chip although its site name
    // has a value in the table, and the apostrophe in the title is escaped.
    EXPECT_EQ(rows({sigs[0], sigs[1], sigs[4]}, &map, std::nullopt, gas),
              row("", "AAA-100", "Gas Site",
                  R"x(Barren Perimeter Reservoir <span class="chip" title="3,000 Fullerite-C50, 1,500 Fullerite-C60, 100 Mystery Gas at Jita&#39;s lowest ask (EVE University wiki)">≈ 12.35M gas</span>)x",
                  "", "", "", "AAA Gas") +
                  row("", "BBB-200", "Gas Site", "Minor Perimeter Reservoir", "", "", "", "BBB Gas") +
                  row(R"( class="muted")", "EEE-500", "Gas Site", "Barren Perimeter Reservoir · not in last paste", "",
                      "", "", "EEE Gas"));
}

TEST_F(PanelGasTest, WithoutPricesOrStaticDataNoSiteHasAWorth) {
    const std::vector<wh::Sig> sigs{sig("AAA-100", "Gas Site", "Barren Perimeter Reservoir")};
    // This replaces the answer from SetUp. A failed price request leaves the result empty, without
    // an error for the caller.
    fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) { return FakeReply::text(503, "down"); });
    EXPECT_EQ(gas_values(sigs), GasValues{});

    std::filesystem::remove(core::universe_db_path());
    // The log still holds the request that got the 503. It is cleared so that the next check sees
    // just what happens without static data: no type ids, hence nothing to ask for.
    fuzzwork.clear_log();
    EXPECT_EQ(gas_values(sigs), GasValues{});
    EXPECT_TRUE(fuzzwork.requests().empty());

    // With index_lookup unset there is no list of gases for any site, and the result must again be
    // empty.
    set_library_links({});
    EXPECT_EQ(gas_values(sigs), GasValues{}) << "the Library not loaded";
}

}  // namespace
}  // namespace vantrel::app
