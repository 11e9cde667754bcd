/*
 * Builds the whole library in one pass: assemble_library readies the pages and a CheckContext, and
 * assemble runs the list builders. Site and mission pages go through walk_categories, which
 * decides what a builder gets to see, while the schematic and wormhole type lists come from the
 * facts alone. The context also carries the left-out record, so that record is taken only after
 * the last list is built. Finished lists wait in a sorted map and are then moved into the result.
 */
#include "domain/library/assembly.hpp"

#include "base/utf8.hpp"
#include "domain/library/categories.hpp"
#include "domain/library/entry_forms.hpp"
#include "domain/library/guides_list.hpp"
#include "domain/library/mining_guides.hpp"
#include "domain/library/mission_records.hpp"
#include "domain/library/site_records.hpp"
#include "domain/library/systems_list.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::domain::library {

namespace {

// Stops at the first bad string. Titles are checked in both maps, since members find their pages
// by title.
bool pages_are_valid_utf8(const WikiPages& pages) {
    for (const auto& [title, page] : pages.pages)
        if (!is_valid_utf8(title) || !is_valid_utf8(page.edited) || !is_valid_utf8(page.text)) return false;
    for (const auto& [category, titles] : pages.members) {
        if (!is_valid_utf8(category)) return false;
        for (const std::string& title : titles)
            if (!is_valid_utf8(title)) return false;
    }
    return true;
}

// A copy of the pages with U+FFFD for every bad byte sequence, titles and
// member lists alike, so that a member still finds its page.
WikiPages lossy_pages(const WikiPages& pages) {
    WikiPages out;
    for (const auto& [title, page] : pages.pages)
        out.pages.try_emplace(utf8_lossy(title), WikiPage{utf8_lossy(page.edited), utf8_lossy(page.text)});
    for (const auto& [category, titles] : pages.members) {
        // Categories whose names become equal once repaired share this list; one without members
        // still gets an empty list.
        std::vector<std::string>& list = out.members[utf8_lossy(category)];
        for (const std::string& title : titles) list.push_back(utf8_lossy(title));
    }
    return out;
}

// Hands each page of the table's categories to `build` once: in table order,
// then in the members' order, skipping titles without a stored page and past
// content silently.
template <size_t N, class Build>
void walk_categories(const WikiPages& pages, const std::array<CategoryKind, N>& table, const TitleSet& outdated,
                     Build build) {
    TitleSet seen;
    for (const CategoryKind& row : table) {
        for (const std::string& title : category_members(pages, row.category)) {
            auto page = pages.pages.find(title);
            // The order of these tests matters: a title is marked seen only once it has a page
            // that is not outdated. It is marked before `build` runs, so a page the builder
            // refuses is not offered again under a later category.
            if (page == pages.pages.end() || outdated.contains(title) || !seen.insert(title).second) continue;
            build(title, row.kind, page->second);
        }
    }
}

boost::json::array schematics_list(const LibraryFacts& facts) {
    // Sorting pointers leaves the facts in place and copies none of them. Tier label counts first,
    // then name: (A, z) goes before (B, a).
    std::vector<const SchematicFact*> sorted;
    for (const SchematicFact& s : facts.schematics) sorted.push_back(&s);
    std::stable_sort(sorted.begin(), sorted.end(), [](const SchematicFact* a, const SchematicFact* b) {
        return std::tie(a->tier_label, a->name) < std::tie(b->tier_label, b->name);
    });
    boost::json::array out;
    for (const SchematicFact* s : sorted) out.push_back(schematic_entry(*s));
    return out;
}

boost::json::array wormhole_types_list(const LibraryFacts& facts) {
    std::vector<const WormholeTypeFact*> sorted;
    for (const WormholeTypeFact& t : facts.wormhole_types) sorted.push_back(&t);
    // Types with the same code keep the order of the facts.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WormholeTypeFact* a, const WormholeTypeFact* b) { return a->code < b->code; });
    boost::json::array out;
    for (const WormholeTypeFact* t : sorted) out.push_back(wormhole_type_entry(*t));
    return out;
}

boost::json::array to_array(std::vector<boost::json::array> entries) {
    boost::json::array out;
    out.reserve(entries.size());
    for (boost::json::array& e : entries) out.push_back(std::move(e));
    return out;
}

BuiltLibrary assemble(CheckContext& ctx) {
    read_old_ore_names(ctx);
    const TitleSet outdated = member_titles(ctx.pages, kOutdatedCategories);

    std::vector<boost::json::array> sites;
    TitleSet site_names;
    walk_categories(ctx.pages, kSiteCategories, outdated, [&](std::string_view title, std::string_view kind,
                                                              const WikiPage& page) {
        std::optional<SiteRecord> site = build_site_entry(ctx, title, kind, page);
        if (!site) return;
        // walk_categories stops the same title from coming twice; this stops two titles that name
        // the same site. The first one built keeps the place, and the later page goes to the
        // left-out record.
        if (!site_names.insert(site->name).second) leave_out(ctx, kSiteSecondPage, title);
        else sites.push_back(std::move(site->entry));
    });

    // Byte order of the keys, whatever order the lists are finished in.
    std::map<std::string_view, boost::json::array> lists;
    // Must run while `sites` still holds its entries, which are moved into the lists further down.
    MiningLists mining = mining_lists(ctx, sites);
    lists["ore"] = std::move(mining.ore);
    lists["moon"] = std::move(mining.moon);
    lists["ice"] = std::move(mining.ice);
    lists["gas"] = std::move(mining.gas);
    lists["pi"] = schematics_list(ctx.facts);
    boost::json::array& site_list = lists["sites"] = to_array(std::move(sites));
    sort_by_first_position(site_list);
    lists["wh"] = wormhole_types_list(ctx.facts);
    lists["systems"] = wormhole_systems_list(ctx, ctx.statics_table, ctx.disputed_statics);

    const MissionMap missions = build_mission_map(ctx.facts);
    // std::map never moves its elements, so this reference would hold even if further lists were
    // added before its last use.
    boost::json::array& mission_list = lists["missions"];
    walk_categories(ctx.pages, kMissionCategories, outdated, [&](std::string_view title, std::string_view kind,
                                                                 const WikiPage& page) {
        if (std::optional<boost::json::array> entry = build_mission_entry(ctx, title, kind, page, missions))
            mission_list.push_back(std::move(*entry));
    });
    sort_by_first_position(mission_list);

    lists["guides"] = guides_list(ctx, outdated);

    BuiltLibrary out;
    // Boost's JSON object keeps insertion order, so walking the sorted map gives gas, guides, ice
    // and so on to wh.
    for (auto& [key, list] : lists) out.lists.emplace(key, std::move(list));
    out.left_out = std::move(ctx.left_out);
    return out;
}

}  // namespace

BuiltLibrary assemble_library(const LibraryFacts& facts, const WikiPages& pages, std::string_view today) {
    return assemble_library(facts, pages, today, wormhole::wormhole_statics_table(),
                            wormhole::disputed_wormhole_statics());
}

BuiltLibrary assemble_library(const LibraryFacts& facts, const WikiPages& pages, std::string_view today,
                              const wormhole::WormholeStaticsTable& statics_table,
                              wormhole::DisputedStatics disputed_statics) {
    // Filled only when some text is bad, so valid pages are not copied here. It lives until
    // assemble returns, and the conditional below yields a reference to one set of pages or the
    // other.
    std::optional<WikiPages> lossy;
    if (!pages_are_valid_utf8(pages)) lossy = lossy_pages(pages);
    CheckContext ctx(facts, lossy ? *lossy : pages, std::string(today), statics_table, std::move(disputed_statics));
    return assemble(ctx);
}

}  // namespace vantrel::domain::library
