#include "domain/fitting/damage_profiles.hpp"

namespace vantrel::domain {

namespace {

constexpr std::array<FactionDamageProfile, 11> kProfiles = {{
    {"angel", "Angel Cartel", {8, 8, 22, 62}},
    {"blood", "Blood Raiders", {50, 48, 1, 1}},
    {"guristas", "Guristas", {1.5, 18, 79, 1.5}},
    {"sansha", "Sansha's Nation", {53, 47, 0, 0}},
    {"serpentis", "Serpentis", {0, 55, 45, 0}},
    {"mordu", "Mordu's Legion", {0, 30, 70, 0}},
    {"triglavian", "Triglavian", {0, 60, 0, 40}},
    {"amarr", "Amarr Empire", {47, 42, 5.5, 5.5}},
    {"caldari", "Caldari State", {0.5, 48, 51, 0.5}},
    {"gallente", "Gallente Federation", {0.5, 39, 60, 0.5}},
    {"minmatar", "Minmatar Republic", {9.5, 9.5, 31, 50}},
}};

}  // namespace

std::span<const FactionDamageProfile> faction_damage_profiles() { return kProfiles; }

DamageProfile faction_profile_lookup(std::string_view word) {
    for (const FactionDamageProfile& p : kProfiles) {
        if (p.word != word) continue;
        return {p.percent[0] / 100, p.percent[1] / 100, p.percent[2] / 100, p.percent[3] / 100};
    }
    return {};
}

}  // namespace vantrel::domain
