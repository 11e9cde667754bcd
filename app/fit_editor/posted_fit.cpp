/*
 * Reads the fit document from a request's "doc" member; a missing, scalar or unconvertible one
 * gives the same error text.
 */
#include "app/fit_editor/posted_fit.hpp"

#include "base/json_util.hpp"

namespace vantrel::app {

Result<domain::Doc> read_posted_fit(const boost::json::value& request) {
    const boost::json::value* doc = json_member(request, "doc");
    if (doc && (doc->is_object() || doc->is_array()))
        if (auto read = domain::fit_doc_from_json(*doc)) return std::move(*read);
    return fail(std::string(kUnreadableFitText));
}

}  // namespace vantrel::app
