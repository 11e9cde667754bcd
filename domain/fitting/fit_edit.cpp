/*
 * Carries out one edit on a fit document, all or nothing: the step runs on a copy, the copy is
 * trimmed to the limits, and only then does it replace the document. std::visit picks the Editor
 * overload for the operation, and putting an item in branches again on the category and group of
 * its type. A refused step returns a sentence for the user. Steps that need to know how many slots
 * the hull has run a whole engine pass on the copy, so they ask only when they must.
 */
#include "domain/fitting/fit_edit.hpp"

#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/fit_doc_limits.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

namespace vantrel::domain {

namespace {

std::unexpected<Error> refuse(std::string_view sentence) { return fail(std::string(sentence)); }

// Applies one operation to the working copy; the caller keeps the copy only
// when this succeeds, so a step may fail after it changed the copy.
struct Editor {
    Doc& doc;
    // The same data as `data` below: rack_slot_count wants the shared pointer, the rule lookups a
    // plain reference.
    const std::shared_ptr<const FittingData>& shared;
    const FittingData& data;

    // Counted on the document before the step changes anything.
    size_t usable_slots(size_t rack) const {
        // Capped before the cast, so no attribute value can make a rack grow past what
        // clamp_fit_doc would keep.
        return static_cast<size_t>(std::min<uint64_t>(rack_slot_count(doc, shared, rack), kMaxRackSlots));
    }

    // Goes rack by rack from high to subsystem and by position within each; a limited swap relies
    // on this order to decide which modules come first.
    template <class F>
    void each_module(F&& f) {
        for (Rack& rack : doc.racks)
            for (Slot& slot : rack)
                if (slot) f(*slot);
    }

    Status operator()(const Op::Put& put) {
        const TypeGroup type = type_group_of(data, put.t);
        // What no category claims is a ship mode by its group or else a module, and put_module
        // refuses a type without a slot kind.
        switch (type.category_id) {
            case kChargeCategoryId: return put_charge(put);
            case kDroneCategoryId: return put_drone(put.t);
            case kFighterCategoryId: return put_fighter(put.t);
            case kImplantCategoryId:
                if (type.group_id == kBoosterGroupId) {
                    put_booster(put.t);
                } else {
                    put_implant(put.t);
                }
                return ok();
            default: break;
        }
        if (type.group_id == kShipModeGroupId) {
            // Whether the mode belongs to the hull is the problem list's to say, not the edit's.
            doc.stance = put.t;
            return ok();
        }
        return put_module(put);
    }

    // With the address of an occupied slot, only that module and its like change. Without one, or
    // when the slot turns out empty, the charge is offered to the modules of the whole ship.
    Status put_charge(const Op::Put& put) {
        if (put.rack && put.pos) {
            if (auto chosen = fit_slot_at(doc, *put.rack, *put.pos)) {
                // Type and charge are copied out because the loop below also writes to the chosen
                // slot, and comparing through it would then see the new charge. With three equal
                // guns holding A, A and B, putting C on the first gives C, C and B.
                const int64_t module = (*chosen)->t;
                const std::optional<int64_t> holds = (*chosen)->c;
                if (!charge_fits_module(data, module, put.t)) return refuse(kChargeRefusedText);
                // Like modules of the rack that are loaded alike follow the chosen one.
                for (Slot& slot : doc.racks[*put.rack])
                    if (slot && slot->t == module && slot->c == holds) slot->c = put.t;
                return ok();
            }
        }
        auto takes = [&](const Fitted& m) { return charge_fits_module(data, m.t, put.t); };
        // An empty module is filled first; the loaded ones are changed only when
        // every module that takes the charge already holds one.
        bool some_empty = false;
        // Needs a pass of its own, since the loading pass must know about an empty module anywhere
        // before it touches the first loaded one. With one gun empty and one holding A, putting C
        // fills the empty one; putting D next changes both.
        each_module([&](const Fitted& m) { some_empty = some_empty || (!m.c && takes(m)); });
        bool loaded = false;
        each_module([&](Fitted& m) {
            if ((some_empty && m.c) || !takes(m)) return;
            m.c = put.t;
            loaded = true;
        });
        if (!loaded) return refuse(kNothingTakesChargeText);
        return ok();
    }

