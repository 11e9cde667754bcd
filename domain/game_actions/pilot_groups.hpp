// The order of the Places screen's destination headings: trade hubs, home and
// jump clones first, then every other heading by name without regard to ASCII
// case. fly_to_groups sorts with it; pure.
#pragma once
#include <string_view>

namespace vantrel::domain {

// True when heading `a` comes before heading `b`.
bool fly_to_group_order(std::string_view a, std::string_view b);

}  // namespace vantrel::domain
