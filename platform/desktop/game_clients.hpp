// The running EVE clients on this X11 display, in place of EnumWindows with
// GetWindowTextW and the process image name: each client window with the
// pilot its title names, its process and whether it is minimised; the row key
// and label the previews give a client; finding a pilot's window; the window in
// front; and bringing a window to the front. Only titles, window states and
// process names are read: the game itself is never touched. The Local and scan
// watches, the previews, the home page, the support actions and the console's
// checks call these. Needs libX11 alone, so the console program links it too.
//
// The names live in their own namespace: platform::list_top_level_windows
// (x11_windows.hpp) is the window manager's whole list, which this one filters.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform::game_clients {

struct GameClient {
    std::string pilot;         // empty while the client shows its character selection ("EVE")
    X11Window window = 0;      // the client's top-level window
    uint32_t process_id = 0;   // _NET_WM_PID
    bool minimised = false;    // _NET_WM_STATE_HIDDEN or the iconic state, when it was found

    bool operator==(const GameClient&) const = default;
};

// Every game client window, in the window manager's list order. Empty without
// a display; a window that can't be read is left out.
std::vector<GameClient> list_top_level_windows();
// The same on a connection the caller holds (with its errors trapped).
std::vector<GameClient> list_game_clients(Display* display);

// The client that window is: shown (viewable or iconic, not withdrawn), titled
// "EVE" or "EVE - {pilot}", and owned by a game client process. None otherwise.
std::optional<GameClient> game_client_from_window(X11Window window);
std::optional<GameClient> game_client_from_window(Display* display, X11Window window);

// "EVE" gives an empty pilot; "EVE - " and the rest gives the rest with white
// space trimmed; anything else (case counts) gives none.
std::optional<std::string> pilot_from_title(std::string_view title);

// A title of more than this many UTF-16 units reads as empty, as a 256-unit
// title buffer would leave it.
inline constexpr size_t kTitleUnitLimit = 256;
// The title with invalid UTF-8 as U+FFFD, empty when over the limit.
std::string client_title(std::string_view stored);

// The previews' row key: the pilot, or "client {process id}" without one.
std::string preview_key(std::string_view pilot, uint32_t process_id);
// The previews' label: the pilot, or "Character select" without one.
std::string preview_label(std::string_view pilot);

// True when the part after the last "/" or "\" is "exefile.exe", ignoring ASCII case.
bool is_client_image_name(std::string_view path);
// Whether the process runs the game: the last component of argv[0]
// (/proc/{pid}/cmdline; Wine shows the Windows path there) or of the
// /proc/{pid}/exe link names the client's image. Kept per process id; the
// cache is emptied before an entry is added once it holds more than 500.
bool is_game_client_process(uint32_t process_id);
inline constexpr size_t kProcessCacheLimit = 500;
size_t process_cache_size();

// The window of the first client whose pilot equals the trimmed name ignoring
// ASCII case; none for an empty name.
std::optional<X11Window> find_window_by_title(std::string_view pilot_name);
// The same among clients listed already.
std::optional<X11Window> find_window_by_title(std::span<const GameClient> clients, std::string_view pilot_name);

// The window the window manager holds active (_NET_ACTIVE_WINDOW), if any.
std::optional<X11Window> foreground_window();
std::optional<X11Window> foreground_window(Display* display);

// Iconic (WM_STATE) or hidden (_NET_WM_STATE_HIDDEN): minimised.
bool window_minimised(Display* display, X11Window window);

// What bring_to_front did. `tried` is false when there was nothing to do (no
// such window, or it was in front already); `way` names the last way tried:
// "direct" (the window manager asked to activate it) or "attached" (raised and
// given the input focus). Windows' Alt-Tab switch has no X11 form.
struct FrontSwitch {
    bool in_front = false;
    bool tried = false;
    uint32_t ms = 0;
    std::string_view way;
};
// A minimised window is restored first. Each way counts as done when the
// window manager reports the window active within 100 ms.
FrontSwitch bring_to_front(X11Window window);
// How long each way waits for the window manager (none: the 100 ms above). The
// one of a loaded test machine may take longer than a player's.
void set_front_wait_for_tests(std::optional<std::chrono::milliseconds> wait);

}  // namespace vantrel::platform::game_clients