    Status put_drone(int64_t type) {
        // Without this check an appended entry number 101 would be cut off again by clamp_fit_doc
        // and the edit would seem to have worked. It comes before the search, so a full list
        // refuses a listed type as well.
        if (doc.drones.size() >= kMaxListEntries) return refuse(kEnoughDronesText);
        const bool have = std::ranges::any_of(doc.drones, [&](const Stack& s) { return s.t == type; });
        add_item_quantity(doc.drones, type, have ? 1 : kNewDroneCount, true);
        return ok();
    }

    Status put_fighter(int64_t type) {
        if (doc.fighters.size() >= kMaxListEntries) return refuse(kEnoughFightersText);
        const uint64_t size = fighter_squadron_size(data, type);
        constexpr uint64_t kMaxCount = std::numeric_limits<int64_t>::max();
        // The size is unsigned and the count signed, so it is capped first; a larger one would
        // come out negative.
        add_item_quantity(doc.fighters, type, static_cast<int64_t>(std::min(size, kMaxCount)), true);
        return ok();
    }

    // A booster or implant replaces whatever used its slot; two without a slot
    // attribute count as using the same one. The tidy step keeps the first 100.
    void put_booster(int64_t type) {
        const auto slot = type_attr_uint(data, type, kBoosterSlotAttr);
        std::erase_if(doc.boosters, [&](const Drug& b) { return type_attr_uint(data, b.t, kBoosterSlotAttr) == slot; });
        // Putting in a booster that is already there starts it over: its old entry went with the
        // slot, and so did the side effects chosen for it.
        doc.boosters.push_back(Drug{type, {}});
    }

    // Implants, unlike boosters, are kept in slot order. The sort is stable, so implants of a read
    // document that share another slot keep their order.
    void put_implant(int64_t type) {
        auto slot_of = [&](int64_t implant) { return type_attr_uint(data, implant, kImplantSlotAttr); };
        const auto slot = slot_of(type);
        std::erase_if(doc.implants, [&](int64_t implant) { return slot_of(implant) == slot; });
        doc.implants.push_back(type);
        // No slot sorts before every slot.
        std::ranges::stable_sort(doc.implants, std::less<>{}, slot_of);
    }

    Status put_module(const Op::Put& put) {
        const auto kind = slot_kind_of_type(data, put.t);
        if (!kind) return refuse(kNotFittableText);
        // Relies on slot_kind_of_type giving a kind from 0 to 4, as only those have a rack.
        const size_t r = *rack_of_slot_kind(*kind);
        const Fitted fresh{put.t, default_module_state(data, put.t), std::nullopt, {}};
        Rack& rack = doc.racks[r];
        if (*kind == kSubsystemSlot) {
            // The subsystem of the same slot goes, and the rack closes up.
            const auto slot = type_attr_uint(data, put.t, kSubsystemSlotAttr);
            std::erase_if(rack, [&](const Slot& s) { return !s || type_attr_uint(data, s->t, kSubsystemSlotAttr) == slot; });
            rack.push_back(fresh);
            return ok();
        }
        const size_t usable = usable_slots(r);
        // Stored racks have no empty slots at their end, so the rack is first stretched to the
        // hull's size: with 3 modules stored and 8 slots, position 5 becomes a valid target and 3
        // the first empty one. A rack longer than the hull allows isn't cut, so its modules stay.
        if (rack.size() < usable) rack.resize(usable);
        std::optional<size_t> target;
        // An address in another rack than the module's own is passed over, and the first empty
        // slot is taken instead.
        if (put.rack && put.pos && *put.rack == r && *put.pos < rack.size()) {
            target = static_cast<size_t>(*put.pos);
        } else if (auto empty = std::ranges::find_if(rack, [](const Slot& s) { return !s; }); empty != rack.end()) {
            target = static_cast<size_t>(empty - rack.begin());
        }
        if (!target) return fail(rack_full_message(usable, *kind));
        Slot& slot = rack[*target];
        // A module dropped on another takes over its state and charge where it can; a fresh one
        // starts in its default state, without a charge.
        if (slot) {
            replace_module(data, *slot, put.t);
        } else {
            slot = fresh;
        }
        return ok();
    }

