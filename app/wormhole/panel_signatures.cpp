/*
 * Renders the signature table from data the caller has gathered: the signatures, the links, the
 * star map, the first hole of the way out and the gas values. way_out_hole and gas_values prepare
 * the last two and have to run before render_signature_rows, which does no price lookups itself.
 * Each row first finds the link tied to its signature, and that tie decides the destination, the
 * bookmark name and whether tie buttons are offered. A missing map or an empty gas table only
 * leaves cells plainer.
 */
#include "app/wormhole/panel_signatures.hpp"

#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/prices.hpp"
#include "app/wormhole/library_links.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "core/db/db.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/type_lookups.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// The first link that ends here at this signature.
const wh::Link* tie_of(const wh::Sig& sig, int64_t system, std::span<const wh::Link> links) {
    // A signature id counts only on its own side of the link: `sig_a` is compared when this system
    // is `a`, `sig_b` when it is `b`. The same id at the far end is another signature and must not
    // match.
    for (const wh::Link& link : links)
        if ((link.a == system && link.sig_a == sig.sig_id) || (link.b == system && link.sig_b == sig.sig_id))
            return &link;
    return nullptr;
}

// The link must touch `system`; for one that doesn't, this would return `a`.
int64_t other_end(const wh::Link& link, int64_t system) { return link.a == system ? link.b : link.a; }

std::string name_cell(const wh::Sig& sig, const GasValues& gas) {
    // A row the last paste left out gets plain text, with neither Library link nor gas worth.
    if (sig.missing) return html_escape(sig.name) + " · not in last paste";
    std::string out = library_link_or_text("sites", sig.name);
    if (auto it = gas.find(sig.name); it != gas.end())
        out += fmt::format(" <span class=\"chip\" title=\"{}\">≈ {} gas</span>", html_escape(it->second.title),
                           format_short_amount(it->second.worth));
    return out;
}

std::string code_cell(int64_t system, const wh::Sig& sig) {
    // The form is left out only for a signature whose group is known, isn't a wormhole and has no
    // code. An unscanned signature with an empty group keeps it, and so does any row that already
    // has a code, so that the code can be changed.
    if (sig.group != wh::kWormholeGroup && !sig.group.empty() && sig.code.empty()) return {};
    std::string about;
    if (!sig.code.empty())
        if (auto address = library_lookup("wh", sig.code))
            about = fmt::format(" <a class=\"small\" href=\"{}\" title=\"This wormhole in the Library\">About</a>",
                                html_escape(*address));
    return fmt::format(
        "<form method=\"post\" action=\"/map/sigs\" class=\"inline\"><input type=\"hidden\" name=\"system\" "
        "value=\"{}\"><input type=\"hidden\" name=\"action\" value=\"code\"><input type=\"hidden\" name=\"sig_id\" "
        "value=\"{}\"><input name=\"code\" value=\"{}\" size=\"6\" maxlength=\"16\" placeholder=\"B274\" "
        "title=\"Wormhole code from Show Info\"><button class=\"mini\">Save</button></form>{}",
        system, html_escape(sig.sig_id), html_escape(sig.code), about);
}

// One button per live link here that has no signature on this side yet.
std::string tie_buttons(int64_t system, const wh::Sig& sig, const wh::UniverseMap* map,
                        std::span<const wh::Link> links) {
    std::string out;
    for (const wh::Link& link : links) {
        // A link that already has a signature on this side is skipped, so a button can't move a
        // tie from one signature to another.
        if ((link.a != system && link.b != system) || !link.signature_at(system).empty()) continue;
        fmt::format_to(std::back_inserter(out),
                       " <form method=\"post\" action=\"/map/link\" class=\"inline\"><input type=\"hidden\" name=\"a\" "
                       "value=\"{0}\"><input type=\"hidden\" name=\"b\" value=\"{1}\"><input type=\"hidden\" "
                       "name=\"action\" value=\"sig\"><input type=\"hidden\" name=\"system\" value=\"{2}\"><input "
                       "type=\"hidden\" name=\"sig_id\" value=\"{3}\"><button class=\"mini ghost\" title=\"This "
                       "signature is the hole to {4}\">Hole to {4}</button></form>",
                       link.a, link.b, system, html_escape(sig.sig_id),
                       html_escape(system_name_or_id(map, other_end(link, system))));
    }
    return out;
}

