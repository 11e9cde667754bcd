/*
 * Narrows the blueprints down and ranks them in two passes that share one IdeaInputs. Candidates
 * and the owned blueprints grouped by type go into examined_blueprints, which estimates profit
 * from hub prices alone; build_make_ideas then repeats the costing for the survivors with market
 * history, real builders and daily limits. Nothing is kept between calls. The pointers in
 * IdeaInputs are followed unchecked, so they must be set first, and the blueprint times must be
 * scaled before either pass reads them.
 */
#include "app/industry/make_ideas.hpp"

#include "domain/industry/industry_formulas.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <tuple>

namespace vantrel::app {

namespace {

using domain::PriceMap;

constexpr double kSecondsPerDay = 86'400;
// Levels assumed in both passes for a blueprint no pilot owns; an owned one brings its own.
constexpr int32_t kUnownedMe = 10;
constexpr int32_t kUnownedTe = 20;
// The first pass ranks unowned blueprints as a trained builder would run them.
constexpr int32_t kRankingIndustry = 5;

std::optional<double> price_of(const PriceMap& prices, int64_t type_id) {
    auto it = prices.find(type_id);
    if (it == prices.end()) return std::nullopt;
    return it->second;
}

// A count of 1 or more marks a copy with limited runs; anything lower counts as an original
// without a limit.
bool is_original(const OwnedBlueprint& b) { return b.runs < 1; }

// A total order, so NaN profits cannot break the sort.
bool more(double a, double b) { return std::strong_order(a, b) > 0; }

domain::BlueprintCosting costing_of(const BlueprintMake& bp) {
    return domain::BlueprintCosting{bp.materials, bp.product_id, bp.product_qty};
}

// The profit of the whole costed batch, not of one unit. Revenue of 1,000 against costs of 500,
// 50, 20, 30 and 100 leaves 300.
double profit_of(const domain::ItemCosting& c) {
    return c.revenue - (c.material_cost + c.job_fee + c.haul_cost + c.courier_cost + c.sales_fees);
}

// An empty list counts as not owned, so a non-null result has a front element, which me_te relies
// on.
const std::vector<OwnedBlueprint>* owned_of(const std::unordered_map<int64_t, std::vector<OwnedBlueprint>>& owned,
                                            int64_t bp_id) {
    auto it = owned.find(bp_id);
    return it == owned.end() || it->second.empty() ? nullptr : &it->second;
}

std::pair<int32_t, int32_t> me_te(const std::vector<OwnedBlueprint>* owned) {
    if (!owned) return {kUnownedMe, kUnownedTe};
    // The front is the best blueprint only because owned_by_type sorted the list; an unsorted map
    // would give arbitrary levels.
    return {owned->front().me, owned->front().te};
}


struct Builder {
    domain::IndustryPilot pilot;
    int32_t industry = 0;
    int32_t advanced = 0;
};

// Sorted once: filtering keeps the order, so every product's builders come best first.
std::vector<Builder> ranked_builders(std::span<const ScanPilot> pilots, const domain::SkillIndex& index) {
    std::vector<domain::IndustryPilot> ranked;
    ranked.reserve(pilots.size());
    for (const auto& p : pilots) ranked.push_back(rule_pilot(p));
    domain::sort_pilots_by_mfg_slots(ranked, index);
    std::vector<Builder> out;
    out.reserve(ranked.size());
    for (auto& p : ranked) {
        // Both levels are read before the pilot is moved into the Builder, because the move may
        // leave its skills empty.
        const int32_t industry = domain::skill_level(p.skills, index, "Industry");
        const int32_t advanced = domain::skill_level(p.skills, index, "Advanced Industry");
        out.push_back(Builder{std::move(p), industry, advanced});
    }
    return out;
}

std::string skill_name(const domain::TypeInfoMap& types, int64_t skill_id) {
    auto it = types.find(skill_id);
    return it == types.end() ? std::to_string(skill_id) : it->second.name;
}

}  // namespace

domain::IndustryPilot rule_pilot(const ScanPilot& p) {
    domain::IndustryPilot out{p.name, std::nullopt};
    if (p.skills.empty()) return out;
    domain::SkillMap skills;
    skills.reserve(p.skills.size());
    // The scan holds levels as 64-bit numbers and the rules as 32-bit ones. Clamping keeps an
    // oversized value large, where a plain cast could wrap 4,294,967,301 round to 5.
    for (const auto& [id, level] : p.skills)
        skills.emplace(id, static_cast<int32_t>(std::clamp<int64_t>(level, std::numeric_limits<int32_t>::min(),
                                                                     std::numeric_limits<int32_t>::max())));
    out.skills = std::move(skills);
    return out;
}

// Changes the map in place, so a second call would shorten the times again. A factor of 0.85 turns
// 1,000 seconds into 850 and 7 into 6. Written as a negation, the test also leaves the times alone
// when the factor is NaN.
void scale_blueprint_times(BlueprintMap& blueprints, double time_factor) {
    if (!(time_factor < 1)) return;
    for (auto& [id, bp] : blueprints)
        bp.time = static_cast<int64_t>(std::llround(static_cast<double>(bp.time) * time_factor));
}

std::vector<int64_t> candidate_blueprints(const BlueprintMap& blueprints, const domain::TypeInfoMap& types) {
    std::vector<int64_t> out;
    for (const auto& [id, bp] : blueprints)
        if (domain::is_plain_product(types, domain::BlueprintInfo{bp.product_id, bp.skills})) out.push_back(id);
    // Ascending ids fix the candidate order, which the stable sorts later keep for equal scores.
    std::sort(out.begin(), out.end());
    return out;
}

std::unordered_map<int64_t, std::vector<OwnedBlueprint>> owned_by_type(std::span<const ScanPilot> pilots) {
    std::unordered_map<int64_t, std::vector<OwnedBlueprint>> out;
    for (const auto& p : pilots)
        for (const auto& b : p.blueprints) out[b.type_id].push_back(b);
    for (auto& [type, list] : out)
        std::stable_sort(list.begin(), list.end(), [](const OwnedBlueprint& a, const OwnedBlueprint& b) {
            // Being an original outranks the levels: an original with me 8 comes before a copy
            // with me 10. Full ties stay in pilot order.
            if (is_original(a) != is_original(b)) return is_original(a);
            if (a.me != b.me) return a.me > b.me;
            return a.te > b.te;
        });
    return out;
}

std::vector<int64_t> examined_blueprints(const IdeaInputs& in, std::span<const int64_t> candidates,
                                         const std::unordered_map<int64_t, std::vector<OwnedBlueprint>>& owned) {
    std::vector<int64_t> out;
    std::vector<std::pair<double, int64_t>> unowned;
    for (int64_t bp_id : candidates) {
        const auto found = in.blueprints->find(bp_id);
        if (found == in.blueprints->end()) continue;
        const BlueprintMake& bp = found->second;
        const auto* mine = owned_of(owned, bp_id);
        // A price on either side is enough to show that an unowned blueprint can be bought.
        const bool bp_priced = price_of(in.buy_prices, bp_id) || price_of(in.sell_prices, bp_id);
        if (!mine && !bp_priced) continue;
        const auto product_price = price_of(in.sell_prices, bp.product_id);
        if (!product_price) continue;
        // Owned blueprints skip the profit test and the cap, and come ahead of the unowned ones.
        // They still need a product price at the sell hub.
        if (mine) {
            out.push_back(bp_id);
            continue;
        }
        const auto [me, te] = me_te(mine);
        const auto costing = domain::cost_item(costing_of(bp), me, *product_price, in.context);
        const double profit = profit_of(costing);
        // A material without a price would make the cost too low, so such blueprints are dropped.
        // The negated comparison rejects a NaN profit as well.
        if (!costing.unpriced_materials.empty() || !(profit > 0)) continue;
        const double seconds = domain::manufacturing_time(bp.time, te, kRankingIndustry, 0);
        // The score is profit per second: 3,600,000 over 7,200 seconds is 500. The floor of one
        // second avoids dividing by zero.
        unowned.emplace_back(profit / std::max(seconds, 1.0), bp_id);
    }
    std::stable_sort(unowned.begin(), unowned.end(), [](const auto& a, const auto& b) { return more(a.first, b.first); });
    if (unowned.size() > kExaminedUnowned) unowned.resize(kExaminedUnowned);
    for (const auto& [score, bp_id] : unowned) out.push_back(bp_id);
    return out;
}

std::vector<MakeIdea> build_make_ideas(const IdeaInputs& in, std::span<const int64_t> examined,
                                       const std::unordered_map<int64_t, std::vector<OwnedBlueprint>>& owned,
                                       const HubHistories& histories,
                                       const std::unordered_set<int64_t>& ore_minerals) {
    const auto builders = ranked_builders(in.pilots, *in.skill_index);
    std::vector<MakeIdea> ideas;
    ideas.reserve(examined.size());
    for (int64_t bp_id : examined) {
        const auto found = in.blueprints->find(bp_id);
        if (found == in.blueprints->end()) continue;
        const BlueprintMake& bp = found->second;
        const auto product = in.types->find(bp.product_id);
        if (product == in.types->end()) continue;

        const auto hub_price = price_of(in.sell_prices, bp.product_id);
        const auto history = histories.find(bp.product_id);
        const bool has_history = history != histories.end();
        const double average = has_history ? history->second.vwap : 0;
        double sell = 0;
        // The lower price wins, so a momentary peak at the hub doesn't inflate an idea: 110 now
        // against an average of 95 is costed at 95. An average of 0 means there is no history to
        // use.
        if (hub_price && average > 0) sell = std::min(*hub_price, average);
        else if (hub_price) sell = *hub_price;
        else if (average > 0) sell = average;
        if (!(sell > 0)) continue;

        MakeIdea idea;
        // Without history the daily volume is 0, which makes the market rate and the profit per
        // day 0 too. The idea is kept but sorts low.
        idea.hub_daily_units = has_history ? history->second.daily_volume : 0;
        const auto* mine = owned_of(owned, bp_id);
        if (mine) idea.owned_blueprints = *mine;
        std::tie(idea.me, idea.te) = me_te(mine);

        const domain::BlueprintInfo info{bp.product_id, bp.skills};
        // The names stay in the order of ranked_builders, while the time is the shortest among
        // those able to build. The two can belong to different pilots.
        std::optional<double> fastest;
        for (const auto& b : builders) {
            if (!domain::can_build_blueprint(*in.skill_index, info, b.pilot)) continue;
            idea.builders.push_back(b.pilot.name);
            const double seconds = domain::manufacturing_time(bp.time, idea.te, b.industry, b.advanced);
            if (!fastest || seconds < *fastest) fastest = seconds;
        }
        // With no able pilot the idea keeps an empty builder list and an untrained time.
        idea.build_seconds = fastest ? *fastest : domain::manufacturing_time(bp.time, idea.te, 0, 0);

        auto costing = domain::cost_item(costing_of(bp), idea.me, sell, in.context);
        const auto share = domain::material_value_share(costing.materials, ore_minerals);
        idea.all_own_ore = share.all_covered;
        idea.own_ore_share = share.share;

        const double slot_rate =
            idea.build_seconds > 0 ? static_cast<double>(bp.product_qty) * kSecondsPerDay / idea.build_seconds : 0;
        // What a slot can make is held against what the market takes. Runs of 10 units in 7,200
        // seconds give 120 a day; a 0.1 share of 500 daily sales gives 50, so the idea builds 50
        // and is market limited.
        const double market_rate = in.share * idea.hub_daily_units;
        idea.units_per_day = std::min(slot_rate, market_rate);
        idea.market_limited = slot_rate > market_rate;
        // With copies only, the runs left cap the units: copies of 5 and 10 runs at 100 units per
        // run allow 1,500. One original lifts the cap.
        if (mine && std::none_of(mine->begin(), mine->end(), is_original)) {
            int64_t runs = 0;
            for (const auto& b : *mine) runs = domain::saturating_add(runs, b.runs);
            idea.copy_units = domain::saturating_mul(runs, bp.product_qty);
            idea.units_per_day = std::min(idea.units_per_day, static_cast<double>(*idea.copy_units));
        }

        const double profit = profit_of(costing);
        if (!(profit > 0)) continue;
        // A batch profit of 300 on 10 units, at 50 units a day, makes 1,500 a day.
        idea.isk_per_day = profit / static_cast<double>(std::max<int64_t>(costing.batch_units, 1)) * idea.units_per_day;

        const auto bp_buy = price_of(in.buy_prices, bp_id), bp_sell = price_of(in.sell_prices, bp_id);
        if (bp_buy && bp_sell) idea.bp_price = std::min(*bp_buy, *bp_sell);
        else if (bp_buy) idea.bp_price = bp_buy;
        else if (bp_sell) idea.bp_price = bp_sell;
        idea.bp_id = bp_id;
        idea.product_type_id = bp.product_id;
        idea.units_per_run = bp.product_qty;
        idea.base_seconds = bp.time;
        idea.name = product->second.name;
        idea.group_name = product->second.group_name;
        idea.category_name = product->second.category_name;
        idea.base_materials = bp.materials;
        idea.skills = bp.skills;
        for (const auto& s : bp.skills) idea.skill_names.push_back(SkillNeed{skill_name(*in.types, s.skill_id), s.level});
        // The material lists are moved out only now, after the ore share and the profit have been
        // worked out from the costing.
        idea.materials = std::move(costing.materials);
        idea.unpriced_materials = std::move(costing.unpriced_materials);
        idea.batch_units = costing.batch_units;
        idea.material_cost = costing.material_cost;
        idea.job_fee = costing.job_fee;
        idea.haul_cost = costing.haul_cost;
        idea.courier_cost = costing.courier_cost;
        idea.sales_fees = costing.sales_fees;
        idea.revenue = costing.revenue;
        idea.sell_price = sell;
        ideas.push_back(std::move(idea));
    }
    std::stable_sort(ideas.begin(), ideas.end(),
                     [](const MakeIdea& a, const MakeIdea& b) { return more(a.isk_per_day, b.isk_per_day); });
    return ideas;
}

}  // namespace vantrel::app
