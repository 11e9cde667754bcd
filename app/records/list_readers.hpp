// Small readers that turn a posted form, a query value or an ESI reply into the
// list a feature works on; input that doesn't fit is skipped, never an error.
// The previews settings, the mail page and the clone locations call these.
#pragma once
#include "app/pagekit/forms.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// (client name, key text) for each "key:{client}" field whose value is not blank,
// the value trimmed of white space; in form order, repeats kept.
std::vector<std::pair<std::string, std::string>> preview_key_pairs(const FormPairs& pairs);

// The whole number in front of the text's first ':' ("12:a" gives 12); nothing
// when there is no ':' or that part is not a signed 64-bit number.
std::optional<int64_t> parse_id_before_colon(std::string_view text);

// The ids of a comma-separated "{id}:{rest}" list, in order, repeats kept.
std::vector<int64_t> mail_ids_from_list(std::string_view text);

// The integer `location_id` of each element of an ESI clones reply's `jump_clones`.
std::vector<int64_t> jump_clone_location_ids(const boost::json::value& reply);

}  // namespace vantrel::app
