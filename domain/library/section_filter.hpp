// The section filter of the reference library: takes loot, value and reward
// talk, price tables and ISK amounts out of a wiki page's sections before a
// site, mission or guide entry shows them.
#pragma once
#include "domain/library/wiki.hpp"

#include <vector>

namespace vantrel::domain::library {

// Drops, in this order: sections titled about loot, value, rewards, profit,
// income, references or links elsewhere; tables whose headers speak of value,
// price, ISK or profit; lines that give an amount of ISK ("50m ISK"); and then
// sections left with neither lines nor tables. The order of what stays is kept.
std::vector<WikiSection> filter_sections(std::vector<WikiSection> sections);

}  // namespace vantrel::domain::library
