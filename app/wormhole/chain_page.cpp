/*
 * Draws the Map page from the stores, the tracker's live state and the star map.
 * render_wormhole_chain takes the time once, loads links and pilots, builds the chains, settles
 * the selected system, and renders the chains and the panel into separate strings before writing
 * the page around them. Along the way it records a hash of the selected system's scan state with
 * the request tracker. `chains` and `parts` run in parallel by index, and the ChainView points at
 * locals of that function, so those must outlive the drawing.
 */
#include "app/wormhole/chain_page.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/evescout.hpp"
#include "app/wormhole/link_masses.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/scanner_results.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/system_panel.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/siphash.hpp"
#include "core/db/db.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

constexpr std::string_view kHowToRead =
    "<details><summary class=\"small muted\">How to read this</summary><p class=\"muted small\">Entrances sit at the "
    "top. The chain grows downward. Click a system for its signatures, its statics, and a route to each trade hub. "
    "The bookmark *2 LS means jump that hole: 2 jumps left, and you come out in low-sec. The number counts down. A "
    "bookmark that starts with . is not the way out. WH gone keeps the k-space system and drops the wormhole. Remove "
    "drops the whole chain. Signatures stay. Copy puts a chain on the clipboard as text.</p></details>\n        ";
constexpr std::string_view kImportForm =
    "<details><summary class=\"small muted\">Import a chain someone copied</summary><form method=\"post\" "
    "action=\"/map/import\" class=\"chain-import\"><textarea name=\"text\" rows=\"2\" placeholder=\"Paste a chain from "
    "Copy (Vantrel chain v1)\"></textarea> <button class=\"btn sm\">Import chain</button></form></details>";

// Fields written so that no two different states give one text: every text
// with its length in front, every list with its count.
class StateText {
public:
    // The length is in bytes and is what keeps fields apart: "ab" then "c" gives `2:ab;1:c;`, "a"
    // then "bc" gives `1:a;2:bc;`. A semicolon or digit inside a text can't pass for a boundary.
    StateText& text(std::string_view s) {
        fmt::format_to(std::back_inserter(out_), "{}:{};", s.size(), s);
        return *this;
    }
    template <class Number>
    StateText& number(Number n) {
        fmt::format_to(std::back_inserter(out_), "{};", n);
        return *this;
    }
    // Moves the text out, so the builder is finished after this call.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

std::vector<wh::Link> as_list(const wh::LinkMap& links) {
    std::vector<wh::Link> out;
    out.reserve(links.size());
    for (const auto& [pair, link] : links) out.push_back(link);
    return out;
}

bool drawn_in(const std::vector<std::vector<wh::Chain>>& parts, int64_t system) {
    return std::ranges::any_of(parts, [&](const std::vector<wh::Chain>& list) {
        return std::ranges::any_of(list, [&](const wh::Chain& part) { return part.depth_of(system).has_value(); });
    });
}

// Works on its own copy: the page still needs the full list, gone holes included, for the masses
// and the panel.
std::vector<wh::Link> holes_not_gone(std::vector<wh::Link> links) {
    std::erase_if(links, [](const wh::Link& l) { return l.note == wh::kWhGoneNote; });
    return links;
}

// Records a hash of the state instead of the text, under a key per system, with a time ten seconds
// past `now`. The closing byte never occurs in UTF-8, so it can't be part of a valid text.
void note_scanner_state(int64_t system, std::span<const wh::Sig> signatures, double now) {
    std::string text = scanner_state_text(system, signatures, now);
    text.push_back('\xFF');
    core::track_note_reply(fmt::format("scanner:{}", system), siphash13(0, 0, text), now + kScannerStateSeconds, now);
}

}  // namespace

