/*
 * Checks a fit against the limits of its ship and modules and words what it finds. fit_problems
 * runs the checks one after another, and they append to one shared list, so the order of the calls
 * is the order the player sees. Counts come from the EngineFit; ship slots, hardpoints and bay
 * sizes come from the evaluated DogmaModel, which must belong to the same fit because modules are
 * addressed in it by their index. fit_problem_sentence then picks the wording by the problem's
 * variant type.
 */
#include "domain/fitting/fit_problems.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <set>
#include <utility>

namespace vantrel::domain {

namespace {

using Problems = std::vector<FitProblem>;

// Slot kinds in the document's rack order, with the ship attribute counting them.
struct SlotCheck {
    // Also the index into the counts of check_slots, so it must stay below 5.
    uint8_t kind;
    int64_t ship_attr;
};
constexpr std::array<SlotCheck, 5> kSlotChecks = {{
    {kHighSlot, attrs::kRackSlots[0]}, {kMidSlot, attrs::kRackSlots[1]}, {kLowSlot, attrs::kRackSlots[2]},
    {kRigSlot, attrs::kRackSlots[3]}, {kSubsystemSlot, attrs::kRackSlots[4]},
}};

constexpr int64_t kSquadronLaunchAttr = 2216;
// Tolerance for rounding in the summed volumes: with a bay of 125, a sum of 125.0000001 still
// fits, while 125.01 is a problem.
constexpr double kBaySlack = 1e-6;

struct LimitCheck {
    int64_t attr;
    bool per_type;     // else per group
    uint8_t state;     // counted from this state up
};
constexpr std::array<LimitCheck, 4> kLimitChecks = {{
    {1544, false, kOffline},   // fitted per group
    {2431, true, kOffline},    // fitted per type
    {978, false, kOnline},     // online per group
    {763, false, kRunning},    // running per group
}};

// Indexed by the state of a Limit problem, so the order must follow the state numbers from 0.
constexpr std::array<std::string_view, 3> kStateWords = {"fitted", "online", "running"};

// Reads the evaluated ship attribute from the model, not the hull type's raw one, and rounds it
// because attributes are doubles while slots are compared as whole numbers.
uint64_t ship_slots(const DogmaModel& model, int64_t attr) {
    return round_to_u64(dogma_attribute_value(model, kShipItem, attr));
}

void check_slots(const EngineFit& fit, const DogmaModel& model, Problems& out) {
    std::array<uint64_t, 5> used{};
    // A module whose type has no slot kind counts towards no rack.
    for (const EngineModule& m : fit.modules)
        if (auto kind = slot_kind_of_type(*model.data, m.type_id)) ++used[*kind];
    for (const SlotCheck& c : kSlotChecks) {
        const uint64_t slots = ship_slots(model, c.ship_attr);
        if (slots < used[c.kind]) out.push_back({FitProblem::RackFull{c.kind, used[c.kind], slots}});
    }
}

void check_hardpoints(const EngineFit& fit, const DogmaModel& model, Problems& out) {
    uint64_t turrets = 0, launchers = 0;
    for (const EngineModule& m : fit.modules) {
        // Two separate tests, not an either-or: the turret and launcher counts don't depend on
        // each other, and a module with neither effect uses no hardpoint.
        if (type_has_effect(*model.data, m.type_id, kTurretEffectId)) ++turrets;
        if (type_has_effect(*model.data, m.type_id, kLauncherEffectId)) ++launchers;
    }
    if (uint64_t slots = ship_slots(model, attrs::kTurretHardpoints); slots < turrets)
        out.push_back({FitProblem::Turrets{turrets, slots}});
    if (uint64_t slots = ship_slots(model, attrs::kLauncherHardpoints); slots < launchers)
        out.push_back({FitProblem::Launchers{launchers, slots}});
}

void check_hull_and_charges(const EngineFit& fit, const DogmaModel& model, Problems& out) {
    std::set<int64_t> hull_tested;
    std::set<std::pair<int64_t, int64_t>> charge_tested;
    for (const EngineModule& m : fit.modules) {
        // insert().second is true the first time a type is met, so three copies of a module the
        // hull can't take give one problem. Charges work the same way by pair: one wrong charge in
        // two different module types gives two.
        if (hull_tested.insert(m.type_id).second && !module_fits_ship(*model.data, fit.ship, m.type_id))
            out.push_back({FitProblem::Hull{m.type_id}});
        if (m.charge && charge_tested.insert({m.type_id, *m.charge}).second &&
            !charge_fits_module(*model.data, m.type_id, *m.charge))
            out.push_back({FitProblem::Charge{m.type_id, *m.charge}});
    }
}

// Counts the modules that share a type or group and compares each count with the lowest limit
// found among them. The four checks are independent, so one module can appear in several problems.
void check_limits(const EngineFit& fit, const DogmaModel& model, Problems& out) {
    struct Seen {
        int64_t first_type;
        uint64_t count;
        uint64_t limit;
    };
    for (const LimitCheck& c : kLimitChecks) {
        std::map<int64_t, Seen> by_key;   // ascending key: the order they are reported in
        for (size_t n = 0; n < fit.modules.size(); ++n) {
            const EngineModule& m = fit.modules[n];
            auto raw = raw_type_attr(*model.data, m.type_id, c.attr);
            // Modules without the attribute, or with a value of 0 or less, have no such limit.
            // Those below the check's state aren't counted, so an offline module doesn't use up an
            // online limit.
            if (!raw || !(*raw > 0) || m.state < c.state) continue;
            // A skill or another module may raise the limit, never lower it below the type's own.
            const double evaluated = dogma_attribute_value(model, kFirstModuleItem + n, c.attr);
            const uint64_t limit = round_to_u64(std::max(*raw, evaluated));
            const int64_t key = c.per_type ? m.type_id : type_group_of(*model.data, m.type_id).group_id;
            // The first module met under a key gives the type that is named in the problem; later
            // ones add to the count and can lower the limit. With limits of 2 and then 1 in one
            // group, the count is 2 and the limit 1, which is reported.
            auto [it, fresh] = by_key.try_emplace(key, Seen{m.type_id, 0, limit});
            ++it->second.count;
            if (!fresh) it->second.limit = std::min(it->second.limit, limit);
        }
        for (const auto& [key, seen] : by_key)
            if (seen.count > seen.limit)
                out.push_back({FitProblem::Limit{seen.first_type, seen.count, seen.limit, c.state}});
    }
}

void check_bays(const EngineFit& fit, const DogmaModel& model, Problems& out) {
    const FittingData& data = *model.data;
    double drones = 0;
    // Each drone entry counts as a single drone, while a squadron below is multiplied by its size.
    // A type without a volume takes no space.
    for (const EngineDrone& d : fit.drones) drones += raw_type_attr(data, d.type_id, attrs::kVolume).value_or(0);
    if (double bay = dogma_attribute_value(model, kShipItem, attrs::kDroneBay); drones - bay > kBaySlack)
        out.push_back({FitProblem::DroneBay{drones, bay}});
    double fighters = 0;
    for (const EngineSquadron& s : fit.fighters)
        fighters += static_cast<double>(s.size) * raw_type_attr(data, s.type_id, attrs::kVolume).value_or(0);
    if (double bay = dogma_attribute_value(model, kShipItem, attrs::kFighterBay); fighters - bay > kBaySlack)
        out.push_back({FitProblem::FighterBay{fighters, bay}});
    if (uint64_t launch = ship_slots(model, kSquadronLaunchAttr); launch < fit.fighters.size())
        out.push_back({FitProblem::Squadrons{fit.fighters.size(), launch}});
}

// Each item in a slot another one of the list already holds: a problem for the
// pair, and the later item holds the slot from then on.
template <class List, class TypeOf>
void check_same_slot(const FittingData& data, const List& list, TypeOf type_of, int64_t slot_attr, Problems& out) {
    std::map<int64_t, int64_t> holder;   // slot -> type
    for (const auto& item : list) {
        const int64_t type = type_of(item);
        auto slot = raw_type_attr(data, type, slot_attr);
        if (!slot) continue;
        // The slot attribute is a double, so it is cut to a whole number to serve as a key. For A,
        // B and C in one slot, A becomes the holder, B gives the pair A and B, and C gives B and
        // C: two problems for three items.
        auto [it, fresh] = holder.try_emplace(truncate_to_i64(*slot), type);
        if (fresh) continue;
        out.push_back({FitProblem::SameSlot{it->second, type}});
        it->second = type;
    }
}

}  // namespace

std::vector<FitProblem> fit_problems(const EngineFit& fit, const DogmaModel& model) {
    Problems out;
    check_slots(fit, model, out);
    check_hardpoints(fit, model, out);
    check_hull_and_charges(fit, model, out);
    check_limits(fit, model, out);
    check_bays(fit, model, out);
    // Implants are bare type ids and boosters are structs, hence the small functions that get the
    // type. The two calls keep separate holders, so an implant never clashes with a booster.
    check_same_slot(*model.data, fit.implants, [](int64_t t) { return t; }, kImplantSlotAttr, out);
    check_same_slot(*model.data, fit.boosters, [](const EngineBooster& b) { return b.type_id; }, kBoosterSlotAttr, out);
    return out;
}

std::string fit_problem_sentence(const FitProblem& problem, const std::function<std::string(int64_t)>& type_name) {
    // One overload for each problem struct; std::visit won't compile if a new one is added to the
    // variant without its sentence here. The reference to type_name lasts long enough because the
    // object lives just for the visit.
    struct Words {
        const std::function<std::string(int64_t)>& name;
        std::string operator()(const FitProblem::RackFull& p) const {
            return fmt::format("{} {} slot modules, the ship has {} slots", p.used, slot_kind_word(p.slot_kind), p.slots);
        }
        std::string operator()(const FitProblem::Turrets& p) const {
            return fmt::format("{} turrets, the ship has {} hardpoints", p.used, p.hardpoints);
        }
        std::string operator()(const FitProblem::Launchers& p) const {
            return fmt::format("{} launchers, the ship has {} hardpoints", p.used, p.hardpoints);
        }
        std::string operator()(const FitProblem::Hull& p) const {
            return fmt::format("{} can't be fitted to this ship", name(p.module));
        }
        std::string operator()(const FitProblem::Charge& p) const {
            return fmt::format("{} doesn't go in {}", name(p.charge), name(p.module));
        }
        std::string operator()(const FitProblem::Limit& p) const {
            // A state beyond the table falls back to the last word instead of reading past the
            // end.
            const std::string_view word = p.state < kStateWords.size() ? kStateWords[p.state] : kStateWords.back();
            return fmt::format("{} like {} {}, the limit is {}", p.count, name(p.module), word, p.limit);
        }
        std::string operator()(const FitProblem::DroneBay& p) const {
            return fmt::format("The drones take {:.0f} m3, the bay holds {:.0f} m3", p.used_m3, p.capacity_m3);
        }
        std::string operator()(const FitProblem::FighterBay& p) const {
            return fmt::format("The fighters take {:.0f} m3, the bay holds {:.0f} m3", p.used_m3, p.capacity_m3);
        }
        std::string operator()(const FitProblem::Squadrons& p) const {
            return fmt::format("{} fighter squadrons, the ship launches {}", p.count, p.maximum);
        }
        std::string operator()(const FitProblem::SameSlot& p) const {
            return fmt::format("{} and {} use the same slot", name(p.first), name(p.second));
        }
    };
    return std::visit(Words{type_name}, problem.kind);
}

}  // namespace vantrel::domain
