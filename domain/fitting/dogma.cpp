/*
 * Turns a fit into a flat list of items and, for each item attribute, an ordered list of the
 * modifiers acting on it. Items are known by their position in that list, so build_dogma_fit adds
 * them all first, then builds a TargetIndex over them, and then walks each item's effects,
 * recording a reference under every target reached. The fit's fixed modifiers follow, and settling
 * the adaptive hardeners comes last. The public target helpers share their rules with the build,
 * so a single modifier can be resolved in the same way on a finished model.
 */
#include "domain/fitting/dogma.hpp"

#include "domain/fitting/adaptive.hpp"
#include "domain/fitting/attr_numbers.hpp"

#include <algorithm>
#include <string_view>

namespace vantrel::domain {

namespace {

// The highest state effect_applies tells apart. Category 5 tests for exactly this value, so a
// higher stored state has to be lowered before it gets there.
constexpr uint8_t kMaxState = 3;
// The attributes that name the skills a type requires.
constexpr std::array<int64_t, 6> kRequiredSkillAttrs = {182, 183, 184, 1285, 1289, 1290};

// The skills a type requires, as its raw attributes hold them.
struct RequiredSkills {
    // Only the first `count` entries are filled. The rest stay 0 and must be left out of a search,
    // or every type would seem to require skill 0.
    std::array<int64_t, kRequiredSkillAttrs.size()> ids{};
    size_t count = 0;
    bool has(int64_t skill) const { return std::find(ids.begin(), ids.begin() + count, skill) != ids.begin() + count; }
};

// Attributes that are present fill the slots without gaps: a type with only 182 and 184 gets two
// ids and a count of 2. Each attribute adds at most one id, so the array cannot overflow.
RequiredSkills required_skills(const FittingData& data, int64_t type_id) {
    RequiredSkills out;
    auto type = data.type_attrs.find(type_id);
    if (type == data.type_attrs.end()) return out;
    for (int64_t attr : kRequiredSkillAttrs) {
        auto it = type->second.find(attr);
        if (it != type->second.end()) out.ids[out.count++] = truncate_to_i64(it->second);
    }
    return out;
}

bool kind_in(ItemKind k, std::initializer_list<ItemKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

std::vector<size_t> items_of_kinds(const DogmaModel& model, std::initializer_list<ItemKind> kinds) {
    std::vector<size_t> out;
    for (size_t i = 0; i < model.items.size(); ++i)
        if (kind_in(model.items[i].kind, kinds)) out.push_back(i);
    return out;
}

// What every modifier of one build asks again and again: the three candidate
// lists and each item's required skills, found once instead of per modifier.
struct TargetIndex {
    // Positions in model.items, not type ids.
    std::vector<size_t> ship, character, owner;
    // Runs parallel to model.items: required[i] belongs to item i.
    std::vector<RequiredSkills> required;

    // Takes a snapshot of the item list, so it must be built after the last item is added; a later
    // item would be in none of the lists and have no entry in `required`.
    explicit TargetIndex(const DogmaModel& model)
        : ship(ship_located_items(model)),
          character(character_located_items(model)),
          owner(owner_skill_candidates(model)) {
        required.reserve(model.items.size());
        for (const DogmaItem& item : model.items) required.push_back(required_skills(*model.data, item.type_id));
    }
};

enum class Func { Item, Location, LocationGroup, OwnerSkill, LocationSkill, None };

// An unknown name gives None, for which append_targets leaves the target list empty, so such a
// modifier changes nothing.
Func func_of(std::string_view f) {
    if (f == "ItemModifier") return Func::Item;
    if (f == "LocationModifier") return Func::Location;
    if (f == "LocationGroupModifier") return Func::LocationGroup;
    if (f == "OwnerRequiredSkillModifier") return Func::OwnerSkill;
    if (f == "LocationRequiredSkillModifier") return Func::LocationSkill;
    return Func::None;
}

// Null means that the domain has no candidate list, which append_targets treats as no targets, not
// as all items.
const std::vector<size_t>* located(const TargetIndex& index, std::string_view domain) {
    if (domain == "shipID") return &index.ship;
    if (domain == "charID") return &index.character;
    return nullptr;
}

// Adds at most one item. The otherID domain links a module and its charge both ways: from the
// module to its loaded charge, from the charge to its holder. An empty module, or a carrier of
// another kind, adds nothing.
void item_modifier_target(const DogmaModel& model, size_t source, std::string_view domain, std::vector<size_t>& out) {
    if (domain == "itemID") {
        out.push_back(source);
    } else if (domain == "shipID") {
        out.push_back(kShipItem);
    } else if (domain == "charID") {
        out.push_back(kCharacterItem);
    } else if (domain == "otherID") {
        const DogmaItem& carrier = model.items[source];
        if (carrier.kind == ItemKind::Module) {
            if (auto charge = loaded_charge(model, source)) out.push_back(*charge);
        } else if (carrier.kind == ItemKind::Charge && carrier.holder) {
            out.push_back(*carrier.holder);
        }
    }
}

void append_targets(const DogmaModel& model, const TargetIndex& index, size_t source, const Modifier& m,
                    std::vector<size_t>& out) {
    // build_dogma_fit passes the same vector for every modifier, so the old targets must go before
    // any of the early returns below.
    out.clear();
    Func func = func_of(m.func);
    if (func == Func::Item) {
        item_modifier_target(model, source, m.domain, out);
        return;
    }
    if (func == Func::Location || func == Func::LocationGroup) {
        const std::vector<size_t>* candidates = located(index, m.domain);
        if (!candidates) return;
        if (func == Func::Location) {
            out = *candidates;
            return;
        }
        out = keep_items_in_group(model, *candidates, m.group_id);
        return;
    }
    if (func == Func::OwnerSkill || func == Func::LocationSkill) {
        if (!m.skill_type_id) return;
        // Here -1 stands for the carrier's own type: carried by an item of type 500, the modifier
        // reaches the candidates that require skill 500. In this form LocationSkill uses the ship
        // list whatever the domain says.
        bool own_type = *m.skill_type_id == -1;
        int64_t skill = own_type ? model.items[source].type_id : *m.skill_type_id;
        const std::vector<size_t>* candidates = func == Func::OwnerSkill ? &index.owner
                                                : own_type                ? &index.ship
                                                                          : located(index, m.domain);
        if (!candidates) return;
        for (size_t i : *candidates)
            if (index.required[i].has(skill)) out.push_back(i);
    }
}

// The states build on one another: a running module (2) gets categories 0, 1 and 4, an overheated
// one also 5, an offline one only 0. Category 7 goes by the item's kind and ignores its state.
bool effect_applies(const EffectInfo& effect, const DogmaItem& item) {
    switch (effect.category) {
        case 0: return true;
        case 1: return item.state >= 2;
        case 4: return item.state >= 1;
        case 5: return item.state == 3;
        case 7: return item.kind == ItemKind::Beacon;
        default: return false;
    }
}

// The order of these calls fixes the item positions. Character and ship must land on
// kCharacterItem and kShipItem, and the charges wait until all modules are in, so that module n
// stays item 2 + n. With three modules and a charge in the second, the modules are items 2 to 4
// and the charge is item 5 with holder 3.
void add_items(DogmaModel& model, const EngineFit& fit, std::vector<size_t>& module_items) {
    auto add = [&](ItemKind kind, int64_t type, uint8_t state, std::optional<size_t> holder = std::nullopt) {
        model.items.push_back(DogmaItem{kind, type, state, holder});
        return model.items.size() - 1;
    };
    add(ItemKind::Character, kCharacterType, 1);
    add(ItemKind::Ship, fit.ship, 1);
    // A stored state above overheated acts as overheated.
    for (const EngineModule& m : fit.modules)
        module_items.push_back(add(ItemKind::Module, m.type_id, std::min(m.state, kMaxState)));
    for (size_t n = 0; n < fit.modules.size(); ++n)
        if (fit.modules[n].charge) add(ItemKind::Charge, *fit.modules[n].charge, model.items[module_items[n]].state, module_items[n]);
    for (int64_t implant : fit.implants) add(ItemKind::Implant, implant, 1);
    // The level is not kept in the item; build_dogma_fit stores it by skill type in skill_levels.
    for (const auto& [skill, level] : fit.skills) add(ItemKind::Skill, skill, 1);
    // State 2 lets category 1 effects apply to a drone in space; one that is not in space stays at
    // 1 and goes without them.
    for (const EngineDrone& d : fit.drones) add(ItemKind::Drone, d.type_id, d.in_space ? 2 : 1);
    // Keyed by the new item's position, not by type, so two boosters of the same type would keep
    // separate choices.
    for (const EngineBooster& b : fit.boosters) model.booster_sides[add(ItemKind::Booster, b.type_id, 1)] = b.sides;
    if (fit.stance) add(ItemKind::Stance, *fit.stance, 1);
    if (fit.beacon) add(ItemKind::Beacon, *fit.beacon, 1);
    for (const EngineSquadron& s : fit.fighters) add(ItemKind::Fighter, s.type_id, 2);
}

// An item without an entry in booster_sides has chosen nothing, so a side effect on it stays off.
bool side_effect_chosen(const DogmaModel& model, size_t item, int64_t effect_id) {
    auto it = model.booster_sides.find(item);
    return it != model.booster_sides.end() && std::find(it->second.begin(), it->second.end(), effect_id) != it->second.end();
}

// Only appends. The position in each list decides which assignment wins, so the references must
// not be sorted or merged here.
void record(DogmaModel& model, std::span<const size_t> targets, int64_t attribute, const ModifierRef& ref) {
    for (size_t t : targets) model.modifiers[ItemAttr{t, attribute}].push_back(ref);
}

}  // namespace

EngineFit copy_engine_fit(const EngineFit& fit) { return fit; }

DogmaModel build_dogma_fit(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    DogmaModel model;
    model.data = data;
    std::vector<size_t> module_items;
    add_items(model, fit, module_items);
    model.skill_levels.reserve(fit.skills.size());
    for (const auto& [skill, level] : fit.skills) model.skill_levels[skill] = level;
    // Rolled values name modules by ordinal, so this needs the positions that add_items has just
    // collected.
    model.base_values = per_module_base_values(fit.rolled, module_items);

    const TargetIndex index(model);
    std::vector<size_t> targets;
    // Room for what a full fit records and reads, so that neither table grows
    // step by step while a page waits.
    model.modifiers.reserve(2 * model.items.size());
    for (size_t i = 0; i < model.items.size(); ++i) {
        // A reference into model.items: adding an item inside this loop could leave it dangling.
        const DogmaItem& item = model.items[i];
        auto effects = data->type_effects.find(item.type_id);
        if (effects == data->type_effects.end()) continue;
        for (int64_t effect_id : effects->second) {
            auto effect = data->effects.find(effect_id);
            if (effect == data->effects.end() || !effect_applies(effect->second, item)) continue;
            if (is_booster_side_effect(effect_id) && !side_effect_chosen(model, i, effect_id)) continue;
            // Built-in modifiers are used only when the data lists none for the effect. The vector
            // is declared out here because `mods` may refer to it for the whole loop below.
            std::vector<Modifier> builtin;
            if (effect->second.modifiers.empty()) builtin = builtin_effect_modifiers(effect_id);
            const std::vector<Modifier>& mods = effect->second.modifiers.empty() ? builtin : effect->second.modifiers;
            for (const Modifier& m : mods) {
                append_targets(model, index, i, m, targets);
                // Records where the value is to be read, not the value itself, since items later
                // in the list may still modify the source attribute.
                record(model, targets, m.modified_attribute_id,
                       ModifierRef{ItemSource{i, m.modifying_attribute_id}, m.operation});
            }
        }
    }
    // Recorded after all effects, so a fixed assignment wins over an effect's assignment with the
    // same operation.
    for (const FixedModifier& f : fit.fixed_modifiers) {
        append_targets(model, index, kShipItem, f.modifier, targets);
        record(model, targets, f.modifier.modified_attribute_id, ModifierRef{f.value, f.modifier.operation});
    }
    model.memo.reserve(2 * model.modifiers.size());
    // Values that have been read stay in the memo, so every modifier has to be recorded before
    // anything evaluates the model.
    settle_adaptive_hardeners(model, fit.incoming);
    return model;
}

ItemAttrMap<double> per_module_base_values(std::span<const RolledValue> rolled, std::span<const size_t> module_items) {
    ItemAttrMap<double> out;
    for (const RolledValue& r : rolled)
        if (r.module < module_items.size()) out[ItemAttr{module_items[r.module], r.attribute_id}] = r.value;
    return out;
}

// A charge without a holder never matches, because an empty optional differs from every position.
std::optional<size_t> loaded_charge(const DogmaModel& model, size_t module_item) {
    for (size_t i = 0; i < model.items.size(); ++i)
        if (model.items[i].kind == ItemKind::Charge && model.items[i].holder == module_item) return i;
    return std::nullopt;
}

// Builds a whole index for one modifier, which costs a pass over all items; the build shares a
// single index instead.
std::vector<size_t> modifier_targets(const DogmaModel& model, size_t source, const Modifier& modifier) {
    std::vector<size_t> out;
    append_targets(model, TargetIndex(model), source, modifier, out);
    return out;
}

// The ship itself is not among them, so a LocationModifier on shipID leaves the hull alone;
// reaching that takes an ItemModifier.
std::vector<size_t> ship_located_items(const DogmaModel& model) {
    return items_of_kinds(model, {ItemKind::Module, ItemKind::Charge});
}

std::vector<size_t> character_located_items(const DogmaModel& model) {
    return items_of_kinds(model, {ItemKind::Implant, ItemKind::Skill, ItemKind::Booster});
}

std::vector<size_t> owner_skill_candidates(const DogmaModel& model) {
    return items_of_kinds(model, {ItemKind::Charge, ItemKind::Drone, ItemKind::Fighter});
}

std::vector<size_t> keep_items_in_group(const DogmaModel& model, std::span<const size_t> items,
                                        std::optional<int64_t> group_id) {
    std::vector<size_t> out;
    if (!group_id) return out;
    for (size_t i : items)
        if (type_group_of(*model.data, model.items[i].type_id).group_id == *group_id) out.push_back(i);
    return out;
}

std::vector<size_t> keep_items_requiring_skill(const DogmaModel& model, std::span<const size_t> items,
                                               std::optional<int64_t> skill_type_id) {
    std::vector<size_t> out;
    if (!skill_type_id) return out;
    for (size_t i : items)
        if (item_requires_skill(model, i, *skill_type_id)) out.push_back(i);
    return out;
}

// Uses the same lookup as TargetIndex, so this test and the build agree on what a type requires.
bool item_requires_skill(const DogmaModel& model, size_t item, int64_t skill_type_id) {
    return required_skills(*model.data, model.items[item].type_id).has(skill_type_id);
}

}  // namespace vantrel::domain
