/*
 * Turns wiki markup into plain text by pattern replacements whose order matters, and uses
 * clean_wiki_text as the last step for field values, table cells, section lines and wave rows. The
 * section reader drops comments and unfolds note boxes, cuts the text at heading lines, then reads
 * a part's tables before it deletes their markup and filters the remaining lines. The wave reader
 * walks the enemy templates in page order, splits their parameters at their own bars and adds rows
 * to the wave opened last. The constant patterns are the only state shared between calls.
 */
#include "domain/library/wiki.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <cstdint>
#include <optional>

namespace vantrel::domain::library {

namespace {

const Pattern kDamageTemplate{R"((?i)\{\{\s*Damagetype\s*\|([^{}]*)\}\})"};
const Pattern kCommentsAndRefs{R"((?s)<!--.*?-->|<ref.*?</ref>|<ref[^>]*/>)", kPageSpanLimits};
const Pattern kFileLinks{R"((?i)\[\[(?:File|Image):[^\[\]]*\]\])"};
// The captured name ends at the next bar, so {{item|Tritanium|10}} keeps "Tritanium" and drops the
// 10. The optional "wheat|" lets {{co|wheat|Some text}} keep "Some text".
const Pattern kNameTemplates{R"((?i)\{\{(?:sh|ship|item|co|color|damagetype)\|(?:wheat\|)?([^{}|]*)[^{}]*\}\})"};
// Matches only a template with no brace inside it, so nested ones have to be removed from the
// inside out.
const Pattern kInnermostTemplate{R"(\{\{[^{}]*\}\})"};
const Pattern kWikiLink{R"(\[\[(?:[^\]|]*\|)?([^\]]*)\]\])"};
const Pattern kExternalLink{R"(\[https?:\S+ ?([^\]]*)\])"};
const Pattern kLineBreakTag{R"(<br\s*/?>)"};
const Pattern kHtmlTag{R"(<[^>]+>)"};

// A key holds letters and blanks only, so it ends at the first "=" and the value may contain more
// of them.
const Pattern kInfoboxField{R"((?mi)^\|\s*([a-z ]+?)\s*=(.*)$)"};
const Pattern kCategory{R"((?i)\[\[Category:([^\]|]+))"};
const Pattern kAliasCase{R"((?m)^\|([^=\n]*)= <tr>)"};

const Pattern kComment{R"((?s)<!--.*?-->)", kPageSpanLimits};
// The parameter text may hold templates nested two deep; a note box with deeper nesting doesn't
// match.
const Pattern kNoteBox{
    R"((?i)\{\{\s*(?:MessageBox|Note box|Important note box|whcobox|note|hatnote)\s*\|((?:[^{}]|\{\{(?:[^{}]|\{\{[^{}]*\}\})*\}\})*)\}\})"};
const Pattern kHeadingLine{R"(^=+[^=\n]+=+\s*$)"};
const Pattern kHeadingTitle{R"(^=+\s*(.*?)\s*=+\s*$)"};
const Pattern kTable{R"((?sm)^\{\|.*?^\|\})", kPageSpanLimits};
const Pattern kSkippedLine{R"((?i)^\s*(\[\[(File|Image|Category)|[|!{}]|__|=))"};

const Pattern kNpcTemplate{
    R"((?i)\{\{\s*(NPCTableHead|NPCTableSeparator|NPCTableRow|npcwh)\s*\|((?:[^{}]|\{\{[^{}]*\}\})*)\}\})"};

std::string lower_trimmed(std::string_view text) { return unicode_lower(trim_white_space(text)); }

// Counts the bytes that don't continue a UTF-8 character (10xxxxxx), so the three bytes of "•"
// count as one.
size_t char_count(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

// One pass takes away one level of nesting: {{a|{{b}}}} needs two. Levels beyond `passes` stay in
// the text.
std::string remove_templates(std::string text, int passes) {
    for (int i = 0; i < passes; ++i) text = kInnermostTemplate.replace(text, "");
    return text;
}

}  // namespace

std::string damage_type_name(std::string_view word) {
    const std::string_view trimmed = trim_white_space(word);
    const std::string lower = unicode_lower(trimmed);
    if (lower == "em") return "EM";
    if (lower == "th" || lower == "therm" || lower == "thermal") return "thermal";
    if (lower == "ki" || lower == "kin" || lower == "kinetic") return "kinetic";
    if (lower == "ex" || lower == "exp" || lower == "explosive") return "explosive";
    if (lower == "omni") return "all";
    return std::string(trimmed);
}

std::string unwrap_name_templates(std::string_view text) { return kNameTemplates.replace(text, "$1"); }

std::string clean_wiki_text(std::string_view text) {
    // Most fragments are plain words: a step whose pattern needs a character
    // the text lacks is skipped (no step brings in a character of its own).
    const auto has = [&](char c) { return text.find(c) != std::string_view::npos; };
    const bool braces = has('{'), brackets = has('['), angles = has('<');
    // The damage step must run before the name templates are unwrapped: kNameTemplates matches
    // damagetype too and would keep only its first word. This way {{Damagetype|Kin|EM}} becomes
    // "kinetic, EM".
    std::string s(text);
    if (braces)
        s = kDamageTemplate.replace_with(s, [](const Match& m) {
            std::vector<std::string> names;
            // A piece with "=" is a named parameter, not a damage word.
            for (std::string_view piece : split_text(m[1], "|"))
                if (piece.find('=') == std::string_view::npos) names.push_back(damage_type_name(piece));
            return join_texts(names, ", ");
        });
    // References go before the tags are stripped; kHtmlTag would remove only the tags around a
    // footnote and leave its text in the line.
    if (angles) s = kCommentsAndRefs.replace(s, "");
    // File links go before wiki links, since kWikiLink would keep their options and caption as
    // text.
    if (brackets) s = kFileLinks.replace(s, "");
    // Names are unwrapped first because remove_templates would delete them together with their
    // templates.
    if (braces) s = remove_templates(unwrap_name_templates(s), 3);
    if (brackets) s = kExternalLink.replace(kWikiLink.replace(s, "$1"), "$1");
    // A line break tag becomes a blank before the other tags vanish, so "a<br>b" reads "a b" and
    // not "ab".
    if (angles) s = kHtmlTag.replace(kLineBreakTag.replace(s, " "), "");
    // Bold marks go first: taking "''" out of "'''" would leave a single quote behind.
    if (has('\'')) s = replace_text(replace_text(s, "'''", ""), "''", "");
    if (has('&')) s = replace_text(s, "&nbsp;", " ");
    return join_texts(split_white_space(s), " ");
}

std::string_view first_chars(std::string_view text, size_t n) { return utf8_prefix(text, n); }

WikiFields wiki_infobox_fields(std::string_view page) {
    WikiFields fields;
    kInfoboxField.for_each_match(first_chars(page, 2500), [&](const Match& m) {
        // "| Ship Type = [[Rifter]]" is stored as "ship type" with the value "Rifter".
        fields.insert_or_assign(lower_trimmed(m[1]), clean_wiki_text(m[2]));
    });
    return fields;
}

std::vector<std::string> wiki_categories(std::string_view page) {
    std::vector<std::string> names;
    // The pattern stops at a bar, so a sort key is left out: "[[Category:Ships|Rifter]]" gives
    // "ships".
    kCategory.for_each_match(page, [&](const Match& m) { names.push_back(lower_trimmed(m[1])); });
    return names;
}

WikiFields wiki_alias_table(std::string_view page) {
    WikiFields aliases;
    kAliasCase.for_each_match(page, [&](const Match& m) {
        // "|Ab|Cd= <tr>" splits into "Ab" and "Cd", which stores "ab" and "cd", both with the
        // value "Ab".
        const std::vector<std::string_view> pieces = split_text(m[1], "|");
        for (std::string_view piece : pieces) aliases.insert_or_assign(unicode_lower(piece), std::string(pieces[0]));
    });
    return aliases;
}

namespace {

// Cuts a template's parameter text at its own "|": not at one inside a nested
// template, nor at one inside a wiki link, which is a "|" with "]]" before the
// next "[" after it. One pass from the right keeps this linear however many
// bars the text holds.
std::vector<std::string_view> own_bar_pieces(std::string_view text) {
    // The scan from the right only marks where to cut; the forward loop below then builds the
    // pieces in reading order.
    std::vector<bool> cuts(text.size(), false);
    // Both positions start at the text's end, so with no bracket to the right they are equal and a
    // bar counts as a cut.
    size_t next_open = text.size();    // the first "[" after the position
    size_t next_close = text.size();   // the first "]]" after the position
    int depth = 0;                     // braces of nested templates, counted from the right
    for (size_t i = text.size(); i-- > 0;) {
        // In "a|[[b|c]]|d" the middle bar meets "]]" before any "[" and stays; the first bar meets
        // "[[" first and the last meets neither, so the pieces are "a", "[[b|c]]" and "d".
        if (text[i] == '|') cuts[i] = depth == 0 && !(next_close < next_open);
        if (text[i] == '[') next_open = i;
        if (text[i] == ']' && i + 1 < text.size() && text[i + 1] == ']') next_close = i;
        if (text[i] == '}') ++depth;
        // An opening brace without a partner to its right is ignored, which keeps depth from going
        // below zero.
        if (text[i] == '{' && depth > 0) --depth;
    }
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (cuts[i]) {
            pieces.push_back(text.substr(from, i - from));
            from = i + 1;
        }
    // The rest is added even when empty, so the result has at least one piece.
    pieces.push_back(text.substr(from));
    return pieces;
}

}  // namespace

// ---- Sections and tables ----

std::string wiki_cell_text(std::string_view cell) {
    const size_t bar = cell.find('|');
    if (bar == std::string_view::npos) return clean_wiki_text(cell);
    const std::string_view before = cell.substr(0, bar);
    // Text before the first bar counts as attributes only with an "=" and no link or template
    // opening: `class="a" | 5` gives "5", while the bar in "[[A|B]]" belongs to the link.
    const bool attributes = before.find('=') != std::string_view::npos && before.find('[') == std::string_view::npos &&
                            before.find('{') == std::string_view::npos;
    const std::string_view after = cell.substr(bar + 1);
    if (!attributes || after.starts_with('|')) return clean_wiki_text(cell);
    return clean_wiki_text(after);
}

std::vector<WikiTable> parse_wiki_tables(std::string_view text) {
    constexpr size_t kMaxRows = 40;
    std::vector<WikiTable> tables;
    kTable.for_each_match(text, [&](const Match& m) {
        WikiTable table;
        std::vector<std::string> row;
        const auto end_row = [&] {
            // Empty rows are not stored, so a "|-" before the first row or two in a row add
            // nothing. The clear afterwards makes the moved-from vector usable again.
            if (!row.empty()) table.rows.push_back(std::move(row));
            row.clear();
        };
        const std::vector<std::string_view> lines = split_text(m.text(), "\n");
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string_view line = trim_white_space(lines[i]);
            // These marks, and "|-" below, also start with a bar and must be tested before the
            // plain cell case.
            if (line.empty() || line.starts_with("|}") || line.starts_with("|+")) continue;
            if (line.starts_with("|-")) {
                end_row();
            } else if (line.starts_with('|')) {
                for (std::string_view cell : split_text(line.substr(1), "||")) row.push_back(wiki_cell_text(cell));
            } else if (line.starts_with('!')) {
                // A header cell after a data cell starts a data row; it is no column header.
                const bool heading = table.rows.empty() && row.empty();
                // The choice was made once before this loop, so all cells of the line go to the
                // same place.
                for (std::string_view cell : split_text(line.substr(1), "!!"))
                    (heading ? table.headers : row).push_back(wiki_cell_text(cell));
            }
        }
        // The last row usually has no "|-" after it and would be lost without this call.
        end_row();
        std::erase_if(table.rows, [](const std::vector<std::string>& r) {
            for (const std::string& cell : r)
                if (!cell.empty()) return false;
            return true;
        });
        // The cap comes after the blank rows are gone, so they don't use up its places.
        if (table.rows.size() > kMaxRows) table.rows.resize(kMaxRows);
        if (!table.headers.empty() && !table.rows.empty()) tables.push_back(std::move(table));
    });
    return tables;
}

std::vector<WikiSection> parse_wiki_sections(std::string_view page) {
    // Comments go first, so that headings and tables inside them aren't read as real ones.
    std::string text = kComment.replace(page, "");
    text = kNoteBox.replace_with(text, [](const Match& m) {
        // Putting the parameters on lines of their own takes them out of the template, which the
        // removal below would otherwise delete with its text.
        return "\n" + join_texts(own_bar_pieces(m[1]), "\n") + "\n";
    });

    // Each heading line, tested with its line break, opens the part it heads.
    std::vector<std::string_view> parts{std::string_view(text.data(), 0)};
    // The parts are views into `text`, so it must not change from here on.
    for (size_t at = 0; at < text.size();) {
        const size_t nl = text.find('\n', at);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        const std::string_view line(text.data() + at, end - at);
        if (kHeadingLine.found_in(line)) parts.emplace_back(line.data(), 0);
        // The view grows from its own start; this works because its lines lie one after the other
        // in `text`.
        parts.back() = std::string_view(parts.back().data(), parts.back().size() + line.size());
        at = end;
    }

    std::vector<WikiSection> sections;
    for (std::string_view part : parts) {
        WikiSection section;
        const std::string_view first_line = part.substr(0, part.find('\n'));
        const std::optional<Match> heading = kHeadingTitle.find(first_line);
        if (heading) section.title = clean_wiki_text((*heading)[1]);
        section.tables = parse_wiki_tables(part);

        // Templates are removed from the whole body before it is split, since one may span several
        // lines and a single line would show only half of it.
        const std::string body = remove_templates(unwrap_name_templates(kTable.replace(part, "")), 4);
        const std::vector<std::string_view> lines = split_text(body, "\n");
        for (size_t i = heading ? 1 : 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (kSkippedLine.found_in(line)) continue;
            const size_t lead = line.find_first_not_of("*#:; ");
            // A line of list marks alone leaves an empty text here, which the length test below
            // drops.
            const std::string cleaned = clean_wiki_text(line.substr(lead == std::string_view::npos ? line.size() : lead));
            if (char_count(cleaned) < 3 || unicode_lower(cleaned).find("wiki updated") != std::string::npos) continue;
            // Asks the line as written, since the marks are already cut from `cleaned`: "**
            // Rifter" gives "• Rifter", while ":" and ";" lines get no bullet.
            const bool item = line.starts_with('*') || line.starts_with('#');
            section.lines.push_back(item ? "• " + cleaned : cleaned);
        }
        if (!section.lines.empty() || !section.tables.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

// ---- Waves ----

namespace {

// The positional pieces are views into the template's text and must not outlive the page.
struct TemplateParameters {
    std::vector<std::string_view> positional;  // as written
    WikiFields named;                          // name as written, trimmed; value cleaned

    std::string cleaned(size_t i) const { return i < positional.size() ? clean_wiki_text(positional[i]) : std::string(); }
};

TemplateParameters read_parameters(std::string_view text) {
    TemplateParameters p;
    for (std::string_view piece : own_bar_pieces(text)) {
        // Only the first "=" divides, so "trigger=a=b" has the value "a=b". Named pieces don't
        // count in the positional numbering.
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos) p.positional.push_back(piece);
        else p.named.insert_or_assign(std::string(trim_white_space(piece.substr(0, eq))), clean_wiki_text(piece.substr(eq + 1)));
    }
    return p;
}

}  // namespace

std::vector<Wave> read_npc_tables(std::string_view page, const WikiFields& npcwh_names) {
    std::vector<Wave> waves;
    // Rows that come before any wave heading open a wave with the default title. The reference
    // holds only until the next wave is added.
    const auto last_wave = [&]() -> Wave& {
        if (waves.empty()) waves.push_back(Wave{std::string(kFirstWaveTitle), {}});
        return waves.back();
    };
    kNpcTemplate.for_each_match(page, [&](const Match& m) {
        const std::string name = unicode_lower(m[1]);
        const std::string_view raw = m[2];
        const TemplateParameters p = read_parameters(raw);
        if (name == "npctablehead" || name == "npctableseparator") {
            waves.push_back(Wave{p.cleaned(0), {}});
        } else if (name == "npctablerow") {
            // The parameter at index 0 is not used: {{NPCTableRow|x|2|Rifter}} gives count "2" and
            // name "Rifter".
            WaveRow row{p.cleaned(1), p.cleaned(2), {}};
            if (auto it = p.named.find("trigger"); it != p.named.end()) {
                const std::string_view trigger = it->second;
                // Keeps what stands before the first middle dot, or the whole value when there is
                // none.
                row.trigger = std::string(trim_white_space(trigger.substr(0, trigger.find("\u00B7"))));
            }
            last_wave().rows.push_back(std::move(row));
        } else if (name == "npcwh" && !p.positional.empty()) {
            const std::string code = lower_trimmed(p.positional[0]);
            // These codes add neither a row nor a wave.
            if (code.empty() || code == "end" || code == "start" || code == "start2") return;
            if (code == "wave") {
                waves.push_back(Wave{p.positional.size() == 1 ? std::string(kNextWaveTitle) : p.cleaned(1), {}});
                return;
            }
            WaveRow row;
            row.count = p.cleaned(1);
            while (row.count.ends_with('x')) row.count.pop_back();
            // A code missing from the table becomes the row's name itself, in lower case.
            const auto known = npcwh_names.find(code);
            row.name = known != npcwh_names.end() ? known->second : code;
            // Searches the raw parameters, so the word counts as a name, a value or a bare
            // parameter, but only in lower case.
            if (raw.find("trigger") != std::string_view::npos) row.trigger = std::string(kStartsNextWave);
            last_wave().rows.push_back(std::move(row));
        }
    });
    // Headings with no rows before the next one leave empty waves; they are dropped here, after
    // the page is read, because rows could still have followed.
    std::erase_if(waves, [](const Wave& w) { return w.rows.empty(); });
    return waves;
}

}  // namespace vantrel::domain::library
