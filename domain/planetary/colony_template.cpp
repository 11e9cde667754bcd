/*
 * Turns a colony plan into template JSON by numbering the pins and then wiring links and routes by
 * those numbers. The launchpad is pin 1, the extractors follow from 2 and the factories come after
 * them, so factory_pins has to settle the build order before any factory position, link or route
 * is written. Goods pass between factories by way of the launchpad: a product is routed to pin 1
 * and from there to its consumers. Pin order, link range and first factory number must stay in
 * step, or routes name the wrong pins.
 */
#include "domain/planetary/colony_template.hpp"

#include "base/json_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace vantrel::domain {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kCircleRadius = 0.012;
// write_colony_template spells the launchpad's own position as the literals 1.5708 and 3.0, so a
// change to either constant has to be made there too, or the circle is no longer centred on the
// launchpad.
constexpr double kLaunchpadLatitude = 1.5708;
constexpr double kLaunchpadLongitude = 3.0;

// A schematic without a tier counts as tier 1, which agrees with facility_for building it as a
// basic facility.
uint8_t tier_of(const TierBySchematic& tiers, int64_t schematic) {
    auto it = tiers.find(schematic);
    return it != tiers.end() ? it->second : uint8_t{1};
}

int64_t facility_for(const PinTypes& s, const TierBySchematic& tiers, int64_t schematic) {
    auto it = tiers.find(schematic);
    if (it == tiers.end() || it->second == 1) return s.basic_facility;
    if (it->second == 4) return s.high_tech_plant.value_or(s.advanced_facility);
    return s.advanced_facility;
}

// Factory pins in build order: tier by tier, within a tier those consuming what was
// placed earliest first, so extracted resources feed before lower-tier products.
std::vector<const PiSchematic*> factory_pins(const ColonyTemplatePlan& plan, const SchematicsById& schematics,
                                             const TierBySchematic& tiers) {
    // Types in the order they become available: extracted materials first, then the products of
    // each finished tier. A position in this list is the sort key below.
    std::vector<int64_t> placed;
    for (const auto& e : plan.extractors) placed.push_back(static_cast<int64_t>(e.type_id));
    std::set<uint8_t> tier_set;
    for (const auto& f : plan.factories) tier_set.insert(tier_of(tiers, static_cast<int64_t>(f.schematic_id)));

    std::vector<const PiSchematic*> pins;
    for (uint8_t tier : tier_set) {
        struct Entry {
            size_t first;   // SIZE_MAX when no input was placed
            const PiSchematic* s;
            uint32_t count;
        };
        std::vector<Entry> entries;
        for (const auto& f : plan.factories) {
            const auto id = static_cast<int64_t>(f.schematic_id);
            if (tier_of(tiers, id) != tier) continue;
            auto it = schematics.find(id);
            if (it == schematics.end()) continue;
            // Worked out before this tier's own products join `placed`, so only extractors and
            // lower tiers count. With extractors for types 10 and 20, a recipe using only 20 gets
            // 1, while one using both gets 0 and goes ahead of it.
            size_t first = SIZE_MAX;
            for (const auto& [type, qty] : it->second.inputs) {
                auto pos = std::find(placed.begin(), placed.end(), type);
                if (pos != placed.end()) first = std::min(first, static_cast<size_t>(pos - placed.begin()));
            }
            entries.push_back({first, &it->second, f.count});
        }
        // The id settles ties, including those among recipes with no placed input, which share
        // SIZE_MAX and end the tier.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::pair(a.first, a.s->id) < std::pair(b.first, b.s->id);
        });
        for (const Entry& e : entries) {
            placed.push_back(e.s->output_id);
            // A count of 3 becomes three adjacent pins sharing one pointer into `schematics`, so
            // that map must outlive the returned list.
            pins.insert(pins.end(), e.count, e.s);
        }
    }
    return pins;
}

std::string route_json(uint64_t from, uint64_t to, int64_t quantity, int64_t type) {
    return fmt::format(R"({{"P": [{}, {}], "Q": {}, "T": {}}})", from, to, quantity, type);
}

// Inputs made nowhere on the planet come from the launchpad; each product goes back to
// it and on to every factory consuming it, each (pin, type) pair routed once.
std::vector<std::string> routes_json(std::span<const PiSchematic* const> pins, uint64_t first_pin) {
    std::set<int64_t> outputs, outside;
    for (const PiSchematic* s : pins) outputs.insert(s->output_id);
    for (const PiSchematic* s : pins)
        for (const auto& [type, qty] : s->inputs)
            if (!outputs.contains(type)) outside.insert(type);

    // Remembers which pin is already supplied with which type. If pins 4 and 5 both make a product
    // that pin 6 takes, both send it to pin 1, but pin 6 gets a single route from there.
    std::set<std::pair<uint64_t, int64_t>> routed;
    std::vector<std::string> out;
    for (size_t j = 0; j < pins.size(); ++j) {
        const uint64_t pin = first_pin + j;
        const PiSchematic& s = *pins[j];
        for (const auto& [type, qty] : s.inputs)
            if (outside.contains(type) && routed.emplace(pin, type).second) out.push_back(route_json(1, pin, qty, type));
        out.push_back(route_json(pin, 1, s.output_qty, s.output_id));
        for (size_t u = 0; u < pins.size(); ++u) {
            const uint64_t consumer = first_pin + u;
            for (const auto& [type, qty] : pins[u]->inputs)
                if (type == s.output_id && routed.emplace(consumer, type).second)
                    out.push_back(route_json(1, consumer, qty, type));
        }
    }
    return out;
}