void signature_row(std::string& out, int64_t system, const wh::Sig& sig, const wh::UniverseMap* map,
                   std::span<const wh::Link> links, const std::optional<WayOutHole>& hole, const GasValues& gas) {
    const wh::Link* tie = tie_of(sig, system, links);
    // Stays null without a tie, without a map, or when the map doesn't know the system at the far
    // end; the code's class then stands in.
    const wh::MapSystem* there = tie && map ? map->system(other_end(*tie, system)) : nullptr;
    const wh::WhType* type = map ? map->wh_type(sig.code) : nullptr;
    const std::string code_class = type ? wh::wormhole_class_label(*type) : std::string();
    // The system really found behind the hole goes before what the typed code promises, since a
    // tie names one actual system and a code only a class.
    const std::string space = there ? wh::space_label(*there) : code_class;
    // The way out's own name goes first, so this row copies the same text as the panel's "Out"
    // button for that hole. The other rows get a name made from the signature, the space behind it
    // and the tie's end-of-life and critical marks.
    const std::string bookmark =
        hole && hole->sig_id == sig.sig_id
            ? hole->bookmark
            : wh::signature_bookmark_name(sig, space, 0, tie && tie->eol_at.has_value(), tie && tie->critical);
    const std::string leads_to = there ? fmt::format("{} ({})", there->name, space) : code_class;
    // Only an untied signature in the wormhole group gets the buttons; one whose group is still
    // empty has to be identified first.
    const std::string ties = !tie && sig.group == wh::kWormholeGroup ? tie_buttons(system, sig, map, links) : "";
    // Escaped once for two places, the visible text and the button's `data-copy` attribute.
    const std::string mark = html_escape(bookmark);
    fmt::format_to(std::back_inserter(out),
                   "<tr{}><td class=\"nw\">{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}{}</td><td><code>{}</code> "
                   "<button type=\"button\" class=\"mini ghost\" data-copy=\"{}\" title=\"Copy, then paste it as the "
                   "bookmark's name in game\">Copy</button></td></tr>",
                   sig.missing ? " class=\"muted\"" : "", html_escape(sig.sig_id), html_escape(sig.group),
                   name_cell(sig, gas), code_cell(system, sig), html_escape(leads_to), ties, mark, mark);
}

// The type id of each gas name the static data knows by that exact name.
std::map<std::string, int64_t, std::less<>> gas_type_ids(const std::map<std::string, std::vector<SiteGas>>& lists,
                                                         core::TypeLookups& types) {
    // A gas found for one site isn't looked up again for the next. Names the static data doesn't
    // know stay out of the map, and gas_values then counts them without a price.
    std::map<std::string, int64_t, std::less<>> ids;
    for (const auto& [site, gases] : lists)
        for (const SiteGas& gas : gases)
            if (!ids.contains(gas.second))
                if (auto id = types.type_id_by_name(gas.second)) ids.emplace(gas.second, *id);
    return ids;
}

}  // namespace

std::optional<WayOutHole> way_out_hole(int64_t system, const PanelWayOut& way, std::span<const wh::Link> links) {
    // A way without hops means there is no hole to take from here.
    if (!way.way || way.way->hops.empty()) return std::nullopt;
    const wh::WayHop& hop = way.way->hops.front();
    // The link may be stored in either direction, so it is found by its two ends, and the
    // signature is then asked for on this system's side.
    const wh::Link* link = link_joining(links, hop.from, hop.to);
    if (!link) return std::nullopt;
    const std::string& sig_id = link->signature_at(system);
    if (sig_id.empty()) return std::nullopt;
    return WayOutHole{sig_id, hop.bookmark};
}

