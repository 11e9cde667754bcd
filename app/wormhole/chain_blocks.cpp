/*
 * Draws one chain of wormhole links as HTML, appending to the caller's string. render_chain makes
 * the tools line once and hands it to the first part; render_part then writes the way out and the
 * tree, which render_chain_node walks recursively down to render_chain_system for the single link.
 * The ChainView carries the star map, pilots, selection and time to all of them, and a null map is
 * allowed: systems then show by id, and the way out and the re-rooting are left out. Label and
 * duration helpers return plain text, which is escaped where it is put into markup.
 */
#include "app/wormhole/chain_blocks.hpp"

#include "app/pagekit/format.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

constexpr double kHour = 3600;
constexpr double kBadLeft = 3600;      // under an hour left: red
constexpr double kWarnLeft = 14400;    // under four hours: amber

constexpr std::string_view kWhGoneButton =
    "<button class=\"mini ghost\" name=\"action\" value=\"wh-gone\" data-confirm=\"Keep the k-space side and drop "
    "the wormhole?\">WH gone</button> ";

// Whatever isn't one of the three k-space labels gets "wh", including the empty label of a system
// the map doesn't know.
std::string_view space_class(std::string_view label) {
    if (label == wh::kHighSecLabel) return "hs";
    if (label == wh::kLowSecLabel) return "ls";
    if (label == wh::kNullSecLabel) return "ns";
    return "wh";
}

// The results start with a space because they are appended straight after `class="branch`. The
// worst state is tested first, so a hole that is both critical and at end of life is " bad". A
// node reached through no hole has no colour.
std::string_view branch_class(const std::optional<wh::Link>& via) {
    if (!via) return "";
    if (via->critical || via->note == wh::kProbablyCollapsedNote) return " bad";
    if (via->eol_at || via->reduced) return " warn";
    return "";
}

// Needs a chain with at least one link, since chain_life reads the first one. Age and time left
// cover all of the chain's links, while the copied text covers those drawn_links gives.
void render_tools(std::string& out, const wh::Chain& chain, const ChainView& view) {
    const ChainLife life = chain_life(chain.links, view.now);
    const std::string text = wh::chain_text(wh::drawn_links(chain), [&](int64_t system) {
        return system_name_or_id(view.map, system);
    });
    // The button goes inside the form, so its action is posted along with the chain's root and the
    // selected system (0 for none).
    const bool wh_gone = view.map && wh::offers_wh_gone(chain.links, *view.map);
    fmt::format_to(std::back_inserter(out),
                   "<p class=\"chain-tools\"><span class=\"{}\">{}</span> <button class=\"mini ghost\" type=\"button\" "
                   "data-copy=\"{}\" title=\"Copy this chain as text: paste it into Import on another "
                   "Vantrel\">Copy</button> <form method=\"post\" action=\"/map/chain\" class=\"inline\"><input "
                   "type=\"hidden\" name=\"root\" value=\"{}\"><input type=\"hidden\" name=\"system\" "
                   "value=\"{}\">{}<button class=\"mini ghost\" name=\"action\" value=\"delete\" data-confirm=\"Remove "
                   "this chain?\">Remove</button></form></p>",
                   html_escape(life.css_class), html_escape(life.text), html_escape(text), chain.root,
                   view.selected.value_or(0), wh_gone ? kWhGoneButton : "");
}

void render_part(std::string& out, const wh::Chain& part, std::string_view tools, bool chain_has_links,
                 const ChainView& view) {
    out += "<div class=\"one-chain\">";
    out += tools;
    // Start and way out are worked out on the part as given; the re-rooting below affects only the
    // drawing.
    if (view.map)
        if (auto start = wh::way_out_start(part, view.selected, view.pilot_systems, *view.map))
            render_way_out(out, wh::way_out(part, *start, *view.map));
    out += "<div class=\"roots\">";
    const wh::Chain drawn = view.map ? wh::reroot_at_exit(part, *view.map) : part;
    if (!drawn.links.empty()) {
        for (const wh::ChainNode& node : wh::nest_chain_tree(wh::chain_tree(drawn))) render_chain_node(out, node, view);
    } else {
        // A part without links is just its root. When the whole chain still has links, this system
        // was cut off by a gone hole; otherwise nothing has been mapped from it.
        out += "<div class=\"branch\">";
        render_chain_system(out, drawn.root, view);
        out += chain_has_links ? " <span class=\"muted small\">hole gone</span></div>"
                               : " <span class=\"muted small\">no holes here yet</span></div>";
    }
    out += "</div></div>";
}

}  // namespace

// The unit is chosen before rounding, so 3599 seconds is still minutes: 59.98 rounds to «60m»,
// while 3600 gives «1.0h».
std::string chain_duration_text(double seconds) {
    if (seconds >= kHour) {
        const double hours = seconds / kHour;
        return hours < 10 ? fmt::format("{:.1f}h", hours) : fmt::format("{:.0f}h", hours);
    }
    return fmt::format("{}m", static_cast<int64_t>(std::round(seconds / 60)));
}

