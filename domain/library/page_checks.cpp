/*
 * Judges a page by a pattern for its warning templates and sums its sections' text line by line.
 */
#include "domain/library/page_checks.hpp"

#include "base/pattern.hpp"
#include "base/utf8.hpp"

namespace vantrel::domain::library {

namespace {

// The word must end there: "{{Update needed}}" counts, "{{Updated}}" doesn't.
const Pattern kOutOfDate{R"((?i)\{\{\s*(update|outdated|out of date|verify|obsolete|historical)\b)"};

}  // namespace

bool flagged_out_of_date(std::string_view page) { return kOutOfDate.found_in(page); }

size_t section_line_chars(std::span<const WikiSection> sections) {
    size_t n = 0;
    for (const WikiSection& s : sections)
        for (const std::string& line : s.lines) n += char_count(line);
    return n;
}

}  // namespace vantrel::domain::library
