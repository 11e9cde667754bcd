/*
 * Plans how a product is made across planets: a factory planet runs the recipes above tier 2, and
 * feeder planets ship it the tier 2 inputs. The recipes first become a demand for one unit an
 * hour; feeder_table then finds which planet types can supply the demand's leaves,
 * colony_layout_for sizes one feeder per leaf, and FeederSearch picks a set of feeders for a given
 * factory planet type. Both sizing searches halve an interval of rates, which works because
 * building counts never fall as the rate rises. Leaves are matched by position, so feeds rows,
 * needs and layouts must all follow the order of demand.leaves. Words and recipes are held as
 * views and pointers into the inputs, which must stay alive and unchanged during a call.
 */
#include "domain/planetary/pi_factory.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

// Slack for rounding noise, used both when rounding counts up and when comparing rates, so that
// two figures this close are treated as equal.
constexpr double kTolerance = 1e-9;
// The largest uint32_t, so a count clamped to it can be cast without overflow.
constexpr double kMaxCount = 4294967295.0;
constexpr uint32_t kMaxHeads = 10;
// Sixty halvings shrink an interval of 10000 to about 1e-14, far below kTolerance.
constexpr int kHalvings = 60;
constexpr int kMaxSwapPasses = 50;
// Upper end of the factory rate search. The search tests midpoints, so its result stays below this
// figure.
constexpr double kFactoryRateCeiling = 10000;

// ⌈x − 1e-9⌉, at least 1 and at most `cap`; nothing when x is NaN or infinite, so a
// broken figure never turns into a count.
std::optional<double> count_for(double x, double cap) {
    // The slack keeps noise from buying an extra building: 2.0000000005 gives 2, while 2.4 gives
    // 3. An x of 0 gives 1, so a recipe in the chain gets at least one factory however low the
    // rate is.
    const double c = std::ceil(x - kTolerance);
    if (!std::isfinite(c)) return std::nullopt;
    return std::clamp(c, 1.0, cap);
}

// A schematic without a known tier is priced as a basic facility here, but as an advanced one in
// factory_planet_cost.
StructureCost colony_factory_cost(const TierBySchematic& tiers, int64_t schematic) {
    auto it = tiers.find(schematic);
    if (it == tiers.end() || it->second == 1) return kBasicFacilityCost;
    return it->second == 4 ? kHighTechPlantCost : kAdvancedFacilityCost;
}

StructureCost factory_planet_cost(const TierBySchematic& tiers, int64_t schematic) {
    auto it = tiers.find(schematic);
    return it != tiers.end() && it->second == 4 ? kHighTechPlantCost : kAdvancedFacilityCost;
}

bool admits(const PiSchematic& s, std::string_view word) {
    return std::find(s.planet_types.begin(), s.planet_types.end(), word) != s.planet_types.end();
}

// The recipes a demand runs, by schematic id, with what each factory costs.
struct FactoryNeed {
    int64_t id = 0;
    double factories = 0;
    StructureCost cost;
};

// Walks a map ordered by schematic id, so the needs, and the factory slots later built from them
// in the same order, ascend by id. The factories figure is per unit an hour and is still
// fractional; rounding waits until a rate is known.
std::vector<FactoryNeed> factory_needs(const ChainDemand& demand, const TierBySchematic& tiers, bool factory_planet) {
    std::vector<FactoryNeed> out;
    out.reserve(demand.schematics.size());
    for (const auto& [id, f] : demand.schematics)
        out.push_back({id, f, factory_planet ? factory_planet_cost(tiers, id) : colony_factory_cost(tiers, id)});
    return out;
}

