/*
 * Looks up the hull mass of each ship that jumped, then sums the masses into a link's record with
 * its type's limits.
 */
#include "domain/wormhole/link_mass.hpp"

namespace vantrel::domain::wormhole {

std::vector<double> hull_masses(std::span<const int64_t> ship_type_ids, const HullMassTable& table) {
    std::vector<double> out;
    out.reserve(ship_type_ids.size());
    for (int64_t id : ship_type_ids) {
        auto it = table.find(id);
        // The 0 keeps an unknown hull's place, so link_mass_use still counts its jump.
        out.push_back(it != table.end() ? it->second : 0.0);
    }
    return out;
}

LinkMass link_mass_use(std::span<const double> masses, const WhType* type) {
    LinkMass out;
    out.jumps = masses.size();
    for (double m : masses) out.used += m;
    if (type) {
        out.total = type->total_mass;
        out.jump_max = type->jump_mass;
    }
    return out;
}

}  // namespace vantrel::domain::wormhole
