// The fit editor's full upgrade planner below its form of limits: a plan of
// swaps to other versions of the fitted modules within the total, the fit's
// figures now and after it, the best single swap per module and what the
// rules are. Also the price texts of the planner, the quick tips and the part
// browser. The upgrades tab (upgrades_tab) calls render_upgrade_plan.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/readmodel/prices.hpp"
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_stats.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

inline constexpr std::string_view kNoMarketPriceText = "no market price";

// `count` items at the price, short, with "~" in front of ESI's average.
std::string item_price_text(const ItemPrice& price, double count);

// item_price_text of the table's entry for the type, or kNoMarketPriceText.
std::string price_text(const std::unordered_map<int64_t, ItemPrice>& prices, int64_t type_id, double count);

// One table row per figure line, before and after, coloured by whether the
// change is for the better; lines at or below 0 on both sides are left out.
std::string render_figure_change_rows(const domain::FitStats& before, const domain::FitStats& after);

// The planner for the limits' activity (guessed from the fit when they name
// none), the pilot's skills deciding what may be fitted. Without module
// versions in the static data only a paragraph asking for newer data. Reads
// the trade hub's prices.
std::string render_upgrade_plan(const FittingDataHandle& data, const domain::EngineFit& fit,
                                const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                const FittingLimits& limits);

}  // namespace vantrel::app
