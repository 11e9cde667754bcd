/*
 * Splits scanner rows into sites that need no probing and signatures to be merged into the chain
 * map. Both list builders ask the same predicate, so with the same rows and the same
 * wormhole_space flag a row lands in exactly one of the two results, in its original order. Stored
 * Sigs are read only to lengthen ids. Nothing is kept between calls.
 */
#include "domain/wormhole/scan_results.hpp"

#include "domain/wormhole/signature_paste.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantrel::domain::wormhole {

namespace {

constexpr std::string_view kOreSiteGroup = "Ore Site";
constexpr std::string_view kCombatSiteGroup = "Combat Site";

constexpr std::array<std::string_view, 8> kListedCombatSites = {
    "Vigilance Point",       "EDENCOM Scout Fleet",    "Torpid Sleeper Hive",          "Incipient Drone Swarm",
    "Convocation Watchpost", "Observatory Flashpoint", "World Ark Assault Flashpoint", "Stellar Fleet Deployment Site",
};
constexpr std::array<std::string_view, 6> kPirateFactions = {
    "Angel", "Blood", "Drone", "Guristas", "Sansha", "Serpentis",
};
// The second word of a faction's anomaly names ("Rally" of "Rally Point").
constexpr std::array<std::string_view, 23> kAnomalyWords = {
    "Forsaken",  "Forlorn",      "Hidden",    "Hideaway", "Burrow",  "Refuge",  "Den",        "Yard",
    "Rally",     "Port",         "Hub",       "Haven",    "Sanctum", "Cluster", "Collection", "Assembly",
    "Gathering", "Surveillance", "Menagerie", "Herd",     "Squad",   "Patrol",  "Horde",
};

template <size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& texts) {
    return std::ranges::find(texts, text) != texts.end();
}

// Looks at the first two words only: "Angel Rally Point" gives "Angel" and "Rally" and matches,
// whatever follows. A name without a space has no second word and fails.
bool faction_anomaly(std::string_view name) {
    const size_t first_space = name.find(' ');
    if (first_space == std::string_view::npos) return false;
    std::string_view second = name.substr(first_space + 1);
    // With no further space find gives npos, and substr then keeps the whole rest, so two-word
    // names work too.
    second = second.substr(0, second.find(' '));
    return one_of(name.substr(0, first_space), kPirateFactions) && one_of(second, kAnomalyWords);
}

}  // namespace

bool is_listed_anomaly(const Site& row, bool wormhole_space) {
    if (row.group == kOreSiteGroup) return true;
    if (row.group != kCombatSiteGroup) return false;
    return wormhole_space || one_of(row.name, kListedCombatSites) || faction_anomaly(row.name);
}

std::vector<Site> listed_anomalies(std::span<const Site> rows, bool wormhole_space) {
    std::vector<Site> out;
    for (const Site& row : rows)
        if (is_listed_anomaly(row, wormhole_space)) out.push_back(row);
    return out;
}

std::vector<Sig> scan_signatures(std::span<const Site> rows, bool wormhole_space, std::span<const Sig> stored) {
    std::vector<Sig> out;
    for (const Site& row : rows) {
        if (is_listed_anomaly(row, wormhole_space)) continue;
        // The match must be strictly longer than the row's id: "ABC-1" becomes a stored "ABC-123",
        // while a row already reading "ABC-123" finds nothing and keeps its own id.
        auto whole = std::ranges::find_if(stored, [&](const Sig& s) { return completes_id(s.sig_id, row.id); });
        Sig sig;
        sig.sig_id = whole != stored.end() ? whole->sig_id : row.id;
        sig.group = row.group;
        sig.name = row.name;
        sig.signal = row.signal;
        // Code and note stay unset here; merge_sigs takes them from the stored Sig of the same id.
        out.push_back(std::move(sig));
    }
    return out;
}

}  // namespace vantrel::domain::wormhole
