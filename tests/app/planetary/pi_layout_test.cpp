/*
 * Pins down the planet diagram and the setup instructions that are rendered from one chain and a
 * report. The report supplies names, schematics and tiers, while the chain supplies heads, factory
 * counts, rate and product; shared builders make both, and each test changes what it needs.
 * Diagram tests compare whole SVG strings, so coordinates and drawing order count as behaviour.
 * Step tests compare the whole list once, then pick single items out of it for the edge cases.
 */
#include "app/planetary/pi_layout.hpp"

#include "app/pagekit/format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

// The first pair are type ids, looked up in type_names; the second row are schematic ids, which
// differ from the id of what they make: schematic 65 outputs type 9832.
constexpr int64_t kBaseMetals = 2267, kAqueous = 2268;
constexpr int64_t kWater = 121, kCoolant = 65, kRobotics = 100;

// Output an hour is output_qty times 3600 over cycle, so one Water factory makes 20 × 2 = 40 and
// one Coolant factory makes 5. A schematic added by a test goes into both schematics and
// schematic_tiers, since the first gives name and output and the second gives the column.
PiReport layout_report() {
    PiReport r;
    r.command_center_level = 4;
    r.type_names = {{kBaseMetals, "Base Metals"}, {kAqueous, "Aqueous Liquids"}};
    r.schematics[kWater] = {.id = kWater, .name = "Water", .cycle = 1800, .output_id = 3645, .output_qty = 20};
    r.schematics[kCoolant] = {.id = kCoolant, .name = "Coolant", .cycle = 3600, .output_id = 9832, .output_qty = 5};
    r.schematics[kRobotics] = {.id = kRobotics, .name = "Robotics", .cycle = 3600, .output_id = 9848, .output_qty = 3};
    r.schematic_tiers = {{kWater, 1}, {kCoolant, 2}, {kRobotics, 3}};
    return r;
}

// Product figures are fixed whatever the factories are, so a chain with only Water factories is
// still labelled as Coolant at 12.50/h. The 300 units of 1.5 m³ give the 450 m³ a day in the
// export step, and 100 units per head turn 4 heads into 400/h.
ChainCandidate coolant_chain(std::vector<domain::ExtractorSlot> extractors, std::vector<domain::FactorySlot> factories) {
    ChainCandidate c;
    c.option.name = "Coolant";
    c.option.type_id = 9832;
    c.option.tier = 2;
    c.option.units_a_day = 300;
    c.option.volume = 1.5;
    c.option.figures.layout.extractors = std::move(extractors);
    c.option.figures.layout.factories = std::move(factories);
    c.option.figures.layout.rate = 12.5;
    c.units_per_head = 100;
    return c;
}

// Holds the arrow marker that the routes refer to by its id, so it comes before the first path in
// each expected drawing.
const std::string kSvgHead =
    R"~(<defs><marker id="pi-arrow" viewBox="0 0 8 8" refX="7" refY="4" markerWidth="7" markerHeight="7" orient="auto">)~"
    R"(<path d="M0 0 L8 4 L0 8 z" class="pi-tip"/></marker></defs>)";

