/*
 * Builds the alert paragraph from the query's note; a note that is absent or only white space
 * gives the empty text, so callers can put the result in front of anything.
 */
#include "app/pagekit/query_note.hpp"

#include "app/pagekit/format.hpp"
#include "base/utf8.hpp"

namespace vantrel::app {

std::string render_query_note(const QueryMap& query) {
    auto it = query.find("note");
    if (it == query.end()) return {};
    std::string_view note = trim_white_space(it->second);
    if (note.empty()) return {};
    auto bad = query.find("bad");
    const bool is_bad = bad != query.end() && bad->second == "1";
    return std::string(is_bad ? "<p class=\"alert bad\" role=\"status\">" : "<p class=\"alert\" role=\"status\">") +
           html_escape(note) + "</p>";
}

}  // namespace vantrel::app
