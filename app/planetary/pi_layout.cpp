/*
 * Turns one chain into numbered setup steps and an SVG drawing, both read from the layout in the
 * chain's figures. The text helpers return plain text, and escaping happens once, when a step
 * becomes a list item or a label enters the drawing. The diagram first groups factories by tier,
 * then gets its sizes from the domain rules, and finally draws from left to right, where the right
 * edges of one column become the route starts of the next.
 */
#include "app/planetary/pi_layout.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "base/utf8.hpp"
#include "domain/planetary/pi_layout_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <map>
#include <numbers>

namespace vantrel::app {

namespace {

// Takes eight numbers: start point, two control points and end point of a cubic curve. The marker
// id has to match the one defined in the SVG's defs, or the arrowheads vanish. The ~ delimiter is
// needed because the text itself contains a parenthesis followed by a quote.
constexpr std::string_view kRoutePath =
    R"~(<path d="M{} {} C{} {}, {} {}, {} {}" class="pi-route" marker-end="url(#pi-arrow)"/>)~";

// Diagram labels have room for about 22 characters.
std::string diagram_name(std::string_view name) {
    // Equal byte sizes mean that truncation removed nothing. A name of 22 characters stays whole,
    // while one of 23 keeps 21 and gains an ellipsis, which makes 22 again. Cutting comes before
    // escaping so that an entity is never split.
    if (truncate_chars(name, 22).size() == name.size()) return html_escape(name);
    return html_escape(truncate_chars(name, 21) + "\u2026");
}

// One factory slot as drawn. The rate is units an hour for all factories of the slot together, not
// for one.
struct FactoryBox {
    std::string name;
    uint32_t count = 0;
    double rate = 0;
};

std::string whole_days(double days) { return fmt::format("{:.0f}", days); }

}  // namespace

std::string pi_heads_text(const domain::NamesById& names, int64_t type_id, uint32_t heads) {
    return fmt::format("{} ({} heads)", name_or_id(names, type_id), heads);
}

std::string pi_qty_name(const domain::NamesById& names, int64_t type_id, int64_t quantity) {
    return fmt::format("{} {}", quantity, name_or_id(names, type_id));
}

std::string pi_qty_times_name(const domain::NamesById& names, int64_t type_id, int64_t quantity) {
    // Unlike pi_qty_name, a missing name doesn't fall back to the id here.
    const auto found = names.find(type_id);
    // The view points into the string held by the names map, so nothing is copied and it stays
    // valid for the format call.
    return fmt::format("{} \u00d7 {}", quantity, found == names.end() ? std::string_view() : found->second);
}

std::vector<std::string> factory_schematics_list(std::span<const domain::FactorySlot> slots, const PiReport& report) {
    std::vector<std::string> out;
    for (const domain::FactorySlot& slot : slots) {
        const auto found = report.schematics.find(slot.schematic_id);
        // Unknown schematics are skipped, so the result can be shorter than the slots and its
        // indexes needn't match theirs.
        if (found == report.schematics.end()) continue;
        out.push_back(fmt::format("{} \u00d7 {}", slot.count, found->second.name));
    }
    return out;
}

std::string steps_list_html(std::span<const std::string> steps) {
    std::string out;
    for (const std::string& s : steps) out += fmt::format("<li>{}</li>", html_escape(s));
    return out;
}

std::string pi_setup_steps_html(const ChainCandidate& chain, const PiReport& report, const PiSettings& settings) {
    const domain::ColonyLayout& layout = chain.option.figures.layout;
    std::vector<std::string> resources, heads;
    // Both lists are filled in one pass, so the scan step and the extractor step name the
    // resources in the same order.
    for (const domain::ExtractorSlot& e : layout.extractors) {
        resources.push_back(name_or_id(report.type_names, e.type_id));
        heads.push_back(pi_heads_text(report.type_names, e.type_id, e.heads));
    }
    const std::string visit = format_decimal(settings.visit_days, 0);
    // A product without a volume counts as 0 m³, which makes the daily volume 0 and passes a zero
    // volume to launchpad_days.
    const double volume = chain.option.volume.value_or(0);
    const double m3_a_day = chain.option.units_a_day * volume;
    // The order here is the numbering the reader sees, because the list is an ordered one and
    // carries no numbers of its own.
    const std::vector<std::string> steps = {
        fmt::format("Plant the command center and upgrade it to level {}.", report.command_center_level),
        fmt::format("Scan the planet for {} and put the launchpad where their hotspots meet.",
                    fmt::join(resources, " and ")),
        fmt::format("Place one extractor control unit per resource right next to the launchpad and drag its heads "
                    "out onto the hotspots: {}. Links cost power grid and CPU per km, heads cost the same wherever "
                    "they sit, so this keeps every link a few km long. Run each program for {} days and route the "
                    "output to the launchpad.",
                    fmt::join(heads, ", "), visit),
        fmt::format("Build the factories touching the launchpad, each with its own short link to it (a star, no "
                    "chains), and set their schematics: {}.",
                    fmt::join(factory_schematics_list(layout.factories, report), ", ")),
        std::string(kPiRoutesStep),
        fmt::format("Every {} days: restart the extractors. You can do it remotely from the colony screen (Remote "
                    "Sensing sets the range), no trip needed.",
                    visit),
        fmt::format("Export whenever you want the ISK: the launchpad holds about {} days of {} ({} m\u00b3 a day), so "
                    "a trip once a month is plenty.",
                    whole_days(domain::launchpad_days(chain.option.units_a_day, volume)), chain.option.name,
                    format_decimal(m3_a_day, 1)),
    };
    return fmt::format(R"(<ol class="pi-steps">{}</ol>)", steps_list_html(steps));
}

std::string render_pi_diagram_svg(const ChainCandidate& chain, const PiReport& report) {
    const domain::ColonyLayout& layout = chain.option.figures.layout;
    // The map is sorted by tier, so columns come out from the lowest tier to the highest. Within a
    // column the boxes keep slot order.
    std::map<unsigned, std::vector<FactoryBox>> columns;
    for (const domain::FactorySlot& slot : layout.factories) {
        const auto found = report.schematics.find(slot.schematic_id);
        if (found == report.schematics.end()) continue;
        const domain::PiSchematic& s = found->second;
        const auto tier = report.schematic_tiers.find(slot.schematic_id);
        // A recipe without a cycle time makes nothing an hour rather than infinitely much.
        const double rate = s.cycle > 0 ? static_cast<double>(s.output_qty) * slot.count * 3600 / s.cycle : 0;
        // A schematic without a known tier lands in column 1 instead of being dropped. As an
        // example of the rate, 3 factories making 5 units per 3600-second cycle give 5 * 3 * 3600
        // / 3600 = 15 an hour.
        columns[tier == report.schematic_tiers.end() ? 1u : tier->second].push_back({s.name, slot.count, rate});
    }
    size_t longest = 0;
    // The fullest column goes into the size calculation along with the number of extractors, so
    // the height can allow for both.
    for (const auto& [tier, boxes] : columns) longest = std::max(longest, boxes.size());
    const size_t extractor_count = layout.extractors.size();
    const domain::DiagramSizes size = domain::diagram_sizes(columns.size(), extractor_count, longest);
    const double mid = size.middle;

    // Kept apart because SVG paints in document order: routes are written out first, so the boxes
    // and labels lie on top of them.
    std::string routes, nodes;
    nodes += R"(<text x="20" y="30" class="pi-h">Extractors</text>)";
    const double per_head = chain.units_per_head;
    for (size_t k = 0; k < extractor_count; ++k) {
        const domain::ExtractorSlot& e = layout.extractors[k];
        const double y = domain::diagram_item_y(size, extractor_count, k);
        nodes += fmt::format(R"(<circle cx="42" cy="{}" r="10" class="pi-ecu"/>)", y);
        for (uint32_t i = 0; i < e.heads; ++i) {
            // Spreads the heads evenly on a circle of radius 20 around the extractor. With 4 heads
            // they sit at 0, 90, 180 and 270 degrees, the first at x = 62. With no heads the loop
            // doesn't run, so nothing is divided by zero.
            const double a = i * 2 * std::numbers::pi / e.heads;
            nodes += fmt::format(R"(<circle cx="{:.1f}" cy="{:.1f}" r="3" class="pi-head"/>)", 42 + 20 * std::cos(a),
                                 y + 20 * std::sin(a));
        }
        nodes += fmt::format(
            R"(<text x="72" y="{}" class="pi-t">{}</text><text x="72" y="{}" class="pi-s">{} heads · {}/h</text>)",
            y - 2, diagram_name(name_or_id(report.type_names, e.type_id)), y + 11, e.heads,
            format_decimal(e.heads * per_head, 0));
        // All extractor routes meet at x = 168, just short of the launchpad's left edge at 170.
        routes += fmt::format(kRoutePath, 160, y, 165, y, 150, mid, 168, mid);
    }
    nodes += fmt::format(
        R"(<text x="170" y="30" class="pi-h">Launchpad</text><rect x="170" y="{}" width="110" height="44" rx="6" class="pi-pad"/>)"
        R"(<text x="180" y="{}" class="pi-t">Launchpad</text><text x="180" y="{}" class="pi-s">buffer + export</text>)",
        mid - 22, mid - 3, mid + 12);

    // The first column is fed from the launchpad's right edge, 170 + 110 = 280. This list is never
    // empty: without columns it keeps this point, and each column that exists has at least one
    // box. The front() call below relies on that.
    std::vector<std::pair<double, double>> sources = {{280, mid}};
    size_t t = 0;
    for (const auto& [tier, boxes] : columns) {
        // Uses the column's position, not its tier number, so a tier without factories leaves no
        // gap.
        const double x0 = static_cast<double>(t + 1) * domain::kDiagramColumnWidth + 170;
        nodes += fmt::format(R"(<text x="{}" y="30" class="pi-h">{}</text>)", x0, domain::diagram_tier_label(tier));
        std::vector<std::pair<double, double>> next;
        for (size_t j = 0; j < boxes.size(); ++j) {
            const FactoryBox& b = boxes[j];
            const double y = domain::diagram_item_y(size, boxes.size(), j);
            nodes += fmt::format(
                R"(<rect x="{}" y="{}" width="128" height="44" rx="4" class="pi-fac t{}"/>)"
                R"(<text x="{}" y="{}" class="pi-t">{} × {}</text><text x="{}" y="{}" class="pi-s">{}/h</text>)",
                x0, y - 22, tier, x0 + 8, y - 3, b.count, diagram_name(b.name), x0 + 8, y + 12,
                format_decimal(b.rate, 1));
            // Joins the box to every source of the previous stage without looking at recipe
            // inputs: 2 boxes after 3 sources draw 6 curves.
            for (const auto& [sx, sy] : sources) routes += fmt::format(kRoutePath, sx, sy, sx + 18, sy, x0 - 18, y, x0 - 2, y);
            next.emplace_back(x0 + 128, y);
        }
        // Replaced only when the column is complete. Doing it earlier would link boxes of the same
        // tier to each other.
        sources = std::move(next);
        ++t;
    }
    // The output route starts at the first box of the last column, drops to 26 above the bottom
    // edge, runs left to x = 225, the launchpad's centre, and climbs to just under its lower edge
    // at mid + 22.
    const auto [sx, sy] = sources.front();
    const double bottom = size.height - 26;
    routes += fmt::format(
        R"~(<path d="M{} {} C{} {}, {} {}, {} {} L{} {} L{} {}" class="pi-route out" marker-end="url(#pi-arrow)"/>)~"
        R"(<text x="{}" y="{}" class="pi-s">{} {}/h back to the launchpad, export at the customs office</text>)",
        sx, sy, sx + 12, sy, sx + 12, bottom, sx - 30, bottom, 225, bottom, 225, mid + 24, 240, size.height - 32,
        html_escape(chain.option.name), format_decimal(layout.rate, 2));
    return fmt::format(
        R"(<svg class="pi-diagram" viewBox="0 0 {} {}" width="{}" height="{}" role="img" aria-label="Planet layout">)"
        R"~(<defs><marker id="pi-arrow" viewBox="0 0 8 8" refX="7" refY="4" markerWidth="7" markerHeight="7" orient="auto">)~"
        R"(<path d="M0 0 L8 4 L0 8 z" class="pi-tip"/></marker></defs>{}{}</svg>)",
        size.width, size.height, size.width, size.height, routes, nodes);
}

}  // namespace vantrel::app
