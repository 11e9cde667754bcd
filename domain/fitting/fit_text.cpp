/*
 * Reads pasted fit text into a FitText and writes a fit document back out as such text. Reading
 * trims every line, takes ship and name from the first one, then walks the rest while remembering
 * whether it is inside a block of mutated values. Lines outside a block go to Reader::item_line,
 * which sorts them into quantity and module lines and records each mutation mark with its module's
 * position. A block finds its module through those recorded marks, so the marked module line has
 * to come before the block. Names stay plain text here and are not checked against the data.
 */
#include "domain/fitting/fit_text.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

namespace vantrel::domain {

namespace {

std::unexpected<Error> refuse(std::string_view sentence) { return fail(std::string(sentence)); }

constexpr std::string_view kOfflineMark = "/offline";   // lower case only

// The number of a mutation block or mark: digits with an optional "+", within
// 32 bits unsigned.
std::optional<uint32_t> block_number(std::string_view text) {
    // With the minus sign turned away here and the upper limit checked below, the cast can't wrap:
    // 4294967295 is the largest number accepted, and 4294967296 gives nothing.
    if (text.empty() || text.front() == '-') return std::nullopt;
    const std::optional<int64_t> n = parse_decimal_i64(text);
    if (!n || *n > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

// "[n] ..." opens the block of mutated values for the module marked " [n]".
std::optional<uint32_t> block_start(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    // The blank after the bracket is required. Lines arrive trimmed, so "[3]" alone opens no
    // block, while "[3] Some Module" opens block 3.
    const size_t close = line.find("] ", 1);
    if (close == std::string_view::npos) return std::nullopt;
    return block_number(line.substr(1, close - 1));
}

// "name value, name value": every part one blank-free name, one blank and a
// finite number, or the line is no value line.
std::optional<std::vector<std::pair<std::string, double>>> value_pairs(std::string_view line) {
    std::vector<std::pair<std::string, double>> pairs;
    while (true) {
        const size_t comma = line.find(',');
        const std::string_view part = trim_white_space(line.substr(0, comma));
        // Splitting at the last blank leaves any earlier blank in the name, where the next check
        // refuses it: "a b 3" yields the name "a b" and fails.
        const size_t blank = part.rfind(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view name = part.substr(0, blank);
        if (name.empty() || name.find(' ') != std::string_view::npos) return std::nullopt;
        const std::optional<double> value = parse_decimal_f64(part.substr(blank + 1));
        // One bad part discards the pairs already read. A trailing comma does the same, because
        // the empty part after it has no blank.
        if (!value) return std::nullopt;
        pairs.emplace_back(std::string(name), *value);
        if (comma == std::string_view::npos) return pairs;
        line.remove_prefix(comma + 1);
    }
}

struct Reader {
    FitText fit;
    // Mark number -> the module line that carried it first. A fit has at most
    // 100 module lines, so a list does.
    std::vector<std::pair<uint32_t, size_t>> marks;

    std::optional<size_t> marked_line(uint32_t number) const {
        for (auto [n, line] : marks)
            if (n == number) return line;
        return std::nullopt;
    }

    // A module or quantity line; fails on the module line past the limit.
    Status item_line(std::string_view line) {
        bool offline = false;
        // The mark is cut off first, since the count and the mutation mark are both looked for at
        // the end of what remains.
        if (line.ends_with(kOfflineMark)) {
            line = trim_white_space(line.substr(0, line.size() - kOfflineMark.size()));
            offline = true;
        }
        // The last " x" counts, and only when a number follows it. "Hobgoblin II x5" becomes a
        // stack of 5; a name that merely contains " x" falls through and is read as a module.
        if (const size_t x = line.rfind(" x"); x != std::string_view::npos) {
            if (const std::optional<int64_t> count = parse_decimal_i64(trim_white_space(line.substr(x + 2)))) {
                fit.stacks.push_back({std::string(trim_white_space(line.substr(0, x))), *count});
                return ok();
            }
        }
        if (const size_t mark = line.rfind(" ["); mark != std::string_view::npos && line.ends_with(']')) {
            // The 3 stands for " [" and "]". For "Gun [12]" the mark is at 3 and the size is 8, so
            // two characters from position 5 are read: "12". Brackets without a valid number stay
            // part of the name.
            if (const std::optional<uint32_t> n = block_number(line.substr(mark + 2, line.size() - mark - 3))) {
                // The size before the push is the index this module is about to get. When a number
                // is repeated, the first line keeps it.
                if (!marked_line(*n)) marks.emplace_back(*n, fit.modules.size());
                line = trim_white_space(line.substr(0, mark));
            }
        }
        // Quantity lines have returned by now, so they don't count towards the limit; the 101st
        // module line fails the whole parse.
        if (fit.modules.size() >= kMaxFitTextModules) return refuse(kTooManyModulesText);
        const size_t comma = line.find(',');
        ModuleLine module{std::string(trim_white_space(line.substr(0, comma))), std::nullopt, offline};
        if (comma != std::string_view::npos) {
            const std::string_view charge = trim_white_space(line.substr(comma + 1));
            if (!charge.empty()) module.charge = std::string(charge);
        }
        fit.modules.push_back(std::move(module));
        return ok();
    }
};

}  // namespace

Result<FitText> eft_fit_parse(std::string_view text) {
    if (text.size() > kMaxFitTextBytes) return refuse(kFitTooLongText);
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line) {
        line = trim_white_space(line);
        // Leading empty lines are dropped so that the first entry is the header, but later ones
        // are kept because they close mutation blocks. The entries are views into `text`.
        if (!line.empty() || !lines.empty()) lines.push_back(line);
    });
    if (lines.empty()) return refuse(kPasteAFitText);

    const std::string_view first = lines.front();
    if (first.size() < 2 || !first.starts_with('[') || !first.ends_with(']')) return refuse(kNotBracketedText);
    const std::string_view inside = first.substr(1, first.size() - 2);
    const size_t comma = inside.find(',');
    Reader reader;
    reader.fit.ship = std::string(trim_white_space(inside.substr(0, comma)));
    // Only the first comma separates, so "[Rifter, My, Rifter]" gives the name "My, Rifter".
    if (comma != std::string_view::npos) reader.fit.name = std::string(trim_white_space(inside.substr(comma + 1)));
    if (reader.fit.ship.empty()) return refuse(kNoShipNameText);

    bool in_block = false;
    uint32_t block = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) {
            in_block = false;
            continue;
        }
        // Tested before anything else on a non-empty line, so a new block can follow another
        // without an empty line between them.
        if (const std::optional<uint32_t> opened = block_start(line)) {
            in_block = true;
            block = *opened;
            continue;
        }
        if (in_block) {
            // Nothing inside a block is a module or another fit, even when it
            // does not read as values.
            const std::optional<size_t> module = reader.marked_line(block);
            // A block whose number no earlier module carried is still consumed up to its empty
            // line, but leaves nothing in the fit.
            if (!module) continue;
            // Each readable line adds its own entry, so one module can have several.
            if (auto pairs = value_pairs(line)) reader.fit.mutations.push_back({*module, std::move(*pairs)});
            continue;
        }
        if (line.starts_with('[')) {
            if (line.ends_with(']') && line.find(',') != std::string_view::npos) break;   // the next fit
            continue;   // such as "[Empty Low slot]"
        }
        TRY_VOID(reader.item_line(line));
    }
    // The move is explicit because a member of a local is not moved from implicitly; without it
    // the whole fit would be copied.
    return std::move(reader.fit);
}

