/*
 * Judges raw standings against a required value, using the effective standing that the pilot's
 * skills give. One path answers whether an agent is open, taking the best of up to three standings
 * unless a raw one blocks. The other picks one entry to recommend and words the advice, trying
 * entries that are good enough now, then those that training can lift, then the closest miss.
 */
#include "domain/trade/standings.hpp"

#include <fmt/format.h>

#include <array>
#include <compare>
#include <vector>

namespace vantrel::domain {
namespace {

std::string_view skill_name(const StandingEntry& e) {
    // The sign is tested first, so a criminal entry with a negative standing still names
    // Diplomacy.
    if (e.standing < 0) return "Diplomacy";
    return e.criminal ? "Criminal Connections" : "Connections";
}

// Tries levels 0 to 5 and stops at the first that suffices; 5 also comes back when even that falls
// short, so callers must already know the goal is reachable.
int32_t levels_needed(double standing, double required) {
    int32_t level = 0;
    while (level < 5 && effective_standing_at(standing, level) < required) ++level;
    return level;
}

StandingRoute named_route(const StandingEntry& e, const StandingSkills& skills, double required, bool ok) {
    return {e.name,
            fmt::format("{} {} reaches {:.1f} with {}", skill_name(e), levels_needed(e.standing, required), required,
                        e.name),
            current_effective_standing(e, skills), ok};
}

}  // namespace

std::optional<StandingVerdict> agent_standing_verdict(std::optional<double> agent, std::optional<double> corporation,
                                                      std::optional<double> faction, bool criminal,
                                                      const StandingSkills& skills, double required) {
    const std::array<std::pair<std::optional<double>, std::string_view>, 3> present = {
        {{agent, "agent"}, {corporation, "corporation"}, {faction, "faction"}}};
    std::optional<StandingVerdict> out;
    for (const auto& [standing, source] : present) {
        if (!standing) continue;
        const double effective = current_effective_standing({{}, *standing, criminal}, skills);
        // Only a strictly greater standing replaces the best, so on a tie the earlier source
        // stays.
        if (!out) out = StandingVerdict{effective, std::string(source)};
        else if (std::strong_order(effective, out->best_standing) == std::strong_ordering::greater)
            out->best_standing = effective, out->source = source;
        // Tests the raw standing, which skills do not change; exactly -2.0 blocks.
        if (*standing <= kBlockingStanding) out->blocked = true;
    }
    // Waits for the whole loop because one blocking standing overrules the best: an effective 6.0
    // from the agent does not help against a raw faction standing of -2.0.
    if (out) out->eligible = out->best_standing >= required && !out->blocked;
    return out;
}

StandingRoute effective_standing(std::span<const StandingEntry> entries, const StandingSkills& skills,
                                 double required) {
    if (entries.empty()) return {"", std::string(kNoStandingYetText), 0, false};
    std::vector<StandingEntry> usable, reached;
    for (const auto& e : entries)
        if (e.standing > kBlockingStanding) usable.push_back(e);
    // Past this check `usable` has at least one entry, which the last fallback needs for its
    // front().
    if (usable.empty()) return {"", std::string(kStandingBlocksText), 0, false};
    for (const auto& e : usable)
        if (current_effective_standing(e, skills) >= required) reached.push_back(e);
    if (!reached.empty()) return named_route(standing_order_current(reached, skills).front(), skills, required, true);
    // An empty result means that no usable entry gets there by training.
    if (auto trained = standing_order_levels_needed(usable, skills, required); !trained.empty())
        return named_route(trained.front(), skills, required, false);
    const StandingEntry best = standing_order_best_possible(usable).front();
    return {best.name, std::string(kLevelFiveShortText), current_effective_standing(best, skills), false};
}

}  // namespace vantrel::domain
