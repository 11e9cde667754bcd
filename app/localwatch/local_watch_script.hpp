// The gank-watch screen's script for the Local watch: it replaces the live
// panel every 2 s with GET /localwatch/panel and drives the settings
// section's buttons (the sound tests, "Simulate a neutral", "Check Local
// now"). Every answer is set as text, never as markup: the check's rows hold
// pilot names and what the game's windows showed.
#pragma once
#include <string_view>

namespace vantrel::app {

extern const std::string_view kLocalWatchScript;

}  // namespace vantrel::app
