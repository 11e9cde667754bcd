// The fit document a fit editor request posts, read the one way every editor
// route reads it. The edit route, the save task, the upgrades tab and the lab
// variants task call read_posted_fit. The editor's other shared lookups are
// pure and live beside the fitting rules: type_name_or_id (a type's shown
// name), hull_stance_types and cmp_types_by_name (domain/fitting/fit_lookups).
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"

#include <boost/json/value.hpp>

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kUnreadableFitText = "Couldn't read the fit. Reload the page.";

// The request's member "doc" as a document, in the object or the array form;
// kUnreadableFitText when it is missing, of another kind or doesn't read.
Result<domain::Doc> read_posted_fit(const boost::json::value& request);

}  // namespace vantrel::app
