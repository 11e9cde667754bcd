// The number forms and small pieces of markup the fit editor's panels share:
// numbers with a fixed count of decimals and in the short "k" form, capacitor
// times and states, a type's icon from the game's image server, and the
// suggestion card whose "Try it" posts one edit. The stats, racks, lab and
// upgrade panels and the part browser build with these.
#pragma once
#include "domain/fitting/fit_stats.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

// Exactly `decimals` decimals, no grouping, "-" in front of a negative number.
std::string plain_number(double value, int decimals);

// 100,000 and more as thousands with no decimal ("123k"), 10,000 and more with
// one ("12.3k"), below that whole and grouped ("9,999").
std::string short_number(double value);

// "45s" below a minute, else "2m 05s". Whole seconds are rounded first, so no
// time reads "60s".
std::string clock_duration(double seconds);
// "0m 45s", "2m 5s": whole minutes and the seconds left, the seconds rounded first.
std::string minutes_seconds(double seconds);

// "stable 34%" or "lasts 2m 5s" as the figures have it; empty when they have neither.
std::string cap_state_text(const domain::FitStats& figures);

// The type's 26-pixel icon from the game's image server.
std::string type_icon(int64_t type_id);

// One suggestion card: the title (escaped), the detail (HTML already) and a
// "Try it" button whose data-op is the operation as compact JSON with its keys
// in ascending order, escaped for the single-quoted attribute.
std::string render_tip(std::string_view title, std::string_view detail, const boost::json::value& operation);

}  // namespace vantrel::app
