/*
 * Turns pasted chain text into saved links: the text is parsed against the star map, newer_links
 * picks from the result by comparing it with the stored links, and those are saved one by one. The
 * live links are then reloaded from the database and a note is made of the counts.
 */
#include "app/wormhole/chain_import.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/text_pieces.hpp"
#include "core/db/db.hpp"
#include "domain/wormhole/chain_import.hpp"

#include <fmt/format.h>

namespace vantrel::app {

namespace wh = domain::wormhole;

std::string imported_text(size_t written, size_t skipped) {
    std::string out = fmt::format("Imported {} {}.", written, written == 1 ? "wormhole" : "wormholes");
    if (skipped > 0) out += fmt::format(" {} skipped: expired, or yours is as new.", skipped);
    return out;
}

Result<std::string> import_chain_text(std::string_view text) {
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    if (!map) return fail(std::string(kStarMapNotLoadedText));
    const wh::ChainParse parsed = wh::parse_chain_text(
        text, [&](std::string_view token) { return wh::resolve_system_token(*map, token); }, true, chain_now());
    // Problems alone don't fail an import: once one link reads, they are added to the note at the
    // end.
    if (parsed.links.empty())
        return fail(parsed.problems.empty() ? std::string(kNothingToImportText) : join_texts(parsed.problems, " "));

    // Read again: the parse of a large text may have taken a while.
    const double now = chain_now();
    const auto db_path = core::db_path();
    const std::vector<Link> fresh = wh::newer_links(load_links(db_path, now), parsed.links, now);
    Status saved = ok();
    size_t written = 0;
    // Stops at the first failed save, so `written` counts exactly the links that were saved.
    for (const Link& link : fresh) {
        saved = save_link(db_path, link);
        if (!saved) break;
        ++written;
    }
    // Comes before the failure is returned, because links saved ahead of it are already in the
    // database.
    reload_live_links(db_path);
    if (!saved) return std::unexpected(std::move(saved.error()));

    // Reached only when all of `fresh` was saved: 5 links read and 3 fresh give 3 imported and 2
    // skipped.
    std::string note = imported_text(written, parsed.links.size() - written);
    if (!parsed.problems.empty()) note += " " + join_texts(parsed.problems, " ");
    return note;
}

}  // namespace vantrel::app
