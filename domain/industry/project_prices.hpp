// The prices an open build project is shown with: its materials and job products
// at the buy station, what that lacks and the targets at the market hub. The
// projects tab computes them once per view and shares them with every panel.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vantrel::domain {

// Lowest sell prices at a station; types without an offer are left out.
using StationPriceAsk = std::function<PriceMap(int64_t station_id, std::span<const int64_t> type_ids)>;

struct ProjectPrices {
    PriceMap prices;          // buy lines and job types
    PriceMap target_prices;   // targets priced at the market hub
};

// Asks `ask` at most twice: the buy station for the buy-line then job types, and
// the market hub for those still unpriced plus every target (not at all when
// that list is empty).
ProjectPrices project_prices(const BuildPlan& plan, const Project& project, int64_t buy_station,
                             int64_t hub_station, const StationPriceAsk& ask);

}  // namespace vantrel::domain
