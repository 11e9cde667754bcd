/*
 * Turns invention candidates, pilots and prices into rows ranked by expected daily income, with
 * counters for candidates that dropped out or lack an inventor. traded_candidates narrows the
 * candidates and collect_material_ids gathers the type ids to price. cost_invention_candidates
 * then takes each candidate through pricing, the choice of an inventor and best_invention_option,
 * and sorts the rows at the end. Nothing is kept between calls, but an inventor choice points into
 * the caller's pilots, which must outlive it.
 */
#include "domain/invention/invention_costing.hpp"

#include "domain/planetary/pi_numbers.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain {

namespace {

int64_t level_of(const Inventor& pilot, int64_t skill_id) {
    if (!pilot.skills) return 0;
    auto it = pilot.skills->find(skill_id);
    return it == pilot.skills->end() ? 0 : it->second;
}

// The chance counts levels 0 to 5 only; a stored level beyond 32 bits must not wrap into that range.
int32_t chance_level(int64_t level) { return static_cast<int32_t>(std::clamp<int64_t>(level, 0, 5)); }

// The view points into the map's own string, so it holds only while that entry lives unchanged; an
// id without a name gives an empty view.
std::string_view name_of(const TypeNameMap& names, int64_t id) {
    auto it = names.find(id);
    return it == names.end() ? std::string_view{} : std::string_view(it->second);
}

// Quantity and price of each line; nothing when a price is missing.
bool price_lines(std::span<const MaterialLine> lines, const PriceMap& prices, std::vector<PricedLine>& out) {
    // Lines are appended as they are priced, so after a false return `out` may hold the first few;
    // the costing then drops the whole model.
    for (const MaterialLine& line : lines) {
        auto it = prices.find(line.type_id);
        if (it == prices.end()) return false;
        out.push_back(PricedLine{line.quantity, it->second});
    }
    return true;
}

double chance_of(const InventionCandidate& c, const ChanceLevels& l) {
    return invention_chance(c.probability, l.science_a, l.science_b, l.encryption, 1.0);
}

}  // namespace

std::string_view invention_tech_label(std::optional<int64_t> meta_group) {
    return meta_group == kTech3MetaGroup ? "T3" : "T2";
}

std::vector<InventionCandidate> traded_candidates(std::vector<InventionCandidate> all, const HubSalesMap& sales) {
    std::erase_if(all, [&](const InventionCandidate& c) {
        auto it = sales.find(c.product_id);
        // Written as a negated >= so that a NaN rate is dropped too; 0.9 units a day goes, 1.0
        // stays.
        return it == sales.end() || !(it->second.units_per_day >= 1);
    });
    return all;
}

