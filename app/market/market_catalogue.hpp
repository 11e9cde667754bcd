// The market's items and regions from the static data, held in memory and
// shared by every request until universe.db is written again: the Market page,
// its item list and search read them. With no universe.db both answer nothing
// (the page then shows its star-map notice) and no file is made.
#pragma once
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

struct CatalogueType {
    int64_t type_id = 0;
    std::string name;
    std::string group_name;      // empty when the static data holds none
    std::string category_name;   // likewise
    bool operator==(const CatalogueType&) const = default;
};
using MarketCatalogue = std::unordered_map<int64_t, CatalogueType>;

struct RegionEntry {
    int64_t region_id = 0;
    std::string name;
    bool operator==(const RegionEntry&) const = default;
};
using MarketRegions = std::vector<RegionEntry>;

// The types on the market; empty on any database error.
MarketCatalogue load_market_catalogue(core::DbConn& db);
// The regions of known space by name; empty on any database error.
MarketRegions load_market_regions(core::DbConn& db);

// The rows of a two-column query as (integer, text); rows that don't read that
// way are skipped, and any error ends the list where it stands.
std::vector<std::pair<int64_t, std::string>> read_id_name_rows(core::DbConn& db, std::string_view query);

// The shared lists of the current universe.db, read again only when the file's
// last-write time changed; nothing when the file is missing or can't be opened.
std::shared_ptr<const MarketCatalogue> market_catalogue();
std::shared_ptr<const MarketRegions> market_regions();

}  // namespace vantrel::app
