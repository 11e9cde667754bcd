// The names the industry tabs show: item types from the static data and the
// short form of a station or structure from the last scan. The job ledger, the
// Make tab and its slot board call them.
#pragma once
#include "app/industry/industry_state.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kUnnamedStructureText = "structure";

// The names of the types the static item data knows; empty when it can't be
// opened, and ids without a name are left out.
std::map<int64_t, std::string> type_names(std::span<const int64_t> type_ids);

// The scan's name of the place, cut before its first " - " (so "Jita IV - Moon
// 4 - Caldari Navy Assembly Plant" is "Jita IV"); kUnnamedStructureText when the
// scan has no name for it.
std::string short_location_name(const IndustryScan& scan, int64_t location_id);

}  // namespace vantrel::app
