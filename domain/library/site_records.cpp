/*
 * Turns one wiki page into a site entry by first looking its title up among CCP's dungeons, then
 * letting that match settle whether the page stays and whose facts win. Values gathered over the
 * matched dungeons pass through only_one_of, so a CCP faction or rating counts when the dungeons
 * agree and otherwise gives way to what the page yields. Reasons go into the shared check context
 * along the way, so the order of the checks decides what gets recorded. The out-of-date step comes
 * late because it empties values that earlier steps test.
 */
#include "domain/library/site_records.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "domain/library/categories.hpp"
#include "domain/library/entry_forms.hpp"
#include "domain/library/foes.hpp"
#include "domain/library/page_checks.hpp"
#include "domain/library/section_filter.hpp"
#include "domain/library/ship_classes.hpp"
#include "domain/library/site_facts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantrel::domain::library {

namespace {

// The brackets are part of the match: "(4/10)" and "(4 of 10)" both capture 4, while a bare "4/10"
// in running text is passed over.
const Pattern kDungeonRating{R"(\((\d+)\s*(?:of|/)\s*10\))"};

// A key one letter off still names the site, but one digit off is another
// site altogether ("Part 2" against "Part 3"), so the digits must agree.
constexpr double kDungeonMatchThreshold = 0.93;

struct FactionId {
    int64_t id;
    std::string_view faction;
};
// These spellings are compared as plain text with the wiki's faction in build_site_entry, so a
// name written differently here would be recorded as a correction.
constexpr std::array<FactionId, 6> kSiteFactionIds{{
    {500010, "Guristas"},
    {500011, "Angel Cartel"},
    {500012, "Blood Raiders"},
    {500019, "Sansha's Nation"},
    {500020, "Serpentis"},
    {500025, "Rogue Drones"},
}};

// An exact key wins outright, and only without one is the closest key tried. If that key's digits
// differ the result is empty, and no second-best key is looked at.
DungeonList site_dungeons(const CheckContext& ctx, std::string_view title) {
    const std::string key = name_key(title);
    if (auto exact = ctx.dungeons_by_key.find(key); exact != ctx.dungeons_by_key.end()) return exact->second;
    const auto* closest = closest_name(key, ctx.dungeons_by_key, kDungeonMatchThreshold);
    if (closest && digits_only(closest->first) == digits_only(key)) return closest->second;
    return {};
}

// Whether a page CCP's data does not know may still be listed, by its kind.
bool stays_outside_ccp(std::string_view kind, const SiteContents& contents, const EnemyList& enemies) {
    // Contents without lines still add up, so a wormhole page needs no contents table, but it must
    // keep at least one wave and have lost no enemy line. A gas page must list something.
    if (kind == kWormholeSiteKind) return contents.adds_up && !enemies.waves.empty() && enemies.left_out == 0;
    if (kind == kGasSiteKind) return contents.adds_up && !contents.lines.empty();
    return false;
}

std::string correction(std::string_view title, std::string_view wiki, std::string_view ccp) {
    return std::string(title) + ": " + std::string(wiki) + " -> " + std::string(ccp);
}

boost::json::value units_json(double units) {
    if (!std::isfinite(units)) return nullptr;
    const int64_t whole = saturating_int(units);
    if (whole == 0) return "";
    return whole;
}

boost::json::array contents_json(std::span<const ContentLine> lines) {
    boost::json::array out;
    for (const ContentLine& line : lines) out.push_back(boost::json::array{boost::json::value(line.type_name), units_json(line.units)});
    return out;
}

}  // namespace