    Status operator()(const Op::Move& move) {
        // Only checks that there is a module to move; the target may be empty or occupied, as the
        // swap handles both.
        TRY_VOID(fit_slot_at(doc, move.rack, move.pos));
        Rack& rack = doc.racks[move.rack];
        // The engine is asked only when the target lies past the stored end. With 2 modules and 6
        // slots, moving 0 to 4 stretches the rack to 5 and swaps, leaving slot 0 empty.
        if (move.to >= rack.size()) {
            if (move.to >= usable_slots(move.rack)) return refuse(kNoSuchSlotText);
            rack.resize(move.to + 1);
        }
        std::swap(rack[move.pos], rack[move.to]);
        return ok();
    }

    Status operator()(const Op::Remove& remove) {
        TRY_VOID(fit_slot_at(doc, remove.rack, remove.pos));
        // Emptied, not erased, so the modules after it keep their positions.
        doc.racks[remove.rack][remove.pos].reset();
        return ok();
    }

    Status operator()(const Op::State& state) {
        Fitted* module = TRY(fit_slot_at(doc, state.rack, state.pos));
        const std::vector<uint8_t> states = allowed_module_states(data, module->t);
        const size_t n = states.size();
        // A state the module can't take (a stored 7) counts as the first.
        auto at = std::ranges::find(states, module->s);
        const size_t i = at == states.end() ? 0 : static_cast<size_t>(at - states.begin());
        // Adding n before taking 1 away keeps the unsigned index from wrapping below 0: with 4
        // states, going back from the first gives (0 + 4 - 1) % 4 = 3, the last.
        const uint8_t next = states[state.back ? (i + n - 1) % n : (i + 1) % n];
        if (!state.all) {
            module->s = next;
            return ok();
        }
        const int64_t type = module->t;
        // Modules of the type in this rack all get the chosen one's next state, not each its own
        // next, so a mixed row ends up uniform.
        for (Slot& slot : doc.racks[state.rack])
            if (slot && slot->t == type) slot->s = next;
        return ok();
    }

    Status operator()(const Op::Unload& unload) {
        Fitted* module = TRY(fit_slot_at(doc, unload.rack, unload.pos));
        module->c.reset();
        return ok();
    }

    Status operator()(const Op::Fill& fill) {
        // A copy, because the resize below may move the rack's storage and a pointer into it would
        // dangle. The empty slots receive the state, charge and rolled values along with the type.
        const Fitted source = *TRY(fit_slot_at(doc, fill.rack, fill.pos));
        Rack& rack = doc.racks[fill.rack];
        if (const size_t usable = usable_slots(fill.rack); rack.size() < usable) rack.resize(usable);
        for (Slot& slot : rack)
            if (!slot) slot = source;
        return ok();
    }

    Status operator()(const Op::Swap& swap) {
        // A count of 0 means one module. With four modules of the type and a count of 2, the first
        // two in rack order change; `all` overrides the count.
        const uint64_t limit = swap.count == 0 ? 1 : swap.count;
        uint64_t changed = 0;
        each_module([&](Fitted& m) {
            if (m.t != swap.from || (!swap.all && changed >= limit)) return;
            replace_module(data, m, swap.to);
            ++changed;
        });
        if (changed == 0) return refuse(kModuleGoneText);
        return ok();
    }

    Status operator()(const Op::TurnOff& off) {
        // Running, overheated and any stored state above them; offline stays offline.
        each_module([&](Fitted& m) {
            if (m.t == off.t && m.s >= kRunning) m.s = kOnline;
        });
        return ok();
    }

