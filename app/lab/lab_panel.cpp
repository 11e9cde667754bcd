/*
 * Turns one lab run into the HTML fragment of collapsible sets. render_lab_variants converts the
 * document to engine input, prices the candidate implants and modules, runs the lab and passes the
 * result to build_lab_columns, which picks and orders the variants. A second price lookup covers
 * the modules of those columns, push_lab_rows fills the rows, and render_fragment writes one set
 * per column. Rows and columns are joined by position: cell i of a row belongs to column i, so the
 * columns must keep their order once the rows exist. Nothing is kept between calls.
 */
#include "app/lab/lab_panel.hpp"

#include "app/fit_editor/lab_rows.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "base/utf8.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/synchronizer.hpp"

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <limits>

namespace vantrel::app {

using domain::EngineFit;
using domain::FactionGroup;
using domain::LabColumn;
using domain::LabRow;
using domain::LabVariant;
using domain::VariantKind;

namespace {

// The limit covers the name together with its " set" suffix, so a name of 46 characters still fits
// whole.
constexpr size_t kUseNameChars = 50;

// The faction is escaped here but the label goes in as markup, so labels must be ready HTML. The
// faction has to stay in front of the line break, because set_name cuts the header there to get
// the set's name.
std::string column_header(std::string_view faction, std::string_view label) {
    return fmt::format("{}<br><span class=\"muted small\">{}</span>", html_escape(faction), label);
}

std::string_view label_of_kind(VariantKind kind) {
    switch (kind) {
        case VariantKind::Plain: return "plain";
        case VariantKind::MaxedRig: return "maxed + rig";
        case VariantKind::MostThatFits: return "most that fits";
        case VariantKind::SameModules: return "same modules, no rig";
    }
    // Reached only for a value outside the kinds above. Leaving out a default case lets the
    // compiler warn when a kind is added without a label.
    return {};
}

// The maxed variant again, on the fit with what it takes.
LabVariant with_extras(const FittingDataHandle& data, const domain::LabRun& run, const LabVariant& maxed,
                       const domain::LabExtra& extras) {
    // Builds a new variant around a copy of the extras' fit, since the run is const and keeps its
    // own. Faction, Synchronizer and swaps carry over from the maxed variant, and the plain fit's
    // figures go in with them.
    return domain::make_lab_variant(data, VariantKind::MaxedRig, maxed.faction, maxed.synchronizer,
                                    domain::copy_engine_fit(extras.fit), maxed.swaps, run.activity,
                                    run.plain.figures);
}

// The pointer leads into the group's own variants, so it holds only while the run does. Null means
// no variant of that kind, or with must_fit none of that kind that fits.
const LabVariant* first_of(const FactionGroup& g, VariantKind kind, bool must_fit = false) {
    for (const LabVariant& v : g.variants)
        if (v.kind == kind && (!must_fit || v.fits())) return &v;
    return nullptr;
}

// What "all" ranks a faction by: what it takes, else its maxed fit that
// fits, else its most that fits.
double group_key(const FactionGroup& g) {
    // Extras win even over a higher maxed score: with extras at 12 and the bare maxed fit at 20,
    // the faction ranks by 12, because 12 is what the column will show.
    if (g.extras) return g.extras->score;
    if (const LabVariant* v = first_of(g, VariantKind::MaxedRig, true)) return v->overall;
    if (const LabVariant* v = first_of(g, VariantKind::MostThatFits)) return v->overall;
    // A faction with nothing to rank by sorts behind those that have a score.
    return std::numeric_limits<double>::lowest();
}

// Sorts pointers rather than groups, as the run is const and the groups are large enough to be
// worth not copying. Each group then gives at most one column.
void add_all_factions(const FittingDataHandle& data, const domain::LabRun& run, std::vector<LabColumn>& columns) {
    std::vector<const FactionGroup*> groups;
    for (const FactionGroup& g : run.groups) groups.push_back(&g);
    std::ranges::stable_sort(groups, [](const FactionGroup* a, const FactionGroup* b) {
        // Greater first. strong_order puts every double in one total order, NaN included, which
        // the sort needs from its comparison. Equal keys keep the run's order: 3, 8, 8 becomes 8,
        // 8, 3 with the two eights as they stood.
        return std::strong_order(group_key(*a), group_key(*b)) > 0;
    });
    for (const FactionGroup* g : groups) {
        // Looked up without asking that it fits: the column carries the maxed variant beside the
        // shown one even when the shown one is a reduced fit. A group without a maxed variant gets
        // no column.
        const LabVariant* maxed = first_of(*g, VariantKind::MaxedRig);
        if (!maxed) continue;
        const std::string_view faction = maxed->faction ? maxed->faction->name : std::string_view();
        if (g->extras) {
            columns.push_back({.variant = with_extras(data, run, *maxed, *g->extras),
                               .maxed = *maxed,
                               .header = column_header(faction, "maxed + what it takes"),
                               .extra = g->extras});
            continue;
        }
        // The same preference as in group_key, so a column shows the variant its place was earned
        // by. The last fallback is the maxed fit that doesn't fit, which set_verdict then marks as
        // such.
        const LabVariant* shown = first_of(*g, VariantKind::MaxedRig, true);
        if (!shown) shown = first_of(*g, VariantKind::MostThatFits);
        if (!shown) shown = maxed;
        columns.push_back(
            {.variant = *shown,
             .maxed = *maxed,
             .header = column_header(faction, shown->kind == VariantKind::MostThatFits ? "most that fits" : "maxed + rig")});
    }
}

void add_one_faction(const FittingDataHandle& data, const domain::LabRun& run, std::string_view faction_text,
                     std::vector<LabColumn>& columns) {
    // Only the first group is read, so a run for one faction must have it in front. Without groups
    // the Plain column stands alone.
    if (run.groups.empty()) return;
    const FactionGroup& g = run.groups.front();
    for (const LabVariant& v : g.variants) {
        // The version with extras takes the maxed variant's place in the order, so the maxed fit
        // without them gets no column of its own. The other variants are shown as the run made
        // them.
        if (v.kind == VariantKind::MaxedRig && g.extras) {
            columns.push_back({.variant = with_extras(data, run, v, *g.extras),
                               .header = column_header(faction_text, "maxed + what it takes"),
                               .extra = g.extras});
            continue;
        }
        columns.push_back({.variant = v, .header = column_header(faction_text, label_of_kind(v.kind))});
    }
}

std::vector<int64_t> column_module_types(std::span<const LabColumn> columns) {
    std::vector<int64_t> types;
    for (const LabColumn& c : columns)
        for (const domain::EngineModule& m : c.variant.fit.modules) types.push_back(m.type_id);
    // unique drops only neighbours that are equal, so the sort must come first: 20, 10, 20 becomes
    // 10, 20. One lookup then covers all columns without asking for a type twice.
    std::ranges::sort(types);
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
}

std::vector<domain::PricedType> priced(std::span<const int64_t> types,
                                       const std::unordered_map<int64_t, ItemPrice>& prices) {
    std::vector<domain::PricedType> out;
    for (int64_t t : types) {
        // A type without a price stays in the list with an empty price, so the lab can tell an
        // unknown price from a price of 0. The order of the types is kept.
        auto it = prices.find(t);
        out.push_back({it == prices.end() ? std::nullopt : std::optional(it->second.price), t});
    }
    return out;
}

std::string set_verdict(const LabColumn& c) {
    // The order of the checks matters: a column that doesn't fit says so even when it has extras,
    // and extras are named before the kind is looked at.
    if (!c.variant.fits()) return "<span class=\"bad\">doesn't fit</span>";
    if (c.extra) return "<span class=\"warnc\">fits with extras</span>";
    if (c.variant.kind == VariantKind::MostThatFits) return "<span class=\"warnc\">partly</span>";
    return "<span class=\"good\">fits</span>";
}

std::string set_name(std::string_view header) {
    // A header without a line break, such as the Plain one, gives npos, and substr then keeps the
    // whole text.
    const std::string_view head = header.substr(0, header.find("<br>"));
    std::string name;
    name.reserve(head.size());
    for (size_t at = 0; at < head.size();) {
        // Undoes the escaping of an ampersand that column_header did, since the name also goes
        // into the document: A &amp; B reads A & B again. The 5 is the length of the entity.
        if (head.substr(at).starts_with("&amp;")) {
            name += '&';
            at += 5;
        } else {
            name += head[at++];
        }
    }
    return name;
}

// The headline figures stand in the summary, so the set's rows leave them out.
bool headline_label(std::string_view label) {
    // These prefixes must match the ones render_set asks headline_cell for. A label in one place
    // only would show its figure twice or not at all.
    return label.starts_with("DPS") || label.starts_with("EHP") || label.starts_with("Modules cost") ||
           label.starts_with("Overall");
}

// The first row with the prefix that reaches this column wins; no such row gives an empty figure.
std::string headline_cell(std::span<const LabRow> rows, size_t column, std::string_view prefix) {
    for (const LabRow& r : rows)
        if (r.label.starts_with(prefix) && column < r.cells.size()) return r.cells[column];
    return {};
}

std::string render_set(const domain::FittingData& data, std::span<const LabRow> rows, const LabColumn& c,
                       size_t column, std::string_view pilot) {
    const std::string name = set_name(c.header);
    const domain::Doc doc = lab_use_doc(data, c.variant.fit, name, pilot);
    std::string body;
    for (const LabRow& r : rows) {
        // An empty cell means the row has nothing to say about this column, so the row is left out
        // of this set while other sets may still show it. Labels are escaped below, but cells are
        // put in as ready markup.
        if (headline_label(r.label) || column >= r.cells.size() || r.cells[column].empty()) continue;
        body += fmt::format("<div class=\"fe-row\"><span>{}</span><span>{}</span></div>", html_escape(r.label),
                            r.cells[column]);
    }
    return fmt::format(
        "<details class=\"fe-set\"><summary><span class=\"n\">{}<small>{}</small></span><span><i>DPS</i>{}</span>"
        "<span><i>EHP</i>{}</span><span><i>Cost</i>{}</span><span><i>Overall</i>{}</span><button class=\"btn sm\" "
        "data-doc=\"{}\">Use</button></summary>{}</details>",
        name, set_verdict(c), headline_cell(rows, column, "DPS"), headline_cell(rows, column, "EHP"),
        headline_cell(rows, column, "Modules cost"), headline_cell(rows, column, "Overall"),
        html_escape(boost::json::serialize(domain::serialize_fit_doc(doc))), body);
}

std::string render_fragment(const domain::FittingData& data, std::span<const LabColumn> columns,
                            std::span<const LabRow> rows, const domain::ActivityTexts& activity,
                            std::string_view pilot_name, std::string_view pilot) {
    std::string out = fmt::format(
        "<p class=\"small\">Rated for <b>{}</b> with <b>{}</b>'s skills. Click a set for the details; Use puts it on "
        "your ship (Undo takes it back).</p>",
        html_escape(activity.name), html_escape(pilot_name));
    // The position i picks both the column and its cells in each row.
    for (size_t i = 0; i < columns.size(); ++i) out += render_set(data, rows, columns[i], i, pilot);
    out += fmt::format(
        "\n        <details class=\"fe-about\"><summary>How these are made</summary><p class=\"muted small\"><b>Plain</b>: "
        "this fit with every module and rig on its Tech II version and no Synchronizer. <b>Maxed + rig</b>: the "
        "faction's Synchronizer in the best rig place and every module that has a version of that faction swapped to "
        "the best one; each matching module adds a point to every rig bonus. When that doesn't fit, the cheapest "
        "implants or one fitting module that make it fit are added, else the least useful swaps are backed out. Pick "
        "one faction to also see the same modules without the rig. Overall = the change in what matters for the "
        "activity: {}. Costs are modules and rigs at your trade hub (~ = CCP's average where nobody sells; +? = no "
        "price). Conditions and target aren't counted here.</p></details>",
        activity.weights);
    return out;
}

}  // namespace

std::vector<LabColumn> build_lab_columns(const FittingDataHandle& data, const domain::LabRun& run,
                                         std::string_view faction_text) {
    std::vector<LabColumn> columns;
    // Goes in before the factions are added and so stays outside their ranking.
    columns.push_back({.variant = run.plain, .header = "Plain (Tech II)"});
    if (faction_text == "all") add_all_factions(data, run, columns);
    else add_one_faction(data, run, faction_text, columns);
    return columns;
}

domain::Doc lab_use_doc(const domain::FittingData& data, const EngineFit& fit, std::string_view name,
                        std::string_view pilot) {
    domain::Doc doc = domain::new_fit_doc(fit.ship);
    doc.name = truncate_chars(std::string(name) + " set", kUseNameChars);
    doc.pilot = std::string(pilot);
    for (const domain::EngineModule& m : fit.modules) {
        const std::optional<uint8_t> kind = domain::slot_kind_of_type(data, m.type_id);
        const std::optional<size_t> rack = kind ? domain::rack_of_slot_kind(*kind) : std::nullopt;
        // A module whose type names no slot, or a slot without a rack, has no place in the
        // document and is left out.
        if (!rack) continue;
        // A cloak is stored as online whatever state the engine fit had it in; other modules go
        // through the clamp for their type.
        const bool cloak = domain::type_group_of(data, m.type_id).group_id == domain::kCloakGroupId;
        const uint8_t state = cloak ? domain::kOnline : domain::clamp_module_state(data, m.type_id, m.state);
        doc.racks[*rack].push_back(domain::Fitted{.t = m.type_id, .s = state, .c = m.charge});
    }
    // Each engine drone stands for one unit, so five drones are five additions of 1.
    for (const domain::EngineDrone& d : fit.drones) domain::add_item_quantity(doc.drones, d.type_id, 1, d.in_space);
    // Taken from the variant's fit rather than the edited document, so the implants of that fit
    // are what Use loads.
    doc.implants = fit.implants;
    return doc;
}

Result<std::string> render_lab_variants(const FittingDataHandle& data, const domain::Doc& doc,
                                        const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                        std::string_view activity_text, std::string_view faction_text,
                                        const LabPriceLookup& prices) {
    const EngineFit fit = domain::fit_engine_input(doc, *data, skills);
    const std::vector<int64_t> implants = domain::lookup_type_ids_by_name(*data, domain::kLabImplantNames);
    const std::vector<int64_t> modules = domain::lookup_type_ids_by_name(*data, domain::kLabFittingModuleNames);
    // Implants and modules are priced in one lookup and split again afterwards by their own id
    // lists.
    std::vector<int64_t> candidates = implants;
    candidates.insert(candidates.end(), modules.begin(), modules.end());
    const std::unordered_map<int64_t, ItemPrice> candidate_prices = prices(candidates);

    const domain::LabRun run = TRY(domain::run_item_lab(data, fit, activity_text, faction_text,
                                                        priced(implants, candidate_prices),
                                                        priced(modules, candidate_prices)));
    // Given as a successful result, so the notice is shown as the panel's content and not as an
    // error.
    if (!run.hull_takes_synchronizer) return std::string(kLabNoSynchronizerNotice);

    const std::vector<LabColumn> columns = build_lab_columns(data, run, faction_text);
    const domain::ActivityTexts& activity = domain::activity_texts(run.activity);
    // The second price lookup has to wait until here, because the modules to price are known only
    // once the columns are chosen.
    LabRowInputs inputs{.data = data,
                        .faction_choice = std::string(faction_text),
                        .baseline = run.plain.figures,
                        .prices = prices(column_module_types(columns)),
                        .skills = skills,
                        .pilot_name = std::string(pilot_name),
                        .activity_label = std::string(activity.name)};
    // The rigs come from the plain fit, not from the one in the editor, to match the plain figures
    // used as the baseline.
    for (const domain::EngineModule& m : run.plain_fit.modules)
        if (domain::is_rig_slot_module(*data, m.type_id)) inputs.base_rigs.push_back(m.type_id);
    std::vector<LabRow> rows;
    push_lab_rows(columns, rows, inputs);
    return render_fragment(*data, columns, rows, activity, pilot_name, doc.pilot);
}

Result<std::string> render_lab_variants(const FittingDataHandle& data, const domain::Doc& doc,
                                        const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                        std::string_view activity_text, std::string_view faction_text) {
    // Read once and captured by value, so both price lookups of the run use the same station even
    // if the hub choice changes meanwhile.
    const int64_t station = current_trade_hub().station_id;
    return render_lab_variants(data, doc, skills, pilot_name, activity_text, faction_text,
                               [station](std::span<const int64_t> types) { return lookup_item_prices(station, types); });
}

}  // namespace vantrel::app
