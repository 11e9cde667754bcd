// The gank watch page's own script: it polls the live panel every 10 s (with
// the optional two-tone beep and the flash when something new shows), filters
// the tables by name and posts the page's forms and buttons to the gank watch
// routes, showing each answer through the shell's notice. Answers are set as
// text, never as markup: they can hold the names typed and ESI's own words.
#pragma once
#include <string_view>

namespace vantrel::app {

extern const std::string_view kGankWatchScript;

}  // namespace vantrel::app
