/*
 * Turns a pasted fit text into an engine fit and then into a fit document. import_fit_text looks
 * up each name and sorts the line by its type's category and group; fit_paste_import places the
 * modules in racks, gathers drones and fighters into stacks and sends the remaining stacks to
 * cargo. An unknown ship fails the import, while other unknown names are collected for one note.
 * The finished document passes through fit_doc_apply_op as its last step.
 */
#include "domain/fitting/fit_import.hpp"

#include "base/utf8.hpp"
#include "domain/fitting/fit_edit.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_op.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

// The state a module line starts in: running only for a type with an active
// effect, and a cloak never.
uint8_t imported_state(const FittingData& data, int64_t type_id, bool offline) {
    if (offline) return kOffline;
    // Asked before the effects, since an active effect would otherwise set a cloak running.
    if (type_group_of(data, type_id).group_id == kCloakGroupId) return kOnline;
    for (int64_t effect : type_effect_ids(data, type_id)) {
        auto it = data.effects.find(effect);
        if (it != data.effects.end() && it->second.category == 1) return kRunning;
    }
    return kOnline;
}

// A mutated value is kept only near the type's own value, so a pasted text
// cannot give a module a hundredfold attribute.
bool plausible_mutation(double own, double value) {
    // A ratio to zero means nothing, so the size of the value alone is limited here.
    if (own == 0) return std::fabs(value) <= kMaxMutatedMagnitude;
    const double ratio = value / own;
    // An own value of 50 accepts 5 to 500. A changed sign gives a negative ratio and is refused,
    // but -20 for an own -10 gives 2 and is kept. NaN fails the comparisons in both branches.
    return ratio >= 0.1 && ratio <= 10;
}

// Splits a count into full squadrons and a remainder: 20 fighters at size 9 become 9, 9 and 2.
// kMaxImportFighters bounds both the fighters taken from one line and the squadrons of the whole
// fit.
void add_squadrons(EngineFit& fit, int64_t type_id, int64_t count, int64_t size) {
    int64_t left = std::min(count, kMaxImportFighters);
    while (left > 0 && fit.fighters.size() < static_cast<size_t>(kMaxImportFighters)) {
        fit.fighters.push_back({type_id, std::min(left, size)});
        left -= size;
    }
}

int64_t squadron_size(const FittingData& data, int64_t type_id) {
    // Capped before the cast, because a larger unsigned size would turn negative and make
    // add_squadrons count upwards.
    return static_cast<int64_t>(
        std::min<uint64_t>(fighter_squadron_size(data, type_id), std::numeric_limits<int64_t>::max()));
}

}  // namespace

std::optional<int64_t> type_id_by_name(const FittingData& data, std::string_view name) {
    // Only the name is lower-cased here, so a match relies on the map's keys being lower case too.
    // The temporary string lives until the find is done.
    auto it = data.type_ids_by_name.find(std::string_view(unicode_lower(name)));
    if (it == data.type_ids_by_name.end()) return std::nullopt;
    return it->second;
}

Result<ImportedFit> import_fit_text(const FittingData& data, std::string_view text) {
    ImportedFit out{.text = TRY(eft_fit_parse(text))};
    // Both names refer into out, so what is written to fit is already part of the result.
    const FitText& read = out.text;
    EngineFit& fit = out.fit;
    const std::optional<int64_t> ship = type_id_by_name(data, read.ship);
    if (!ship) return fail(std::string(kUnknownShipText) + read.ship);
    fit.ship = *ship;

    // Module line -> its position among the engine's modules.
    std::vector<std::optional<size_t>> module_of_line(read.modules.size());
    for (size_t line = 0; line < read.modules.size(); ++line) {
        const ModuleLine& m = read.modules[line];
        const std::optional<int64_t> type = type_id_by_name(data, m.name);
        if (!type) {
            out.unmatched.push_back(m.name);
            continue;
        }
        const TypeGroup group = type_group_of(data, *type);
        if (group.category_id == kDroneCategoryId) {
            // A drone on a module line counts as one drone and gets no entry in module_of_line.
            fit.drones.push_back({*type, true});
        } else if (group.category_id == kImplantCategoryId) {
            if (group.group_id == kBoosterGroupId) {
                fit.boosters.push_back({*type, {}});
            } else {
                fit.implants.push_back(*type);
            }
        } else if (group.group_id == kShipModeGroupId) {
            fit.stance = *type;
        } else {
            std::optional<int64_t> charge;
            if (m.charge) {
                charge = type_id_by_name(data, *m.charge);
                // The module itself stays in the fit, only without a charge.
                if (!charge) out.unmatched.push_back(*m.charge);
            }
            // Taken before the push, so the size is the index the module is about to get. For the
            // lines drone, module, module the table holds nothing, 0 and 1.
            module_of_line[line] = fit.modules.size();
            fit.modules.push_back({*type, imported_state(data, *type, m.offline), charge});
        }
    }

    for (const QuantityLine& q : read.stacks) {
        const std::optional<int64_t> type = type_id_by_name(data, q.name);
        if (!type) {
            out.unmatched.push_back(q.name);
            continue;
        }
        const int64_t category = type_group_of(data, *type).category_id;
        if (category == kDroneCategoryId) {
            // Drones from module lines use up room as well; if it falls to zero or below, the loop
            // adds none.
            const int64_t room = kMaxImportDrones - static_cast<int64_t>(fit.drones.size());
            for (int64_t n = std::min(q.count, room); n > 0; --n) fit.drones.push_back({*type, true});
        } else if (category == kFighterCategoryId) {
            // Stacks of other categories are passed over here; fit_paste_import reads the lines
            // again for the cargo.
            add_squadrons(fit, *type, q.count, squadron_size(data, *type));
        }
    }

    // Waits until every module line is read, so a stance named in the text wins over the hull's
    // first one.
    if (!fit.stance) fit.stance = first_hull_stance(data, fit.ship);

    for (const ValueLine& v : read.mutations) {
        const std::optional<size_t> module = module_of_line[v.line];
        // Values of a line that became no module, such as one with an unknown name, are dropped.
        if (!module) continue;
        const int64_t type = fit.modules[*module].type_id;
        for (const auto& [name, value] : v.values) {
            auto attr = data.attr_ids.find(std::string_view(name));
            if (attr == data.attr_ids.end()) continue;
            // A type without the attribute counts as having 0, so the fixed limit on magnitude
            // applies to it.
            if (plausible_mutation(raw_type_attr(data, type, attr->second).value_or(0), value))
                fit.rolled.push_back({*module, attr->second, value});
        }
    }
    return out;
}

