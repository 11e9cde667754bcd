// What the last release check found, as the status poll shows it.
// Read by the page shell and /ui/status; the update check records what it found.
#pragma once
#include <string>

namespace vantrel::app {

// "Update {version} available" when a newer release is known, else the empty text.
std::string update_available_text();

}  // namespace vantrel::app
