// Whose skills a fit is worked out for: the fit document's pilot choice (the
// preset pilot with every skill at V, or a signed-in character by id) turned
// into the name shown and the trained skill levels, read from ESI and kept
// for ten minutes in one process-wide cache, so a burst of edits reads a
// pilot's skills once. Every fit editor route, the scene evaluation's boosting
// ships, the part browser, the upgrades tab, the lab and the fit finder call
// cached_pilot_skills.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kAllSkillsPilot = "all5";
inline constexpr std::string_view kAllSkillsPilotName = "All skills V";
inline constexpr std::string_view kPickAPilotText = "Pick a pilot.";
// An entry is served while its age in whole seconds is at most this.
inline constexpr double kPilotSkillsFreshSeconds = 599;

struct PilotSkills {
    std::string name;                     // shown for the pilot
    std::map<int64_t, int32_t> skills;    // skill type id -> trained level; absent is 0
    bool operator==(const PilotSkills&) const = default;
};

// Loads afresh. The empty text and "all5" are the preset pilot (every skill of
// the fitting data at V; none without fitting data); a signed decimal number is
// that character, named as in the characters file (else by the number) and
// read from ESI; anything else is kPickAPilotText. The client builder's text,
// or "Couldn't read {name}'s skills: {ESI's text}", when the read fails.
Result<PilotSkills> skills_for_pilot(std::string_view choice);

// Served from the cache, keyed by the exact choice text, while fresh and not
// empty; else skills_for_pilot, stored on success. One lock is held across the
// look-up and the load, the ESI read included, so pilots load one at a time
// and a request waits while another pilot's skills are read. A failure is
// never stored and never answered from an older entry.
Result<PilotSkills> cached_pilot_skills(std::string_view choice);

// Tests: forgets every entry.
void reset_pilot_skills_for_tests();

}  // namespace vantrel::app
