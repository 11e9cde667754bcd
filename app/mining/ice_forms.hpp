// The ice watch's two forms: POST /mining/ice stores the respawn and lead
// minutes and whether to alert, POST /mining/ice/timer starts, restarts or
// removes a belt's countdown. The mining routes run them through run_form_action.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kRespawnNotNumberText = "Respawn time must be a number of hours.";
inline constexpr std::string_view kMinutesNotNumberText = "Minutes must be a number.";
inline constexpr std::string_view kPickSystemText = "Pick a system.";
inline constexpr std::string_view kAgoNotNumberText = "Minutes ago must be a number.";
inline constexpr std::string_view kTimerGoneText = "That timer was already gone.";
inline constexpr std::string_view kIceBeltName = "Ice belt";
inline constexpr size_t kBeltNameChars = 40;

// Trimmed, control characters dropped, at most 40 characters (never half of
// one); "Ice belt" when nothing is left.
std::string belt_name_clean(std::string_view typed);

Result<std::string> ice_watch_settings_form(const FormPairs& pairs);
// `now` is the time the belt counts as finished from (less `ago` minutes).
Result<std::string> ice_timer_form(const FormPairs& pairs, double now);

}  // namespace vantrel::app
