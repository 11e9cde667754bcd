/*
 * Reads a site page's facts out of loose wiki text: where the site is found, what it holds, whose
 * it is and its rating. space_classes tries the strongest evidence first and falls back to prose,
 * sentence by sentence. site_contents turns resource tables into lines checked against known types
 * and volumes, and gives up on the whole page at the first contradiction. Both build on the small
 * readers at the end, loose_number, header_key, resource_type_by_name and location_block, which
 * answer missing input with 0, an empty value or null instead of failing.
 */
#include "domain/library/site_facts.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "domain/library/categories.hpp"
#include "domain/library/factions.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace vantrel::domain::library {

namespace {

// The value may run over several lines; only the line that opens "| units"
// ends it.
const Pattern kLocationBlock{R"((?s)\|\s*location\s*=(.*?)\n\|\s*units)", kPageSpanLimits};
const Pattern kLocationPictures{R"((?i)\[\[(?:image|file):[^\]]*\]\]|\{\{[^{}]*\}\})"};
const Pattern kBracketedParts{R"(\s*\(.*?\))"};
const Pattern kNotNumber{R"([^\d.])"};
// Matched against header_key's output, hence lower case only. A cubic-metre column counts only
// together with "total", so "m3 per unit" isn't taken for the row's volume.
const Pattern kVolumeHeader{R"(total.*(m3|m³|volume)|(m3|m³|volume).*total|^(ore )?volume)"};
const Pattern kTotalRow{R"((?i)^(total|sum))"};
const Pattern kWikiRating{R"(\d+/10)"};
const Pattern kPlacingSentence{R"((?i)found|located|appear|spawn|occur)"};
// Sentences that rule a place out, or speak of a site reached only by escalation, must not place
// it.
const Pattern kNegatingSentence{R"((?i)\bnot\b|never|only .*escalat)"};
// The second form reads shared endings: in "high, low and null sec" the "sec" belongs to "high" as
// well. [^.]* stops the search at a full stop.
const Pattern kHighSec{R"((?i)high[- ]?sec|high(?:,| and| or)[^.]*sec)"};
const Pattern kLowSec{R"((?i)low[- ]?sec|low(?:,| and| or)[^.]*sec)"};
const Pattern kNullSec{R"((?i)null[- ]?sec|0\.0|nullsec)"};
const Pattern kPochven{R"((?i)pochven)"};

constexpr size_t kNebulaTestChars = 40;
// Allows for rounded volumes on the wiki: 3 percent either way.
constexpr double kVolumeTolerance = 0.03;

struct ClassNeedle {
    std::string_view space;
    std::string_view needle;
};
// Plain substrings on purpose: the wiki writes "Highsec", "Null-sec" and "nul".
constexpr std::array<ClassNeedle, 4> kLocationNeedles{{
    {kHighSpace, "high"},
    {kLowSpace, "low"},
    {kNullSpace, "nul"},
    {kPochvenSpace, "pochven"},
}};

struct ClassPattern {
    std::string_view space;
    const Pattern& pattern;
};
const std::array<ClassPattern, 4> kSentenceClasses{{
    {kHighSpace, kHighSec},
    {kLowSpace, kLowSec},
    {kNullSpace, kNullSec},
    {kPochvenSpace, kPochven},
}};

// Compared whole with header_key's output, so entries must be lower case with plain blanks.
constexpr std::array<std::string_view, 4> kTypeHeaders{"cloud type", "ore type", "gas type", "ice type"};
constexpr std::array<std::string_view, 5> kUnitsHeaders{"units", "quantity", "ore quantity", "ice quantity",
                                                        "site total (units)"};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Folds only the text, so the needle must already be lower case; it spares a lower-cased copy of a
// whole page.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view lower_needle) {
    return std::search(text.begin(), text.end(), lower_needle.begin(), lower_needle.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           }) != text.end();
}