// The factory planet's cost at `rate`; false when it does not fit or a count is broken.
bool factory_fits(std::span<const FactoryNeed> needs, GridLimits limits, double rate, uint32_t launchpads,
                  std::vector<FactorySlot>* slots, double& power, double& cpu) {
    // Worked example: one need of 0.2 high-tech plants at rate 12 is 2.4, so 3 plants. With one
    // launchpad that takes 700 + 1200 + 165 = 2065 power and 3600 + 3300 + 225 = 7125 CPU, which
    // level 1 (7057 CPU) refuses and level 2 holds.
    double total = 0;
    power = kLaunchpadCost.power * launchpads;
    cpu = kLaunchpadCost.cpu * launchpads;
    if (slots) slots->clear();
    for (const FactoryNeed& n : needs) {
        const auto c = count_for(n.factories * rate, kMaxCount);
        // Slots, power and cpu are only partly filled at this point, so a caller must not use them
        // after false.
        if (!c) return false;
        power += *c * n.cost.power;
        cpu += *c * n.cost.cpu;
        total += *c;
        if (slots) slots->push_back({n.id, static_cast<uint32_t>(*c)});
    }
    // The buildings are joined as a tree, which takes one link fewer than there are buildings.
    // Callers pass at least 1 launchpad, so the figure is never negative.
    const double links = total + launchpads - 1;
    power += kLinkCost.power * links;
    cpu += kLinkCost.cpu * links;
    return power <= limits.power && cpu <= limits.cpu;
}

std::optional<FactoryLayout> factory_layout_from(std::span<const FactoryNeed> needs, GridLimits limits, double rate,
                                                 uint32_t launchpads) {
    FactoryLayout out;
    // Raised to 1 before the fit is tested, because the link count in factory_fits relies on it.
    out.launchpads = std::max<uint32_t>(launchpads, 1);
    if (!factory_fits(needs, limits, rate, out.launchpads, &out.factories, out.power_used, out.cpu_used))
        return std::nullopt;
    out.rate = rate;
    out.power_limit = limits.power;
    out.cpu_limit = limits.cpu;
    return out;
}

std::optional<FactoryLayout> factory_max_from(std::span<const FactoryNeed> needs, GridLimits limits,
                                              uint32_t launchpads) {
    // With no factories the launchpads alone would decide the fit, and the search would climb to
    // the ceiling instead of to a real limit.
    if (needs.empty()) return std::nullopt;
    launchpads = std::max<uint32_t>(launchpads, 1);
    double lo = 0, hi = kFactoryRateCeiling, power = 0, cpu = 0;
    std::optional<double> kept;
    // Invariant: lo is 0 or a rate that fits, and hi is the ceiling or a rate that does not.
    // Nothing is kept when even one factory of every recipe overloads the grid, since counts never
    // go below 1.
    for (int i = 0; i < kHalvings; ++i) {
        const double h = (lo + hi) / 2;
        if (factory_fits(needs, limits, h, launchpads, nullptr, power, cpu)) {
            kept = h;
            lo = h;
        } else {
            hi = h;
        }
    }
    if (!kept || !(*kept > 0)) return std::nullopt;
    // The search passes no slot list, to avoid filling one at every step, so the layout is built
    // once here at the rate found.
    return factory_layout_from(needs, limits, *kept, launchpads);
}

// Compares the smallest ratio first and the sum only on a tie: (10, 30) improves on (10, 25), but
// (9, 100) does not. The sum matters while some leaf has no supply at all: the smallest ratio is
// then stuck at 0, and without the sum the search could not tell a useful first feeder from none.
bool improves(const Coverage& c, const Coverage& base) {
    return c.smallest > base.smallest + kTolerance ||
           (std::abs(c.smallest - base.smallest) <= kTolerance && c.sum > base.sum + kTolerance);
}

ChainDemand demand_through_factory_gate(int64_t product, const FactoryInputs& inputs) {
    ChainDemand d;
    // Asking for rate 1 makes the leaves and factories figures per unit, so later steps get any
    // other rate by multiplying.
    expand_chain_gated(product, 1, inputs.index, inputs.tiers,
                       [](int64_t, uint8_t tier) {
                           if (tier == 2) return ChainGate::leaf;
                           return tier < 2 ? ChainGate::refuse : ChainGate::expand;
                       },
                       d);
    return d;
}

using FeederProducts = std::map<std::string, TypeIdSet, std::less<>>;

// Whether a planet type makes a type from its own raw materials: the question
// planet_type_makeable answers for the whole set, asked for one type. The index holds one
// recipe per type, so a type is made when it is raw, or its recipe runs on the planet type
// and every input is made; a type met again on its own path needs itself and is not.
class PlanetMakes {
public:
    // Keeps references and a view, so the index, the raw set and the word must outlive the object.
    // The remembered answers hold for this one planet type; another word needs a new object.
    PlanetMakes(const SchematicIndex& index, const TypeIdSet& raw, std::string_view word)
        : index_(index), raw_(raw), word_(word) {}

