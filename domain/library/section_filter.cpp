/*
 * Removes unwanted sections, tables and lines by pattern, working in place on its own copy of the
 * list.
 */
#include "domain/library/section_filter.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"

#include <algorithm>

namespace vantrel::domain::library {

namespace {

const Pattern kDroppedTitle{"(?i)loot|value|reward|profit|income|blue ?loot|reference|see also|external"};
// "isk" must be a whole word, or a column headed "Risk" would cost the page its table.
const Pattern kPriceHeaders{R"((?i)value|price|\bisk\b|profit)"};
const Pattern kIskAmount{R"((?i)\d\s*(?:m|mil|million|b|bil|billion|k)?\s*isk\b)"};

}  // namespace

std::vector<WikiSection> filter_sections(std::vector<WikiSection> sections) {
    std::erase_if(sections, [](const WikiSection& s) { return kDroppedTitle.found_in(s.title); });
    for (WikiSection& s : sections) {
        std::erase_if(s.tables, [](const WikiTable& t) { return kPriceHeaders.found_in(join_texts(t.headers, " ")); });
        std::erase_if(s.lines, [](const std::string& line) { return kIskAmount.found_in(line); });
    }
    // Has to run last, since the two filters above may have just emptied a section.
    std::erase_if(sections, [](const WikiSection& s) { return s.lines.empty() && s.tables.empty(); });
    return sections;
}

}  // namespace vantrel::domain::library
