// What the Library's refresh shares with the dashboard: the running flag, set
// while a refresh thread exists, and the status text (the refresh's progress,
// its last failure, or empty) behind a lock of its own. The refresh and the
// rebuild write them; the Library's state route reads them.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

namespace vantrel::app {

// True while a refresh thread exists; the starter swaps it to true and the
// thread clears it as its last step.
std::atomic<bool>& library_refresh_running();

// A copy of the status text, taken under its lock.
std::string library_status_text();

// Copies the text into the status text.
void library_progress_set(std::string_view text);
// Moves a text the caller built into the status text.
void set_library_status_text(std::string text);

}  // namespace vantrel::app