    bool operator()(int64_t type) {
        if (raw_.contains(type)) return true;
        for (const auto& [t, made] : known_)
            if (t == type) return made;
        if (std::find(path_.begin(), path_.end(), type) != path_.end()) return false;
        auto it = index_.find(type);
        bool made = it != index_.end() && admits(it->second, word_);
        if (made) {
            path_.push_back(type);
            // Stops at the first input that cannot be made. A recipe without inputs counts as made
            // once the planet type admits it.
            for (const auto& [input, qty] : it->second.inputs)
                if (!(made = (*this)(input))) break;
            path_.pop_back();
        }
        // Remembering a false found inside a loop is correct. Say A needs B and B needs A: while A
        // is on the path, B is answered false, and since each type has one recipe, A fails with
        // it, so B would be false from any starting point.
        known_.emplace_back(type, made);
        return made;
    }

private:
    const SchematicIndex& index_;
    const TypeIdSet& raw_;
    std::string_view word_;
    std::vector<std::pair<int64_t, bool>> known_;
    std::vector<int64_t> path_;
};

// For each planet type word with planets (a repeated word once, where first met), which of
// the demand's leaves it can feed: a P2 it makes wholly on its own.
struct FeederTable {
    // Views into the words of inputs.planet_type_list, so the table must not outlive the inputs.
    std::vector<std::string_view> words;
    std::vector<uint32_t> planets;              // by word, from its last entry
    std::vector<size_t> entries;                // word of each entry with planets, in list order
    // The column is the leaf's position in demand.leaves; readers index it with a counter that
    // runs along that map.
    std::vector<std::vector<char>> feeds;       // [word][leaf]
};

FeederTable feeder_table(const ChainDemand& d, const FactoryInputs& inputs) {
    static const TypeIdSet kNone;
    FeederTable t;
    for (const auto& [word, planets] : inputs.planet_type_list) {
        if (planets == 0) continue;
        auto it = std::find(t.words.begin(), t.words.end(), word);
        // Here it is the end of the list, so this appends, and it then points at the new word for
        // the index taken below.
        if (it == t.words.end()) it = t.words.insert(it, word);
        t.entries.push_back(static_cast<size_t>(it - t.words.begin()));
    }
    // The free planets come from the whole list, so a later entry of 0 leaves a word none.
    t.planets.assign(t.words.size(), 0);
    // For the list (a, 2), (b, 1), (a, 0) the first pass gives words a, b and entries 0, 1; this
    // pass sets a to 2, b to 1, then a back to 0. A word whose entries are all 0 is not in words
    // and is skipped.
    for (const auto& [word, planets] : inputs.planet_type_list) {
        auto it = std::find(t.words.begin(), t.words.end(), word);
        if (it != t.words.end()) t.planets[static_cast<size_t>(it - t.words.begin())] = planets;
    }
    for (std::string_view word : t.words) {
        auto r = inputs.resources_by_planet_type.find(word);
        // Both choices are existing const sets, so no copy is made and the reference PlanetMakes
        // keeps stays valid.
        PlanetMakes makes(inputs.index, r != inputs.resources_by_planet_type.end() ? r->second : kNone, word);
        std::vector<char>& row = t.feeds.emplace_back();
        for (const auto& [leaf, need] : d.leaves) {
            auto tier = inputs.tiers.find(leaf);
            row.push_back(tier != inputs.tiers.end() && tier->second == 2 && makes(leaf));
        }
    }
    return t;
}

// The recipes a demand runs.
std::vector<const PiSchematic*> chain_recipes(const ChainDemand& d, const FactoryInputs& inputs) {
    // The index has no fixed order, so neither has this list. That is harmless for hosts_chain,
    // which asks the same of every recipe; code that depends on order would need a sort.
    std::vector<const PiSchematic*> out;
    for (const auto& [output, s] : inputs.index)
        if (d.schematics.contains(s.id)) out.push_back(&s);
    return out;
}

