// How much mass the player's own pilots have put through a hole: the record the
// system panel shows beside each link (jumps, hull mass used, the type's total
// and per-jump limits) built from the hull masses of the jumps through it.
// app/wormhole/link_masses gathers the jumps and hull masses and calls these.
#pragma once
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::wormhole {

struct LinkMass {
    uint64_t jumps = 0;               // with a known ship type, since the link was first seen
    double used = 0;                  // kg; a hull of unknown mass counts 0
    std::optional<double> total;      // kg, from the hole's type
    std::optional<double> jump_max;   // kg, the heaviest ship the hole lets through
    bool operator==(const LinkMass&) const = default;
};

// Ship type id to hull mass in kg.
using HullMassTable = std::unordered_map<int64_t, double>;

// Each link's record under its pair exactly as stored.
using LinkMasses = std::map<LinkPair, LinkMass>;

// The mass of each id, 0 for one the table lacks.
std::vector<double> hull_masses(std::span<const int64_t> ship_type_ids, const HullMassTable& table);

// The record of these hull masses through a hole of `type` (none when its
// code is unknown: no limits then).
LinkMass link_mass_use(std::span<const double> masses, const WhType* type);

}  // namespace vantrel::domain::wormhole
