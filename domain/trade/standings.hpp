// Whether a pilot's standings open a mission agent, and which corporation or
// faction is the pilot's best way to the standing an agent level asks for. The
// agent finder calls both, with the three social skill levels and 5.0.
#pragma once
#include "domain/finance/small_trade_rules.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain {

// A raw standing at or below this shuts the agent and its owners.
inline constexpr double kBlockingStanding = -2.0;

inline constexpr std::string_view kNoStandingYetText = "no corporation or faction standing yet";
inline constexpr std::string_view kStandingBlocksText = "standing at or below -2.0 blocks level 4";
inline constexpr std::string_view kLevelFiveShortText = "level 5 still short";

struct StandingVerdict {
    double best_standing = 0;   // the highest effective standing
    std::string source;         // "agent", "corporation" or "faction"
    bool eligible = false;
    bool blocked = false;
    bool operator==(const StandingVerdict&) const = default;
};

// Over the standings present, in the order agent, corporation, faction; the
// criminal flag raises all three through Criminal Connections. Nothing when the
// pilot has none of them.
std::optional<StandingVerdict> agent_standing_verdict(std::optional<double> agent, std::optional<double> corporation,
                                                      std::optional<double> faction, bool criminal,
                                                      const StandingSkills& skills, double required);

struct StandingRoute {
    std::string name;      // the chosen entry; empty when none was
    std::string text;      // the one line that explains it
    double effective = 0;  // the chosen entry's effective standing at the pilot's level
    bool ok = false;       // the required standing is reached now
    bool operator==(const StandingRoute&) const = default;
};

// The entry reached now with the best standing; else the one that needs the
// fewest levels of training; else the one that comes closest at level 5.
StandingRoute effective_standing(std::span<const StandingEntry> entries, const StandingSkills& skills,
                                 double required);

}  // namespace vantrel::domain
