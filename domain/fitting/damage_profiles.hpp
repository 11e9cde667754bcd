// The NPC factions' damage profiles: the eleven factions a scene can name as
// its incoming damage, with the names the stats panel shows, and the lookup the
// engine input makes by the scene's word.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace vantrel::domain {

// Weights in the order EM, thermal, kinetic, explosive (the engine's
// DamageType); weights that sum to 0 mean even damage.
using DamageProfile = std::array<double, 4>;

struct FactionDamageProfile {
    std::string_view word;        // what a scene's `incoming` holds
    std::string_view name;        // shown after "against "
    std::array<double, 4> percent;   // EM, thermal, kinetic, explosive
};

// The factions in the order the editor lists them.
std::span<const FactionDamageProfile> faction_damage_profiles();

// The faction whose word is exactly `word` (same bytes: "Guristas" is not
// "guristas"), its percentages divided by 100; any other text, the empty one
// included, gives four zeros.
DamageProfile faction_profile_lookup(std::string_view word);

}  // namespace vantrel::domain
