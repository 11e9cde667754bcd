// Enemy lists of the reference library: the waves that a site or mission page
// lists, checked line by line against CCP's NPC types, with the damage they
// deal, the damage types they are weak to, their EWAR and their faction taken
// from CCP's record of each NPC rather than from the wiki. The site and mission
// builders call build_enemy_list once per page.
#pragma once
#include "domain/library/facts.hpp"
#include "domain/library/names.hpp"
#include "domain/library/wiki.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

inline constexpr std::array<std::string_view, kDamageTypeCount> kDamageTypeNames = {"EM", "Thermal", "Kinetic",
                                                                                     "Explosive"};
// The weak-to list when all four damage types are within reach of the lowest.
inline constexpr std::string_view kWeakToAny = "Any";

struct EnemyLine {
    std::string count;              // the wiki's count text, unchanged
    std::string name;               // CCP's names of what the row matched («Gistii Hijacker / Outlaw»)
    std::vector<std::string> ewar;  // ascending, no repeats
    std::string trigger;            // the wiki's trigger text, unchanged
    bool threat = false;            // some NPC of the row deals damage or uses EWAR
    bool operator==(const EnemyLine&) const = default;
};

struct EnemyWave {
    std::string title;
    std::vector<EnemyLine> lines;   // never empty
    bool operator==(const EnemyWave&) const = default;
};

struct DamageShare {
    std::string damage_type;   // one of kDamageTypeNames
    int64_t percent = 0;
    bool operator==(const DamageShare&) const = default;
};

struct EnemyList {
    std::vector<EnemyWave> waves;            // the waves that kept a line, in page order
    std::string faction;                     // holds at least 60 % of the enemies' weight; may be empty
    std::vector<DamageShare> deals;          // types of at least a tenth of the damage, largest first
    std::vector<std::string> weak_to;        // within 12 % of the lowest hit points, lowest first; or "Any"
    std::vector<std::string> ewar;           // ascending, no repeats
    std::set<std::string> factions_seen;     // every faction recognised, whatever its weight
    int64_t left_out = 0;                    // named lines CCP's data knows nothing of
    bool operator==(const EnemyList&) const = default;
};

// Matches every row's name to CCP's NPCs and other named types through the
// index (growing its memo) and builds the list from the NPCs' records. When
// more than a quarter of the counted lines are unknown, the list is empty but
// for its left-out count. Lines naming objects (gates, containers, structures)
// that CCP does not know are left out without being counted.
EnemyList build_enemy_list(std::span<const Wave> waves, NameIndex& index, const NpcsById& npcs);

}  // namespace vantrel::domain::library
