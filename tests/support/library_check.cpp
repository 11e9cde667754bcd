/*
 * Builds the check context on first request and writes left-out records as JSON. Sorting the keys
 * keeps the text the same whatever order the reasons come in.
 */
#include "tests/support/library_check.hpp"

#include "base/json_text.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace vantrel::test {

domain::library::CheckContext& LibraryCheck::context() {
    if (!context_) context_.emplace(facts, pages, today);
    return *context_;
}

// The test:: prefix is needed because the member's name hides the free function's.
std::string LibraryCheck::left_out_json() { return test::left_out_json(context().left_out); }

std::string left_out_json(const domain::library::LeftOut& left_out) {
    boost::json::object out;
    for (const auto& [reason, texts] : left_out) {
        boost::json::array list;
        for (const std::string& text : texts) list.emplace_back(text);
        out[reason] = std::move(list);
    }
    return json_text(out, {.sort_keys = true});
}

}  // namespace vantrel::test
