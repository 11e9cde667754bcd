// Readers of EVE University wiki pages in MediaWiki source, for every builder of
// the reference library: one plain line from any fragment (clean_wiki_text),
// damage-type words, the name templates, the infobox fields, categories and the
// alias table of a switch template; a page as titled sections of lines and
// tables; and the enemy templates of a site or mission page as waves of rows.
// All are pure and never fail: markup they don't know passes through as text,
// and hostile pages stop at the pattern limits (base/pattern) instead of hanging.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

// Later inserts under one key replace earlier ones.
using WikiFields = std::map<std::string, std::string, std::less<>>;

// One plain line: templates, comments, references, file links, link markup,
// tags, bold and italic quotes gone, "&nbsp;" a blank, white space collapsed.
std::string clean_wiki_text(std::string_view text);

// "Kin" gives "kinetic", "EM" "EM", "omni" "all"; any other word comes back
// trimmed, in its own case.
std::string damage_type_name(std::string_view word);

// {{sh|Rifter}}, {{item|Tritanium|10}}, {{co|wheat|Some text}} and their kin
// replaced by the name they carry.
std::string unwrap_name_templates(std::string_view text);

// The first n characters (never cutting one); the whole text when shorter.
std::string_view first_chars(std::string_view text, size_t n);

// "| key = value" lines in the page's first 2500 characters: lower-cased keys,
// cleaned values.
WikiFields wiki_infobox_fields(std::string_view page);

// Category names, trimmed and lower-cased, in page order; repeats kept.
std::vector<std::string> wiki_categories(std::string_view page);

// Lower-cased alias to canonical name, from the "|A|B= <tr>" case lines of a
// switch template; the canonical name maps to itself.
WikiFields wiki_alias_table(std::string_view page);

struct WikiTable {
    std::vector<std::string> headers;            // the header cells before the first data cell
    std::vector<std::vector<std::string>> rows;  // cleaned cells; at most 40 rows, none all empty
    bool operator==(const WikiTable&) const = default;
};

struct WikiSection {
    std::string title;               // empty before the first heading
    std::vector<std::string> lines;  // cleaned; a list item starts with "• "
    std::vector<WikiTable> tables;
    bool operator==(const WikiSection&) const = default;
};

// The page's parts under each heading, in page order; parts with nothing
// readable are left out.
std::vector<WikiSection> parse_wiki_sections(std::string_view page);

// The "{| ... |}" tables of a page or section that have headers and rows.
std::vector<WikiTable> parse_wiki_tables(std::string_view text);

// One table cell without its "attribute |" part, cleaned.
std::string wiki_cell_text(std::string_view cell);

inline constexpr std::string_view kFirstWaveTitle = "Enemies";
inline constexpr std::string_view kNextWaveTitle = "Wave";
inline constexpr std::string_view kStartsNextWave = "Starts next wave";

struct WaveRow {
    std::string count;    // as the wiki writes it ("2", "2-3"); may be empty
    std::string name;     // as the wiki writes it, or the name behind an npcwh code
    std::string trigger;  // what the row sets off; empty for nothing
    bool operator==(const WaveRow&) const = default;
};

struct Wave {
    std::string title;
    std::vector<WaveRow> rows;  // never empty in a result
    bool operator==(const Wave&) const = default;
};

// The NPCTableHead, NPCTableSeparator, NPCTableRow and npcwh templates of a
// page, in page order, as waves. `npcwh_names` maps a lower-case npcwh code to
// the enemy's name (wiki_alias_table of "Template:Npcwh"; empty when missing).
std::vector<Wave> read_npc_tables(std::string_view page, const WikiFields& npcwh_names);

}  // namespace vantrel::domain::library
