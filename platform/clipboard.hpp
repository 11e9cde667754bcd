// Putting text on the desktop's clipboard, the Linux way: wl-copy under Wayland,
// else xclip on X, started without a shell with the text on standard input. The
// copy routes, the trade ticket and the Local watch's alarms call it; tests put a
// recording writer in its place.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// A clipboard program that hangs (a display that stopped answering) must not hold
// a worker of the server for long.
inline constexpr std::chrono::milliseconds kClipboardLimit{5000};

// The program and its arguments for this session: wl-copy when WAYLAND_DISPLAY
// is set, else xclip with the clipboard selection when DISPLAY is; nothing
// without a display.
std::optional<std::vector<std::string>> clipboard_command();

// Starts argv[0] (looked up on PATH) with the text on its standard input and
// /dev/null as its output, and waits for that process alone: both programs leave
// a copy of themselves behind to serve the selection, which would hold a pipe
// open, and which must never be signalled (the copied text would go with it).
// True only when the started process exits 0 within `limit`; past the limit, or
// once the shutdown is requested, it is killed and the answer is false.
bool run_clipboard_program(const std::vector<std::string>& argv, std::string_view text,
                           std::chrono::milliseconds limit = kClipboardLimit);

// clipboard_command run with the text; false, with nothing started, without a display.
bool copy_to_clipboard(std::string_view text);

using ClipboardWriter = std::function<bool(std::string_view text)>;
// Tests: every copy_to_clipboard call goes to this writer instead (an empty one
// puts the programs back). Returns the writer that was in place.
ClipboardWriter set_clipboard_writer(ClipboardWriter writer);

}  // namespace vantrel::platform
