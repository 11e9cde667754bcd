// The three tabs of the loyalty-point page over one snapshot: the purchase plan
// that spends each balance, "What to buy", "All offers" with the offer
// inspector, and "Your points", with the filter bar and the client script they
// share. The LP page calls them under the LP state's lock.
#pragma once
#include "app/lp/lp_state.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kHaulingNotPricedText = "Hauling not priced";

struct LpPlanEntry {
    domain::lp::LpBalance balance;
    std::vector<std::pair<const domain::lp::LpOfferLine*, int64_t>> lines;
};

// corporation_id × 1,000,000 + offer_id.
int64_t lp_offer_key(const domain::lp::LpOfferLine& line);

// Each balance, largest first, spent over its store's offers; the units planned
// for an item are shared by every balance, so pilots selling it share its market.
std::vector<LpPlanEntry> plan_lp_purchases(const LpSnapshot& snapshot);

struct LpOfferFigures {
    const domain::lp::LpOfferLine* offer = nullptr;
    double margin = 0;       // value − every cost of one redemption
    int64_t weekly_cap = 0;  // redemptions the share of a week's sales still takes
};

// One figure per offer: the deduction (units a type already has planned, 0 when
// absent) comes off the week's share before it is split into redemptions.
std::vector<LpOfferFigures> lp_offer_figures(std::span<const domain::lp::LpOfferLine* const> offers, double share,
                                             const std::unordered_map<int64_t, int64_t>& deduction);

// One checkbox per faction name, in byte order, its summed LP in the title.
void lp_faction_checkboxes(std::string& out, const std::map<std::string, int64_t>& totals);
// "{count} × {name}" per item, count = quantity × multiplier; names unescaped.
std::vector<std::string> lp_required_items_text(const std::vector<domain::lp::LpHandIn>& items, int64_t multiplier);

std::string lp_filter_bar(const LpSnapshot& snapshot);
std::string lp_store_cell(const LpCorporation* corporation);

// "offers", "points" or "buy" (the tab already normalised).
std::string lp_tab_body(const LpSnapshot& snapshot, std::string_view tab, std::optional<int64_t> offer);

}  // namespace vantrel::app
