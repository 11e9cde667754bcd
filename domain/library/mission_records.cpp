/*
 * Turns a mission page into a positional JSON entry by setting what the wiki says against CCP's
 * records. build_mission_map comes first and gives the lookup by name key; build_mission_entry
 * finds the mission there, reads the page's template, NPC tables and sections, and then settles
 * enemy and ship class where the sources disagree. A call of leave_out does not always end the
 * entry: most only note that one part was dropped or corrected. Nothing is returned only when the
 * mission is unknown or the page has no content.
 */
#include "domain/library/mission_records.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "domain/library/entry_forms.hpp"
#include "domain/library/factions.hpp"
#include "domain/library/foes.hpp"
#include "domain/library/page_checks.hpp"
#include "domain/library/section_filter.hpp"
#include "domain/library/ship_classes.hpp"
#include "domain/library/site_facts.hpp"
#include "domain/library/site_records.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantrel::domain::library {

namespace {

// Takes the blank before the bracket along, so the shortened name does not end in one.
const Pattern kLevelInName{R"( \(Level \d\))"};
const Pattern kNameSeparator{R"( - |: )"};
const Pattern kChapterPrefix{R"((?i)^.*?/chapter \d+: )"};
const Pattern kMissionTemplate{R"((?i)\{\{\s*Missiondetails)"};
// A field name may carry a number («Faction1»), which is no part of its key.
const Pattern kTemplateField{
    R"(\|\s*(\w+?)\d*\s*=((?:[^|{}\[\]]|\{\{[^{}]*\}\}|\[\[[^\]]*\]\]|\[[^\]]*\])*))"};
const Pattern kNameNotes{R"(\(Level \d\)|\(\d+ of \d+\))"};
const Pattern kBracketed{R"(\(([^()]*)\))"};
const Pattern kTitleLevel{R"(\(Level (\d)\))"};
const Pattern kFieldLevel{R"(\|\s*Level\s*=\s*(?:Level\s*)?(\d)\s*(?:\n|\|))"};

constexpr double kMissionMatchThreshold = 0.95;
constexpr size_t kTemplateChars = 3000;
// Below this much text, a page without enemies or an objective says nothing
// the list's own columns don't.
constexpr size_t kContentChars = 80;

// The caller takes the first key that is found, so the whole name goes before its pieces. "Some
// Arc/Chapter 2: Lost Convoy" gives keys for the whole, for "Some Arc/Chapter 2", for "Lost
// Convoy", and for "Lost Convoy" again without the chapter prefix. The whole name's key must stay
// in front, because the closest-name search uses that one.
std::vector<std::string> candidate_keys(std::string_view name) {
    std::vector<std::string> keys{name_key(name)};
    for (std::string_view piece : kNameSeparator.split(name)) keys.push_back(name_key(piece));
    keys.push_back(name_key(kChapterPrefix.replace(name, "")));
    return keys;
}

// The fields of the page's Missiondetails template, keyed as written; the
// first value of a key wins and empty values count as none.
WikiFields template_facts(std::string_view page) {
    WikiFields facts;
    const std::optional<Match> start = kMissionTemplate.find(page);
    if (!start) return facts;
    std::string_view text = first_chars(page.substr(start->start()), kTemplateChars);
    // When no line starts with the closing braces, everything up to the character limit is read.
    text = text.substr(0, text.find("\n}}"));
    kTemplateField.for_each_match(text, [&](const Match& m) {
        std::string value = clean_wiki_text(m[2]);
        // "Faction1" and "Faction2" share the key "Faction", so the first of them with a value
        // stays; an empty one does not block the next.
        if (!value.empty()) facts.try_emplace(std::string(m[1]), std::move(value));
    });
    return facts;
}

// The factions the name's brackets speak of, in table order: «(Guristas)»,
// but not «(Level 4)» or «(2 of 3)».
std::vector<std::string> named_factions(std::string_view name) {
    std::vector<std::string> notes;
    // Level and part notes are taken out first, so only the other brackets are searched for
    // faction keywords.
    kBracketed.for_each_match(kNameNotes.replace(name, ""),
                              [&](const Match& m) { notes.push_back(unicode_lower(m[1])); });
    const std::string text = join_texts(notes, " ");
    std::vector<std::string> out;
    // The result follows the table and not the name, which matters because build_mission_entry
    // takes the front one as the enemy.
    for (const FactionKeyword& row : kFactionKeywords)
        if (text.find(row.keyword) != std::string::npos) out.emplace_back(row.faction);
    return out;
}

bool holds(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The title's level goes before the template field's; empty when neither gives one.
std::string level_of(std::string_view title, std::string_view page) {
    if (std::optional<Match> m = kTitleLevel.find(title)) return std::string(m->group(1));
    if (std::optional<Match> m = kFieldLevel.find(page)) return std::string(m->group(1));
    return {};
}

}  // namespace

MissionMap build_mission_map(const LibraryFacts& facts) {
    MissionMap out;
    for (const MissionFact& mission : facts.missions) {
        // Missions whose names give the same key share one entry, which carries the last one's
        // name and the dungeons of them all.
        CcpMission& entry = out[name_key(mission.name)];
        entry.name = mission.name;
        if (auto dungeon = facts.dungeons.find(mission.dungeon_id); dungeon != facts.dungeons.end())
            entry.dungeons.push_back(&dungeon->second);
    }
    // Names that reduce to an empty key are dropped, or a page name with an empty piece would
    // match them.
    out.erase(std::string{});
    return out;
}

std::string mission_faction_hint(std::string_view text) { return std::string(faction_named_in(unicode_lower(text))); }

std::optional<boost::json::array> build_mission_entry(CheckContext& ctx, std::string_view title,
                                                      std::string_view kind, const WikiPage& page,
                                                      const MissionMap& missions) {
    const std::string_view text = page.text;
    std::string name = kLevelInName.replace(title, "");

    const CcpMission* mission = nullptr;
    const std::vector<std::string> candidates = candidate_keys(name);
    for (const std::string& key : candidates) {
        if (auto found = missions.find(key); found != missions.end()) {
            mission = &found->second;
            break;
        }
    }
    // Only when no key fits exactly is a close name accepted, and then CCP's spelling replaces the
    // page's; after an exact match the page's own name stays.
    if (!mission) {
        if (const auto* closest = closest_name(candidates.front(), missions, kMissionMatchThreshold)) {
            mission = &closest->second;
            name = mission->name;
        }
    }
    if (!mission) {
        leave_out(ctx, kMissionNotInCcp, name);
        return std::nullopt;
    }

    const WikiFields facts = template_facts(text);
    const bool out_of_date = flagged_out_of_date(text);
    const std::vector<Wave> waves = read_npc_tables(text, ctx.npc_codes);
    EnemyList enemies = build_enemy_list(waves, ctx.name_index, ctx.facts.npcs);

    const std::string hint = mission_faction_hint(std::string(infobox_field(facts, "Faction")) + " " + std::string(title));
    const std::string ccp_faction = only_one_of(ccp_site_factions(mission->dungeons));
    // The sources in falling order of trust: the ships listed, the one faction of CCP's dungeons,
    // then the wiki's hint, which counts only if the name has it right after an opening bracket.
    std::string enemy;
    if (!enemies.faction.empty()) enemy = enemies.faction;
    else if (!ccp_faction.empty()) enemy = ccp_faction;
    else if (!hint.empty() && name.find("(" + hint) != std::string::npos) enemy = hint;

    const std::vector<std::string> named = named_factions(name);
    if (!named.empty()) {
        std::set<std::string> seen = enemies.factions_seen;
        // CCP files Ammatar and Khanid ships under Amarr.
        if (seen.contains("Amarr")) seen.insert({"Ammatar", "Khanid"});
        const bool any_named_seen =
            std::any_of(named.begin(), named.end(), [&](const std::string& f) { return seen.contains(f); });
        // Ships of none of the factions in the name's brackets are taken to belong to another
        // variant of the mission, so the whole list goes and the name decides.
        if (!enemies.waves.empty() && !any_named_seen) {
            leave_out(ctx, kMissionOtherFactionsShips, title);
            enemies = EnemyList{.left_out = enemies.left_out};
            enemy = named.front();
        } else if (enemies.waves.empty() || !holds(named, enemy)) {
            // Reached when there are no waves or the enemy is not among the named factions. With
            // waves, an enemy that the name does mention stays, even if it is not the first one
            // named.
            enemy = named.front();
        }
    }

    // Only notes the difference; the enemy is already settled here.
    if (!hint.empty() && !enemy.empty() && hint != enemy)
        leave_out(ctx, kMissionEnemyCorrected, std::string(title) + ": " + hint + " -> " + enemy);

    std::vector<std::string> ccp_ships;
    for (const DungeonFact* d : mission->dungeons)
        if (std::string c = dungeon_ship_class(d->ship_groups); !c.empty()) ccp_ships.push_back(std::move(c));
    const std::string_view size_limit = infobox_field(facts, "ShipSizeLimit");
    std::string ship = size_limit.empty() ? std::string{} : wiki_ship_class(size_limit);
    // The wiki's class is refuted only if CCP gives at least one class and none equals it. It is
    // then left blank, and CCP's class is not put in its place.
    if (!ccp_ships.empty() && !ship.empty() && ship != kAnyClass && !holds(ccp_ships, ship)) {
        leave_out(ctx, kMissionShipNotConfirmed, title);
        ship.clear();
    }

    // Must come before the out-of-date branch empties the list, or each flagged page with an NPC
    // table would be reported here as well.
    if (!waves.empty() && enemies.waves.empty()) leave_out(ctx, kEnemyListDropped, title);

    const std::string level = level_of(title, text);
    std::vector<WikiSection> sections = filter_sections(parse_wiki_sections(text));
    std::string objective(infobox_field(facts, "Objective"));

    // A flagged page keeps its name, kind, level and enemy and is never refused for lack of
    // content, since that test is in the other branch.
    if (out_of_date) {
        leave_out(ctx, kFlaggedCcpFactsOnly, title);
        enemies = {};
        sections.clear();
        objective.clear();
        ship.clear();
    } else if (enemies.waves.empty() && objective.empty() && section_line_chars(sections) < kContentChars) {
        leave_out(ctx, kMissionNoContent, title);
        return std::nullopt;
    }

    // The count belongs to a shown list, so it is 0 when no wave is left, also after the list was
    // dropped above.
    const int64_t left_out = enemies.waves.empty() ? 0 : enemies.left_out;
    // Readers find the values by position: the cleaned name is at 0, the page's full title at 12,
    // and the out-of-date flag at 13 is a number, not a bool.
    return boost::json::array{
        boost::json::value(name),
        boost::json::value(kind),
        boost::json::value(level),
        boost::json::value(enemy),
        deals_json(enemies.deals),
        strings_json(enemies.weak_to),
        boost::json::value(ship),
        strings_json(enemies.ewar),
        boost::json::value(page.edited),
        sections_json(sections),
        waves_json(enemies.waves),
        boost::json::value(objective),
        boost::json::value(title),
        out_of_date ? 1 : 0,
        left_out,
    };
}

}  // namespace vantrel::domain::library
