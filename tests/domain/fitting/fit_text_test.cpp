/*
 * Checks reading a pasted fit text into its parts and writing a fit document back out as text. On
 * the reading side a ParseCase pairs a text with the expected FitText or the sentence of its
 * refusal, and expect_parses compares that with what eft_fit_parse returns. On the writing side a
 * Doc is filled by hand and the complete string from fit_doc_to_eft is compared. The parser works
 * on names as plain strings, while the writer takes ids and is given the data from fit_text_data
 * to name them.
 */
#include "domain/fitting/fit_text.hpp"

#include "tests/support/fit_text_fixture.hpp"
#include "tests/support/read_cases.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

ModuleLine mod(std::string name, std::optional<std::string> charge = std::nullopt, bool offline = false) {
    return {std::move(name), std::move(charge), offline};
}

// Stacks and mutations default to empty, so a case that names none also states that the parser
// must find none.
FitText fit(std::string ship, std::string name, std::vector<ModuleLine> modules, std::vector<QuantityLine> stacks = {},
            std::vector<ValueLine> mutations = {}) {
    return {std::move(ship), std::move(name), std::move(modules), std::move(stacks), std::move(mutations)};
}

// Each pass adds a module line and a quantity line. That 100 passes, 200 lines, still parse shows
// that the limit counts modules, not lines or stacks.
std::string module_lines(int n) {
    std::string out = "[Rifter, Many]";
    for (int i = 0; i < n; ++i) out += "\nDamage Control II\nHobgoblin II x1";
    return out;
}

struct ParseCase {
    std::string label;
    std::string text;
    // Holds either the parsed fit or the sentence with which the text is refused.
    Want<FitText> want;
};

void expect_parses(const ParseCase& c) { expect_read(eft_fit_parse(c.text), c.want, c.label); }

// Length is judged before content: a text of line breaks alone, one byte past the limit, is too
// long and not empty. The first line that is not blank must be the bracketed one, so a module line
// ahead of it is refused even though a proper header follows.
TEST(FitTextParse, RefusesWithTheSentenceOfEachFault) {
    // The header and its line break take 12 bytes, so the padding brings the text to exactly
    // kMaxFitTextBytes. The blanks count towards the length but yield no module.
    const std::string fits_limit = "[Rifter, A]\n" + std::string(kMaxFitTextBytes - 12, ' ');
    std::vector<ModuleLine> hundred(100, mod("Damage Control II"));
    const ParseCase cases[] = {
        {"100,000 bytes", fits_limit, fit("Rifter", "A", {})},
        {"one byte more", fits_limit + " ", std::string(kFitTooLongText)},
        {"too long before anything else", std::string(kMaxFitTextBytes + 1, '\n'), std::string(kFitTooLongText)},
        {"nothing", "", std::string(kPasteAFitText)},
        {"blanks only", " \n\t\r\n \xC2\xA0\n", std::string(kPasteAFitText)},
        {"no brackets", "Rifter, A", std::string(kNotBracketedText)},
        {"a lone bracket", "[", std::string(kNotBracketedText)},
        {"unclosed", "[Rifter, A", std::string(kNotBracketedText)},
        {"not opened", "Rifter, A]", std::string(kNotBracketedText)},
        {"a module line first", "Damage Control II\n[Rifter, A]", std::string(kNotBracketedText)},
        {"empty brackets", "[]", std::string(kNoShipNameText)},
        {"nothing before the comma", "[ , A]", std::string(kNoShipNameText)},
        {"100 module lines", module_lines(100),
         fit("Rifter", "Many", hundred, std::vector<QuantityLine>(100, {"Hobgoblin II", 1}))},
        {"101 module lines", module_lines(101), std::string(kTooManyModulesText)},
    };
    for (const ParseCase& c : cases) expect_parses(c);
}

// The first comma alone separates ship from name, so a later one stays in the name. No comma, or
// nothing after it, gives an empty name and no refusal, unlike a missing ship name.
TEST(FitTextParse, FirstLineGivesShipAndName) {
    const ParseCase cases[] = {
        {"leading empty lines", "\n  \n\r\n[Rifter, My Rifter]", fit("Rifter", "My Rifter", {})},
        {"hull alone", "[Rifter]", fit("Rifter", "", {})},
        {"two commas", "[Rifter, A, B]", fit("Rifter", "A, B", {})},
        {"trimmed", "\t[ Rifter ,  My Rifter  ]  ", fit("Rifter", "My Rifter", {})},
        {"empty name", "[Rifter, ]", fit("Rifter", "", {})},
    };
    for (const ParseCase& c : cases) expect_parses(c);
}

