/*
 * Ties each permission group to the scopes it needs and works out which groups a login falls short
 * of. The scope arrays feed the spans in the table, and the lookup walks that table in order,
 * testing each group's scopes against the granted names. The result points into the table instead
 * of copying it, so the pointers stay good for as long as the program runs.
 */
#include "domain/access/scope_groups.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

using Scopes = std::string_view;

constexpr Scopes kWallet[] = {"esi-wallet.read_character_wallet.v1"};
// A group counts only as a whole: a login granted esi-assets.read_assets.v1 alone still lacks the
// other four names here, so the group is reported missing.
constexpr Scopes kAssets[] = {"esi-assets.read_assets.v1", "esi-markets.read_character_orders.v1",
                              "esi-fittings.read_fittings.v1", "esi-contracts.read_character_contracts.v1",
                              "esi-characters.read_loyalty.v1"};
constexpr Scopes kSkills[] = {"esi-skills.read_skills.v1", "esi-skills.read_skillqueue.v1", "esi-clones.read_clones.v1",
                              "esi-clones.read_implants.v1"};
constexpr Scopes kLocation[] = {"esi-location.read_location.v1", "esi-location.read_online.v1",
                                "esi-location.read_ship_type.v1"};
constexpr Scopes kStructureMarket[] = {"esi-markets.structure_markets.v1", "esi-search.search_structures.v1"};
constexpr Scopes kMail[] = {"esi-mail.read_mail.v1", "esi-mail.send_mail.v1", "esi-mail.organize_mail.v1"};
constexpr Scopes kMining[] = {"esi-industry.read_character_mining.v1"};
constexpr Scopes kFittings[] = {"esi-fittings.write_fittings.v1"};
constexpr Scopes kWindow[] = {"esi-ui.open_window.v1"};
constexpr Scopes kRoute[] = {"esi-ui.write_waypoint.v1"};
constexpr Scopes kFleet[] = {"esi-fleets.read_fleet.v1", "esi-fleets.write_fleet.v1"};
constexpr Scopes kContacts[] = {"esi-characters.read_contacts.v1", "esi-characters.write_contacts.v1"};

}  // namespace

// The count in the type must match the entries. A thirteenth entry would not compile, while a
// removed one would leave a blank last group with no scopes, which passes as covered until a pilot
// needs a new login. Entry order is also the order of the result.
const std::array<ScopeGroup, 12> scope_groups = {{
    {"wallet", "Wallet", "Finances, the wallet tab, and net worth.", kWallet},
    {"assets", "Assets and orders", "Hangars, fittings, contracts, loyalty points, and your market orders.", kAssets},
    {"skills", "Skills and clones", "The training queue, what you can fly, and jump clones.", kSkills},
    {"location", "Location", "Where you are, for the chain map and the fleet strip.", kLocation},
    {"structure_market", "Structure markets",
     "The Market screen finds the player structures you can dock at (public, corporation, alliance) and reads their "
     "markets, without docking.",
     kStructureMarket},
    {"mail", "EVE mail", "The Mail screen: read, send and clean up every pilot's mail, and the unread count.", kMail},
    {"mining", "Mining ledger", "Ore mined, by day.", kMining},
    {"fittings", "Save fits", "Save to game on Fittings adds the fit you made to that pilot's fittings.", kFittings},
    {"window", "Open a market window", "The Open button on flips and the trade ticket.", kWindow},
    {"route", "Set a destination", "Routes can set the autopilot.", kRoute},
    {"fleet", "Fleet invite", "The flag on the fleet strip invites your other online pilots.", kFleet},
    {"contacts", "Mark gankers in local", "Gank Watch sets one gank to -5 (orange) and repeat gankers to -10 (red).",
     kContacts},
}};

std::vector<const ScopeGroup*> missing_scope_groups(std::span<const std::string> granted, bool needs_relogin) {
    std::vector<const ScopeGroup*> out;
    for (const ScopeGroup& group : scope_groups) {
        // A pending new login short-circuits the scope test, so the whole table is returned
        // whatever was granted.
        const bool covered = !needs_relogin && std::ranges::all_of(group.scopes, [&](std::string_view scope) {
            return std::ranges::find(granted, scope) != granted.end();
        });
        // The loop variable is a reference, so this is the address of the table's own element;
        // looping by value would leave the pointer dangling.
        if (!covered) out.push_back(&group);
    }
    return out;
}

}  // namespace vantrel::domain
