/*
 * Prices store offers after fees and hauling, ranks them by profit per LP and spreads a budget of
 * LP over the best. The ranking values each offer with one shared function, first at the plain
 * sell price to choose which item types get a history lookup, then again with product prices held
 * down by that history. The second price map is swapped in through a pointer between the passes,
 * so the order of the steps matters. Offers need an LP cost above 0 before they are ranked,
 * because the ranking divides by it.
 */
#include "domain/lp/lp_offers.hpp"

#include "domain/finance/list_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace vantrel::domain::lp {

namespace {

double price_of(const PriceMap* map, int64_t type_id) {
    if (!map) return 0;
    auto it = map->find(type_id);
    return it == map->end() ? 0 : it->second;
}

// Tells a missing entry from one stored as 0, which price_of can't. A null map counts as having no
// entries.
bool has_price(const PriceMap* map, int64_t type_id) {
    return map && map->contains(type_id);
}

// Larger first; std::strong_order keeps NaN from breaking the sort.
template <class T, class Key>
void sort_largest_first(std::vector<T>& rows, Key key) {
    // Rows with equal keys keep their input order. In this total order a NaN with a clear sign bit
    // ranks above infinity, so it comes first.
    std::stable_sort(rows.begin(), rows.end(), [&](const T& a, const T& b) {
        return std::strong_order(key(a), key(b)) == std::strong_ordering::greater;
    });
}

}  // namespace

