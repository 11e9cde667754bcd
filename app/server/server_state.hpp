// Small process-wide stores shared by handlers, jobs and the desktop program: the
// status line every page shows, the data files still unencrypted, the hotkeys another
// program holds, and the channel that hands the desktop window a dashboard path.
// Each store has its own lock, held only to copy, swap or append; readers get copies.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

void set_status_text(const std::string& text);
void set_status_string(std::string text);
std::string status_text();

std::vector<std::string> unencrypted_files();
void set_unencrypted_files(std::vector<std::string> files);

// Names such as "Ctrl+Alt+F10" in the order the hotkey thread failed to register them.
void add_hotkey_conflict(std::string name);
std::optional<std::vector<std::string>> hotkey_conflicts();   // nothing while none failed

// The desktop window's event loop, registered once; it returns false when the loop
// has ended. A second registration is dropped.
using DesktopEventSink = std::function<bool(std::string path)>;
void register_desktop_event_sink(DesktopEventSink sink);
// Hands a dashboard path to the desktop window; does nothing without a window.
void post_desktop_event(const std::string& path);

// Tests: every store back to its empty start, the desktop window forgotten.
void reset_server_state_for_tests();

}  // namespace vantrel::app
