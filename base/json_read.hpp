// Reading JSON texts from files and peers into Boost.JSON values, with errors as
// values: a syntax error names its line and column, and readers of files whose
// form the product fixes may refuse an object that names a member twice (Boost
// would silently keep the last one). Used by the characters file and the token refresh.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <string_view>

namespace vantrel {

struct JsonReadOptions {
    // An object naming a member twice fails with "duplicate field `NAME`".
    bool reject_duplicate_keys = false;
};

// One JSON value filling the whole text (white space around it allowed).
// Errors: "<reader's message> at line L column C", or the duplicate text above.
Result<boost::json::value> parse_json(std::string_view text, JsonReadOptions opts = {});

}  // namespace vantrel
