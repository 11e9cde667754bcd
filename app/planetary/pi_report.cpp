/*
 * Small calculations over a planetary report: which planet should feed a chain next, how many
 * colonies a factory assignment leaves its pilot, the names templates are filed under, and the
 * customs level to figure with. The functions keep no state of their own. Only pick_feeding_planet
 * changes its arguments: it records its pick in the caller's two collections, so the order of
 * calls affects later picks.
 */
#include "app/planetary/pi_report.hpp"

#include "domain/planetary/pi_layout_rules.hpp"

#include <fmt/format.h>

#include <string_view>

namespace vantrel::app {

std::optional<size_t> pick_feeding_planet(std::span<const PiPlanet> planets, size_t system_index,
                                          std::string_view planet_type, std::set<size_t>& used,
                                          std::map<size_t, int64_t>& use_counts) {
    std::optional<size_t> best;
    int64_t best_uses = 0;
    for (size_t i = 0; i < planets.size(); ++i) {
        const PiPlanet& p = planets[i];
        if (p.system_index != system_index || p.planet_type != planet_type || used.contains(i)) continue;
        const auto it = use_counts.find(i);
        const int64_t uses = it == use_counts.end() ? 0 : it->second;
        // Only strictly fewer uses replace the pick, so equals keep the lowest index: uses of 2, 1
        // and 1 give the second planet.
        if (!best || uses < best_uses) {
            best = i;
            best_uses = uses;
        }
    }
    // Without a match both collections stay unchanged. An entry in used rules a planet out of
    // later picks, while use_counts only ranks it.
    if (best) {
        used.insert(*best);
        ++use_counts[*best];
    }
    return best;
}

std::map<size_t, FreeColonies> factory_free_colonies(std::span<const PiFactoryAssignment> assignments,
                                                     std::span<const PiPilot> pilots) {
    std::map<size_t, FreeColonies> out;
    for (const PiFactoryAssignment& a : assignments) {
        FreeColonies entry;
        // A set, so a planet that is both factory and feeder takes one colony. With a limit of 6
        // and four distinct planets, 2 stay free; a pilot index outside the list counts as limit 0
        // and leaves 0.
        entry.occupied.insert(a.factory_planet_id);
        entry.occupied.insert(a.extraction_planet_ids.begin(), a.extraction_planet_ids.end());
        const int64_t limit = a.pilot_index < pilots.size() ? pilots[a.pilot_index].colony_limit : 0;
        const auto used = static_cast<int64_t>(entry.occupied.size());
        entry.free = limit > used ? limit - used : 0;
        out[a.pilot_index] = std::move(entry);
    }
    return out;
}

std::string pi_type_name(const domain::NamesById& names, int64_t id) {
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
}

// The chain must belong to this report, since its indexes point into the report's pilots and
// planets. The level is the pilot's own, not the report's command_center_level.
ChainTemplateNames planned_chain_template_names(const PlannedChain& chain, const PiReport& report) {
    const int64_t level = report.pilots[chain.pilot_index].command_center_level;
    const PiPlanet& factory = report.planets[chain.factory_planet];
    std::vector<std::string> parts;
    for (const domain::InputFlow& f : chain.value.plan.inputs) parts.push_back(pi_type_name(report.type_names, f.type_id));
    ChainTemplateNames out;
    // A chain without inputs has no parts to list, so it gets the bare label, which leaves out the
    // planet as well.
    out.factory = parts.empty() ? domain::bare_factory_template_label(chain.value.name, level)
                                : domain::factory_template_label(factory.name, factory.planet_type, chain.value.name,
                                                                 level, parts);
    for (const FeederRow& f : chain.feeders) {
        const PiPlanet& planet = report.planets[f.planet_index];
        const std::string text = fmt::format("{} {} - {} for {}", domain::planet_system_prefix(planet.name),
                                             planet.planet_type, f.product_name, chain.value.name);
        out.feeders.push_back(domain::extraction_template_label(text, level, f.heads));
    }
    return out;
}

int64_t report_customs_level(const PiReport& report) {
    std::vector<domain::PilotSkills> skills;
    // Pilots are passed on unfiltered; leaving some out is up to best_customs_level.
    for (const PiPilot& p : report.pilots) skills.push_back({p.command_center_level, p.colony_limit, p.customs_level});
    return domain::best_customs_level(skills);
}

}  // namespace vantrel::app
