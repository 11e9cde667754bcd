/*
 * Builds the alts screen: one card per stored pilot, listing five roles with a text and a ready
 * mark. render_alts_panel loads the pilots, opens an ESI client, reads the judged hulls once and
 * then hands each pilot's summary to pilot_card. There hull_groups sets the hulls against the
 * trained skills through missing_skills_for, and alt_roles turns those groups and the trade levels
 * into roles. A failure before the cards replaces the panel's content, while a failed summary
 * costs only that pilot's card.
 */
#include "app/character/alts_page.hpp"

#include "app/character/parallel_summaries.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/market_types.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/character_store.hpp"
#include "domain/game_actions/role_notes.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>

namespace vantrel::app {
namespace {

struct RoleText {
    std::string_view key, label, description;
};
constexpr RoleText kSalvagerRole = {
    "salvager", "Salvager", "Loots and salvages your main's L4 wrecks: extra ISK per mission without slowing it down."};
constexpr RoleText kHaulerRole = {
    "hauler", "Safe hauler",
    "Moves loot and trade stock to and from your trade hub without risking it in an easy gank target."};
constexpr RoleText kMissionRole = {"mission", "Second mission runner",
                                   "Runs L4s too (or blitzes them) for a second income stream."};
constexpr RoleText kScoutRole = {
    "scout", "Scout", "Scouts the gank systems and gate camps on your route before you move anything expensive."};
constexpr RoleText kTraderRole = {"trader", "Second trader",
                                  "More order slots at your trade hub: more items flipping at once."};

constexpr std::string_view kNoPilotsBody =
    "<p>No characters yet. <a href=\"/access\">Add one on EVE access</a>.</p>";

// A hull whose name finds no type, or whose type record can't be fetched, is left out and the
// others go on. Callers must expect fewer rows than ALT_HULLS, down to none, and whole groups that
// are absent.
std::vector<AltHull> judged_hulls(const core::EsiClient& client) {
    const core::StaticCache cache = core::open_static_cache();
    std::vector<AltHull> out;
    for (const AltHullRow& row : ALT_HULLS) {
        auto type = market_type_by_name(row.hull);
        if (!type) continue;
        auto record = core::static_fetch(cache, client, fmt::format("/universe/types/{}", type->id));
        if (!record) continue;
        out.push_back({std::string(row.group), std::string(row.hull), type->id, required_skills_from_dogma(*record)});
    }
    return out;
}

// One group per label, in the order the labels first appear, each with its hulls in list order.
std::vector<domain::HullGroup> hull_groups(const std::vector<AltHull>& hulls, const TrainedSkills& trained,
                                           const core::EsiClient& client) {
    std::vector<domain::HullGroup> groups;
    for (const AltHull& h : hulls) {
        std::vector<int64_t> skill_ids;
        for (const auto& [skill, level] : h.required) skill_ids.push_back(skill);
        // A hull with nothing left to train still gets an entry, with an empty list of missing
        // skills, so it stays in its group.
        domain::ShipNeed need{h.name, missing_skills_for(h.required, trained, resolve_type_names(client, skill_ids))};
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.name == h.group; });
        // Takes the iterator insert returns, as growing the vector may move its storage. Noctis
        // and the mission hulls land in one Combat group this way, although other groups are
        // listed between them.
        if (it == groups.end()) it = groups.insert(groups.end(), domain::HullGroup{h.group, {}});
        it->ships.push_back(std::move(need));
    }
    return groups;
}

std::string pilot_card(const core::Character& pilot, const CharacterSummary& s, const std::vector<AltHull>& hulls,
                       const core::EsiClient& client) {
    const std::vector<domain::HullGroup> groups = hull_groups(hulls, s.skill_levels, client);
    domain::SkillLevels trade;
    for (const auto& [name, level] : trade_skill_levels(s.skill_levels, client)) trade.insert_or_assign(name, level);
    const std::vector<AltRole> roles = alt_roles(groups, trade);

    std::vector<domain::RoleFit> fits;
    for (const AltRole& r : roles) fits.push_back({r.title, r.gap, r.ready});
    std::string card = fmt::format("<div><h3>{}</h3><p class=\"muted\">{}</p><ul>", html_escape(s.name),
                                   html_escape(domain::alt_role_note(fits, pilot.main)));
    for (const AltRole& r : roles)
        card += fmt::format("<li class=\"{}\"><b>{}</b>: {}</li>", r.ready ? "good" : "", html_escape(r.title),
                            html_escape(r.text));
    card += "</ul></div>";
    return card;
}

}  // namespace