// Whether every recipe of the chain may run on the planet type.
bool hosts_chain(std::span<const PiSchematic* const> chain, std::string_view word) {
    // True for an empty chain, so callers turn away a demand without schematics first.
    return std::all_of(chain.begin(), chain.end(), [&](const PiSchematic* s) { return admits(*s, word); });
}

std::optional<ChainBlocker> blocker_of(const ChainDemand& d, const FeederTable& feeders, const FactoryInputs& inputs) {
    // The order of checks decides which reason is reported: a demand that is no chain first, then
    // inputs nobody can make, then the lack of a planet type for the factory.
    if (d.schematics.empty() || d.blocked) return ChainBlocker{ChainBlocker::Kind::not_a_chain, {}};
    std::vector<int64_t> missing;
    size_t i = 0;
    for (const auto& [t, need] : d.leaves) {
        // One planet type that makes the leaf is enough. With leaves 10, 20, 30 and a single row
        // 1, 0, 1, the missing list is 20.
        const bool made = std::any_of(feeders.feeds.begin(), feeders.feeds.end(), [&](const auto& row) { return row[i]; });
        if (!made) missing.push_back(t);
        ++i;
    }
    if (!missing.empty()) return ChainBlocker{ChainBlocker::Kind::missing_inputs, std::move(missing)};
    const std::vector<const PiSchematic*> chain = chain_recipes(d, inputs);
    for (std::string_view word : feeders.words)
        if (hosts_chain(chain, word)) return std::nullopt;
    return ChainBlocker{ChainBlocker::Kind::no_factory_planet, {}};
}

}  // namespace

GridLimits command_center_grid(uint32_t level) {
    return kCommandCenterGrid[std::min<uint32_t>(level, 5)];
}

ChainDemand factory_chain_demand(int64_t product, const FactoryInputs& inputs) {
    return demand_through_factory_gate(product, inputs);
}

FeederProducts planet_type_feeder_products(const FactoryInputs& inputs) {
    FeederProducts out;
    static const TypeIdSet kNone;
    for (const auto& [word, planets] : inputs.planet_type_list) {
        if (planets == 0) continue;
        auto r = inputs.resources_by_planet_type.find(word);
        const TypeIdSet& raw_set = r != inputs.resources_by_planet_type.end() ? r->second : kNone;
        // planet_type_makeable takes a span, which needs contiguous storage, so the set is copied
        // into a vector.
        const std::vector<int64_t> raw(raw_set.begin(), raw_set.end());
        TypeIdSet p2;
        for (int64_t t : planet_type_makeable(word, raw, inputs.index)) {
            auto tier = inputs.tiers.find(t);
            if (tier != inputs.tiers.end() && tier->second == 2) p2.insert(t);
        }
        // A repeated word is worked out again and overwrites an equal result, because the answer
        // depends on the word and not on its planet count.
        out.insert_or_assign(word, std::move(p2));
    }
    return out;
}

std::optional<ChainBlocker> factory_chain_blocker(int64_t product, const FactoryInputs& inputs) {
    const ChainDemand d = factory_chain_demand(product, inputs);
    return blocker_of(d, feeder_table(d, inputs), inputs);
}

Coverage chain_coverage(const std::map<int64_t, double>& supply, const std::map<int64_t, double>& leaves, double cap) {
    Coverage out;
    bool any = false;
    for (const auto& [t, need] : leaves) {
        // Written as a negation so that a NaN need is passed over as well as 0.
        if (!(need > 0)) continue;
        auto it = supply.find(t);
        // A leaf missing from the supply counts as 0. With supplies 10 and 8, needs 2 and 4 and
        // cap 4, the ratios are 5 capped to 4, and 2, so smallest is 2 and sum is 6.
        const double ratio = std::min((it != supply.end() ? it->second : 0.0) / need, cap);
        // smallest starts at 0, so the first ratio has to replace it; taking the minimum straight
        // away would leave it at 0.
        out.smallest = any ? std::min(out.smallest, ratio) : ratio;
        out.sum += ratio;
        any = true;
    }
    return out;
}

