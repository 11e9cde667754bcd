// What the last release check found, as the status poll shows it.
// Read by the page shell and /ui/status; the update check records what it found.
#pragma once
#include <optional>
#include <string>

namespace vantrel::app {

// "Update {version} available" when a newer release is known, else the empty text.
std::string update_available_text();

// The newer release the last check found (its version), or none.
void note_pending_update(std::optional<std::string> version);

}  // namespace vantrel::app
