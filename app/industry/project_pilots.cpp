/*
 * Collects the pilots able to make the plan's made steps into a map by name, then renders that map
 * as rows. Slot numbers come from the context, while the count of jobs being built comes from the
 * project itself.
 */
#include "app/industry/project_pilots.hpp"

#include <algorithm>
#include <unordered_map>

namespace vantrel::app {
namespace {

// Falls back to one slot when there is no scan or the character is not among the context's pilots.
int64_t total_slots(const ProjectContext& ctx, int64_t character_id) {
    if (!ctx.scan) return 1;
    const auto it = std::ranges::find(ctx.pilots, character_id, [](const ContextPilot& p) { return p.scan->character_id; });
    return it == ctx.pilots.end() ? 1 : context_pilot_slots(ctx, *it);
}

}  // namespace

std::map<std::string, PilotSlots> project_pilot_slots(const ProjectContext& ctx, const domain::BuildPlan& plan,
                                                      const domain::Project& project) {
    // Counted once: every made step asks again for the same pilots.
    std::unordered_map<int64_t, int64_t> building;
    for (const domain::Job& j : project.jobs)
        if (j.status == domain::ProjectStatus::building) ++building[j.pilot];
    std::map<std::string, PilotSlots> out;
    for (const domain::PlanStep& step : plan.steps) {
        if (!step.make) continue;
        for (const CapablePilot& p : capable_pilots(ctx, step.type_id)) {
            const auto on = building.find(p.character_id);
            // A pilot found again for a later step replaces the earlier entry, so nothing is added
            // up twice. Pilots without a building job get 0.
            out.insert_or_assign(p.name, PilotSlots{p.free_slots, total_slots(ctx, p.character_id),
                                                    on == building.end() ? 0 : on->second});
        }
    }
    return out;
}

std::string render_project_pilots(const ProjectContext& ctx, const domain::BuildPlan& plan,
                                  const domain::Project& project) {
    const auto pilots = project_pilot_slots(ctx, plan, project);
    if (pilots.empty()) return std::string(kNobodyCanBuildText);
    std::string out;
    industry_slot_rows(out, pilots);
    return out;
}

}  // namespace vantrel::app