int64_t saturating_floor(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // two limits are 2^63 and its negative, beyond which the cast is undefined as well.
    if (std::isnan(value)) return 0;
    const double f = std::floor(value);
    if (f >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (f <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(f);
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t out = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return out;
}

// Works out what an offer costs and what it brings in, both listed for sale (`value`) and sold at
// the buy price (`instant`). A product or hand-in price that is missing, 0, negative or NaN gives
// no value at all, since the profit would look too good or mean nothing. A missing volume or buy
// price only counts as 0.
std::optional<OfferValue> value_lp_offer(const LpStoreOffer& offer, const OfferPrices& prices,
                                         const HaulRates& rates) {
    if (!has_price(prices.product, offer.type_id)) return std::nullopt;
    const double m = price_of(prices.product, offer.type_id);
    if (!(m > 0)) return std::nullopt;
    double items_cost = 0;
    double items_volume = 0;
    for (const auto& item : offer.required) {
        if (!has_price(prices.hand_in, item.type_id)) return std::nullopt;
        const double p = price_of(prices.hand_in, item.type_id);
        if (!(p > 0)) return std::nullopt;
        const auto qty = static_cast<double>(item.quantity);
        items_cost += p * qty;
        items_volume += price_of(prices.volume, item.type_id) * qty;
    }
    const double u = std::max(static_cast<double>(offer.quantity), 1.0);
    const double v = rates.load_m3 > 0 ? price_of(prices.volume, offer.type_id) * u / rates.load_m3 : 0;
    // Each way costs f times its loads, counted by volume or by collateral, whichever is more.
    // Loads are fractions and aren't rounded up, and a limit of 0 or less drops out. With f at 10
    // million, a cap of 1,000 million, hand-in items worth 300 million, a product worth 800
    // million and small volumes, the courier takes (0.3 + 0.8) × 10 million = 11 million.
    const double f = static_cast<double>(std::max(rates.jumps, 0)) * rates.per_jump;
    const double trips_in = std::max(rates.collateral_cap > 0 ? items_cost / rates.collateral_cap : 0.0,
                                     rates.load_m3 > 0 ? items_volume / rates.load_m3 : 0.0);
    const double trips_out = rates.collateral_cap > 0 ? std::max(v, m * u / rates.collateral_cap) : std::max(v, 0.0);
    OfferValue out;
    out.isk_cost = offer.isk_cost;
    out.items_cost = items_cost;
    out.courier = f * (trips_in + trips_out);
    out.value = m * u * (1 - prices.fee);
    out.instant = (1 - prices.tax) * u * price_of(prices.buy, offer.type_id);
    return out;
}

double lp_line_cost(const LpOfferLine& line) {
    return line.isk_cost + line.items_cost + line.courier;
}

double lp_isk_per_lp(const LpOfferLine& line) {
    if (line.lp_cost < 1) return 0;
    return (line.value - lp_line_cost(line)) / static_cast<double>(line.lp_cost);
}

double lp_instant_isk_per_lp(const LpOfferLine& line) {
    if (line.lp_cost < 1) return 0;
    return (line.instant - lp_line_cost(line)) / static_cast<double>(line.lp_cost);
}

std::vector<LpStoreOffer> lp_offers_kept(std::vector<LpStoreOffer> offers,
                                         const std::unordered_map<int64_t, LpItem>& items) {
    std::erase_if(offers, [&](const LpStoreOffer& o) {
        if (o.lp_cost <= 0) return true;
        // An offer whose product isn't in `items` goes too, as its category can't be told.
        auto it = items.find(o.type_id);
        return it == items.end() || it->second.category == "Blueprint";
    });
    return offers;
}

std::vector<LpStoreItemRow> lp_store_item_rows(std::span<const RequiredItem> pairs,
                                               const std::unordered_map<int64_t, LpItem>& items,
                                               const FigurePairMap& figures) {
    std::vector<LpStoreItemRow> rows;
    rows.reserve(pairs.size());
    for (const auto& p : pairs) {
        LpStoreItemRow row;
        auto item = items.find(p.type_id);
        // An unknown item shows its id in place of a name, so the row isn't lost.
        row.name = item == items.end() ? std::to_string(p.type_id) : item->second.name;
        row.quantity = p.quantity;
        if (auto f = figures.find(p.type_id); f != figures.end()) {
            row.first = f->second.first;
            row.second = f->second.second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LpOfferLine> rank_lp_offers(std::span<const LpStoreOffer> offers,
                                        const std::unordered_map<int64_t, LpItem>& items, const PriceMap& sell,
                                        const PriceMap& buy,
                                        const std::unordered_map<int64_t, std::optional<uint32_t>>& hub_jumps,
                                        std::span<const LpBalance> balances, double broker_pct,
                                        double sales_tax_pct, const LpRankSettings& settings,
                                        const LpHistoryReader& history) {
    PriceMap volumes;
    volumes.reserve(items.size());
    for (const auto& [id, item] : items) volumes.emplace(id, item.volume);
    auto rates_for = [&](const LpStoreOffer& o) {
        // A corporation without a known jump count keeps 0 jumps, which makes its courier cost 0.
        // The clamp below stops a huge count from turning negative in the signed field.
        HaulRates r{settings.per_jump, settings.load_m3, settings.collateral_cap, 0};
        auto it = hub_jumps.find(o.corporation_id);
        if (it != hub_jumps.end() && it->second)
            r.jumps = static_cast<int32_t>(std::min<uint32_t>(*it->second, std::numeric_limits<int32_t>::max()));
        return r;
    };
    // A listed sale pays broker fee and sales tax, an instant sale only the tax: 1.5 and 3.5
    // percent give 0.05 and 0.035.
    OfferPrices prices{&sell, &buy, &sell, &volumes, (broker_pct + sales_tax_pct) / 100, sales_tax_pct / 100};

    struct FirstPass {
        const LpStoreOffer* offer;
        double per_lp;
    };
    std::vector<FirstPass> first;
    first.reserve(offers.size());
    for (const auto& o : offers) {
        auto v = value_lp_offer(o, prices, rates_for(o));
        if (!v) continue;
        const double cost = v->isk_cost + v->items_cost + v->courier;
        // The better of the two ways to sell decides whether an offer goes on and where it stands
        // in the queue for history.
        const double figure = std::max(v->value - cost, v->instant - cost);
        if (figure > 0) first.push_back({&o, figure / static_cast<double>(o.lp_cost)});
    }
    sort_largest_first(first, [](const FirstPass& f) { return f.per_lp; });

    std::vector<int64_t> history_types;
    std::unordered_set<int64_t> seen;
    for (const auto& f : first) {
        // The limit counts distinct types, so several offers of one product use one place. Going
        // through `first` in order gives the places to the best offers.
        if (history_types.size() >= kLpHistoryTypes) break;
        if (seen.insert(f.offer->type_id).second) history_types.push_back(f.offer->type_id);
    }
    const auto stats = history ? history(history_types) : std::map<int64_t, trade::HistoryStats>{};

    PriceMap product;
    // Only types that got a place enter this map. Offers of other types find no product price in
    // the second pass and drop out there. With a sell price of 120 and a traded average of 100,
    // the product counts as 100.
    for (int64_t t : history_types) {
        const double s = price_of(&sell, t);
        auto h = stats.find(t);
        const double w = h == stats.end() ? 0 : h->second.vwap;
        if (s > 0 && w > 0)
            product[t] = std::min(s, w);
        else if (s > 0)
            product[t] = s;
        else if (w > 0)
            product[t] = w;
    }
    prices.product = &product;

    // Hand-in items are bought at the hub's lowest sell; the highest buy rides along.
    FigurePairMap hand_in_figures;
    for (const auto& f : first)
        for (const auto& r : f.offer->required)
            hand_in_figures.try_emplace(r.type_id, price_of(&sell, r.type_id), price_of(&buy, r.type_id));

    std::vector<LpOfferLine> lines;
    for (const auto& f : first) {
        const LpStoreOffer& o = *f.offer;
        auto v = value_lp_offer(o, prices, rates_for(o));
        if (!v) continue;
        const double cost = v->isk_cost + v->items_cost + v->courier;
        // Tested again because the product price may have fallen since the first pass. One paying
        // way of selling is enough to stay.
        if (v->value - cost <= 0 && v->instant - cost <= 0) continue;
        LpOfferLine line;
        line.required = o.required;
        line.offer_id = o.offer_id;
        line.corporation_id = o.corporation_id;
        line.type_id = o.type_id;
        line.quantity = o.quantity;
        line.lp_cost = o.lp_cost;
        line.isk_cost = o.isk_cost;
        if (auto it = items.find(o.type_id); it != items.end()) {
            line.item_name = it->second.name;
            line.category = it->second.category;
        }
        for (auto& row : lp_store_item_rows(o.required, items, hand_in_figures))
            line.hand_in.push_back({std::move(row.name), row.quantity, row.first});
        for (const auto& b : balances)
            if (b.corporation_id == o.corporation_id) line.buyers.push_back({b.pilot, b.points, b.points / o.lp_cost});
        // Pilots with equal points keep their order from `balances`.
        std::stable_sort(line.buyers.begin(), line.buyers.end(),
                         [](const LpBuyer& a, const LpBuyer& b) { return a.points > b.points; });
        line.items_cost = v->items_cost;
        line.courier = v->courier;
        line.value = v->value;
        line.instant = v->instant;
        // The lookup can't throw: a valued offer has its type in `product`.
        line.unit_price = product.at(o.type_id);
        if (auto h = stats.find(o.type_id); h != stats.end()) line.daily = h->second.daily_volume;
        // The number of times a week the offer can be taken at the chosen share of daily trade:
        // share 0.5, daily 15 and quantity 10 give 52.5 / 10, so 5. A quantity of 0 gives infinity
        // or NaN here, which the saturating floor turns into a valid number.
        line.per_week = saturating_floor(settings.share * line.daily * 7 / static_cast<double>(o.quantity));
        lines.push_back(std::move(line));
    }
    // Sorted by the listed sale alone, so an offer that pays only when sold at once can stand last
    // with a figure below 0.
    sort_largest_first(lines, [](const LpOfferLine& l) { return lp_isk_per_lp(l); });
    return lines;
}

std::vector<std::pair<size_t, int64_t>> allocate_lp_budget(int64_t budget, std::span<const AllocationItem> items) {
    std::vector<OfferRow> rows;
    rows.reserve(items.size());
    for (const auto& i : items) rows.push_back({i.lp_cost, i.profit, i.cap});
    auto candidates = positive_offer_rows(rows, 0, rows.size());
    // Best profit per LP is served first. With a budget of 1,000, an item at 300 LP with profit
    // 900 and cap 2 takes 600; one at 200 LP with profit 400 and cap 5 then gets 2 from the
    // remaining 400.
    sort_largest_first(candidates,
                       [&](size_t i) { return items[i].profit / static_cast<double>(items[i].lp_cost); });
    std::vector<std::pair<size_t, int64_t>> out;
    for (size_t i : candidates) {
        const int64_t n = std::min(budget / items[i].lp_cost, items[i].cap);
        // Goes on to the next item instead of stopping, as a cheaper one may still fit what is
        // left.
        if (n <= 0) continue;
        out.emplace_back(i, n);
        budget -= items[i].lp_cost * n;
    }
    return out;
}

double packaged_volume(std::string_view category, std::string_view group, double volume) {
    if (category != "Ship") return volume;
    std::string g(group);
    // Folds only A to Z, which is enough because the words searched for are plain lower-case
    // ASCII.
    for (char& c : g)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // In this order: "battlecruiser" must win over "cruiser".
    static constexpr std::pair<std::string_view, double> rules[] = {
        {"shuttle", 500},       {"corvette", 500},      {"frigate", 2'500},    {"destroyer", 5'000},
        {"battlecruiser", 15'000}, {"cruiser", 10'000}, {"battleship", 50'000}, {"mining barge", 3'750},
        {"exhumer", 3'750},     {"industrial", 20'000}, {"hauler", 20'000},    {"transport", 20'000},
    };
    // The first word found anywhere in the group decides, so "Strategic Cruiser" gives 10,000. A
    // new word that contains another must stand before it. A ship whose group matches no word
    // keeps the volume passed in.
    for (const auto& [word, m3] : rules)
        if (g.find(word) != std::string::npos) return m3;
    return volume;
}

}  // namespace vantrel::domain::lp