std::optional<ColonyLayout> colony_layout_for(int64_t product, const SchematicIndex& index,
                                              const TierBySchematic& schematic_tiers, uint32_t level,
                                              double per_head_rate) {
    // Also turns away NaN. The rate is a divisor below.
    if (!(per_head_rate > 0)) return std::nullopt;
    ChainDemand d;
    expand_chain(product, 1, index, d);
    const GridLimits limits = command_center_grid(level);

    std::vector<int64_t> raw_types;
    std::vector<double> raw_needs;
    double hi = std::numeric_limits<double>::infinity();
    bool bounded = false;
    for (const auto& [t, need] : d.leaves) {
        raw_types.push_back(t);
        raw_needs.push_back(need);
        // A raw material that needs nothing takes its one head and sets no bound.
        if (need > 0) {
            // The rate at which this material would use all its heads. With 1000 units a head and
            // a need of 40 per unit, 10 * 1000 / 40 gives 250 units an hour; the tightest material
            // sets the end of the search.
            hi = std::min(hi, kMaxHeads * per_head_rate / need);
            bounded = true;
        }
    }
    // Without a bound hi stays infinite, every midpoint would be infinite too, and no rate could
    // ever fit.
    if (!bounded) return std::nullopt;
    const std::vector<FactoryNeed> needs = factory_needs(d, schematic_tiers, false);

    std::vector<uint32_t> heads(raw_types.size()), counts(needs.size());
    // Writes heads and counts as a side effect. They describe the rate just tested and are
    // complete only when it returns true.
    auto fits_at = [&](double h, double& power, double& cpu) {
        if (!std::isfinite(h)) return false;
        double links = 0;
        power = kLaunchpadCost.power;
        cpu = kLaunchpadCost.cpu;
        for (size_t i = 0; i < raw_needs.size(); ++i) {
            // With a need of 40, a rate of 110 and 1000 units a head this is 4.4, so 5 heads, and
            // the extractor takes 2600 + 5 * 550 = 5350 power. The cap passed is not kMaxHeads on
            // purpose: clamping to 10 would make a rate that needs 12 heads look as if it fitted,
            // instead of being refused on the next line.
            const auto n = count_for(raw_needs[i] * h / per_head_rate, kMaxCount);
            if (!n || *n > kMaxHeads) return false;
            heads[i] = static_cast<uint32_t>(*n);
            power += kExtractorCost.power + kExtractorHeadCost.power * *n;
            cpu += kExtractorCost.cpu + kExtractorHeadCost.cpu * *n;
            // One link for each extractor and factory joins them to the single launchpad, the same
            // count factory_fits reaches with one launchpad.
            links += 1;
        }
        for (size_t j = 0; j < needs.size(); ++j) {
            const auto c = count_for(needs[j].factories * h, kMaxCount);
            if (!c) return false;
            counts[j] = static_cast<uint32_t>(*c);
            power += *c * needs[j].cost.power;
            cpu += *c * needs[j].cost.cpu;
            links += *c;
        }
        power += kLinkCost.power * links;
        cpu += kLinkCost.cpu * links;
        return power <= limits.power && cpu <= limits.cpu;
    };

    std::optional<ColonyLayout> kept;
    double lo = 0;
    for (int i = 0; i < kHalvings; ++i) {
        const double h = (lo + hi) / 2;
        double power = 0, cpu = 0;
        if (!fits_at(h, power, cpu)) {
            hi = h;
            continue;
        }
        if (!kept) kept.emplace();
        // Copied at every fit, because the next rate tested overwrites heads and counts even when
        // it fails.
        kept->extractors.clear();
        kept->factories.clear();
        for (size_t k = 0; k < raw_types.size(); ++k) kept->extractors.push_back({raw_types[k], heads[k]});
        for (size_t k = 0; k < needs.size(); ++k) kept->factories.push_back({needs[k].id, counts[k]});
        kept->rate = h;
        kept->power_used = power;
        kept->cpu_used = cpu;
        lo = h;
    }
    if (!kept || !(kept->rate > 0)) return std::nullopt;

    // Heads the grid still holds raise the yield without changing the rate planned.
    auto& ex = kept->extractors;
    // Gives spare heads one at a time to the extractor with the fewest, the lower type id on a
    // tie: heads 5 and 3 with room for three more go to 5 and 4, 5 and 5, then 6 and 5. All heads
    // cost the same, so once one does not fit, none does, and once the fewest is at the limit, all
    // are.
    while (!ex.empty()) {
        auto fewest = std::min_element(ex.begin(), ex.end(), [](const auto& a, const auto& b) { return a.heads < b.heads; });
        if (fewest->heads >= kMaxHeads || kept->power_used + kExtractorHeadCost.power > limits.power ||
            kept->cpu_used + kExtractorHeadCost.cpu > limits.cpu)
            break;
        ++fewest->heads;
        kept->power_used += kExtractorHeadCost.power;
        kept->cpu_used += kExtractorHeadCost.cpu;
    }
    kept->power_limit = limits.power;
    kept->cpu_limit = limits.cpu;
    return kept;
}