GasValues gas_values(std::span<const wh::Sig> signatures) {
    std::map<std::string, std::vector<SiteGas>> lists;   // site name to its gases
    for (const wh::Sig& sig : signatures) {
        // Several signatures can share a site name; the Library is read once for it and one value
        // serves all their rows.
        if (sig.group.find("Gas") == std::string::npos || sig.name.empty() || lists.contains(sig.name)) continue;
        if (auto gases = library_index_lookup(sig.name)) lists.emplace(sig.name, std::move(*gases));
    }
    // Without gas sites neither the static data is opened nor prices are fetched.
    if (lists.empty()) return {};

    auto universe = core::universe_db_connect();
    if (!universe) return {};
    core::TypeLookups types(&*universe);
    const auto ids = gas_type_ids(lists, types);

    const domain::TradeHub& hub = market_hub_setting(core::db_path());
    std::map<int64_t, double> prices;
    if (!ids.empty()) {
        std::vector<int64_t> wanted;
        for (const auto& [name, id] : ids) wanted.push_back(id);
        const FuzzworkAggregates aggregates = fetch_fuzzwork_aggregates(hub.station_id, wanted);
        // When the prices can't be had the map stays empty, each site's worth stays 0 and the
        // result is empty, the same as for gases worth nothing.
        if (aggregates.prices)
            for (const auto& [id, record] : *aggregates.prices)
                if (auto price = aggregate_figure(record, "/sell/min")) prices.emplace(id, *price);
    }

    GasValues out;
    for (const auto& [site, gases] : lists) {
        double worth = 0;
        std::string parts;
        for (const auto& [amount, name] : gases) {
            if (!parts.empty()) parts += ", ";
            // The title lists each gas, while the worth adds up only those with a known type and
            // price. With 3,000 units at 10 ISK and 1,500 at 20 ISK the worth is 30,000 + 30,000 =
            // 60,000; without a price for the second it is 30,000 and the title still names both.
            parts += fmt::format("{} {}", format_decimal(amount, 0), name);
            auto id = ids.find(name);
            if (id == ids.end()) continue;
            if (auto price = prices.find(id->second); price != prices.end()) worth += amount * price->second;
        }
        // A site without a worth is left out, so name_cell finds no entry and draws no chip, not
        // one that says 0.
        if (worth > 0)
            out.emplace(site,
                        GasValue{worth, fmt::format("{} at {}'s lowest ask (EVE University wiki)", parts, hub.name)});
    }
    return out;
}

std::string render_signature_rows(int64_t system, std::span<const wh::Sig> signatures, const wh::UniverseMap* map,
                                  std::span<const wh::Link> links, const std::optional<WayOutHole>& hole,
                                  const GasValues& gas) {
    if (signatures.empty()) return std::string(kNoSignaturesRow);
    std::string out;
    // The same hole is handed to each row; signature_row compares the ids, so it changes only the
    // matching one.
    for (const wh::Sig& sig : signatures) signature_row(out, system, sig, map, links, hole, gas);
    return out;
}

std::string render_remove_missing(int64_t system, std::span<const wh::Sig> signatures) {
    // One missing signature is enough for the button. The form names only the system, not the
    // signatures.
    if (std::ranges::none_of(signatures, &wh::Sig::missing)) return {};
    return fmt::format(
        "<form method=\"post\" action=\"/map/sigs\" class=\"inline\"><input type=\"hidden\" name=\"system\" "
        "value=\"{}\"><input type=\"hidden\" name=\"action\" value=\"remove_missing\"><button class=\"btn sm\" "
        "title=\"Forget the signatures your last full paste didn't include\">Remove missing</button></form>",
        system);
}

}  // namespace vantrel::app
