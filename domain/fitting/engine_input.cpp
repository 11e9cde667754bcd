/*
 * Flattens a document into the plain lists the attribute engine works on, and runs one engine pass
 * on the result to count the slots of a rack. Lists keep the document's order, and a module's
 * position in the flat list is the one link between it and its rolled values. The slot count uses
 * the same conversion with an empty skill map, so it depends on the document and the data alone.
 */
#include "domain/fitting/engine_input.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <algorithm>
#include <array>

namespace vantrel::domain {

EngineFit fit_engine_input(const Doc& doc, const FittingData& data, const std::map<int64_t, int32_t>& skills) {
    EngineFit fit{
        .ship = doc.ship,
        .stance = doc.stance,
        .beacon = doc.scene.beacon,
        .implants = doc.implants,
        .skills = skills,
        .incoming = faction_profile_lookup(doc.scene.incoming),
    };
    for (const Rack& rack : doc.racks) {
        for (const Slot& slot : rack) {
            if (!slot) continue;
            // Comes before the module is appended, so the size is the number the module is about
            // to get: with two modules already in, its pairs carry 2.
            for (const auto& [attribute, value] : slot->r) fit.rolled.push_back({fit.modules.size(), attribute, value});
            fit.modules.push_back({slot->t, std::min(slot->s, kOverheated), slot->c});
        }
    }
    fit.boosters.reserve(doc.boosters.size());
    for (const Drug& b : doc.boosters) fit.boosters.push_back({b.t, b.sides});
    for (const Stack& d : doc.drones) {
        // The lower bound matters for the cast below: a negative count would turn into a huge
        // size.
        const int64_t n = std::clamp<int64_t>(d.n, 0, kMaxEngineStackCount);
        fit.drones.insert(fit.drones.end(), static_cast<size_t>(n), EngineDrone{d.t, d.on});
    }
    for (const Stack& f : doc.fighters) {
        // At most 1000 fighters, so the size fits a squadron's count whatever the attribute says.
        const uint64_t squadron = fighter_squadron_size(data, f.t);
        // A stack of 20 with squadrons of 9 becomes entries of 9, 9 and 2.
        const int64_t size = static_cast<int64_t>(std::min<uint64_t>(squadron, kMaxEngineStackCount));
        for (int64_t left = std::clamp<int64_t>(f.n, 0, kMaxEngineStackCount); left > 0; left -= size)
            fit.fighters.push_back({f.t, std::min(left, size)});
    }
    return fit;
}

uint64_t rack_slot_count(const Doc& doc, const std::shared_ptr<const FittingData>& data, uint64_t rack) {
    if (rack >= kRackCount) return 0;
    // Builds the whole model for one number, so a caller that needs the count twice should keep
    // it.
    const DogmaModel model = build_dogma_fit(data, fit_engine_input(doc, *data, {}));
    return round_to_u64(dogma_attribute_value(model, kShipItem, attrs::kRackSlots[rack]));
}

}  // namespace vantrel::domain