std::string not_recognised_note(std::span<const std::string> names) {
    return fmt::format("Not recognised (left out): {}. Fits must be copied from an English client (EVE's language "
                       "setting): names in other languages aren't recognised.",
                       fmt::join(names, ", "));
}

// Notes are appended, not cleared, and go in before the last step that can fail, so a caller may
// hold a note even when the import returns an error.
Result<Doc> fit_paste_import(const std::shared_ptr<const FittingData>& shared, std::string_view text,
                             std::vector<std::string>& notes) {
    const FittingData& data = *shared;
    const ImportedFit imported = TRY(import_fit_text(data, text));
    if (!imported.unmatched.empty()) notes.push_back(not_recognised_note(imported.unmatched));
    const EngineFit& fit = imported.fit;

    Doc doc = new_fit_doc(fit.ship);
    doc.name = imported.text.name;
    doc.stance = fit.stance;
    doc.implants = fit.implants;
    for (const EngineBooster& b : fit.boosters) doc.boosters.push_back({b.type_id, {}});
    std::vector<std::vector<std::pair<int64_t, double>>> rolled(fit.modules.size());
    // Regrouped from one flat list into one list per module, which the loop below can then move
    // out whole.
    for (const RolledValue& r : fit.rolled) rolled[r.module].emplace_back(r.attribute_id, r.value);
    for (size_t n = 0; n < fit.modules.size(); ++n) {
        const EngineModule& m = fit.modules[n];
        const std::optional<uint8_t> kind = slot_kind_of_type(data, m.type_id);
        const std::optional<size_t> rack = kind ? rack_of_slot_kind(*kind) : std::nullopt;
        if (!rack) continue;   // such as a charge on a module line: nothing to put it in
        // Only offline is carried over from the engine state; whether the module starts online or
        // running is decided by default_module_state.
        const uint8_t state = m.state == kOffline ? kOffline : default_module_state(data, m.type_id);
        // Modules are packed in the order of the text, with no empty slots between them.
        doc.racks[*rack].push_back(Fitted{m.type_id, state, m.charge, std::move(rolled[n])});
    }
    // Each engine drone stands for a single one, so a line of five makes five calls adding 1.
    for (const EngineDrone& d : fit.drones) add_item_quantity(doc.drones, d.type_id, 1, true);
    for (const EngineSquadron& s : fit.fighters) add_item_quantity(doc.fighters, s.type_id, s.size, true);
    for (const QuantityLine& q : imported.text.stacks) {
        const std::optional<int64_t> type = type_id_by_name(data, q.name);
        // The unknown name is already in the note from import_fit_text.
        if (!type) continue;
        const int64_t category = type_group_of(data, *type).category_id;
        if (category == kDroneCategoryId || category == kFighterCategoryId) continue;
        // The clamp makes a count of 0 into 1 and holds large ones to the limit of a row's count
        // field.
        doc.cargo.push_back({*type, std::clamp<int64_t>(q.count, 1, kMaxStackCount), false});
    }
    // The racks and lists above were filled directly, so Look is applied for the tidying to limits
    // that comes with a successful edit. A refusal fails the import.
    TRY_VOID(fit_doc_apply_op(doc, shared, Op{Op::Look{}}));
    return doc;
}

}  // namespace vantrel::domain