// Separate numbers run together: "Part 2 of 10" gives "210".
std::string digits_only(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Repeats stay in the list for only_one_of to drop: ids 500010, 500010 and an unlisted one give
// "Guristas" twice, which counts as agreement.
std::vector<std::string> ccp_site_factions(std::span<const DungeonFact* const> dungeons) {
    std::vector<std::string> out;
    for (const DungeonFact* d : dungeons)
        for (const FactionId& f : kSiteFactionIds)
            if (f.id == d->faction_id) out.emplace_back(f.faction);
    return out;
}

std::vector<std::string> ccp_site_ratings(std::span<const DungeonFact* const> dungeons) {
    std::vector<std::string> out;
    for (const DungeonFact* d : dungeons)
        kDungeonRating.for_each_match(d->description, [&](const Match& m) { out.push_back(std::string(m[1]) + "/10"); });
    return out;
}

// Sorting has to come first, since std::unique drops only neighbouring repeats. {"4/10", "4/10"}
// gives "4/10", while {"4/10", "5/10"} gives an empty text.
std::string only_one_of(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts.size() == 1 ? std::move(texts.front()) : std::string{};
}

std::optional<SiteRecord> build_site_entry(CheckContext& ctx, std::string_view title, std::string_view kind,
                                           const WikiPage& page) {
    const std::string_view text = page.text;
    const DungeonList dungeons = site_dungeons(ctx, title);
    const bool in_ccp = !dungeons.empty();
    const bool out_of_date = flagged_out_of_date(text);

    const WikiFields fields = wiki_infobox_fields(text);
    const bool nebula = is_nebula_page(text);
    const std::vector<WikiSection> sections = parse_wiki_sections(text);
    const std::vector<Wave> waves = read_npc_tables(text, ctx.npc_codes);
    EnemyList enemies = build_enemy_list(waves, ctx.name_index, ctx.facts.npcs);

    SiteContents contents = site_contents(ctx, sections, fields, nebula);
    // A known site loses just its contents when they don't add up, whereas an unknown one must
    // pass stays_outside_ccp or the whole page goes. Past this point a flagged page is certain to
    // have a dungeon.
    if (in_ccp) {
        if (!contents.adds_up) {
            leave_out(ctx, kSiteContentsDontAddUp, title);
            contents = {};
        }
    } else if (out_of_date || !stays_outside_ccp(kind, contents, enemies)) {
        leave_out(ctx, out_of_date ? kSiteFlaggedNotInCcp : kSiteNotInCcp, title);
        return std::nullopt;
    }

    const std::vector<std::string> spaces = space_classes(kind, text, fields, sections, nebula);

    const std::string ccp_faction = only_one_of(ccp_site_factions(dungeons));
    const std::string wiki_faction = wiki_site_faction(fields, title, text);
    std::string faction;
    // CCP's agreed faction comes first, then the one found from the enemies, then the wiki's
    // claim. When waves were read but gave no faction, the claim is used for wormhole sites alone;
    // without waves it is used too, except "Sleepers" outside wormhole sites.
    if (!ccp_faction.empty()) {
        if (!wiki_faction.empty() && wiki_faction != ccp_faction)
            leave_out(ctx, kSiteFactionCorrected, correction(title, wiki_faction, ccp_faction));
        faction = ccp_faction;
    } else if (!enemies.faction.empty()) {
        faction = enemies.faction;
    } else if ((waves.empty() && wiki_faction != "Sleepers") || kind == kWormholeSiteKind) {
        faction = wiki_faction;
    }

    // Dungeons that disagree, say 4/10 and 5/10, leave this empty just as no rating does, and the
    // infobox decides.
    std::string rating = only_one_of(ccp_site_ratings(dungeons));
    if (rating.empty()) rating = wiki_site_rating(fields);

    const std::string ccp_ship = common_dungeon_ship_class(dungeons);
    const std::string_view ship_limit = infobox_field(fields, "ship limit");
    const std::string wiki_ship = ship_limit.empty() ? std::string{} : wiki_ship_class(ship_limit);
    std::string ship = wiki_ship;
    // A correction is recorded only when both sides name a class and the two differ; a silent wiki
    // page takes CCP's class without a record.
    if (!ccp_ship.empty()) {
        if (!wiki_ship.empty() && wiki_ship != ccp_ship)
            leave_out(ctx, kSiteShipCorrected, correction(title, wiki_ship, ccp_ship));
        ship = ccp_ship;
    }

    // Must run before the out-of-date step clears the enemies, or every flagged page with waves
    // would be recorded here as well.
    if (!waves.empty() && enemies.waves.empty()) leave_out(ctx, kEnemyListDropped, title);

    std::vector<WikiSection> shown = filter_sections(sections);
    // On a nebula page the filtered sections are thrown away, and without a known region in its
    // location no section is shown.
    if (nebula) {
        const std::vector<std::string> regions = regions_named_in(location_block(text).value_or(""), ctx.facts.regions);
        shown.clear();
        if (!regions.empty()) shown.push_back({std::string(kFoundInRegionsTitle), {join_texts(regions, ", ")}, {}});
    }

    if (out_of_date) {
        leave_out(ctx, kFlaggedCcpFactsOnly, title);
        enemies = {};
        contents = {};
        shown.clear();
        ship = ccp_ship;
        // A rating or ship class alone does not keep a flagged page. One dropped here has two
        // reasons recorded, this one and the one above.
        if (spaces.empty() && faction.empty()) {
            leave_out(ctx, kSiteNothingLeft, title);
            return std::nullopt;
        }
    }

    std::string name = in_ccp ? dungeons.front()->name : std::string(title);
    // Readers go by position, so the order must match the SiteEntry list in the header. The name
    // is copied in here, which leaves it free to be moved into the record afterwards.
    boost::json::array entry{
        boost::json::value(name),
        boost::json::value(kind),
        strings_json(spaces),
        boost::json::value(faction),
        boost::json::value(rating),
        boost::json::value(ship),
        contents_json(contents.lines),
        enemies.left_out,
        strings_json(enemies.ewar),
        out_of_date ? 1 : 0,
        boost::json::value(page.edited),
        sections_json(shown),
        waves_json(enemies.waves),
        deals_json(enemies.deals),
        strings_json(enemies.weak_to),
        boost::json::value(title),
        in_ccp ? 1 : 0,
    };
    return SiteRecord{std::move(name), std::move(entry)};
}

}  // namespace vantrel::domain::library
