/*
 * Builds the lookup tables that the library's builders share, and keeps the record of what they
 * did not take. The constructor fills the indexes in one pass over the facts and pages, going
 * through a sorted id list wherever the source is a hash map. The dungeon and ore indexes hold
 * pointers into the facts, so those containers must stay unchanged while the context is in use.
 */
#include "domain/library/check_context.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <utility>

namespace vantrel::domain::library {

namespace {

// Takes any map keyed by id; sorting a copy of the keys gives the walk a fixed order.
template <class Map>
std::vector<int64_t> ascending_ids(const Map& by_id) {
    std::vector<int64_t> ids;
    ids.reserve(by_id.size());
    for (const auto& [id, _] : by_id) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// NPC ids are listed under their name in ascending id order, so that which
// type a name stands for first never depends on the hash map's order.
NameIndex index_names(const LibraryFacts& facts) {
    NameMap<std::vector<int64_t>> npc_names;
    for (int64_t id : ascending_ids(facts.npcs)) {
        std::string key = simplify_name(facts.npcs.at(id).name);
        if (!key.empty()) npc_names[std::move(key)].push_back(id);
    }
    NameMap<std::string> other_names;
    for (const std::string& name : facts.other_type_names) {
        std::string key = simplify_name(name);
        // When two names simplify to the same key, the later one in row order replaces the
        // earlier.
        if (!key.empty()) other_names.insert_or_assign(std::move(key), name);
    }
    return build_name_index(std::move(npc_names), std::move(other_names));
}

NameMap<DungeonList> index_dungeons(const LibraryFacts& facts) {
    NameMap<DungeonList> out;
    for (int64_t id : ascending_ids(facts.dungeons)) {
        // The address stays valid because an unordered_map does not move its elements, even on a
        // rehash.
        const DungeonFact& dungeon = facts.dungeons.at(id);
        out[name_key(dungeon.name)].push_back(&dungeon);
    }
    // Dungeons whose name gives an empty key were gathered under one entry, so a single erase
    // removes them all.
    out.erase(std::string{});
    return out;
}

WikiFields read_npc_codes(const WikiPages& pages) {
    auto page = pages.pages.find(kNpcCodesPage);
    return page == pages.pages.end() ? WikiFields{} : wiki_alias_table(page->second.text);
}

NameMap<const OreFact*> index_resource_types(const LibraryFacts& facts) {
    NameMap<const OreFact*> out;
    // Points into the ores vector, so adding an ore afterwards could leave these pointers
    // dangling.
    for (const OreFact& ore : facts.ores) out.insert_or_assign(unicode_lower(ore.name), &ore);
    return out;
}

}  // namespace

CheckContext::CheckContext(const LibraryFacts& facts_in, const WikiPages& pages_in, std::string today_in)
    : CheckContext(facts_in, pages_in, std::move(today_in), wormhole::wormhole_statics_table(),
                   wormhole::disputed_wormhole_statics()) {}

// The index builders read the parameters, not the members, so they do not rely on the order in
// which members are initialised.
CheckContext::CheckContext(const LibraryFacts& facts_in, const WikiPages& pages_in, std::string today_in,
                           const wormhole::WormholeStaticsTable& statics_table_in,
                           wormhole::DisputedStatics disputed_statics_in)
    : facts(facts_in),
      pages(pages_in),
      today(std::move(today_in)),
      name_index(index_names(facts_in)),
      npc_codes(read_npc_codes(pages_in)),
      resource_types(index_resource_types(facts_in)),
      dungeons_by_key(index_dungeons(facts_in)),
      statics_table(statics_table_in),
      disputed_statics(std::move(disputed_statics_in)) {}

void leave_out(CheckContext& ctx, std::string_view reason, std::string_view text) {
    // The map's transparent comparison finds a string_view directly; a string for the key is made
    // just for a reason's first text.
    auto list = ctx.left_out.find(reason);
    if (list == ctx.left_out.end()) list = ctx.left_out.emplace(std::string(reason), std::vector<std::string>{}).first;
    list->second.emplace_back(text);
}

}  // namespace vantrel::domain::library
