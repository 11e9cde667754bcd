/*
 * Builds the item search page for one query: matching market types first, then matching items in
 * the player's hangars. The hangar part fetches assets from ESI for one pilot after another while
 * the page is being made, so its time grows with the number of pilots. Names and the query are
 * escaped before they go into the markup.
 */
#include "app/search/item_search.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/market_search.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/trade/assets.hpp"

#include <fmt/format.h>

#include <vector>

namespace vantrel::app {
namespace {

std::string types_part(std::string_view q) {
    std::string rows;
    for (const auto& hit : search_market_types(q, static_cast<int64_t>(kTypeMatchLimit))) {
        // The escaped name serves both the cell and the form's value; the link takes the raw name,
        // because encoding an escaped one would search for the entities.
        const std::string name = html_escape(hit.name);
        rows += fmt::format(
            "<tr><td>{0}</td><td class=\"num\">{1}</td><td><a href=\"/market?q={2}\">Hubs</a> \u00b7 <form "
            "method=\"post\" action=\"/staples/add\" class=\"inline\"><input type=\"hidden\" name=\"type_id\" "
            "value=\"{1}\"><input type=\"hidden\" name=\"name\" value=\"{0}\"><button class=\"btn sm\">Staple"
            "</button></form></td></tr>",
            name, hit.id, query_encode(hit.name));
    }
    // Without hits, a query of one byte or none shows no table at all, and a longer one gets the
    // no-match row.
    if (rows.empty() && q.size() > 1) rows = kNoMarketTypeRowHtml;
    if (rows.empty()) return {};
    return "<table><thead><tr><th>Name</th><th class=\"num\">Type</th><th></th></tr></thead><tbody>" + rows +
           "</tbody></table>";
}

std::string hangar_part(std::string_view q) {
    const std::string wanted = unicode_lower(trim_white_space(q));
    if (wanted.size() <= 1) return std::string(kTypeTwoCharactersHtml);
    auto store = core::load_characters();
    if (!store) return std::string(kSearchNoCharacterFileHtml);
    std::string rows;
    size_t count = 0;
    for (const auto& pilot : core::list_characters(*store)) {
        // The limit counts rows over the pilots together. The inner break leaves only one pilot's
        // loop, so this test is what stops further requests to ESI.
        if (count >= kHangarRowLimit) break;
        if (pilot.needs_relogin) continue;
        auto client = core::esi_client_for_character(pilot.character_id);
        // A pilot without a client or a reply is left out, and the others still show.
        if (!client) continue;
        auto reply = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", pilot.character_id));
        if (!reply) continue;
        // Quantities are totalled by type, so a pilot has one row per type, and a single call
        // resolves the names.
        const domain::TypeQuantities totals = domain::asset_type_totals(domain::assets_from_json(*reply));
        std::vector<int64_t> ids;
        ids.reserve(totals.size());
        for (const auto& [type_id, quantity] : totals) ids.push_back(type_id);
        const NameTable names = resolve_type_names(*client, ids);
        for (const auto& [type_id, quantity] : totals) {
            auto it = names.find(type_id);
            if (it == names.end() || unicode_lower(it->second).find(wanted) == std::string::npos) continue;
            rows += fmt::format("<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td></tr>", html_escape(pilot.name),
                                html_escape(it->second), format_int_grouped(quantity));
            if (++count >= kHangarRowLimit) break;
        }
    }
    if (rows.empty()) return std::string(kNoHangarStackHtml);
    return "<table><thead><tr><th>Pilot</th><th>Item</th><th class=\"num\">Quantity</th></tr></thead><tbody>" + rows +
           "</tbody></table>";
}

}  // namespace

std::string query_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes above 127 shift and index correctly: é is C3 A9 and becomes %C3%A9.
    // The output has no character that HTML treats specially, so it can go straight into a link.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return out;
}

std::string render_item_search(std::string_view q) {
    // The script is passed as an argument, so braces in it aren't taken for format fields.
    return fmt::format(
        "<section class=\"panel\"><header><h2>Item search</h2></header><div class=\"scroll\">"
        "<form method=\"get\" action=\"/search\"><input name=\"q\" value=\"{}\" placeholder=\"Type a name\" "
        "list=\"type-names\" autocomplete=\"off\" autofocus><datalist id=\"type-names\"></datalist>"
        "<button class=\"btn sm\">Search</button></form>"
        "<p class=\"muted small\">Matching names drop down as you type.</p>{}{}<h3>In a hangar</h3>{}"
        "</div></section>",
        html_escape(q), type_suggest_script("q", "type-names"), types_part(q), hangar_part(q));
}

}  // namespace vantrel::app