std::optional<int64_t> main_pilot_system() {
    // The file is read before the lock: the tracker's runs wait on that lock.
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return std::nullopt;
    const std::vector<const core::Character*> listed = core::list_character_refs(**characters);
    const core::Character* main = nullptr;
    // The first character flagged as main wins; with none flagged it is the first one listed. An
    // empty list leaves `main` null, and the tracked pilots below decide.
    for (const core::Character* c : listed)
        if (c->main) {
            main = c;
            break;
        }
    if (!main && !listed.empty()) main = listed.front();

    // Held until the function returns, since the iterators and locations below belong to the
    // shared state. The result is a copied id.
    LiveStateGuard live;
    if (!live.get()) return std::nullopt;
    // A main pilot who isn't tracked, has no location or has a system id of 0 or below falls
    // through to the other pilots.
    if (main)
        if (auto it = live->pilots.find(main->character_id); it != live->pilots.end() && it->second.location &&
                                                             it->second.location->system_id > 0)
            return it->second.location->system_id;
    // The first pilot here with a location settles the answer; if its id is 0 or below there is
    // none, and later pilots aren't tried.
    for (const auto& [id, pilot] : live->pilots)
        if (pilot.location) {
            if (pilot.location->system_id > 0) return pilot.location->system_id;
            return std::nullopt;
        }
    return std::nullopt;
}

// The lock covers only the copying. The names are sorted afterwards on the function's own data, so
// the tracker doesn't wait for that.
PilotsBySystem pilots_by_system() {
    PilotsBySystem out;
    {
        LiveStateGuard live;
        if (!live.get()) return out;
        for (const auto& [id, pilot] : live->pilots)
            if (pilot.location) out[pilot.location->system_id].push_back(pilot.name);
    }
    for (auto& [system, names] : out) std::ranges::sort(names);
    return out;
}

// An asked-for system is taken as it is, even when no chain holds it; the page then draws it on
// its own. `fallback` is called only when no chain has a pilot in it, which spares the usual draw
// a file read and the tracker's lock.
std::optional<int64_t> pick_selected_system(std::optional<int64_t> asked, std::span<const wh::Chain> chains,
                                            const PilotsBySystem& pilots,
                                            const std::function<std::optional<int64_t>()>& fallback) {
    if (asked && *asked > 0) return asked;
    for (const wh::Chain& chain : chains)
        for (const wh::ChainSystem& s : chain.systems)
            if (pilots.contains(s.system)) return s.system;
    return fallback();
}

// The text is meant for comparing, not reading: the fields have no names, so their order is part
// of the format, and changing it changes the text of an unchanged system. Signatures come from the
// caller, the other three lists are read here.
std::string scanner_state_text(int64_t system, std::span<const wh::Sig> signatures, double now) {
    StateText t;
    t.number(signatures.size());
    for (const wh::Sig& s : signatures)
        t.text(s.sig_id).text(s.group).text(s.name).number(s.signal).text(s.code).text(s.note).number(s.missing);
    // The time of the reading counts as state, so a new reading that found the same sites still
    // changes the text.
    const ScannerSites sites = scanner_sites_load(system, now);
    t.number(sites.at).number(sites.sites.size());
    for (const Site& s : sites.sites) t.text(s.id).text(s.group).text(s.name).number(s.signal);
    std::vector<ScanWatchRow> rows = scan_watch_snapshot();
    // Filtered before the count is written, so activity in other systems leaves this text as it
    // was.
    std::erase_if(rows, [&](const ScanWatchRow& r) { return r.system_id != system; });
    t.number(rows.size());
    for (const ScanWatchRow& r : rows)
        t.text(r.name).text(r.status).number(r.system_id).number(r.at).number(r.signatures).number(r.dscan_seen);
    const std::vector<StoredDscan> scans = dscans_for_system(system);
    t.number(scans.size());
    for (const StoredDscan& d : scans) t.number(d.at).text(d.text);
    return t.take();
}