std::vector<domain::MissingSkill> missing_skills_for(const std::vector<std::pair<int64_t, int32_t>>& required,
                                                     const TrainedSkills& trained, const NameTable& names) {
    std::vector<domain::MissingSkill> out;
    for (const auto& [skill, level] : required) {
        // A skill absent from the trained levels counts as level 0. With level 5 required and 3
        // trained the entry weighs 2.0; with 5 trained there is no entry.
        auto it = trained.find(skill);
        const int32_t have = it != trained.end() ? it->second : 0;
        if (have >= level) continue;
        // Weighed by the levels still to train, so the nearest hull and the closest
        // role are the ones with the least training left, not merely the first listed.
        out.push_back({name_or_id(names, skill), static_cast<double>(level) - have, level});
    }
    return out;
}

std::vector<AltRole> alt_roles(const std::vector<domain::HullGroup>& groups, const domain::SkillLevels& trade_levels) {
    using Names = std::vector<std::string>;
    std::set<std::string> mission_hulls;
    for (std::string_view h : MISSION_HULLS) mission_hulls.emplace(h);
    // The hull roles are judged from either group names or ship names: each call below gives one
    // and leaves the other as nullopt.
    auto role = [&](const RoleText& r, std::optional<Names> group_names, std::optional<std::set<std::string>> ships) {
        return domain::alt_role_readiness(std::string(r.key), std::string(r.label), std::string(r.description), groups,
                                          group_names, ships);
    };

    std::vector<AltRole> roles;
    // Noctis shares the Combat group with the mission hulls, so this role and the mission role
    // pick by ship name; the group name would mix them.
    roles.push_back(role(kSalvagerRole, std::nullopt, std::set<std::string>{"Noctis"}));
    roles.push_back(role(kHaulerRole, Names{"Deep Space Transport", "Blockade Runner"}, std::nullopt));
    roles.push_back(role(kMissionRole, std::nullopt, mission_hulls));
    roles.push_back(role(kScoutRole, Names{"Covert Ops"}, std::nullopt));

    // The second argument stays empty, in line with "before standings" in the text, and the hub is
    // the default one, not a hub chosen in the settings.
    const domain::TradingFees fees = domain::fees_from_skills(trade_levels, {}, domain::kDefaultTradeHub);
    // The trader role needs no hull, so its record is filled here by position. Its gap is 0.0 even
    // when it isn't ready: 99 order slots leave ready false, 100 set it.
    roles.push_back(AltRole{std::string(kTraderRole.key), std::string(kTraderRole.label),
                            std::string(kTraderRole.description),
                            fmt::format("{} order slots, broker {:.2f}% (before standings), sales tax {:.2f}%.",
                                        fees.order_slots, fees.broker_pct, fees.sales_tax_pct),
                            0.0, fees.order_slots >= kSecondTraderSlots});
    return roles;
}

std::string render_alts_panel() {
    auto store = core::load_characters();
    if (!store)
        return panel_html("Alts", fmt::format("<p class=\"bad\">Couldn't open the character file: {}</p>",
                                              html_escape(store.error().text())));
    const std::vector<core::Character> pilots = core::list_characters(*store);
    // Checked before the client is opened, so an empty store shows the link for adding a pilot
    // even when no client can be had.
    if (pilots.empty()) return panel_html("Alts", kNoPilotsBody);
    auto client = core::esi_client_public();
    if (!client) return panel_html("Alts", error_body_html(core::esi_error_text(client.error())));

    // Hull requirements don't depend on the pilot, so one pass serves every card.
    const std::vector<AltHull> hulls = judged_hulls(*client);
    // The loop pairs summaries[i] with pilots[i], so the result must hold one entry per pilot in
    // the same order.
    const std::vector<SummaryResult> summaries = summaries_of_pilots(pilots, core::track_current());

    std::string cards;
    for (size_t i = 0; i < pilots.size(); ++i) {
        if (!summaries[i]) {
            cards += fmt::format("<div>{}: {}</div>", html_escape(pilots[i].name),
                                 html_escape(summaries[i].error().text));
            continue;
        }
        cards += pilot_card(pilots[i], *summaries[i], hulls, *client);
    }
    return panel_html("What each alt is for", fmt::format("<div class=\"alt-grid\">{}</div>", cards));
}

}  // namespace vantrel::app
