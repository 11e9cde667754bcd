/*
 * Checks what the wormhole panel tells a pilot about leaving a chain: how long a hole has left,
 * how much mass it has taken, whether the ship here fits, and which trade hubs the exit leads to.
 * The first tests call the small text helpers with hand-built links and mass records. The fixture
 * tests then pass one chain through panel_way_out and render_out_line, or through
 * render_hub_routes, and compare the HTML as a whole string, so a changed attribute or space fails
 * them. Time is passed in as a number, which keeps the hours left the same on each run.
 */
#include "app/wormhole/panel_way_out.hpp"

#include "tests/app/wormhole/panel_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

// Seconds, like the other times here, so hours are multiplied by 3600 before they are added or
// taken away.
constexpr double kNow = 1'750'000'000;

// A hole first seen so that `hours` of its day are left at kNow.
wh::Link hole_with(double hours) {
    // With 12 hours left the hole was first seen at kNow - 86400 + 43200, which is 12 hours before
    // kNow. A negative value puts the first sighting more than a day back, so the hole has
    // expired.
    wh::Link l = test::hole(30000144, 31000356, kNow - 86400 + hours * 3600);
    return l;
}

TEST(PanelWayOut, TimeLeftIsWholeHoursFromTenOneDecimalBelowAndColouredByRisk) {
    struct Case {
        const char* what;
        wh::Link link;
        HoleTime want;
    };
    // Seen just now, this hole would have 24 hours by age. The end of life mark from 3 hours ago
    // leaves 1 hour, so the expected 1.0h shows that the mark overrides the age.
    wh::Link eol = test::hole(30000144, 31000356, kNow);
    eol.eol_at = kNow - 3 * 3600;
    wh::Link critical = hole_with(12), reduced = hole_with(12), collapsed = hole_with(12);
    critical.critical = true;
    reduced.reduced = true;
    // The collapsed state is carried in the link's note, while critical and reduced have flags of
    // their own. All three keep 12 hours, so any colour they get comes from the state and not from
    // the time.
    collapsed.note = std::string(wh::kProbablyCollapsedNote);
    wh::Link nan = hole_with(12);
    // A first sighting that is not a number must not leak into the text: the result is 0h without
    // a colour, unlike an expired hole, which is 0h in the bad colour.
    nan.first_seen = std::nan("");
    // The format is chosen from the unrounded hours. 9.96 is below ten, so it gets one decimal and
    // prints as 10.0h, while exactly 10 prints as 10h. For colour, 4 hours is still plain, 2.54 is
    // a warning and 0.5 is bad.
    const Case cases[] = {
        {"12 h", hole_with(12), {"12h", ""}},
        {"10 h", hole_with(10), {"10h", ""}},
        {"9.96 h", hole_with(9.96), {"10.0h", ""}},
        {"4 h", hole_with(4), {"4.0h", ""}},
        {"2.54 h", hole_with(2.54), {"2.5h", "warn"}},
        {"half an hour", hole_with(0.5), {"0.5h", "bad"}},
        {"expired", hole_with(-2), {"0h", "bad"}},
        {"end of life set 3 h ago, a day of life left", eol, {"1.0h", "warn"}},
        {"critical", critical, {"12h", "bad"}},
        {"reduced", reduced, {"12h", "warn"}},
        {"probably collapsed", collapsed, {"12h", "bad"}},
        {"no number", nan, {"0h", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(hole_time_left(c.link, kNow), c.want) << c.what;
}

TEST(PanelWayOut, MassTextShowsUseAgainstTheHolesTotalAndTheFitOfTheShip) {
    struct Case {
        const char* what;
        std::optional<wh::LinkMass> record;
        std::string want;
    };
    // A record holds the jumps, the hull mass that went through, the hole's total and its largest
    // ship, the last two optional. The share used picks the colour: 1.2 of 2 billion kg is 60% and
    // warns, 1.8 is 90% and is bad, 0.99 is 49.5% and stays plain. With no jumps there is no text,
    // even when the total is known.
    const Case cases[] = {
        {"no record", std::nullopt, ""},
        {"no jump", wh::LinkMass{0, 0, 2e9, 3e8}, ""},
        {"hulls unknown", wh::LinkMass{3, 0, std::nullopt, std::nullopt},
         R"( <span class="muted" title="Hull mass isn't loaded yet">3 jump(s)</span>)"},
        {"half used", wh::LinkMass{2, 1.2e9, 2e9, 3e8},
         R"( <span class="badge warn" title="2 jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: 300M kg.">1,200M / 2,000M kg</span>)"},
        {"nine tenths used", wh::LinkMass{2, 1.8e9, 2e9, 3e8},
         R"( <span class="badge bad" title="2 jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: 300M kg.">1,800M / 2,000M kg</span>)"},
        {"under half, no limit known", wh::LinkMass{1, 9.9e8, 2e9, std::nullopt},
         R"( <span title="1 jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: — kg.">990M / 2,000M kg</span>)"},
        {"total known, hulls not", wh::LinkMass{1, 0, 2e9, 3e8},
         R"( <span title="1 jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: 300M kg.">0M / 2,000M kg</span>)"},
        {"no code", wh::LinkMass{4, 5e8, std::nullopt, std::nullopt},
         R"( <span class="muted" title="4 jump(s). Type the hole's code to see its total mass">500M kg</span>)"},
    };
    // The helper takes a pointer, and null stands for a link without a record. The pointer leads
    // into the case itself, which outlives the call.
    for (const Case& c : cases) EXPECT_EQ(hole_mass_text(c.record ? &*c.record : nullptr), c.want) << c.what;

    // The ampersand in the pilot's name must come out as &amp; in both badges, because the name
    // goes into HTML.
    const PanelShip tengu{"Ann & Co", "Tengu", 1.8e8};
    // The ship weighs 180M kg, so it fits under 375M and is over 62M. An unknown limit and a limit
    // of zero both mean there is nothing to compare with, and then no badge is shown.
    const wh::LinkMass big{1, 0, 3e9, 3.75e8}, small{1, 0, 1e9, 6.2e7}, unknown{1, 0, 1e9, std::nullopt},
        zero{1, 0, 1e9, 0};
    EXPECT_EQ(hole_fit_badge(&big, tengu), R"( <span class="badge good">Ann &amp; Co's Tengu fits</span>)");
    EXPECT_EQ(hole_fit_badge(&small, tengu),
              R"( <span class="badge bad">Ann &amp; Co's Tengu is over this hole (max 62M)</span>)");
    EXPECT_EQ(hole_fit_badge(&unknown, tengu), "");
    EXPECT_EQ(hole_fit_badge(&zero, tengu), "");
    // A ship of mass 0 would pass any limit, so it gets no badge instead of a false promise that
    // it fits.
    EXPECT_EQ(hole_fit_badge(&big, PanelShip{"Ann", "Tengu", 0}), "") << "ESI gave no mass";
    EXPECT_EQ(hole_fit_badge(&big, std::nullopt), "");
    EXPECT_EQ(hole_fit_badge(nullptr, tengu), "");
}

// Holds the chain and map that the panel tests share. Each test takes its own copy of the chain,
// so it can change a link without touching the others.
class PanelWayOutTest : public test::PanelHome {
protected:
    // Default member initialisers see the whole class, so kLonely can be used here though it is
    // declared below.
    wh::UniverseMap map = map_fixture().low_sec(kLonely, "Lonely").build();
    static constexpr int64_t kLonely = 30000300;   // low-sec without gates

    // Here to Perimeter (the exit), Here to Deep.
    std::vector<wh::Link> chain() const {
        // Perimeter is end a and Here is end b, so the signature seen from Here goes in sig_b. The
        // hole is 12 hours old, which gives the 12h in the expected line.
        wh::Link out = test::hole(kPerimeter, kHere, kT - 12 * 3600);
        out.sig_b = "ABC-100";
        out.code = "B274";
        return {out, test::hole(kHere, kDeep, kT - 600)};
    }
    // Works out the way out first and then renders it from the same links, time and map, so the
    // two steps can't disagree. The defaults stand for no ship, no mass records and a pilot in
    // Here.
    std::string out_line(const std::vector<wh::Link>& links, const std::optional<PanelShip>& ship = std::nullopt,
                         const wh::LinkMasses& masses = {}, int64_t system = kHere) const {
        return render_out_line(system, panel_way_out(system, links, kT, map), links, kT, map, ship, masses);
    }
};

TEST_F(PanelWayOutTest, ThePilotNotInACapsuleComesFirstThenByName) {
    esi.reply("GET", "/universe/types/587", FakeReply::json(200, R"({"name":"Rifter","mass":1067000})"));
    // The mass is text instead of a number. The type must still be usable by name, with a mass of
    // 0.
    esi.reply("GET", "/universe/types/648", FakeReply::json(200, R"({"name":"Badger","mass":"heavy"})"));
    esi.reply("GET", "/universe/types/670", FakeReply::json(200, R"({"name":"Capsule","mass":32000})"));
    EXPECT_EQ(ship_in_system(kHere), std::nullopt) << "no tracker yet";

    pilot(1, "Aaron", kHere, kCapsule);
    EXPECT_EQ(ship_in_system(kHere), (PanelShip{"Aaron", "Capsule", 32000})) << "a capsule when nothing else";
    // Both share a system and neither is in a capsule, so only the name decides. Upper case Z
    // sorts before lower case z by byte value, although zed was added first.
    pilot(2, "zed", kHere, 648);
    pilot(3, "Zed", kHere, kRifter);
    pilot(4, "Abe", kPerimeter, kRifter);   // elsewhere
    // Abby would sort ahead of Zed, so the result below also shows that a pilot with an unknown
    // ship is passed over.
    pilot(5, "Abby", kHere, 0);             // ship unknown
    EXPECT_EQ(ship_in_system(kHere), (PanelShip{"Zed", "Rifter", 1067000})) << "capital Z before z in byte order";

    // Using id 3 again moves Zed away, which leaves zed as the first pilot here outside a capsule.
    pilot(3, "Zed", kPerimeter, kRifter);
    EXPECT_EQ(ship_in_system(kHere), (PanelShip{"zed", "Badger", 0})) << "a mass that is no number is 0";
    EXPECT_EQ(esi.count("GET", "/universe/types/648"), 1u);
    EXPECT_EQ(ship_in_system(kHere), (PanelShip{"zed", "Badger", 0}));
    EXPECT_EQ(esi.count("GET", "/universe/types/648"), 1u) << "the static store keeps the type";

    // Aaron is still here in his capsule, yet the result is empty: a type without a name does not
    // make the search fall back to the next pilot.
    esi.reply("GET", "/universe/types/11129", FakeReply::json(200, R"({"mass":1e6})"));
    pilot(2, "zed", kHere, 11129);
    EXPECT_EQ(ship_in_system(kHere), std::nullopt) << "no name in the reply";
}

TEST_F(PanelWayOutTest, TheOutLineNamesTheFirstHoleWithItsStateMassFitAndButtons) {
    std::vector<wh::Link> links = chain();
    links[0].critical = true;
    // The unconfirmed kind brings the Confirm button into the form.
    links[0].kind = std::string(wh::kUnconfirmedKind);
    // The key names the ends in the link's own order, Perimeter and then Here, so the record is
    // found for this hole.
    const wh::LinkMasses masses{{{kPerimeter, kHere}, {2, 1.2e9, 2e9, 3e8}}};
    EXPECT_EQ(out_line(links, PanelShip{"Ann", "Tengu", 1.8e8}, masses),
              R"(<p class="home">Out <button type="button" class="mini" data-copy="*1 HS crit" title="Copy this onto the hole to Perimeter">*1 HS crit</button> <span class="muted">hole to Perimeter</span> <span class="bad">12h</span> <span class="badge bad">critical</span> <span class="badge warn" title="2 jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: 300M kg.">1,200M / 2,000M kg</span> <span class="badge good">Ann's Tengu fits</span> <form method="post" action="/map/link"><input type="hidden" name="a" value="30000144"><input type="hidden" name="b" value="31000356"><input type="hidden" name="system" value="31000356"><button class="mini ghost" name="action" value="confirm">Confirm</button><button class="mini ghost" name="action" value="eol">EOL</button><button class="mini" name="action" value="crit" title="Show Info: critically disrupted">Crit</button><button class="mini ghost" name="action" value="reduced">Reduced</button><button class="mini ghost" name="action" value="fresh">Fresh</button><button class="mini ghost" name="action" value="delete" data-confirm="Delete this link?">Delete</button></form></p><p class="muted small">Copy that name onto the hole to Perimeter. Warp to the * bookmark and jump. The number is how many jumps are left.</p>)");

    // The mass buttons of the other two states, between EOL and Delete.
    auto buttons = [&](const wh::Link& first) {
        // Puts the given link in place of the chain's first one, renders the line and cuts out the
        // text between the EOL and Delete buttons. This way the two cases below don't depend on
        // the rest of the line.
        std::vector<wh::Link> l = chain();
        l[0] = first;
        const std::string line = out_line(l);
        const std::string from = R"(value="eol">EOL</button>)", to = R"(<button class="mini ghost" name="action" value="delete")";
        const size_t a = line.find(from) + from.size();
        return line.substr(a, line.find(to) - a);
    };
    wh::Link reduced = chain()[0];
    reduced.reduced = true;
    EXPECT_EQ(buttons(reduced),
              R"(<button class="mini ghost" name="action" value="crit">Crit</button><button class="mini" name="action" value="reduced" title="Show Info: stability reduced">Reduced</button><button class="mini ghost" name="action" value="fresh">Fresh</button>)");
    // A hole with neither flag has no Fresh button, as there is no state to take back, and neither
    // mass button is highlighted.
    EXPECT_EQ(buttons(chain()[0]),
              R"(<button class="mini ghost" name="action" value="crit" title="Show Info: critically disrupted">Crit</button><button class="mini ghost" name="action" value="reduced" title="Show Info: stability reduced">Reduced</button>)");
}

TEST_F(PanelWayOutTest, TheExitSaysItIsKspaceAndSystemsOutsideAChainHaveNoLine) {
    EXPECT_EQ(out_line(chain(), std::nullopt, {}, kPerimeter), kThisIsKspaceText);
    EXPECT_EQ(out_line(chain(), std::nullopt, {}, kJita), "") << "in no chain";
    // Without k-space the chain keeps its root, here: that is no exit.
    const std::vector<wh::Link> no_exit{test::hole(kHere, kDeep, kT)};
    // Checked first, because the empty line below means something only if the chain really has a
    // root and that root is Here.
    ASSERT_EQ(panel_way_out(kHere, no_exit, kT, map).chain->root, kHere);
    EXPECT_EQ(out_line(no_exit), "");

    // Lonely, low-sec, is a worse exit than high-sec Perimeter, which stays the root.
    std::vector<wh::Link> two = chain();
    // Joins a second known-space system to the same chain, so the two ends have to be ranked.
    two.push_back(test::hole(kLonely, kDeep, kT));
    EXPECT_EQ(out_line(two, std::nullopt, {}, kLonely), "") << "low-sec is the worse exit";
    EXPECT_EQ(out_line(two, std::nullopt, {}, kPerimeter), kThisIsKspaceText);
}

TEST_F(PanelWayOutTest, RoutesLeadFromTheChainsExitToEachHubItReaches) {
    EXPECT_EQ(render_hub_routes(kHere, {}, kT, map, std::nullopt, {}), kNoKspaceExitText) << "a system alone";
    const std::vector<wh::Link> deep_only{test::hole(kHere, kDeep, kT)};
    EXPECT_EQ(render_hub_routes(kHere, deep_only, kT, map, std::nullopt, {}), kNoKspaceExitText);
    // Lonely is an exit but has no gates, so the text differs from the one for a chain with no
    // exit at all.
    const std::vector<wh::Link> lonely{test::hole(kLonely, kHere, kT)};
    EXPECT_EQ(render_hub_routes(kHere, lonely, kT, map, std::nullopt, {}), kNoHubRouteText);

    const std::string tail =
        R"(</tbody></table><p class="muted small">A clean path skips end of life, critical, collapsed, and a hole the ship in this system cannot take. Jump the chain yourself. Set destination is the main character's client, so the gates are ready after you come out.</p>)";
    const std::string head =
        R"(<table class="routes"><thead><tr><th>To</th><th>Via</th><th class="num">Holes</th><th class="num">Gates</th><th></th></tr></thead><tbody>)";
    // Builds the one table row that changes between cases. Gates stay at 1, since Perimeter is
    // next to Jita and the gates are counted from the exit, wherever in the chain the pilot is.
    auto row = [](std::string_view via, int holes, std::string_view warning) {
        return fmt::format(
            R"(<tr><td>Jita</td><td>{}</td><td class="num">{}</td><td class="num">1</td><td>{}<form method="post" action="/bookmarks/go" class="inline"><input type="hidden" name="location_id" value="60003760"><input type="hidden" name="mode" value="destination"><button class="btn sm">Set destination</button></form></td></tr>)",
            via, holes, warning);
    };
    EXPECT_EQ(render_hub_routes(kHere, chain(), kT, map, std::nullopt, {}), head + row("Perimeter", 1, "") + tail);
    // Seen from the exit itself there is no hole to jump, so the row says here and 0 holes.
    EXPECT_EQ(render_hub_routes(kPerimeter, chain(), kT, map, std::nullopt, {}), head + row("here", 0, "") + tail);

    // A battleship through a hole that lets 300M through: the route stays, with its warning.
    const wh::LinkMasses masses{{{kPerimeter, kHere}, {0, 0, 2e9, 3e8}}};
    EXPECT_EQ(render_hub_routes(kHere, chain(), kT, map, PanelShip{"Ann", "Rokh", 4e8}, masses),
              head + row("Perimeter", 1, R"(<span class="muted">ship does not fit</span> )") + tail);
    EXPECT_EQ(render_hub_routes(kHere, chain(), kT, map, PanelShip{"Ann", "Rokh", 0}, masses),
              head + row("Perimeter", 1, "") + tail)
        << "no mass, no fit test";
}

TEST(PanelHubs, TheFiveHubsByTheFirstWordOfTheirStations) {
    std::vector<std::string> names;
    for (const auto& hub : panel_hubs()) names.push_back(hub.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Jita", "Amarr", "Dodixie", "Rens", "Hek"}));
    // The order matters as well as the names: index 1 must be Amarr, with its own station and
    // system.
    EXPECT_EQ(panel_hubs()[1].station, 60008494);
    EXPECT_EQ(panel_hubs()[1].system, 30002187);
}

}  // namespace
}  // namespace vantrel::app
