// The money rules of the loyalty-point store: one redemption's value, the
// ranking of a scan's offers, the spending of one balance and the packaged
// volume couriers carry. The LP scan and the LP page call them.
#pragma once
#include "domain/trade/sell_speed.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain::lp {

struct RequiredItem {
    int64_t type_id = 0;
    int64_t quantity = 0;
    bool operator==(const RequiredItem&) const = default;
};

struct LpStoreOffer {
    std::vector<RequiredItem> required;
    int64_t offer_id = 0;
    int64_t corporation_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 1;
    int64_t lp_cost = 0;
    double isk_cost = 0;
};

using PriceMap = std::unordered_map<int64_t, double>;

struct OfferPrices {
    const PriceMap* product = nullptr;
    const PriceMap* buy = nullptr;
    const PriceMap* hand_in = nullptr;
    const PriceMap* volume = nullptr;
    double fee = 0;
    double tax = 0;
};

struct HaulRates {
    double per_jump = 0;
    double load_m3 = 0;
    double collateral_cap = 0;
    int32_t jumps = 0;
};

struct OfferValue {
    double isk_cost = 0;
    double items_cost = 0;
    double courier = 0;
    double value = 0;
    double instant = 0;
};

struct LpHandIn {
    std::string name;
    int64_t quantity = 0;
    double unit_price = 0;
    bool operator==(const LpHandIn&) const = default;
};

struct LpBuyer {
    std::string pilot;
    int64_t points = 0;
    int64_t affordable = 0;
    bool operator==(const LpBuyer&) const = default;
};

struct LpOfferLine {
    std::vector<RequiredItem> required;
    int64_t offer_id = 0;
    int64_t corporation_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 1;
    int64_t lp_cost = 0;
    double isk_cost = 0;
    std::string item_name;
    std::string category;
    std::vector<LpHandIn> hand_in;
    std::vector<LpBuyer> buyers;
    double items_cost = 0;
    double courier = 0;
    double value = 0;
    double instant = 0;
    double unit_price = 0;
    double daily = 0;
    int64_t per_week = 0;
};

struct LpItem {
    std::string name;
    std::string category;
    double volume = 0;
};

struct LpBalance {
    std::string pilot;
    int64_t corporation_id = 0;
    int64_t points = 0;
    bool operator==(const LpBalance&) const = default;
};

struct AllocationItem {
    int64_t lp_cost = 0;
    double profit = 0;
    int64_t cap = 0;
};

struct LpRankSettings {
    double per_jump = 0;
    double load_m3 = 0;
    double collateral_cap = 0;
    double share = 0;
};

// The 30-day history of the types asked for; types without history are absent.
using LpHistoryReader = std::function<std::map<int64_t, trade::HistoryStats>(const std::vector<int64_t>& types)>;

// At most this many distinct products get their history read: it is the slow input.
inline constexpr size_t kLpHistoryTypes = 400;

// Two market figures of a type, e.g. the hub's lowest sell and highest buy.
using FigurePairMap = std::unordered_map<int64_t, std::pair<double, double>>;

struct LpStoreItemRow {
    std::string name;
    int64_t quantity = 0;
    double first = 0;
    double second = 0;
    bool operator==(const LpStoreItemRow&) const = default;
};

// One row per (type, quantity) pair, in order: the item's name (its id's digits
// when unknown) and its two figures (both 0 when the map lacks the type).
std::vector<LpStoreItemRow> lp_store_item_rows(std::span<const RequiredItem> pairs,
                                               const std::unordered_map<int64_t, LpItem>& items,
                                               const FigurePairMap& figures);

// Nothing when the product or a hand-in item has no price above 0.
std::optional<OfferValue> value_lp_offer(const LpStoreOffer& offer, const OfferPrices& prices,
                                         const HaulRates& rates);

// isk_cost + items_cost + courier.
double lp_line_cost(const LpOfferLine& line);
// (value − cost) ÷ lp_cost, 0 when lp_cost is below 1.
double lp_isk_per_lp(const LpOfferLine& line);
// (instant − cost) ÷ lp_cost, 0 when lp_cost is below 1.
double lp_instant_isk_per_lp(const LpOfferLine& line);

// The offers that can be valued: LP cost above 0, item data known, not a blueprint.
std::vector<LpStoreOffer> lp_offers_kept(std::vector<LpStoreOffer> offers,
                                         const std::unordered_map<int64_t, LpItem>& items);

// `hub_jumps` holds an entry only for a corporation with a nearest store.
std::vector<LpOfferLine> rank_lp_offers(std::span<const LpStoreOffer> offers,
                                        const std::unordered_map<int64_t, LpItem>& items, const PriceMap& sell,
                                        const PriceMap& buy,
                                        const std::unordered_map<int64_t, std::optional<uint32_t>>& hub_jumps,
                                        std::span<const LpBalance> balances, double broker_pct,
                                        double sales_tax_pct, const LpRankSettings& settings,
                                        const LpHistoryReader& history);

// (index into the items, redemptions), best profit per LP first.
std::vector<std::pair<size_t, int64_t>> allocate_lp_budget(int64_t budget, std::span<const AllocationItem> items);

// Ships travel packaged, so their volume comes from the hull class.
double packaged_volume(std::string_view category, std::string_view group, double volume);

// A count that saturates at the largest int64 and is 0 for a value that is not a number.
int64_t saturating_floor(double value);
// a + b, held at the largest int64 (balances come from ESI and are not trusted to be small).
int64_t saturating_add(int64_t a, int64_t b);

}  // namespace vantrel::domain::lp