    Status operator()(const Op::Drop& drop) {
        // An index past the end falls through to fit_list_by_name, which doesn't know this name
        // and so gives the same refusal as any other entry that is gone.
        if (drop.list == "implants" && drop.index < doc.implants.size()) {
            doc.implants.erase(doc.implants.begin() + static_cast<ptrdiff_t>(drop.index));
            return ok();
        }
        if (drop.list == "boosters" && drop.index < doc.boosters.size()) {
            doc.boosters.erase(doc.boosters.begin() + static_cast<ptrdiff_t>(drop.index));
            return ok();
        }
        std::vector<Stack>* list = TRY(fit_list_by_name(doc, drop.list));
        if (drop.index >= list->size()) return refuse(kGoneAlreadyText);
        list->erase(list->begin() + static_cast<ptrdiff_t>(drop.index));
        return ok();
    }

    // A count of 0 or less becomes 1, so this never empties an entry; taking one out is left to
    // Drop.
    Status operator()(const Op::Count& count) {
        std::vector<Stack>* list = TRY(fit_list_by_name(doc, count.list));
        if (count.index >= list->size()) return refuse(kGoneAlreadyText);
        (*list)[count.index].n = std::clamp<int64_t>(count.count, 1, kMaxStackCount);
        return ok();
    }

    Status operator()(const Op::Launch& launch) {
        if (launch.index >= doc.drones.size()) return refuse(kGoneAlreadyText);
        doc.drones[launch.index].on = !doc.drones[launch.index].on;
        return ok();
    }

    Status operator()(const Op::Side& side) {
        if (side.index >= doc.boosters.size()) return refuse(kGoneAlreadyText);
        Drug& booster = doc.boosters[side.index];
        if (!type_has_effect(data, booster.t, side.effect)) return refuse(kNoSuchSideEffectText);
        // Works as a toggle: choosing an effect that is already chosen takes it off again.
        if (auto at = std::ranges::find(booster.sides, side.effect); at != booster.sides.end()) {
            booster.sides.erase(at);
        } else {
            booster.sides.push_back(side.effect);
        }
        return ok();
    }

    // Pilot, aim and scene carry over to the new hull; the name, modules, drones and all other
    // contents start empty. The type is checked before anything is moved out of the old document.
    Status operator()(const Op::Hull& hull) {
        if (type_group_of(data, hull.t).category_id != kShipCategoryId) return refuse(kNotAShipText);
        Doc fresh = new_fit_doc(hull.t);
        fresh.pilot = std::move(doc.pilot);
        fresh.aim = std::move(doc.aim);
        fresh.scene = std::move(doc.scene);
        doc = std::move(fresh);
        return ok();
    }

    // Changes nothing itself, but the document still goes through clamp_fit_doc, so looking at it
    // also brings it within its limits.
    Status operator()(const Op::Look&) { return ok(); }
};

}  // namespace

Status fit_doc_apply_op(Doc& doc, const std::shared_ptr<const FittingData>& data, const Op& op) {
    Doc copy = doc;
    TRY_VOID(std::visit(Editor{copy, data, *data}, op.kind));
    // Racks stretched to the hull's size by a step lose their empty end again here, which lets the
    // steps resize without tidying up.
    clamp_fit_doc(copy);
    doc = std::move(copy);
    return ok();
}

// Rolled values belong to the old module and are dropped, while the charge stays if the new type
// takes it.
void replace_module(const FittingData& data, Fitted& slot, int64_t type_id) {
    slot.t = type_id;
    slot.r.clear();
    if (slot.c && !charge_fits_module(data, type_id, *slot.c)) slot.c.reset();
    // A stored state above overheated is lowered first, as fit_engine_input also does, so
    // clamp_module_state gets a known state.
    slot.s = clamp_module_state(data, type_id, std::min(slot.s, kOverheated));
}

}  // namespace vantrel::domain
