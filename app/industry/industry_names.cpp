/*
 * Looks up display names in the static data or the scan and falls back quietly when one is
 * missing.
 */
#include "app/industry/industry_names.hpp"

#include "app/industry/item_data.hpp"
#include "core/sde/sde_lookups.hpp"

namespace vantrel::app {

std::map<int64_t, std::string> type_names(std::span<const int64_t> type_ids) {
    auto db = open_item_data();
    if (!db) return {};
    return core::type_name_lookup(type_ids, *db);
}

std::string short_location_name(const IndustryScan& scan, int64_t location_id) {
    auto it = scan.names.find(location_id);
    if (it == scan.names.end()) return std::string(kUnnamedStructureText);
    const std::string& name = it->second;
    // Without a separator find gives npos, and substr then keeps the whole name.
    return name.substr(0, name.find(" - "));
}

}  // namespace vantrel::app
