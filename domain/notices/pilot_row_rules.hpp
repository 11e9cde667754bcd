// How a pilot's row shows a solar system's security and the time left in a
// skill queue: the security class word and the value shown (the in-game
// rounding, with 0.1 for the low-sec systems that would round to 0.0), and the
// queue's "{m}m", "{h}h {mm}m", "{d}d {hh}h" text. The home page's Pilots table
// calls them; so may any page that shows a system the way the game does.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::domain {

// The class word of a system's security: "hi" from 0.45 up (0.5 as shown),
// "lo" above 0, "null" for 0 and below.
std::string_view security_word(double security);

// The value the game shows (domain::shown_security: 0.1 for 0 < security <
// 0.05, else rounded to one decimal, halves away from zero) with one decimal.
std::string security_text(double security);

// What a running queue shows for the minutes it has left, cut down to whole
// minutes (beyond the 64-bit range: its largest value; not a number: 0).
std::string queue_left_text(double minutes);

// What the Queue cell says of a pilot's queue: "Paused" whatever the minutes,
// "Empty" at 0 or less, else queue_left_text.
std::string queue_cell_text(bool paused, double minutes);

}  // namespace vantrel::domain