std::string clean_fit_name(std::string_view name) {
    std::string out(name);
    // Characters are replaced, not removed, so the words around them stay apart: "A[B]" becomes "A
    // B".
    for (char& c : out)
        if (c == '[' || c == ']' || c == '\r' || c == '\n' || c == ',') c = ' ';
    return std::string(trim_white_space(out));
}

namespace {

// The racks in the order the text lists them, with their empty-slot labels.
struct RackSection {
    size_t rack;
    std::string_view empty_label;
};
// `rack` indexes doc.racks, whose order differs from the text's; the order of these rows decides
// the order of the sections.
constexpr std::array<RackSection, kRackCount> kRackSections = {{
    {2, "[Empty Low slot]"},
    {1, "[Empty Med slot]"},
    {0, "[Empty High slot]"},
    {3, "[Empty Rig slot]"},
    {4, "[Empty Subsystem slot]"},
}};

void add_line(std::string& section, std::string_view line) {
    if (!section.empty()) section += '\n';
    section += line;
}

}  // namespace

std::string fit_doc_to_eft(const Doc& doc, const FittingData& data) {
    const std::string hull = type_name_or_id(data, doc.ship);
    std::string name = clean_fit_name(doc.name);
    // A name made up only of replaced characters, such as "[]", is empty by now and gives way to
    // the hull's.
    if (name.empty()) name = hull;
    std::string out = fmt::format("[{}, {}]", hull, name);
    auto add_section = [&out](const std::string& section) {
        if (section.empty()) return;
        out += "\n\n";
        out += section;
    };

    for (const RackSection& r : kRackSections) {
        std::string section;
        for (const Slot& slot : doc.racks[r.rack]) {
            if (!slot) {
                add_line(section, r.empty_label);
                continue;
            }
            std::string line = type_name_or_id(data, slot->t);
            if (slot->c) line += ", " + type_name_or_id(data, *slot->c);
            // Goes after the charge, because the reader strips this ending before it splits at the
            // comma. No other state leaves a trace in the text.
            if (slot->s == kOffline) line += " /offline";
            add_line(section, line);
        }
        add_section(section);
    }
    auto stacks = [&](const std::vector<Stack>& list) {
        std::string section;
        // Stacks of zero or less are left out, and a list with nothing else adds no section.
        for (const Stack& s : list)
            if (s.n > 0) add_line(section, fmt::format("{} x{}", type_name_or_id(data, s.t), s.n));
        add_section(section);
    };
    stacks(doc.drones);
    stacks(doc.fighters);
    // Implants and boosters are bare names, so eft_fit_parse returns them among the module lines,
    // where they count towards its limit.
    std::string implants;
    for (int64_t t : doc.implants) add_line(implants, type_name_or_id(data, t));
    add_section(implants);
    std::string boosters;
    for (const Drug& d : doc.boosters) add_line(boosters, type_name_or_id(data, d.t));
    add_section(boosters);
    stacks(doc.cargo);
    return out;
}

}  // namespace vantrel::domain