std::string quoted_comment(std::string_view comment) {
    // Whatever json_quote throws, the result is an empty JSON string, so a text that cannot be
    // quoted costs the comment and not the whole template.
    try {
        return json_quote(comment);
    } catch (...) {
        return "\"\"";
    }
}

}  // namespace

std::string template_coordinate_text(double value) {
    std::string text = fmt::format("{:.5f}", value);
    // 3.01200 is cut to 3.012, while 3.00000 is cut to "3." and gets one zero back. NaN and
    // infinity print without a point and pass unchanged.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.push_back('0');
    }
    return text;
}

std::string template_pin_json(size_t pins, double radius, uint32_t heads, size_t index, int64_t product,
                              int64_t structure) {
    // Counting zero pins as one avoids a division by 0. With 4 pins and a radius of 0.012, index 0
    // lies at 1.5708, 3.012 and index 1, a quarter turn on, at 1.5828, 3.0.
    const double n = static_cast<double>(pins == 0 ? 1 : pins);
    const double angle = kTwoPi * static_cast<double>(index) / n;
    return fmt::format(R"({{"H": {}, "La": {}, "Lo": {}, "S": {}, "T": {}}})", heads,
                       template_coordinate_text(kLaunchpadLatitude + radius * std::sin(angle)),
                       template_coordinate_text(kLaunchpadLongitude + radius * std::cos(angle)), product, structure);
}

std::string template_links_json(uint64_t first, uint64_t last) {
    std::string out;
    if (last < first) return out;
    // Leaving on equality instead of testing pin <= last ends the loop even when last is the
    // largest uint64_t, where ++pin would wrap to 0.
    for (uint64_t pin = first;; ++pin) {
        if (pin != first) out += ", ";
        out += fmt::format(R"({{"D": {}, "Lv": 0, "S": 1}})", pin);
        if (pin == last) break;
    }
    return out;
}

ColonyTemplatePlan factory_planet_plan(const FactoryPlan& plan) {
    ColonyTemplatePlan out;
    for (const FactorySlot& f : plan.factory.factories)
        out.factories.push_back({static_cast<uint64_t>(f.schematic_id), f.count});
    return out;
}

std::string write_colony_template(std::string_view comment, int64_t planet_type_id, uint64_t command_center_level,
                                  const PinTypes& structures, const ColonyTemplatePlan& plan,
                                  const SchematicsById& schematics, const TierBySchematic& tiers) {
    const std::vector<const PiSchematic*> factories = factory_pins(plan, schematics, tiers);
    const size_t extractors = plan.extractors.size();
    // Counted from the resolved factories and not from the plan, so recipes left out leave no gap
    // in the circle or the numbering. With 2 extractors and 3 factories this is 5: the factories
    // are pins 4 to 6 and the links run from 2 to 6.
    const size_t placed = extractors + factories.size();

    std::string pins = fmt::format(R"({{"H": 0, "La": 1.5708, "Lo": 3.0, "S": null, "T": {}}})", structures.launchpad);
    for (size_t i = 0; i < extractors; ++i) {
        const auto& e = plan.extractors[i];
        pins += ", ";
        pins += template_pin_json(placed, kCircleRadius, e.heads, i, static_cast<int64_t>(e.type_id),
                                  structures.extractor_control_unit);
    }
    for (size_t j = 0; j < factories.size(); ++j) {
        pins += ", ";
        // The index carries on after the extractors, so both kinds share one evenly spaced circle.
        pins += template_pin_json(placed, kCircleRadius, 0, extractors + j, factories[j]->output_id,
                                  facility_for(structures, tiers, factories[j]->id));
    }
    const std::vector<std::string> routes = routes_json(factories, extractors + 2);
    return fmt::format(R"({{"CmdCtrLv": {}, "Cmt": {}, "Diam": 6000.0, "L": [{}], "P": [{}], "Pln": {}, "R": [{}]}})",
                       command_center_level, quoted_comment(comment), template_links_json(2, placed + 1), pins,
                       planet_type_id, fmt::join(routes, ", "));
}

}  // namespace vantrel::domain