// A new sentence starts after "." or "!" and one white-space character, which
// is dropped; so "e.g. the" splits but "3.5" never does.
std::vector<std::string> sentences_of(std::string_view text) {
    std::vector<std::string> out(1);
    char before = 0;
    for (size_t i = 0; i < text.size();) {
        const std::string_view ch = utf8_prefix(text.substr(i), 1);
        // An empty prefix still advances by one byte, so the loop always ends.
        const size_t len = ch.empty() ? 1 : ch.size();
        const bool white = !ch.empty() && trim_white_space(ch).empty();
        if ((before == '.' || before == '!') && white) out.emplace_back();
        else out.back().append(text.substr(i, len));
        // Only a single-byte character is remembered, so a byte inside a longer character is never
        // taken for a full stop.
        before = len == 1 ? text[i] : 0;
        i += len;
    }
    return out;
}

// A negation rejects the whole sentence: "Found in low sec but not in high sec" gives nothing, as
// the patterns can't tell which class the "not" belongs to.
std::vector<std::string> sentence_classes(std::string_view sentence) {
    std::vector<std::string> out;
    if (!kPlacingSentence.found_in(sentence) || kNegatingSentence.found_in(sentence)) return out;
    for (const ClassPattern& c : kSentenceClasses)
        if (c.pattern.found_in(sentence)) out.emplace_back(c.space);
    return out;
}

// The leftmost matching column wins, whatever the order of the names.
template <size_t N>
std::optional<size_t> first_header_in(const std::vector<std::string>& keys, const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::find(names.begin(), names.end(), keys[i]) != names.end()) return i;
    return std::nullopt;
}

std::optional<size_t> volume_header(const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (kVolumeHeader.found_in(keys[i])) return i;
    return std::nullopt;
}

// Null when the table lacks the column or the row is too short; otherwise it points into the row
// and lives only as long as it.
const std::string* cell(const std::vector<std::string>& row, std::optional<size_t> column) {
    return column && *column < row.size() ? &row[*column] : nullptr;
}