std::vector<int64_t> collect_material_ids(std::span<const InventionCandidate> candidates,
                                          std::span<const int64_t> more_ids) {
    std::vector<int64_t> ids(more_ids.begin(), more_ids.end());
    for (const auto& c : candidates) {
        for (const auto& m : c.inputs) ids.push_back(m.type_id);
        for (const auto& m : c.materials) ids.push_back(m.type_id);
        // The costing prices a relic like a material, so its id is needed here; an ordinary
        // blueprint's id is left out.
        if (c.relic) ids.push_back(c.bp_id);
    }
    // unique only removes equal neighbours, hence the sort first: 35, 34, 35 becomes 34, 35, 35
    // and then 34, 35.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

InventionSkills split_invention_skills(std::span<const RequiredSkill> skills, const TypeNameMap& names) {
    InventionSkills out;
    // A skill without a name cannot match the word and lands among the science skills.
    for (const RequiredSkill& s : skills)
        (name_of(names, s.skill_id).find(kEncryptionSkillWord) != std::string_view::npos ? out.encryption : out.science)
            .push_back(s);
    return out;
}

bool can_invent(const Inventor& pilot, std::span<const RequiredSkill> skills) {
    // An empty list of requirements is met by every pilot, and a required level of 0 by one
    // without the skill.
    return std::ranges::all_of(skills, [&](const RequiredSkill& s) { return level_of(pilot, s.skill_id) >= s.level; });
}

ChanceLevels pilot_chance_levels(const Inventor& pilot, const InventionSkills& split) {
    ChanceLevels l;
    // Reads the same positions of the split as required_chance_levels, so each level stands for
    // the same skill in both.
    if (!split.science.empty()) l.science_a = chance_level(level_of(pilot, split.science[0].skill_id));
    if (split.science.size() > 1) l.science_b = chance_level(level_of(pilot, split.science[1].skill_id));
    if (!split.encryption.empty()) l.encryption = chance_level(level_of(pilot, split.encryption[0].skill_id));
    return l;
}

ChanceLevels required_chance_levels(const InventionSkills& split) {
    ChanceLevels l;
    if (!split.science.empty()) l.science_a = split.science[0].level;
    if (split.science.size() > 1) l.science_b = split.science[1].level;
    if (!split.encryption.empty()) l.encryption = split.encryption[0].level;
    return l;
}

InventorChoice best_inventor(std::span<const Inventor> rest, const InventionCandidate& candidate,
                             const InventionSkills& split, InventorChoice first) {
    InventorChoice best = first;
    for (const Inventor& pilot : rest) {
        if (!can_invent(pilot, candidate.skills)) continue;
        const ChanceLevels levels = pilot_chance_levels(pilot, split);
        const double chance = chance_of(candidate, levels);
        // Testing for not less, rather than greater, lets an equal chance take over: with 0.30,
        // 0.34 and 0.34 the third pilot is chosen.
        if (!total_less(chance, best.chance)) best = InventorChoice{&pilot, levels, chance};
    }
    return best;
}

std::optional<InventorChoice> find_inventor(std::span<const Inventor> pilots, const InventionCandidate& candidate,
                                            const InventionSkills& split) {
    for (size_t i = 0; i < pilots.size(); ++i) {
        if (!can_invent(pilots[i], candidate.skills)) continue;
        const ChanceLevels levels = pilot_chance_levels(pilots[i], split);
        return best_inventor(pilots.subspan(i + 1), candidate, split,
                             InventorChoice{&pilots[i], levels, chance_of(candidate, levels)});
    }
    return std::nullopt;
}

std::vector<std::string> missing_invention_skills(std::span<const Inventor> pilots,
                                                  std::span<const RequiredSkill> skills, const TypeNameMap& names) {
    std::vector<std::string> out;
    for (const RequiredSkill& s : skills) {
        int64_t best = 0;
        // Starts from 0, so with no pilots every skill required above 0 is listed. With pilots at
        // 2 and 3, a required 4 is listed as the skill's name and 4.
        for (const Inventor& p : pilots) best = std::max(best, level_of(p, s.skill_id));
        if (best < s.level) out.push_back(fmt::format("{} {}", name_of(names, s.skill_id), s.level));
    }
    return out;
}

double invention_sell_price(double ask, double average) {
    // With an ask of 100, an average of 90 gives 90, while 120 or 0 gives 100. A product without
    // hub sales has average 0 and so takes the ask.
    return average > 0 && average <= ask ? average : ask;
}

InventionTally cost_invention_candidates(std::span<const InventionCandidate> traded, std::span<const Inventor> pilots,
                                         const TypeNameMap& names, const InventionPrices& prices,
                                         const InventionTerms& terms) {
    InventionTally out;
    out.counts.candidates = traded.size();
    for (const InventionCandidate& c : traded) {
        auto ask = prices.asks.find(c.product_id);
        InventionModel model;
        // A true `priced` also proves that the ask was found, which the later read of ask->second
        // relies on.
        bool priced = ask != prices.asks.end() && price_lines(c.inputs, prices.inputs, model.datacores);
        if (priced && c.relic) {
            // The relic is priced as one more invention input, quantity 1, beside the datacores.
            const MaterialLine relic{c.bp_id, 1};
            priced = price_lines(std::span(&relic, 1), prices.inputs, model.datacores);
        }
        if (!priced || !price_lines(c.materials, prices.inputs, model.materials)) {
            // Counted before skills are looked at, so an unpriced candidate never adds to
            // need_skills.
            ++out.counts.no_seller;
            continue;
        }
        HubSales sales;
        if (auto it = prices.sales.find(c.product_id); it != prices.sales.end()) sales = it->second;

        const InventionSkills split = split_invention_skills(c.skills, names);
        const auto inventor = find_inventor(pilots, c, split);
        std::vector<std::string> missing;
        ChanceLevels levels;
        if (inventor) {
            levels = inventor->levels;
        } else {
            ++out.counts.need_skills;
            missing = missing_invention_skills(pilots, c.skills, names);
            levels = required_chance_levels(split);   // the costing assumes the minimum skills
        }

        const double sell = invention_sell_price(ask->second, sales.average);
        model.base_chance = c.probability;
        model.base_runs = c.base_runs;
        model.units_per_run = c.product_qty;
        model.item_value = materials_value(c.materials, prices.adjusted);
        model.invention_cost_index = terms.invention_cost_index;
        model.manufacturing_cost_index = terms.manufacturing_cost_index;
        model.material_factor = terms.material_factor;
        model.job_cost_factor = terms.job_cost_factor;
        model.facility_tax = terms.facility_tax;
        // The fee comes off only here, and the row keeps the price before it: 100 at a fee of 0.05
        // enters the model as 95.
        model.unit_price = sell * (1 - terms.sell_fee);
        model.science_a = levels.science_a;
        model.science_b = levels.science_b;
        model.encryption = levels.encryption;

        auto option = best_invention_option(model, prices.decryptors);
        if (!option) continue;
        // Zero and NaN profits drop out as well. Without an inventor the candidate is already in
        // need_skills, so it is not counted a second time.
        if (!(option->profit > 0)) {
            if (inventor) ++out.counts.lose_money;
            continue;
        }
        auto name = names.find(c.product_id);
        InventionRow row{
            .product = name != names.end() ? name->second : std::to_string(c.product_id),
            .inventor = inventor ? std::string(inventor->pilot->name) : std::string{},
            .missing = std::move(missing),
            .tech = std::string(c.tech),
            .option = std::move(*option),
            .units_per_day = sales.units_per_day,
            .isk_per_day = 0,
            .sell_price = sell,
        };
        // Set after the row is built because the option has been moved into it. A profit of 2,000
        // a unit, 50 units a day and a share of 0.1 give 10,000.
        row.isk_per_day = row.option.profit_per_unit * sales.units_per_day * terms.share;
        out.rows.push_back(std::move(row));
    }
    sort_invention_rows(out.rows);
    return out;
}

void sort_invention_rows(std::vector<InventionRow>& rows) {
    std::ranges::stable_sort(rows, [](const InventionRow& a, const InventionRow& b) {
        return total_less(b.isk_per_day, a.isk_per_day);
    });
}

}  // namespace vantrel::domain
