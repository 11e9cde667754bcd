// The Local watch's routes: GET /localwatch/state (the newest open alarm and
// the minutes of quiet left) for the alarm bar of every page, POST
// /localwatch/ack, /quiet, /unquiet and /copy for its buttons, GET
// /localwatch/panel for the gank-watch screen's live panel, and POST
// /localwatch/test, /localwatch/simulate, /localwatch/check and
// /localwatch/settings for the settings section; also that screen itself
// ("gankers"). Added by build_router; the handlers keep no state of their own.
#pragma once
#include "app/localwatch/local_check.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kGotItText = "Got it.";
inline constexpr std::string_view kQuietText = "Local watch is quiet for 10 minutes.";
inline constexpr std::string_view kListeningText = "Local watch is listening again.";
inline constexpr std::string_view kTestSoundText = "That's the alarm.";
inline constexpr std::string_view kNotSavedPrefix = "Not saved: ";
inline constexpr double kQuietMinutes = 10;

void add_local_watch_routes(Router& router, ScreenTable& screens);

// {"rows":[[pilot, text, good], …]}; a check that didn't finish answers no rows
// and "failed":true, so the page can tell it from "no client is running".
std::string local_check_json(const std::optional<std::vector<LocalCheckRow>>& rows);

// The whole minutes from now to the end of the quiet time, counted upwards and
// held within 32 bits; 0 when not quiet.
uint32_t quiet_minutes_left(double quiet_until, double now);

// The first pair of that name read as an unsigned decimal number (an optional
// leading "+"), no larger than `max`; none for anything else or no pair.
std::optional<uint64_t> first_unsigned_field(const FormPairs& pairs, std::string_view name, uint64_t max);

}  // namespace vantrel::app
