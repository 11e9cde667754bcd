// Small lookups over the static fitting data that the fit editor's panels and
// the fit text share: the name a type is shown by, the stance modes of a hull
// and the order of type lists shown by name. None of them fails: a type
// without a name shows its id.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace vantrel::domain {

// The type's name, or its id in decimal when the data has no name for it. The
// name every editor panel shows a type by.
std::string type_name_or_id(const FittingData& data, int64_t type_id);

// For a stable sort of type ids by name, byte for byte; a type without a name
// sorts as the empty text, and equal names keep the list's order.
bool cmp_types_by_name(const FittingData& data, int64_t a, int64_t b);

// A ship mode (group 1306) whose name is the hull's name, one blank and more,
// compared byte for byte.
bool is_stance_of_hull(const FittingData& data, int64_t type_id, std::string_view hull_name);

// Every stance of the hull, ascending; none for a hull without a name. The
// racks panel offers them, and the fit text import takes the first.
std::vector<int64_t> hull_stance_types(const FittingData& data, int64_t hull_type_id);

// The lowest type id that is a stance of the hull; nothing for a hull without
// a name or without stances.
std::optional<int64_t> first_hull_stance(const FittingData& data, int64_t hull_type_id);

}  // namespace vantrel::domain