std::optional<FactoryLayout> factory_layout_at(const ChainDemand& demand, const TierBySchematic& schematic_tiers,
                                               uint32_t level, double rate, uint32_t launchpads) {
    return factory_layout_from(factory_needs(demand, schematic_tiers, true), command_center_grid(level), rate, launchpads);
}

std::optional<FactoryLayout> factory_max_rate(const ChainDemand& demand, const TierBySchematic& schematic_tiers,
                                              uint32_t level, uint32_t launchpads) {
    return factory_max_from(factory_needs(demand, schematic_tiers, true), command_center_grid(level), launchpads);
}

namespace {

// The planner's working view of one call: leaves by position, options by position and
// the planets of each distinct planet type word.
struct PlannerModel {
    std::vector<int64_t> leaf_types;   // ascending
    std::vector<double> leaf_needs;
    std::vector<std::string_view> words;   // distinct, in the order first met
    std::vector<uint32_t> planets;     // by word, from its last entry
    // One way to use a planet: a planet type word making one leaf. The search may pick the same
    // option several times, once for each planet used.
    struct Option {
        size_t word = 0;
        size_t leaf = 0;
        // Points into the layouts held by plan_pi_factory, which must not be resized while options
        // exist.
        const ColonyLayout* layout = nullptr;
    };
    std::vector<Option> options;
};

// Builds a list of option positions that gives the factory its inputs, for one choice of factory
// planet. It is a local search: it returns a good list, without trying every combination.
class FeederSearch {
public:
    FeederSearch(const PlannerModel& m, size_t factory_word, double cap, size_t max_feeders)
        : m_(m), cap_(cap), max_feeders_(max_feeders), free_(m.planets), supply_(m.leaf_types.size()) {
        // The factory takes one planet of its own type. free_ is a copy, so the model stays
        // unchanged for the next factory word, and the test keeps 0 from wrapping round to a huge
        // count.
        if (free_[factory_word] > 0) free_[factory_word] -= 1;
    }

    // The order matters: swaps needs a list to work on and keeps its length, and prune comes last
    // to drop feeders that the earlier steps added for the sum but that do not raise the smallest
    // ratio.
    std::vector<size_t> run() {
        std::vector<size_t> list;
        greedy(list);
        swaps(list);
        prune(list);
        return list;
    }

    // The same measure as chain_coverage, by leaf position instead of type id, so a change to one
    // belongs in the other too. supply_ is shared scratch space, cleared on each call to spare an
    // allocation in the inner loops.
    Coverage coverage(std::span<const size_t> list) {
        std::fill(supply_.begin(), supply_.end(), 0.0);
        for (size_t o : list) supply_[m_.options[o].leaf] += m_.options[o].layout->rate;
        Coverage out;
        bool any = false;
        for (size_t i = 0; i < supply_.size(); ++i) {
            const double need = m_.leaf_needs[i];
            if (!(need > 0)) continue;
            const double ratio = std::min(supply_[i] / need, cap_);
            out.smallest = any ? std::min(out.smallest, ratio) : ratio;
            out.sum += ratio;
            any = true;
        }
        return out;
    }

private:
    bool has_room(std::span<const size_t> list, size_t option) const {
        const size_t word = m_.options[option].word;
        // Counts by word and not by option, since feeders making different products still share
        // the planets of their type.
        const auto same = std::count_if(list.begin(), list.end(), [&](size_t o) { return m_.options[o].word == word; });
        return static_cast<uint32_t>(same) < free_[word];
    }