// The offline mark has to come off before the rest is read; left on, it would stick to the charge
// or hide the count in Hobgoblin II x3 /offline. A quantity needs a blank before its last x and a
// whole number after it. Otherwise the line is read as a module with its name intact.
TEST(FitTextParse, ReadsModuleAndQuantityLines) {
    const auto one_line = [](std::string line) { return "[Rifter, A]\n" + line; };
    const auto as_module = [](ModuleLine m) { return fit("Rifter", "A", {std::move(m)}); };
    const auto as_stack = [](std::string name, int64_t n) { return fit("Rifter", "A", {}, {{std::move(name), n}}); };
    // Counts span int64_t: -9223372036854775808 is its lowest value and is read, while
    // 9223372036854775808 is one past the highest, so that line becomes a module name and is
    // neither clamped nor refused.
    const ParseCase cases[] = {
        {"module", one_line("Damage Control II"), as_module(mod("Damage Control II"))},
        {"with charge", one_line("Light Missile Launcher II,  Scourge Light Missile "),
         as_module(mod("Light Missile Launcher II", "Scourge Light Missile"))},
        {"comma without charge", one_line("Light Missile Launcher II, "), as_module(mod("Light Missile Launcher II"))},
        {"charge keeps a second comma", one_line("A, B, C"), as_module(mod("A", "B, C"))},
        {"offline", one_line("Damage Control II /offline"), as_module(mod("Damage Control II", {}, true))},
        {"offline with charge", one_line("Light Missile Launcher II, Scourge Light Missile /offline"),
         as_module(mod("Light Missile Launcher II", "Scourge Light Missile", true))},
        {"mark in capitals", one_line("Damage Control II /OFFLINE"), as_module(mod("Damage Control II /OFFLINE"))},
        {"quantity", one_line("Hobgoblin II x10"), as_stack("Hobgoblin II", 10)},
        {"blank before count", one_line("Hobgoblin II x 10"), as_stack("Hobgoblin II", 10)},
        {"plus sign", one_line("Hobgoblin II x+10"), as_stack("Hobgoblin II", 10)},
        {"negative", one_line("Nanite Repair Paste x-3"), as_stack("Nanite Repair Paste", -3)},
        {"lowest count", one_line("Paste x-9223372036854775808"), as_stack("Paste", INT64_MIN)},
        {"count past the range", one_line("Paste x9223372036854775808"), as_module(mod("Paste x9223372036854775808"))},
        {"nothing after x", one_line("Hobgoblin II x"), as_module(mod("Hobgoblin II x"))},
        {"a lone sign", one_line("Hobgoblin II x-"), as_module(mod("Hobgoblin II x-"))},
        {"the last x counts", one_line("Crate x2 x3"), as_stack("Crate x2", 3)},
        {"offline mark of a quantity dropped", one_line("Hobgoblin II x3 /offline"), as_stack("Hobgoblin II", 3)},
        {"x inside a word", one_line("Hobgoblin IIx3"), as_module(mod("Hobgoblin IIx3"))},
    };
    for (const ParseCase& c : cases) expect_parses(c);
}

// Outside a mutation block, a bracketed line ends the reading when it has a comma and is closed.
// [Empty Low slot] lacks the comma and [Odd, line lacks the closing bracket, so both are passed
// over.
TEST(FitTextParse, PassesOverBracketedLinesAndStopsAtTheNextFit) {
    const ParseCase cases[] = {
        {"empty slots", "[Rifter, A]\n[Empty Low slot]\nDamage Control II\n[Empty High slot]\n\nHobgoblin II x2",
         fit("Rifter", "A", {mod("Damage Control II")}, {{"Hobgoblin II", 2}})},
        {"another fit", "[Rifter, A]\nDamage Control II\n\n[Rifter, B]\nSalvager I\nHobgoblin II x2",
         fit("Rifter", "A", {mod("Damage Control II")})},
        {"bracket and comma not closed", "[Rifter, A]\n[Odd, line\nSalvager I",
         fit("Rifter", "A", {mod("Salvager I")})},
    };
    for (const ParseCase& c : cases) expect_parses(c);
}