// Oldest sighting and earliest expiry may come from different links. With now 100000, links first
// seen at 90000 and 96400 and expiring at 107200 and 150000 give an age of 10000 and 7200 left:
// «2.8h old, 2.0h left» in "muted warnc".
ChainLife chain_life(std::span<const wh::Link> links, double now) {
    double first_seen = links.front().first_seen, expiry = wh::link_expiry(links.front());
    bool end_of_life = false;
    for (const wh::Link& l : links) {
        first_seen = std::min(first_seen, l.first_seen);
        expiry = std::min(expiry, wh::link_expiry(l));
        end_of_life = end_of_life || l.eol_at.has_value();
    }
    const double age = now - first_seen, left = expiry - now;
    std::string_view colour;
    // Tested before end of life, so a link at end of life can't soften red to amber.
    if (left < kBadLeft) colour = "bad";
    else if (left < kWarnLeft || end_of_life) colour = "warnc";
    ChainLife life;
    life.css_class = colour.empty() ? "muted" : fmt::format("muted {}", colour);
    // An expiry already past shows «0m left» instead of a negative time; its colour was chosen
    // from the unclamped value and is "bad".
    life.text = fmt::format("{}, {} left", age < 60 ? std::string("just now") : chain_duration_text(age) + " old",
                            chain_duration_text(std::max(left, 0.0)));
    return life;
}

// `s` is null without a map and for an id the map doesn't have; the name then falls back to the id
// and the tag to a dash.
void render_chain_system(std::string& out, int64_t system, const ChainView& view) {
    const wh::MapSystem* s = view.map ? view.map->system(system) : nullptr;
    const std::string label = s ? wh::space_label(*s) : std::string();
    std::string tag;
    // Wormhole and Pochven systems show their label, the others their security rounded to one
    // decimal, half away from zero: 0.25 becomes 2.5, then 3, and shows as 0.3.
    if (!s) tag = "—";
    else if (wh::is_wormhole_space(*s) || s->wh_class == wh::kPochvenClass) tag = label;
    else tag = fmt::format("{:.1f}", std::round(s->security * 10) / 10);
    std::string pilots;
    if (view.pilots)
        if (auto it = view.pilots->find(system); it != view.pilots->end() && !it->second.empty()) {
            // The names are joined first and escaped once; `pilots` is markup from here on and
            // must not be escaped again below.
            std::string names;
            for (const std::string& name : it->second) names += (names.empty() ? "" : " ") + name;
            pilots = "<i>" + html_escape(names) + "</i>";
        }
    fmt::format_to(std::back_inserter(out),
                   "<a class=\"node {}{}\" href=\"/map?sys={}\" title=\"{}\"><b>{}</b><span>{}</span>{}</a>",
                   space_class(label), view.selected == system ? " on" : "", system, html_escape(label),
                   html_escape(s ? s->name : std::to_string(system)), html_escape(tag), pilots);
}

// The children are written before the node's own div closes, so the nesting of the HTML is the
// nesting of the tree. The recursion goes as deep as the tree does.
void render_chain_node(std::string& out, const wh::ChainNode& node, const ChainView& view) {
    out += "<div class=\"branch";
    out += branch_class(node.entry.via);
    out += "\">";
    render_chain_system(out, node.entry.system, view);
    out += ' ';
    if (!node.kids.empty()) {
        out += "<div class=\"kids\">";
        for (const wh::ChainNode& kid : node.kids) render_chain_node(out, kid, view);
        out += "</div>";
    }
    out += "</div>";
}

// Plain text, never empty: way_path_text relies on that for its separators, and a caller writing
// HTML has to escape it.
std::string way_hop_label(const wh::WayHop& hop) {
    if (!hop.bookmark.empty()) return hop.bookmark;
    if (!hop.name.empty()) return "to " + hop.name;
    return "next hole";
}

// Hops with the bookmark "*2 LS" and then only the name "Hek" give "*2 LS → to Hek".
std::string way_path_text(const wh::WayOut& way) {
    std::string out;
    for (const wh::WayHop& hop : way.hops) out += (out.empty() ? "" : " → ") + way_hop_label(hop);
    return out;
}

void render_way_out(std::string& out, const std::optional<wh::WayOut>& way) {
    if (!way) {
        out += "<p class=\"way muted\">No exit mapped yet. Jump out to k-space and the way back is listed here.</p>";
        return;
    }
    out += "<p class=\"way\"><span class=\"muted\">Way out</span> ";
    for (size_t i = 0; i < way->hops.size(); ++i) {
        const wh::WayHop& hop = way->hops[i];
        if (i > 0) out += " <span class=\"muted\">→</span> ";
        const std::string label = html_escape(way_hop_label(hop));
        if (!hop.bookmark.empty())
            fmt::format_to(std::back_inserter(out),
                           "<button type=\"button\" class=\"mini\" data-copy=\"{}\" title=\"Copy this bookmark "
                           "name\">{}</button>",
                           html_escape(hop.bookmark), label);
        else
            fmt::format_to(std::back_inserter(out),
                           "<span class=\"muted\" title=\"Paste this system's scanner and copy the bookmark\">{}</span>",
                           label);
    }
    fmt::format_to(std::back_inserter(out),
                   " <button type=\"button\" class=\"mini ghost\" data-copy=\"{}\" title=\"Copy the whole path\">Copy "
                   "path</button></p>",
                   html_escape(way_path_text(*way)));
}

// `parts` has to be the split of this same chain. Only the first part gets the tools, so a chain
// cut in several still has one Remove and one Copy. With no parts nothing is written, not even the
// tools.
void render_chain(std::string& out, const wh::Chain& chain, std::span<const wh::Chain> parts, const ChainView& view) {
    std::string tools;
    if (!chain.links.empty()) render_tools(tools, chain, view);
    for (size_t i = 0; i < parts.size(); ++i)
        render_part(out, parts[i], i == 0 ? std::string_view(tools) : std::string_view(), !chain.links.empty(), view);
}

}  // namespace vantrel::app
