// Skills as the fit editor's panels word them: one line per skill a fit needs
// (the points still to train from the level trained now), those lines as
// "<b>Skill V</b> (now III)", implants as "implant {name}", and the training
// estimate "{P} skill points, about 3 hours at this pilot's attributes
// (Omega)", which reads the pilot's attributes from ESI. The racks panel's
// overload help and lacking skills and the lab's rows use these.
#pragma once
#include "domain/fitting/fitting_data.hpp"
#include "domain/fitting/overload_help.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// A skill line is one training step: the skill, the points still to train,
// the level trained now and the level needed.
using SkillLine = domain::TrainingStep;

// In ascending skill id, one line per needed skill, from the pilot's level (0
// when untrained) to the needed one.
std::vector<SkillLine> skill_lines(const domain::FittingData& data, const std::map<int64_t, int32_t>& needed,
                                   const std::map<int64_t, int32_t>& current);

// "0", "I" ... "V"; below 0 as "0", above 5 as "V".
std::string_view roman_level(int64_t level);

// Per line "<b>{skill} {needed}</b> (now {current})", the name escaped (a type
// without one as its id), the levels in Roman numerals.
std::vector<std::string> skill_need_text(const domain::FittingData& data, std::span<const SkillLine> lines);

// Per implant "implant {name}", the name escaped.
std::vector<std::string> implant_labels(const domain::FittingData& data, std::span<const int64_t> implants);

// The steps' total skill points, and for a pilot that is a character id the
// time they take at the attributes ESI gives for that character. Any failure
// of that read leaves the points alone, without a word.
std::string training_estimate(const domain::FittingData& data, std::string_view pilot,
                              std::span<const SkillLine> steps);

}  // namespace vantrel::app