TEST(FitTextParse, MutationBlocksBindToTheFirstMarkedModule) {
    using Values = std::vector<std::pair<std::string, double>>;
    // The index of an expected mutation counts modules, not lines: after Hobgoblin II x5 and
    // Salvager I, the launcher is 1. A block binds to a module already read, so one placed ahead
    // of its module loses its values. Block numbers end at 4294967295, the highest unsigned 32-bit
    // value; one more opens no block, and cpu 5 falls through as a module.
    const ParseCase cases[] = {
        {"the mutated module",
         "[Rifter, A]\nDamage Control II [1]\n\n[1] Damage Control II\nDecayed Damage Control Mutaplasmid\n"
         "cpu 5, power 0.5\nSalvager I\n\nSalvager I",
         fit("Rifter", "A", {mod("Damage Control II"), mod("Salvager I")}, {},
             {{0, Values{{"cpu", 5}, {"power", 0.5}}}})},
        {"mark with charge and offline",
         "[Rifter, A]\nHobgoblin II x5\nSalvager I\nLight Missile Launcher II, Scourge Light Missile [7] /offline\n"
         "[7] x\ncpu -2.5e1",
         fit("Rifter", "A", {mod("Salvager I"), mod("Light Missile Launcher II", "Scourge Light Missile", true)},
             {{"Hobgoblin II", 5}}, {{1, Values{{"cpu", -25}}}})},
        {"no module carries the number", "[Rifter, A]\nDamage Control II [1]\n[2] x\ncpu 5",
         fit("Rifter", "A", {mod("Damage Control II")})},
        {"the block before its module", "[Rifter, A]\n[1] x\ncpu 5\n\nDamage Control II [1]",
         fit("Rifter", "A", {mod("Damage Control II")})},
        {"a number bound twice", "[Rifter, A]\nSalvager I [3]\nDamage Control II [3]\n[3] x\ncpu 5",
         fit("Rifter", "A", {mod("Salvager I"), mod("Damage Control II")}, {}, {{0, Values{{"cpu", 5}}}})},
        {"a new block closes the last",
         "[Rifter, A]\nSalvager I [1]\nDamage Control II [2]\n[1] x\ncpu 1\n[2] y\ncpu 2",
         fit("Rifter", "A", {mod("Salvager I"), mod("Damage Control II")}, {},
             {{0, Values{{"cpu", 1}}}, {1, Values{{"cpu", 2}}}})},
        {"lines that are no values",
         "[Rifter, A]\nDamage Control II [1]\n[1] x\nthree word 5\ncpu inf\ncpu nan\ncpu 0x10\ncpu \ncpu 5,\n"
         "cpu  5\ncpu 5, power\n[Rifter, B]\ncpu 1e3\n\nSalvager I",
         fit("Rifter", "A", {mod("Damage Control II"), mod("Salvager I")}, {}, {{0, Values{{"cpu", 1000}}}})},
        {"largest block number", "[Rifter, A]\nDamage Control II [+4294967295]\n[4294967295] x\ncpu 5",
         fit("Rifter", "A", {mod("Damage Control II")}, {}, {{0, Values{{"cpu", 5}}}})},
        {"past it: no block, no mark", "[Rifter, A]\nDamage Control II [4294967296]\n[4294967296] x\ncpu 5",
         fit("Rifter", "A", {mod("Damage Control II [4294967296]"), mod("cpu 5")})},
        {"negative: no block", "[Rifter, A]\nDamage Control II [1]\n[-1] x\ncpu 5",
         fit("Rifter", "A", {mod("Damage Control II"), mod("cpu 5")})},
        {"no blank after the number", "[Rifter, A]\nDamage Control II [1]\n[1]\ncpu 5",
         fit("Rifter", "A", {mod("Damage Control II"), mod("cpu 5")})},
        {"no number in the mark", "[Rifter, A]\nDamage Control II [x]",
         fit("Rifter", "A", {mod("Damage Control II [x]")})},
    };
    // One bad part drops a whole value line: cpu 5, power yields nothing, not even the cpu.
    // Infinity, NaN, hexadecimal and a doubled blank are dropped too, so 1e3, read as 1000, is the
    // one value left in that case.
    for (const ParseCase& c : cases) expect_parses(c);
}

TEST(FitTextParse, CrLfReadsAsLf) {
    const std::string lf =
        "\n[Svipul, Kite]\nDamage Control II [1]\n[Empty Low slot]\nStasis Webifier II /offline\n"
        "Light Missile Launcher II, Scourge Light Missile\n\n[1] Damage Control II\ncpu 5, power 0.5\n\n"
        "Hobgoblin II x5\nNanite Repair Paste x 20\n\n[Rifter, Next]\nSalvager I\n";
    std::string crlf;
    // Empty lines get the carriage return as well. If the parser did not see them as empty, the
    // mutation block would stay open and swallow the drones after it.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto a = eft_fit_parse(lf);
    const auto b = eft_fit_parse(crlf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->modules.size(), 3u);
    EXPECT_EQ(a->stacks.size(), 2u);
    EXPECT_EQ(a->mutations.size(), 1u);
}