// The "m3" of a volume cell would join its digits ("15 m3" is no 153);
// "m³" is no digit and goes with the rest.
std::string without_cubic_metres(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == 'm' || text[i] == 'M') && i + 1 < text.size() && text[i + 1] == '3') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Digits with at most one dot and at least one digit, as a decimal number;
// too many digits are an infinity, as a decimal reader gives them.
std::optional<double> plain_decimal(std::string_view text) {
    size_t digits = 0, dots = 0;
    for (char c : text) {
        if (c == '.') ++dots;
        else if (c >= '0' && c <= '9') ++digits;
        else return std::nullopt;
    }
    if (digits == 0 || dots > 1) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range covers both ends, and the whole part tells them apart: hundreds of digits
    // before the dot are infinite, while "0." with hundreds of zeros before its first other digit
    // is 0.
    if (error == std::errc::result_out_of_range) {
        const std::string_view whole = text.substr(0, text.find('.'));
        const bool big = whole.find_first_not_of('0') != std::string_view::npos;
        return big ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Once a type repeats, the units can't be assigned to one listing, so all units become 0, also
// those of types listed once: A 100, B 50, A 200 gives A 0, B 0.
std::vector<ContentLine> listed_once(std::vector<ContentLine> lines) {
    std::unordered_set<std::string_view> names;
    bool repeated = false;
    // The insertion stands first so that it still runs after a repeat has been found.
    for (const ContentLine& line : lines) repeated = !names.insert(line.type_name).second || repeated;
    if (!repeated) return lines;
    std::vector<ContentLine> out;
    // Holds its own strings, because the names are moved out of lines as the loop goes.
    std::unordered_set<std::string> kept;
    for (ContentLine& line : lines)
        if (kept.insert(line.type_name).second) out.push_back({std::move(line.type_name), 0});
    return out;
}

}  // namespace

// The view points into fields and must not outlive it. A missing key and an empty value look the
// same.
std::string_view infobox_field(const WikiFields& fields, std::string_view key) {
    auto found = fields.find(key);
    return found == fields.end() ? std::string_view{} : std::string_view(found->second);
}

bool is_nebula_page(std::string_view page) {
    return unicode_lower(first_chars(page, kNebulaTestChars)).find("nebula") != std::string::npos;
}

std::vector<std::string> space_classes(std::string_view kind, std::string_view page, const WikiFields& fields,
                                       std::span<const WikiSection> sections, bool nebula) {
    if (page.find("WormholeSiteNav") != std::string_view::npos || kind == kWormholeSiteKind)
        return {std::string(kWormholeSpace)};
    // A nebula skips the infobox test; its location block is read further down as a sentence
    // instead.
    if (!nebula) {
        const std::string location = unicode_lower(infobox_field(fields, "location"));
        std::vector<std::string> out;
        for (const ClassNeedle& c : kLocationNeedles)
            if (location.find(c.needle) != std::string::npos) out.emplace_back(c.space);
        if (!out.empty()) return out;
    }
    std::vector<std::string_view> lines;
    for (const WikiSection& s : sections.first(std::min<size_t>(sections.size(), nebula ? 1 : 2)))
        lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    std::string text = join_texts(lines, " ");
    // "Found in: " gives the block the placing word that sentence_classes demands, and putting it
    // in front lets it decide before the section text does.
    if (nebula)
        if (std::optional<std::string> block = location_block(page))
            text = "Found in: " + clean_wiki_text(*block) + " " + text;
    // The first sentence that places the site decides alone; later ones add nothing.
    for (const std::string& sentence : sentences_of(text)) {
        std::vector<std::string> out = sentence_classes(sentence);
        if (!out.empty()) return out;
    }
    return {};
}

SiteContents site_contents(const CheckContext& ctx, std::span<const WikiSection> sections, const WikiFields& fields,
                           bool nebula) {
    std::string nebula_name;
    double nebula_units = 0;
    if (nebula) {
        const std::string joined = std::string(infobox_field(fields, "subtype")) + " " + std::string(infobox_field(fields, "type"));
        nebula_name = trim_white_space(joined);
        nebula_units = loose_number(infobox_field(fields, "sum of units"));
    }
    // Tells a page that names no contents, which returns empty contents, from one whose contents
    // can't be confirmed.
    bool seen = !nebula_name.empty();
    const SiteContents does_not_add_up{.adds_up = false};

    std::vector<ContentLine> lines;
    for (const WikiSection& section : sections) {
        for (const WikiTable& table : section.tables) {
            std::vector<std::string> keys;
            for (const std::string& h : table.headers) keys.push_back(header_key(h));
            const std::optional<size_t> type_column = first_header_in(keys, kTypeHeaders);
            if (!type_column) continue;
            const std::optional<size_t> units_column = first_header_in(keys, kUnitsHeaders);
            const std::optional<size_t> volume_column = volume_header(keys);
            for (const std::vector<std::string>& row : table.rows) {
                const std::string* type_cell = cell(row, type_column);
                if (!type_cell || type_cell->empty()) continue;
                seen = true;
                // A total row counts as seen but adds no line. A table with nothing else leaves
                // lines empty, and without a nebula name the page then doesn't add up.
                if (kTotalRow.found_in(*type_cell)) continue;
                const OreFact* type = resource_type_by_name(ctx, *type_cell);
                if (!type) return does_not_add_up;
                const std::string* units_cell = cell(row, units_column);
                const double units = units_cell ? loose_number(*units_cell) : 0;
                if (const std::string* volume_cell = cell(row, volume_column)) {
                    const double volume = loose_number(*volume_cell);
                    // Units or volume of 0 mean unknown and skip the check, which also keeps the
                    // division from hitting 0. At 0.1 m³ a unit, 10,000 units make 1,000: a stated
                    // 1,020 is 2 percent off and passes, 1,050 is nearly 5 percent off and fails
                    // the page.
                    if (units > 0 && volume > 0 && std::abs(type->volume * units / volume - 1) > kVolumeTolerance)
                        return does_not_add_up;
                }
                lines.push_back({type->name, units});
            }
        }
    }
    if (!seen) return {};
    // The infobox's nebula counts only when no table gave a line.
    if (lines.empty()) {
        const OreFact* type = resource_type_by_name(ctx, nebula_name);
        if (!type) return does_not_add_up;
        return {.lines = {{type->name, nebula_units}}};
    }
    return {.lines = listed_once(std::move(lines))};
}

// A filled faction field is searched instead of the title, even when it names no known faction;
// only then does the page marker get its turn.
std::string wiki_site_faction(const WikiFields& fields, std::string_view title, std::string_view page) {
    const std::string_view named = infobox_field(fields, "faction");
    const std::string source = unicode_lower(named.empty() ? title : named);
    const std::string_view faction = faction_named_in(source, pirate_faction_keywords());
    if (!faction.empty()) return std::string(faction);
    // Full lower-casing brings no character of "npcwh" from outside ASCII.
    return contains_ignoring_ascii_case(page, "npcwh") ? "Sleepers" : "";
}

std::string wiki_site_rating(const WikiFields& fields) {
    const std::optional<Match> m = kWikiRating.find(infobox_field(fields, "rating"));
    return m ? std::string(m->text()) : std::string{};
}

// Case counts, and the result is in byte order, not in the order of the block.
std::vector<std::string> regions_named_in(std::string_view block, std::span<const std::string> regions) {
    std::vector<std::string> out;
    for (const std::string& region : regions)
        if (contains_word(block, region)) out.push_back(region);
    std::sort(out.begin(), out.end());
    return out;
}

// Bracketed additions are cut and the rest lower-cased before the lookup; an alias wins over a
// type of the same name. Null when nothing is left or nothing matches.
const OreFact* resource_type_by_name(const CheckContext& ctx, std::string_view name) {
    const std::string key = unicode_lower(trim_white_space(kBracketedParts.replace(name, "")));
    if (key.empty()) return nullptr;
    if (auto alias = ctx.ore_aliases.find(key); alias != ctx.ore_aliases.end()) return alias->second;
    if (auto type = ctx.resource_types.find(key); type != ctx.resource_types.end()) return type->second;
    return nullptr;
}

// Still wiki markup apart from the pictures and templates; space_classes cleans it. Nothing when
// no "| units" line follows the location.
std::optional<std::string> location_block(std::string_view page) {
    const std::optional<Match> m = kLocationBlock.find(page);
    if (!m) return std::nullopt;
    return kLocationPictures.replace(m->group(1), " ");
}

double loose_number(std::string_view text) {
    // "1,200 m3" loses "m3", then the comma and blank, and reads as 1200. No digits or two dots
    // give 0, which callers take as unknown.
    return plain_decimal(kNotNumber.replace(without_cubic_metres(text), "")).value_or(0);
}

// The two ends differ: any ASCII letter before the needle spoils the match, but only a lower-case
// one after it does. "Delve" isn't found in "Delver", yet it is in "DelveX". The search resumes
// one byte on, so a later whole word still counts.
bool contains_word(std::string_view text, std::string_view needle) {
    if (needle.empty()) return false;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        const size_t end = at + needle.size();
        const bool starts_word = at == 0 || !is_ascii_letter(text[at - 1]);
        const bool ends_word = end == text.size() || !(text[end] >= 'a' && text[end] <= 'z');
        if (starts_word && ends_word) return true;
    }
    return false;
}

// Wiki headers may hold no-break spaces, which would keep "ore type" from equalling the listed
// name.
std::string header_key(std::string_view header) { return replace_text(unicode_lower(header), "\u00A0", " "); }

}  // namespace vantrel::domain::library