    void greedy(std::vector<size_t>& list) {
        // Example with two leaves needing 1 each, cap 20, and feeders making 12 of the first or 8
        // of the second. From (0, 0) the first scores (0, 12) and the second (0, 8), so the first
        // is added. Next, a repeat scores (0, 20) and the second (8, 20), so the second is added.
        while (list.size() < max_feeders_) {
            const Coverage base = coverage(list);
            std::optional<size_t> best;
            Coverage best_cov;
            for (size_t o = 0; o < m_.options.size(); ++o) {
                if (!has_room(list, o)) continue;
                list.push_back(o);
                const Coverage c = coverage(list);
                list.pop_back();
                if (!improves(c, base)) continue;
                // A later option must be better by more than the tolerance, so on a tie the
                // earlier one stays and the result is repeatable.
                if (!best || improves(c, best_cov)) {
                    best = o;
                    best_cov = c;
                }
            }
            if (!best) return;
            list.push_back(*best);
        }
    }

    void swaps(std::vector<size_t>& list) {
        std::vector<size_t> trial;
        // The first improving swap is taken and a new pass starts from the changed list, so base
        // is measured afresh. The pass limit bounds the work.
        for (int pass = 0; pass < kMaxSwapPasses; ++pass) {
            const Coverage base = coverage(list);
            bool swapped = false;
            for (size_t p = 0; p < list.size() && !swapped; ++p) {
                trial = list;
                trial.erase(trial.begin() + static_cast<ptrdiff_t>(p));
                for (size_t o = 0; o < m_.options.size(); ++o) {
                    // Tested on the list without feeder p, so the planet it held is free for the
                    // replacement.
                    if (!has_room(trial, o)) continue;
                    trial.insert(trial.begin() + static_cast<ptrdiff_t>(p), o);
                    if (improves(coverage(trial), base)) {
                        list = trial;
                        swapped = true;
                        break;
                    }
                    trial.erase(trial.begin() + static_cast<ptrdiff_t>(p));
                }
            }
            if (!swapped) return;
        }
    }

    void prune(std::vector<size_t>& list) {
        std::vector<size_t> without;
        // After a removal p stays put, because the next feeder has moved into that place. With
        // needs of 1 and feeders of 12, 12 and 8, the last for another leaf, the smallest ratio is
        // 8: one 12 can go, while dropping either of the two left would bring it to 0.
        for (size_t p = 0; p < list.size();) {
            const double current = coverage(list).smallest;
            without = list;
            without.erase(without.begin() + static_cast<ptrdiff_t>(p));
            if (coverage(without).smallest >= current - kTolerance) list = without;
            else ++p;
        }
    }

    const PlannerModel& m_;
    double cap_;
    size_t max_feeders_;
    std::vector<uint32_t> free_;
    std::vector<double> supply_;
};

// Whether plan `b` replaces the kept plan `a`.
bool better_plan(const FactoryPlan& b, const FactoryPlan& a) {
    // At equal rates the plan with fewer feeders wins, as it uses fewer colonies; then the one
    // with fewer feeders on the factory's own planet type. When all three tie the result is false
    // and the earlier plan stays.
    if (b.rate > a.rate + kTolerance) return true;
    if (std::abs(b.rate - a.rate) > kTolerance) return false;
    if (b.feeders.size() != a.feeders.size()) return b.feeders.size() < a.feeders.size();
    auto own = [](const FactoryPlan& p) {
        return std::count_if(p.feeders.begin(), p.feeders.end(),
                             [&](const FeederOption& f) { return f.planet_type == p.factory_planet_type; });
    };
    return own(b) < own(a);
}

}  // namespace

