// What every builder of the reference library reads during one assembly: the
// CheckContext over CCP's facts and the stored wiki pages with the indexes
// built from them once (NPC and other names, dungeons by name key, ore types by
// name, the npcwh code table), and the LeftOut record in which builders note,
// reason by reason, what they did not take from the wiki. One rebuild thread
// owns a context; nothing in it is locked.
#pragma once
#include "domain/library/facts.hpp"
#include "domain/library/names.hpp"
#include "domain/library/wiki.hpp"
#include "domain/wormhole/statics.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

struct WikiPage {
    std::string edited;   // the last edit's date, "YYYY-MM-DD", or empty
    std::string text;     // the page's wiki source
    bool operator==(const WikiPage&) const = default;
};

// The stored wiki, the assembly's second input.
struct WikiPages {
    NameMap<WikiPage> pages;                       // by title
    NameMap<std::vector<std::string>> members;     // category without "Category:" → titles, ascending
};

// Reason text → the texts recorded under it, in the order recorded; the same
// text may stand twice. Reasons are ordered by byte order.
using LeftOut = std::map<std::string, std::vector<std::string>, std::less<>>;

// Dungeons that share a name key, in ascending dungeon id; they point into
// the context's facts.
using DungeonList = std::vector<const DungeonFact*>;

inline constexpr std::string_view kNpcCodesPage = "Template:Npcwh";

class CheckContext {
public:
    // Builds the indexes from the facts and the pages, which must outlive the
    // context; `today` is the rebuild's "YYYY-MM-DD". The results never depend
    // on the order in which the facts' hash maps were filled.
    CheckContext(const LibraryFacts& facts, const WikiPages& pages, std::string today);
    // The same over another statics table (which must outlive the context)
    // than the program's own, as tests bring.
    CheckContext(const LibraryFacts& facts, const WikiPages& pages, std::string today,
                 const wormhole::WormholeStaticsTable& statics_table, wormhole::DisputedStatics disputed_statics);
    CheckContext(const CheckContext&) = delete;
    CheckContext& operator=(const CheckContext&) = delete;

    const LibraryFacts& facts;
    const WikiPages& pages;
    std::string today;

    // NPC names (simplify_name → type ids, ascending) and other type names.
    NameIndex name_index;
    // Lower-case npcwh code → enemy name, from the stored "Template:Npcwh";
    // empty when that page is not stored.
    WikiFields npc_codes;
    // Every ore's name lower-cased (full Unicode) → the ore; of two that
    // lower-case alike, the later in the facts wins.
    NameMap<const OreFact*> resource_types;
    // Filled by the ore guides' first step: lower-cased old ore name → the ore
    // that bears it now, and CCP's ore name → the old name as the wiki writes it.
    NameMap<const OreFact*> ore_aliases;
    NameMap<std::string> old_ore_names;
    // name_key of a dungeon's name → the dungeons bearing it; no empty key.
    NameMap<DungeonList> dungeons_by_key;
    // The wormhole systems list's inputs: the program's statics table and the
    // systems whose statics two sources dispute.
    const wormhole::WormholeStaticsTable& statics_table;
    wormhole::DisputedStatics disputed_statics;

    LeftOut left_out;
};

// Appends `text` under `reason` in the context's left-out record (copies both).
void leave_out(CheckContext& ctx, std::string_view reason, std::string_view text);

}  // namespace vantrel::domain::library
