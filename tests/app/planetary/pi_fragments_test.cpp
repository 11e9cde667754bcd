/*
 * Compares small HTML builders for the planetary pages with complete literal markup, so a changed
 * space, attribute or order fails a test. Inputs are built in memory, and every test includes a
 * name holding & or <, which must come out escaped exactly once. The layout block test takes the
 * body of each block from the diagram and setup-step renderers, so it pins down the wrapper, the
 * heading and the order of blocks rather than the drawing itself.
 */
#include "app/planetary/pi_fragments.hpp"

#include "app/planetary/pi_layout.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// The shown name goes unchanged into hidden values, a title and the label, so callers pass it
// already escaped. The two class arguments are empty or " on" with its leading space, because they
// are glued to "tab".
std::string controls(std::string_view shown, std::string_view single_on, std::string_view factory_on) {
    return fmt::format(
        R"(<span class="nowrap"><b>{0}</b> <form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="{0}">)"
        R"(<input type="hidden" name="mode" value="single"><button class="tab{1}" title="every colony a self-contained chain, P2 and up">Single planet</button></form>)"
        R"(<form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="{0}">)"
        R"~(<input type="hidden" name="mode" value="factory"><button class="tab{2}" title="extraction planets make P2 for each pilot's own factory planet (P3/P4)">Extraction + factory</button></form>)~"
        R"(<form method="post" action="/pi/systems" class="inline"><input type="hidden" name="system" value="{0}">)"
        R"(<input type="hidden" name="mode" value="remove"><button class="btn sm" title="Stop planning PI in {0}">Remove</button></form></span>)",
        shown, single_on, factory_on);
}

TEST(PiModeControls, OneButtonOnAfterTheFactorySet) {
    PiSettings settings;
    // The set holds lowered names, so "ÖLM & Co" matches only if lowering covers non-ASCII letters
    // too. Amarr and R & D are absent from it and get the single-planet button on.
    settings.factory_systems = {"jita", "ölm & co"};
    struct Case { std::string name, shown, single, factory; };
    const Case cases[] = {
        {"Jita", "Jita", "", " on"},
        {"Amarr", "Amarr", " on", ""},
        {"ÖLM & Co", "ÖLM &amp; Co", "", " on"},
        {"R & D", "R &amp; D", " on", ""},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = {c.name};
        EXPECT_EQ(pi_system_mode_controls(names, settings), std::vector<std::string>{controls(c.shown, c.single, c.factory)})
            << c.name;
    }
}

TEST(PiLayoutBlocks, PresentEntriesInKeyOrder) {
    PiReport report;
    report.pilots = {PiPilot{.name = "Ann"}, PiPilot{.name = "Bo <b>"}};
    ChainCandidate chain;
    chain.option.name = "Coolant & Co";
    chain.option.tier = 2;
    chain.option.isk_a_day = 1'500'000;
    chain.customs_tax = 250'000;
    PiLayoutMap layouts;
    // Keys pair a pilot index with a planet type, and map order decides output order: pilot 0's
    // Lava precedes pilot 1's Barren although Barren was inserted first. The empty Gas entry
    // yields no block.
    layouts[{1, "Barren"}] = chain;
    layouts[{0, "Gas"}] = std::nullopt;
    layouts[{0, "Lava"}] = chain;
    const PiSettings settings;
    const std::string body = render_pi_diagram_svg(chain, report) + pi_setup_steps_html(chain, report, settings);
    // The heading shows income less customs tax: 1,500,000 - 250,000 = 1.25M a day. The label is
    // inserted as is, so it must arrive escaped.
    auto block = [&](std::string_view label) {
        return fmt::format(R"(<div class="pi-layout"><h3>{}: Coolant &amp; Co <span class="muted small">P2 · 1.25M a day</span></h3>{}</div>)",
                           label, body);
    };
    EXPECT_EQ(pi_layout_blocks(layouts, report, settings, false), block("Lava") + block("Barren"));
    EXPECT_EQ(pi_layout_blocks(layouts, report, settings, true), block("Ann Lava") + block("Bo &lt;b&gt; Barren"));
    EXPECT_EQ(pi_layout_blocks({}, report, settings, true), "");
}

TEST(PiInputChips, NamesAndTexts) {
    const domain::NamesById names = {{2, "Coolant & Ice"}};
    // Output follows ascending id, 2, 5, 9. An id without a name leaves a blank before its texts,
    // and an empty list still makes a chip.
    std::map<int64_t, std::vector<std::string>> chips = {{5, {"Gas"}}, {2, {"Barren", "Ice <b>"}}, {9, {}}};
    EXPECT_EQ(pi_input_chips(chips, names),
              R"(<span class="chip">Coolant &amp; Ice <b>Barren/Ice &lt;b&gt;</b></span>)"
              R"(<span class="chip"> <b>Gas</b></span><span class="chip"> <b></b></span>)");
}

TEST(PiNamedWithNote, NameOfTheRecordAndItsText) {
    const std::vector<std::string> planets = {"Jita I", "Jita <II>"};
    // The first number indexes the planets list, and entry order is kept, so planet 1 comes out
    // before planet 0.
    const std::vector<std::pair<size_t, std::string>> entries = {{1, "Coolant & Co"}, {0, "Water"}};
    EXPECT_EQ(pi_named_with_note(planets, entries),
              (std::vector<std::string>{R"(Jita &lt;II&gt; <span class="muted">Coolant &amp; Co</span>)",
                                        R"(Jita I <span class="muted">Water</span>)"}));
}

TEST(PiExtractsCells, FindingSentencesEscaped) {
    PiReport report;
    report.type_names = {{2268, "Aqueous <Liquids>"}};
    const std::vector<domain::CheckFinding> findings = {
        {.kind = domain::FindingKind::SurplusExtraction, .id = 2268},
        {.kind = domain::FindingKind::BelowPlan, .figure = 0.5},
    };
    EXPECT_EQ(pi_extracts_cells(findings, report),
              (std::vector<std::string>{"extracts Aqueous &lt;Liquids&gt; that no factory uses", "making 50% of the plan"}));
}

}  // namespace
}  // namespace vantrel::app