std::optional<FactoryPlan> plan_pi_factory(int64_t product, const FactoryInputs& inputs, uint32_t colony_limit,
                                           uint32_t level, double per_head_rate) {
    // A plan takes one factory and at least one feeder. This also keeps colony_limit - 1 from
    // reaching 0 or wrapping.
    if (colony_limit < 2 || level == 0) return std::nullopt;
    const ChainDemand d = factory_chain_demand(product, inputs);
    if (d.schematics.empty() || d.blocked) return std::nullopt;
    const FeederTable feeders = feeder_table(d, inputs);
    if (blocker_of(d, feeders, inputs)) return std::nullopt;

    PlannerModel m;
    for (const auto& [t, need] : d.leaves) {
        m.leaf_types.push_back(t);
        m.leaf_needs.push_back(need);
    }
    m.words = feeders.words;
    m.planets = feeders.planets;
    const std::vector<size_t>& entry_word = feeders.entries;

    // A feeder's layout depends only on the P2 it makes, so each is computed once.
    std::vector<std::optional<std::optional<ColonyLayout>>> layouts(m.leaf_types.size());
    // A repeated word adds its options again. That changes nothing in the result: has_room counts
    // by word, and an equal later option never replaces an earlier one.
    for (size_t w : entry_word) {
        for (size_t i = 0; i < m.leaf_types.size(); ++i) {
            if (!feeders.feeds[w][i]) continue;
            // The outer optional tells whether the layout was worked out, the inner whether one
            // exists, so a leaf that fits no colony is not computed again.
            if (!layouts[i])
                layouts[i] = colony_layout_for(m.leaf_types[i], inputs.index, inputs.schematic_tiers, level, per_head_rate);
            if (*layouts[i]) m.options.push_back({w, i, &**layouts[i]});
        }
    }

    const std::vector<const PiSchematic*> chain = chain_recipes(d, inputs);
    const GridLimits limits = command_center_grid(level);
    const std::vector<FactoryNeed> needs = factory_needs(d, inputs.schematic_tiers, true);
    std::optional<std::optional<FactoryLayout>> capacity;
    std::optional<FactoryPlan> kept;
    std::vector<bool> tried(m.words.size());
    for (size_t w : entry_word) {
        // A repeated word would give the same plan again, which never replaces the first.
        if (tried[w]) continue;
        tried[w] = true;
        if (!hosts_chain(chain, m.words[w])) continue;
        // Capacity depends on the recipes, the grid and the single launchpad but not on the planet
        // type, so it is computed at the first word that can host the chain and then reused.
        if (!capacity) capacity = factory_max_from(needs, limits, 1);
        if (!*capacity) continue;
        const double cap = (*capacity)->rate;

        FeederSearch search(m, w, cap, colony_limit - 1);
        const std::vector<size_t> list = search.run();
        // Already capped at the factory's capacity, as coverage limits every ratio to cap. A
        // needed leaf without a feeder makes it 0, and the word is passed over.
        const double rate = search.coverage(list).smallest;
        if (!(rate > 0)) continue;
        // The factory is sized again for the rate its feeders support, which may take fewer
        // buildings than the layout at full capacity.
        auto factory = factory_layout_from(needs, limits, rate, 1);
        if (!factory) continue;

        FactoryPlan plan;
        plan.factory_planet_type = std::string(m.words[w]);
        plan.factory = std::move(*factory);
        for (size_t o : list) {
            const auto& opt = m.options[o];
            // The layout is copied, so the plan stays valid after layouts is gone.
            plan.feeders.push_back({std::string(m.words[opt.word]), *opt.layout, m.leaf_types[opt.leaf]});
        }
        std::stable_sort(plan.feeders.begin(), plan.feeders.end(), [](const FeederOption& a, const FeederOption& b) {
            return a.planet_type != b.planet_type ? a.planet_type < b.planet_type : a.product < b.product;
        });
        for (size_t i = 0; i < m.leaf_types.size(); ++i) {
            double supplied = 0;
            for (size_t o : list)
                if (m.options[o].leaf == i) supplied += m.options[o].layout->rate;
            plan.inputs.push_back({m.leaf_types[i], m.leaf_needs[i] * rate, supplied});
        }
        plan.product = product;
        plan.rate = rate;
        plan.factory_capacity = cap;
        if (!kept || better_plan(plan, *kept)) kept = std::move(plan);
    }
    return kept;
}

std::optional<ColonyLayout> single_planet_plan(std::string_view planet_type, std::span<const int64_t> raw,
                                               int64_t product, const SchematicIndex& index,
                                               const TierBySchematic& schematic_tiers, uint32_t level,
                                               double per_head_rate) {
    // colony_layout_for does not look at planet types, so without this test it could lay out a
    // product whose recipes or raw materials the planet lacks.
    if (!planet_type_makeable(planet_type, raw, index).contains(product)) return std::nullopt;
    return colony_layout_for(product, index, schematic_tiers, level, per_head_rate);
}

}  // namespace vantrel::domain