// The ~ delimiter is needed because the closing parenthesis of the marker reference is followed by
// a quote, which would end a plain raw string.
std::string route(std::string_view d) {
    return std::string(R"~(<path d=")~") + std::string(d) + R"~(" class="pi-route" marker-end="url(#pi-arrow)"/>)~";
}

TEST(PiDiagram, TwoExtractorsAndOneBasicFactory) {
    const PiReport report = layout_report();
    const ChainCandidate chain = coolant_chain({{kBaseMetals, 4}, {kAqueous, 3}}, {{kWater, 2}});
    // Columns are 150 wide, starting at x 20, 170 and 320, so one tier gives a width of 490. Rows
    // are 62 apart at y 86 and 148; a column with one box is centred between them at 117, with its
    // rectangle starting 22 higher at 95. Heads sit on a circle of radius 20 around the control
    // unit, spread evenly from angle 0: three heads stand at 0, 120 and 240 degrees, hence the
    // offsets of -10 and 17.3. The two Water factories share one box with their summed output,
    // 80.0/h.
    const std::string want =
        R"(<svg class="pi-diagram" viewBox="0 0 490 254" width="490" height="254" role="img" aria-label="Planet layout">)" +
        kSvgHead + route("M160 86 C165 86, 150 122, 168 122") + route("M160 148 C165 148, 150 122, 168 122") +
        route("M280 122 C298 122, 302 117, 318 117") +
        R"~(<path d="M448 117 C460 117, 460 228, 418 228 L225 228 L225 146" class="pi-route out" marker-end="url(#pi-arrow)"/>)~"
        R"(<text x="240" y="222" class="pi-s">Coolant 12.50/h back to the launchpad, export at the customs office</text>)"
        R"(<text x="20" y="30" class="pi-h">Extractors</text>)"
        R"(<circle cx="42" cy="86" r="10" class="pi-ecu"/>)"
        R"(<circle cx="62.0" cy="86.0" r="3" class="pi-head"/><circle cx="42.0" cy="106.0" r="3" class="pi-head"/>)"
        R"(<circle cx="22.0" cy="86.0" r="3" class="pi-head"/><circle cx="42.0" cy="66.0" r="3" class="pi-head"/>)"
        R"(<text x="72" y="84" class="pi-t">Base Metals</text><text x="72" y="97" class="pi-s">4 heads · 400/h</text>)"
        R"(<circle cx="42" cy="148" r="10" class="pi-ecu"/>)"
        R"(<circle cx="62.0" cy="148.0" r="3" class="pi-head"/><circle cx="32.0" cy="165.3" r="3" class="pi-head"/>)"
        R"(<circle cx="32.0" cy="130.7" r="3" class="pi-head"/>)"
        R"(<text x="72" y="146" class="pi-t">Aqueous Liquids</text><text x="72" y="159" class="pi-s">3 heads · 300/h</text>)"
        R"(<text x="170" y="30" class="pi-h">Launchpad</text><rect x="170" y="100" width="110" height="44" rx="6" class="pi-pad"/>)"
        R"(<text x="180" y="119" class="pi-t">Launchpad</text><text x="180" y="134" class="pi-s">buffer + export</text>)"
        R"(<text x="320" y="30" class="pi-h">Basic (P1)</text>)"
        R"(<rect x="320" y="95" width="128" height="44" rx="4" class="pi-fac t1"/>)"
        R"(<text x="328" y="114" class="pi-t">2 × Water</text><text x="328" y="129" class="pi-s">80.0/h</text>)"
        "</svg>";
    EXPECT_EQ(render_pi_diagram_svg(chain, report), want);
}

TEST(PiDiagram, ThreeTiersFeedEveryBoxOfTheNext) {
    PiReport report = layout_report();
    report.schematics[66] = {.id = 66, .name = "Oxygen", .cycle = 1800, .output_id = 3683, .output_qty = 20};
    report.schematics[67] = {.id = 67, .name = "Mechanical Parts", .cycle = 3600, .output_id = 3689, .output_qty = 5};
    report.schematic_tiers[66] = 1;
    report.schematic_tiers[67] = 2;
    // The factories are listed out of tier order on purpose: P2, P3, P1, P1, P2. They must be
    // grouped into columns by tier, while boxes within a column keep their listed order, so Water
    // stays above Oxygen and Coolant above Mechanical Parts.
    const ChainCandidate chain =
        coolant_chain({{kBaseMetals, 1}}, {{kCoolant, 1}, {kRobotics, 1}, {kWater, 1}, {66, 1}, {67, 1}});
    const std::string svg = render_pi_diagram_svg(chain, report);
    // Three tiers widen the drawing to 340 + 3 × 150 = 790, while two rows at most keep the height
    // at 254. Between tiers the routes run target by target, with all sources of the first target
    // before the second. The output path leaves the P3 box at x 748, runs along y 228, which is 26
    // above the bottom edge, and ends 2 below the launchpad.
    const std::string want =
        R"(<svg class="pi-diagram" viewBox="0 0 790 254" width="790" height="254" role="img" aria-label="Planet layout">)" +
        kSvgHead + route("M160 117 C165 117, 150 122, 168 122") +
        // The launchpad feeds both P1 boxes, each P1 box both P2 boxes, each P2 box the P3 box.
        route("M280 122 C298 122, 302 86, 318 86") + route("M280 122 C298 122, 302 148, 318 148") +
        route("M448 86 C466 86, 452 86, 468 86") + route("M448 148 C466 148, 452 86, 468 86") +
        route("M448 86 C466 86, 452 148, 468 148") + route("M448 148 C466 148, 452 148, 468 148") +
        route("M598 86 C616 86, 602 117, 618 117") + route("M598 148 C616 148, 602 117, 618 117") +
        R"~(<path d="M748 117 C760 117, 760 228, 718 228 L225 228 L225 146" class="pi-route out" marker-end="url(#pi-arrow)"/>)~"
        R"(<text x="240" y="222" class="pi-s">Coolant 12.50/h back to the launchpad, export at the customs office</text>)"
        R"(<text x="20" y="30" class="pi-h">Extractors</text><circle cx="42" cy="117" r="10" class="pi-ecu"/>)"
        R"(<circle cx="62.0" cy="117.0" r="3" class="pi-head"/>)"
        R"(<text x="72" y="115" class="pi-t">Base Metals</text><text x="72" y="128" class="pi-s">1 heads · 100/h</text>)"
        R"(<text x="170" y="30" class="pi-h">Launchpad</text><rect x="170" y="100" width="110" height="44" rx="6" class="pi-pad"/>)"
        R"(<text x="180" y="119" class="pi-t">Launchpad</text><text x="180" y="134" class="pi-s">buffer + export</text>)"
        R"(<text x="320" y="30" class="pi-h">Basic (P1)</text>)"
        R"(<rect x="320" y="64" width="128" height="44" rx="4" class="pi-fac t1"/>)"
        R"(<text x="328" y="83" class="pi-t">1 × Water</text><text x="328" y="98" class="pi-s">40.0/h</text>)"
        R"(<rect x="320" y="126" width="128" height="44" rx="4" class="pi-fac t1"/>)"
        R"(<text x="328" y="145" class="pi-t">1 × Oxygen</text><text x="328" y="160" class="pi-s">40.0/h</text>)"
        R"(<text x="470" y="30" class="pi-h">Advanced (P2)</text>)"
        R"(<rect x="470" y="64" width="128" height="44" rx="4" class="pi-fac t2"/>)"
        R"(<text x="478" y="83" class="pi-t">1 × Coolant</text><text x="478" y="98" class="pi-s">5.0/h</text>)"
        R"(<rect x="470" y="126" width="128" height="44" rx="4" class="pi-fac t2"/>)"
        R"(<text x="478" y="145" class="pi-t">1 × Mechanical Parts</text><text x="478" y="160" class="pi-s">5.0/h</text>)"
        R"(<text x="620" y="30" class="pi-h">Advanced (P3)</text>)"
        R"(<rect x="620" y="95" width="128" height="44" rx="4" class="pi-fac t3"/>)"
        R"(<text x="628" y="114" class="pi-t">1 × Robotics</text><text x="628" y="129" class="pi-s">3.0/h</text>)"
        "</svg>";
    EXPECT_EQ(svg, want);
}

TEST(PiDiagram, UnknownSchematicsLeaveTheOutputAtTheLaunchpad) {
    const PiReport report = layout_report();
    // Neither schematic id is in the report, so no factory column is drawn and the width falls to
    // 340. With no extractors either, the height is still that of one row, 192, and the Extractors
    // heading remains. The output path then starts at the launchpad's own right edge, x 280,
    // instead of at a last factory.
    const ChainCandidate chain = coolant_chain({}, {{999, 2}, {998, 1}});
    const std::string want =
        R"(<svg class="pi-diagram" viewBox="0 0 340 192" width="340" height="192" role="img" aria-label="Planet layout">)" +
        kSvgHead +
        R"~(<path d="M280 91 C292 91, 292 166, 250 166 L225 166 L225 115" class="pi-route out" marker-end="url(#pi-arrow)"/>)~"
        R"(<text x="240" y="160" class="pi-s">Coolant 12.50/h back to the launchpad, export at the customs office</text>)"
        R"(<text x="20" y="30" class="pi-h">Extractors</text>)"
        R"(<text x="170" y="30" class="pi-h">Launchpad</text><rect x="170" y="69" width="110" height="44" rx="6" class="pi-pad"/>)"
        R"(<text x="180" y="88" class="pi-t">Launchpad</text><text x="180" y="103" class="pi-s">buffer + export</text>)"
        "</svg>";
    EXPECT_EQ(render_pi_diagram_svg(chain, report), want);
}

TEST(PiDiagram, LongNamesAreCutThenEscaped) {
    struct Case { std::string name, shown; };
    // The limit is 22 characters, not bytes: 22 accented letters take 44 bytes in UTF-8 and stay
    // whole, while 23 become 21 plus an ellipsis, which is again 22 characters.
    std::string twenty_two, twenty_one;
    for (int i = 0; i < 22; ++i) twenty_two += "\u00e9";
    for (int i = 0; i < 21; ++i) twenty_one += "\u00e9";
    // The "Aqueous & Liquids" pair shows that cutting comes before escaping. With four x's the raw
    // name has exactly 22 characters and stays whole, though its escaped form has 26; cutting
    // after escaping would shorten it or could split an entity.
    const Case cases[] = {
        {twenty_two, twenty_two},
        {twenty_two + "\u00e9", twenty_one + "\u2026"},
        {"Aqueous & Liquids xxxx", "Aqueous &amp; Liquids xxxx"},
        {"Aqueous & Liquids xxxxx", "Aqueous &amp; Liquids xxx\u2026"},
    };
    // The same name is used for a resource and a schematic, so both box labels are checked. The
    // factory count "1 × " stands outside the limit.
    for (const auto& c : cases) {
        PiReport report = layout_report();
        report.type_names[kAqueous] = c.name;
        report.schematics[kWater].name = c.name;
        ChainCandidate chain = coolant_chain({{kAqueous, 1}}, {{kWater, 1}});
        chain.option.name = c.name + " <product>";
        const std::string svg = render_pi_diagram_svg(chain, report);
        EXPECT_NE(svg.find(R"(class="pi-t">)" + c.shown + "</text>"), std::string::npos) << c.name;
        EXPECT_NE(svg.find(R"(class="pi-t">1 × )" + c.shown + "</text>"), std::string::npos) << c.name;
        // The product on the output route keeps its whole name.
        EXPECT_NE(svg.find(R"(class="pi-s">)" + html_escape(chain.option.name) + " 12.50/h"), std::string::npos) << c.name;
    }
}

// Returns the inner text of item n, counted from 0, or an empty string when the list is shorter.
// The position moves past each opening tag before the next search; otherwise the same item would
// be found again.
std::string step(const std::string& html, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i <= n; ++i) {
        at = html.find("<li>", at);
        if (at == std::string::npos) return {};
        at += 4;
    }
    return html.substr(at, html.find("</li>", at) - at);
}

TEST(PiSetupSteps, TheSevenSteps) {
    const PiReport report = layout_report();
    const ChainCandidate chain = coolant_chain({{kBaseMetals, 4}, {kAqueous, 3}}, {{kWater, 2}, {kCoolant, 1}});
    // The export step divides a launchpad capacity of 10,000 m³ by the daily volume: 300 × 1.5 =
    // 450 m³, and 10,000 / 450 = 22.2, shown as 22 days. Resources and factories are named in the
    // order of the layout, with counts taken from its slots.
    const std::string want =
        "<ol class=\"pi-steps\">"
        "<li>Plant the command center and upgrade it to level 4.</li>"
        "<li>Scan the planet for Base Metals and Aqueous Liquids and put the launchpad where their hotspots meet.</li>"
        "<li>Place one extractor control unit per resource right next to the launchpad and drag its heads out onto "
        "the hotspots: Base Metals (4 heads), Aqueous Liquids (3 heads). Links cost power grid and CPU per km, heads "
        "cost the same wherever they sit, so this keeps every link a few km long. Run each program for 7 days and "
        "route the output to the launchpad.</li>"
        "<li>Build the factories touching the launchpad, each with its own short link to it (a star, no chains), and "
        "set their schematics: 2 × Water, 1 × Coolant.</li>"
        "<li>Routes, all through the launchpad so nothing stalls in a full factory: extractors → launchpad, launchpad "
        "→ each basic factory (raw), each factory → launchpad, launchpad → the next tier, the last factory → "
        "launchpad.</li>"
        "<li>Every 7 days: restart the extractors. You can do it remotely from the colony screen (Remote Sensing sets "
        "the range), no trip needed.</li>"
        "<li>Export whenever you want the ISK: the launchpad holds about 22 days of Coolant (450.0 m³ a day), so a "
        "trip once a month is plenty.</li>"
        "</ol>";
    EXPECT_EQ(pi_setup_steps_html(chain, report, PiSettings{}), want);
    // The size is in bytes: the sentence has 215 characters, and each of its five arrows takes
    // three bytes in UTF-8, which adds 10. A change to the shared text therefore fails here too.
    EXPECT_EQ(kPiRoutesStep.size(), 225u);
}

TEST(PiSetupSteps, EdgeCases) {
    struct Case {
        std::string what;
        ChainCandidate chain;
        // Counted from 0, as the step helper does, so 6 means the seventh item.
        size_t step;
        std::string want;
    };
    ChainCandidate nameless = coolant_chain({{4444, 2}}, {{kWater, 1}});
    ChainCandidate zero_volume = coolant_chain({{kBaseMetals, 1}}, {{kWater, 1}});
    // Without a volume the day's output counts as 0.0 m³, and the division must still give a
    // finite figure. The expected 10000000 days equals 10,000 m³ divided by 0.001.
    zero_volume.option.volume.reset();
    ChainCandidate escaped = coolant_chain({{kBaseMetals, 1}}, {{kWater, 1}});
    escaped.option.name = "Coolant <&>";
    // Missing data shortens a sentence but never drops the step. With no extractors the joined
    // lists are empty, which leaves two spaces after "for" and a bare full stop after "hotspots:".
    // An unknown schematic is left out of the factory list, whereas a resource without a name
    // appears as its id.
    const std::vector<Case> cases = {
        {"no extractors", coolant_chain({}, {{kWater, 1}}), 1,
         "Scan the planet for  and put the launchpad where their hotspots meet."},
        {"no extractors", coolant_chain({}, {{kWater, 1}}), 2,
         "Place one extractor control unit per resource right next to the launchpad and drag its heads out onto the "
         "hotspots: . Links cost power grid and CPU per km, heads cost the same wherever they sit, so this keeps "
         "every link a few km long. Run each program for 7 days and route the output to the launchpad."},
        {"unknown schematic", coolant_chain({}, {{999, 3}, {kWater, 1}}), 3,
         "Build the factories touching the launchpad, each with its own short link to it (a star, no chains), and "
         "set their schematics: 1 × Water."},
        {"nameless resource", nameless, 1, "Scan the planet for 4444 and put the launchpad where their hotspots meet."},
        {"zero volume", zero_volume, 6,
         "Export whenever you want the ISK: the launchpad holds about 10000000 days of Coolant (0.0 m³ a day), so a "
         "trip once a month is plenty."},
        {"escaped once", escaped, 6,
         "Export whenever you want the ISK: the launchpad holds about 22 days of Coolant &lt;&amp;&gt; (450.0 m³ a "
         "day), so a trip once a month is plenty."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(step(pi_setup_steps_html(c.chain, layout_report(), PiSettings{}), c.step), c.want) << c.what;
}

TEST(PiSetupSteps, NamePieces) {
    // The fallbacks differ: the heads text and the plain quantity show the id of an unnamed type,
    // while the "×" form leaves the name blank, so its result ends in a space.
    const domain::NamesById names = {{kBaseMetals, "Base Metals"}};
    EXPECT_EQ(pi_heads_text(names, kBaseMetals, 3), "Base Metals (3 heads)");
    EXPECT_EQ(pi_heads_text(names, 77, 1), "77 (1 heads)");
    EXPECT_EQ(pi_qty_name(names, kBaseMetals, 12), "12 Base Metals");
    EXPECT_EQ(pi_qty_name(names, 77, 2), "2 77");
    EXPECT_EQ(pi_qty_times_name(names, kBaseMetals, 4), "4 × Base Metals");
    EXPECT_EQ(pi_qty_times_name(names, 77, 4), "4 × ");
    // Raw sentences go in here, and the list builder does the escaping. A sentence that was
    // escaped beforehand would come out escaped twice.
    const std::vector<std::string> steps = {"a < b", "c & d"};
    EXPECT_EQ(steps_list_html(steps), "<li>a &lt; b</li><li>c &amp; d</li>");
}

}  // namespace
}  // namespace vantrel::app