// A comma or bracket becomes one blank and blanks are not merged: in a, [b] the comma, the blank
// and the bracket leave three between a and b. Trimming comes after that, so [,] ends up empty.
TEST(FitTextWrite, CleansTheFitName) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"My Rifter", "My Rifter"},
        {"a, [b]", "a   b"},
        {"\r\n [x] \n", "x"},
        {"[,]", ""},
        {"  \xE2\x80\x83Kite\xE2\x80\x83 ", "Kite"},   // em spaces at the ends
    };
    for (auto [in, want] : cases) EXPECT_EQ(clean_fit_name(in), want) << in;
}

// Racks come out in the order 2, 1, 0, 3, 4, then drones, fighters, implants, boosters and cargo,
// with an empty line between sections.
TEST(FitTextWrite, WritesEverySectionInOrder) {
    const auto data = fit_text_data();
    Doc doc = new_fit_doc(kTextHull);
    doc.name = "Kite, [PvP]";
    // Slots keep their order within a rack, and an empty one gets a placeholder line. Of the
    // states used in this test, 0 alone leaves a mark, /offline; 1, 2, 3 and 255 are written
    // alike.
    doc.racks[0] = {Fitted{kLauncher, 2, kMissile, {}}, std::nullopt, Fitted{kSalvager, 0, {}, {}}};
    doc.racks[1] = {std::nullopt, Fitted{kCapBooster, 3, kCapCharge, {}}, Fitted{kWeb, 255, {}, {}}};
    doc.racks[2] = {Fitted{kDamageControl, 1, {}, {{kCpuAttr, 5}}}, Fitted{kMembrane, 0, {}, {}}};
    doc.racks[3] = {Fitted{kRig, 1, {}, {}}};
    doc.racks[4] = {std::nullopt};
    doc.drones = {{kDrone, 5, true}, {kOtherDrone, 0, false}};
    doc.fighters = {{kFighter, 20, true}};
    // 99999 comes out as the number itself, the fallback for an id without a name.
    doc.implants = {kImplant, 99999};
    doc.boosters = {{kBooster, {2735}}};
    // The stance does not appear in the expected text, nor do the booster's 2735 and the changed
    // value on the damage control, so the text carries less than the document.
    doc.stance = kDefenseMode;
    doc.cargo = {{kPaste, 100, false}, {kMissile, -1, false}, {kMissile, 2000, false}};
    // The match is exact, down to the empty lines and the absence of a line break after the last
    // entry.
    EXPECT_EQ(fit_doc_to_eft(doc, *data),
              "[Svipul, Kite   PvP]\n"
              "\n"
              "Damage Control II\n"
              "Multispectrum Energized Membrane II /offline\n"
              "\n"
              "[Empty Med slot]\n"
              "Medium Capacitor Booster II, Navy Cap Booster 400\n"
              "Stasis Webifier II\n"
              "\n"
              "Light Missile Launcher II, Scourge Light Missile\n"
              "[Empty High slot]\n"
              "Salvager I /offline\n"
              "\n"
              "Small Core Defense Field Extender I\n"
              "\n"
              "[Empty Subsystem slot]\n"
              "\n"
              "Hobgoblin II x5\n"
              "\n"
              "Firbolg I x20\n"
              "\n"
              "Genolution Core Augmentation CA-1\n"
              "99999\n"
              "\n"
              "Standard Blue Pill Booster\n"
              "\n"
              "Nanite Repair Paste x100\n"
              "Scourge Light Missile x2000");
}

TEST(FitTextWrite, LeavesOutWhatIsEmpty) {
    const auto data = fit_text_data();
    struct Case {
        std::string label;
        Doc doc;
        std::string want;
    };
    // Id 0 has no name and is written as 0; the empty fit name then takes the ship's text, which
    // gives 0 twice.
    Doc no_hull = new_fit_doc(0);
    Doc plain = new_fit_doc(kTextPlainHull);
    Doc drones_at_zero = plain;
    // Neither stack yields a line, so the whole drone section goes, together with the empty line
    // that would set it off.
    drones_at_zero.drones = {{kDrone, 0, true}, {kDrone, -5, true}};
    drones_at_zero.racks[1] = {Fitted{kWeb, 2, {}, {}}};
    const Case cases[] = {
        {"no hull, no name", no_hull, "[0, 0]"},
        {"the hull's name for an empty one", plain, "[Rifter, Rifter]"},
        {"counts of 0 and below give no line", drones_at_zero, "[Rifter, Rifter]\n\nStasis Webifier II"},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_doc_to_eft(c.doc, *data), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::domain
