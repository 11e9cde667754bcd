// Wiki pages as the wiki may serve them, any bytes: every reader of the
// library's wiki module over the whole input, and name matching over its
// lines against a small index, with the shapes each reader promises.
#include "domain/library/names.hpp"
#include "domain/library/wiki.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vantrel::domain::library;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A cleaned line holds no line feed and has no space at either end, though it may be empty.
void check_line(const std::string& line) {
    check(line.find('\n') == std::string::npos);
    check(line.empty() || (line.front() != ' ' && line.back() != ' '));
}

// A table comes out only with headers and one to 40 rows, and a row needs at least one cell with
// text.
void check_table(const WikiTable& t) {
    check(!t.headers.empty() && !t.rows.empty() && t.rows.size() <= 40);
    for (const auto& row : t.rows) {
        bool any = false;
        for (const auto& cell : row) any = any || !cell.empty();
        check(any);
    }
}

// Fills both maps, so a match may come from either; one key has a doubled space.
NameIndex small_index() {
    NameMap<std::vector<int64_t>> npcs{{"gistii hijacker", {1}}, {"gistii outlaw", {2}}, {"sentry gun", {3}},
                                       {"serpentis commander", {4}}, {"arch  thug", {5}}};
    NameMap<std::string> others{{"stasis tower", "Stasis Tower"}};
    return build_name_index(std::move(npcs), std::move(others));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    check_line(clean_wiki_text(page));
    for (const WikiSection& s : parse_wiki_sections(page)) {
        // A section with a title but no content must not be returned.
        check(!s.lines.empty() || !s.tables.empty());
        check_line(s.title);
        for (const auto& line : s.lines) check_line(line);
        for (const auto& t : s.tables) check_table(t);
    }
    for (const WikiTable& t : parse_wiki_tables(page)) check_table(t);
    // The aliases come from the same page as the tables they are applied to, so both sides are
    // arbitrary input.
    const WikiFields codes = wiki_alias_table(page);
    for (const Wave& w : read_npc_tables(page, codes)) check(!w.rows.empty());
    for (const auto& [key, value] : wiki_infobox_fields(page)) check_line(value);
    (void)wiki_categories(page);
    // The cut counts bytes and may split a UTF-8 character, so the reader also meets a broken
    // sequence at the end.
    check_line(wiki_cell_text(page.substr(0, 200)));
    // The shortened text must be an exact byte prefix of the page; a 120-byte input asks for 20
    // characters.
    check(page.starts_with(first_chars(page, size % 50)));

    NameIndex index = small_index();   // afresh, so the memo never outgrows one input
    size_t from = 0;
    // At most 20 lines are matched per input. `from` may equal the page's size after a final line
    // feed, which gives one empty cell; substr allows that position.
    for (int n = 0; n < 20 && from <= page.size(); ++n) {
        const size_t nl = page.find('\n', from);
        const std::string_view cell = page.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        const auto keys = match_wiki_name(index, cell);
        // One cell may name several alternatives, and each may add at most one key, which must
        // exist in the index.
        check(keys.size() <= name_alternatives(cell).size());
        for (const auto& key : keys) check(index.npc_names.contains(key) || index.other_names.contains(key));
        const std::string key = name_key(cell);
        for (char c : key) check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        // Two pieces of at most 64 bytes that may overlap: a 100-byte cell gives bytes 0 to 63 and
        // 50 to 99. An empty cell gives two empty strings.
        const std::string a(cell.substr(0, 64)), b(cell.substr(cell.size() / 2, 64));
        check(common_char_count(a, b) <= std::min(a.size(), b.size()));
        // On the last line nl + 1 would wrap to 0 and start the page over.
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return 0;
}
