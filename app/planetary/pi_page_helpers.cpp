/*
 * Small lookups over the report and settings: they classify a system, reshape a pilot's chains
 * into plan candidates, and make name and count texts. An id that isn't found gives an empty list
 * or the id as text, not an error.
 */
#include "app/planetary/pi_page_helpers.hpp"

#include "app/pagekit/format.hpp"
#include "domain/planetary/planet_chain_rows.hpp"

#include <fmt/format.h>

namespace vantrel::app {

// Any system outside the factory set counts, including one that has no setting at all.
bool is_chain_system(const PiSettings& settings, std::string_view name) {
    return !is_factory_system(settings, lower_name(name));
}

std::vector<domain::PlanCandidate> plan_candidates_for(const PiReport& report, int64_t pilot, int64_t planet) {
    std::vector<domain::PlanCandidate> out;
    // Candidates are stored under the pilot's row key and the planet, so the character id must
    // first be turned into that key. The first matching pilot wins.
    const PiPilot* row = nullptr;
    for (const PiPilot& p : report.pilots) {
        if (p.character_id == pilot) {
            row = &p;
            break;
        }
    }
    if (!row) return out;
    const auto found = report.plan_candidates.find({row->key, planet});
    if (found == report.plan_candidates.end()) return out;
    out.reserve(found->second.size());
    for (const ChainCandidate& c : found->second) {
        domain::PlanCandidate candidate;
        for (const auto& f : c.option.figures.layout.factories) candidate.row.factories.emplace_back(f.schematic_id, f.count);
        for (const auto& e : c.option.figures.layout.extractors) candidate.row.extractors.emplace_back(e.type_id, e.heads);
        // Carries the character id the caller passed in, not the row key used for the lookup.
        candidate.row.pilot = pilot;
        candidate.row.planet = planet;
        candidate.row.product = c.option.type_id;
        candidate.row.daily_output = c.option.units_a_day;
        candidate.value_a_day = domain::chain_row_net(c);
        out.push_back(std::move(candidate));
    }
    return out;
}

std::string pi_schematic_name(const PiReport& report, int64_t id) {
    const auto found = report.schematics.find(id);
    return found == report.schematics.end() ? std::to_string(id) : found->second.name;
}

std::string count_cell(std::string_view css_class, uint64_t count, std::string_view name) {
    // Zero gives an empty cell instead of "0 name". The name is escaped but the class is not, so
    // pass a plain class name.
    if (count == 0) return {};
    return fmt::format("<b class=\"{}\">{}</b> {}", css_class, count, html_escape(name));
}

}  // namespace vantrel::app