void render_wormhole_chain(std::string& out, std::optional<int64_t> selected) {
    // One time for the whole draw, so expiry, ages and the selected panel can't disagree with each
    // other.
    const double now = chain_now();
    const std::filesystem::path db = core::db_path();
    const std::vector<wh::Link> links = as_list(load_links(db, now));
    const PilotsBySystem pilots = pilots_by_system();
    ChainView view;
    view.pilots = &pilots;
    // The map's keys come out ascending, the order ChainView asks for. This has to be filled
    // before build_chains, which takes it.
    for (const auto& [system, names] : pilots) view.pilot_systems.push_back(system);
    view.now = now;
    std::vector<wh::Chain> chains = wh::build_chains(links, now, view.pilot_systems);
    // `map` owns the star map for the rest of the draw; the view holds only the raw pointer, which
    // is null when nothing is loaded.
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    view.map = map.get();

    view.selected = pick_selected_system(selected, chains, pilots, main_pilot_system);
    // A chain cut by a gone hole is drawn as its parts. The wormhole side of
    // that hole, when no hole still there leads on from it, is in none of
    // them: it is off the chain. Selected, it is drawn first on its own, from
    // the holes still there, like any other system outside every chain.
    std::vector<std::vector<wh::Chain>> parts;
    for (const wh::Chain& chain : chains) parts.push_back(wh::chain_parts(chain, view.map));
    // Both inserts go to the front together, which keeps chains[i] and parts[i] the same chain in
    // the loop below.
    if (view.selected && !drawn_in(parts, *view.selected)) {
        chains.insert(chains.begin(), wh::chain_from(*view.selected, holes_not_gone(links), now));
        parts.insert(parts.begin(), wh::chain_parts(chains.front(), view.map));
    }

    (void)prune_signatures(db, now);
    const wh::LinkMasses masses = link_mass_records(db, links, view.map);

    // The tree is drawn into its own string first because the header, which stands before it,
    // shows counts that are known only after this loop.
    std::string area;
    size_t systems = 0;   // those drawn: a system off its chain is not counted
    for (size_t i = 0; i < chains.size(); ++i) {
        for (const wh::Chain& part : parts[i]) systems += part.systems.size();
        render_chain(area, chains[i], parts[i], view);
    }

    std::string panel;
    if (view.selected) {
        const int64_t system = *view.selected;
        // Read after the pruning above. The same list goes into the recorded state and the panel,
        // so both describe the same signatures.
        const std::vector<wh::Sig> signatures = list_signatures(db, system, now);
        note_scanner_state(system, signatures, now);
        render_system_panel(panel, system, system_name_or_id(view.map, system), signatures, view.map, links, now,
                            masses);
    } else {
        panel = fmt::format(
            "<section class=\"panel\"><header><h2>Signatures</h2></header><div class=\"scroll\"><p "
            "class=\"muted\">{}</p></div></section>",
            kSelectSystemText);
    }

    // `systems` adds up the drawn parts, while the chain count is of whole chains: one chain cut
    // into parts of 3 and 2 reads "5 systems in 1 chain". Refresh keeps the selection in its link.
    fmt::format_to(std::back_inserter(out),
                   "<div class=\"chain-page\"><section class=\"panel\"><header><h2>Chains</h2><span class=\"sub\">{} "
                   "{} in {} {}</span><a class=\"btn sm\" href=\"{}\">Refresh</a></header><div class=\"scroll\">",
                   systems, systems == 1 ? "system" : "systems", chains.size(), chains.size() == 1 ? "chain" : "chains",
                   html_escape(map_path(view.selected.value_or(0))));
    if (!view.map) fmt::format_to(std::back_inserter(out), "<p class=\"muted small\">{}</p>", kStarmapNoteText);
    // Empty only when no system is selected either, since a selected system outside the chains was
    // inserted as a chain of its own.
    if (chains.empty()) fmt::format_to(std::back_inserter(out), "<p class=\"muted\">{}</p>", kNoChainText);
    else out += "<div class=\"whtree\">" + area + "</div>";
    out += kHowToRead;
    out += kImportForm;
    out += "</div></section>";
    out += panel;
    out += "</div>";
    // Appended after the page's own div has closed, so it stands below both panels.
    evescout_section(out);
}

}  // namespace vantrel::app
