/*
 * Finds the game's client windows on the X display and brings a chosen one to the front.
 * game_client_from_window judges one window by its map state, its title and then its process;
 * listing runs that over the top-level windows, and a pilot's name is looked up in the list.
 * Window queries without a Display open their own connection and trap X errors on it, while those
 * given one leave both to the caller. Answers about processes are kept in one map that cache_mutex
 * guards.
 */
#include "platform/desktop/game_clients.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "platform/process_scan.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>
#include <unistd.h>

namespace vantrel::platform::game_clients {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kClientImage = "exefile.exe";
constexpr auto kFrontWait = std::chrono::milliseconds(100);
std::atomic<std::chrono::milliseconds> front_wait{kFrontWait};
constexpr auto kFrontPoll = std::chrono::milliseconds(5);

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// A connection of the call's own: the watch threads, the previews and request
// tasks list clients at once, and an Xlib connection serves one thread.
DisplayHandle open_display() { return DisplayHandle(XOpenDisplay(nullptr)); }

std::mutex cache_mutex;
std::unordered_map<uint32_t, bool> process_cache;

std::vector<unsigned long> longs_property(Display* d, X11Window w, const char* name, Atom type) {
    int format = 0;
    auto bytes = window_property(d, w, XInternAtom(d, name, False), type, format);
    // Xlib hands 32-bit items over as longs, so on 64-bit Linux 16 bytes are two items, not four.
    // Another format gives an empty list, like a missing property.
    if (!bytes || format != 32) return {};
    const auto* items = reinterpret_cast<const unsigned long*>(bytes->data());
    return {items, items + bytes->size() / sizeof(unsigned long)};
}

bool iconic(Display* d, X11Window w) {
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    int format = 0;
    auto bytes = window_property(d, w, wm_state, wm_state, format);
    if (!bytes || format != 32 || bytes->size() < sizeof(unsigned long)) return false;
    return *reinterpret_cast<const unsigned long*>(bytes->data()) == IconicState;
}

bool hidden(Display* d, X11Window w) {
    const Atom hidden_atom = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    for (unsigned long a : longs_property(d, w, "_NET_WM_STATE", XA_ATOM))
        if (a == hidden_atom) return true;
    return false;
}

std::optional<X11Window> active_window(Display* d) {
    const auto items = longs_property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (items.empty() || items[0] == 0) return std::nullopt;
    return items[0];
}

// argv[0] is the first NUL-ended string of the command line.
std::string first_argument(uint32_t pid) {
    std::ifstream in(fmt::format("/proc/{}/cmdline", pid), std::ios::binary);
    std::string arg;
    if (in) std::getline(in, arg, '\0');
    return arg;
}

std::string exe_link(uint32_t pid) {
    std::string target(4096, '\0');
    // readlink writes no closing NUL, so its count gives the length. A failure, such as a process
    // that has ended, gives an empty text.
    const ssize_t n = ::readlink(fmt::format("/proc/{}/exe", pid).c_str(), target.data(), target.size());
    if (n <= 0) return {};
    target.resize(static_cast<size_t>(n));
    return target;
}

bool wait_until_active(Display* d, X11Window w) {
    const auto deadline = Clock::now() + front_wait.load();
    // Looks at least once, even with a wait of zero; at the usual 100 ms and 5 ms it looks about
    // 20 times.
    for (;;) {
        XSync(d, False);
        if (active_window(d) == w) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kFrontPoll);
    }
}

}  // namespace

std::string client_title(std::string_view stored) {
    std::string title = utf8_lossy(stored);
    size_t units = 0;
    // Counts UTF-16 units: a plain letter is 1 and a character beyond 0xFFFF is 2, so one of each
    // makes 3. A title over the limit becomes empty, which pilot_from_title doesn't accept.
    for (char32_t cp : utf8_code_points(title)) units += cp >= 0x10000 ? 2 : 1;
    if (units > kTitleUnitLimit) title.clear();
    return title;
}

std::optional<std::string> pilot_from_title(std::string_view title) {
    // An empty name is still an answer, for a client that shows no pilot; nullopt means the title
    // isn't a client's. After the prefix below, " Abc " gives "Abc".
    if (title == "EVE") return std::string();
    constexpr std::string_view kPrefix = "EVE - ";
    if (!title.starts_with(kPrefix)) return std::nullopt;
    return std::string(trim_white_space(title.substr(kPrefix.size())));
}

// Two clients without a pilot would share an empty key, so the process id tells them apart, as in
// "client 4321".
std::string preview_key(std::string_view pilot, uint32_t process_id) {
    return pilot.empty() ? fmt::format("client {}", process_id) : std::string(pilot);
}

std::string preview_label(std::string_view pilot) {
    return pilot.empty() ? std::string("Character select") : std::string(pilot);
}

bool is_client_image_name(std::string_view path) { return image_name_is(path, kClientImage); }

bool is_game_client_process(uint32_t process_id) {
    std::lock_guard lock(cache_mutex);
    if (auto it = process_cache.find(process_id); it != process_cache.end()) return it->second;
    const bool client =
        process_id != 0 && (is_client_image_name(first_argument(process_id)) || is_client_image_name(exe_link(process_id)));
    // The map is emptied as a whole, so it holds at most kProcessCacheLimit + 1 entries. Negative
    // answers are kept too.
    if (process_cache.size() > kProcessCacheLimit) process_cache.clear();
    process_cache.emplace(process_id, client);
    return client;
}

size_t process_cache_size() {
    std::lock_guard lock(cache_mutex);
    return process_cache.size();
}

std::optional<GameClient> game_client_from_window(Display* d, X11Window w) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, w, &attrs)) return std::nullopt;
    const bool is_iconic = iconic(d, w);
    if (attrs.map_state != IsViewable && !is_iconic) return std::nullopt;
    // The title is tested before the process, so /proc isn't read for windows whose title already
    // rules them out.
    auto pilot = pilot_from_title(client_title(window_title(d, w)));
    if (!pilot) return std::nullopt;
    const auto pid = longs_property(d, w, "_NET_WM_PID", XA_CARDINAL);
    // Without the upper bound the cast would cut a value such as 4294967297 to 1, the id of
    // another process.
    if (pid.empty() || pid[0] == 0 || pid[0] > UINT32_MAX) return std::nullopt;
    const auto process_id = static_cast<uint32_t>(pid[0]);
    if (!is_game_client_process(process_id)) return std::nullopt;
    return GameClient{std::move(*pilot), w, process_id, is_iconic || hidden(d, w)};
}

bool window_minimised(Display* d, X11Window w) { return iconic(d, w) || hidden(d, w); }

std::vector<GameClient> list_game_clients(Display* d) {
    std::vector<GameClient> out;
    // Qualified because this namespace has a function of the same name, which would hide the
    // platform's.
    for (const TopLevelWindow& w : platform::list_top_level_windows(d))
        if (auto client = game_client_from_window(d, w.id)) out.push_back(std::move(*client));
    return out;
}

std::optional<GameClient> game_client_from_window(X11Window window) {
    auto d = open_display();
    if (!d) return std::nullopt;
    // Another program's window can vanish at any moment, and Xlib's default handler ends the
    // process on such an error. Declared after d, the trap goes before the connection closes.
    X11ErrorTrap trap(d.get());
    return game_client_from_window(d.get(), window);
}

std::vector<GameClient> list_top_level_windows() {
    std::vector<GameClient> out;
    auto d = open_display();
    if (!d) return out;
    X11ErrorTrap trap(d.get());
    return list_game_clients(d.get());
}

std::optional<X11Window> find_window_by_title(std::span<const GameClient> clients, std::string_view pilot_name) {
    const std::string_view name = trim_white_space(pilot_name);
    // A client without a pilot has an empty name, so a blank one would match it.
    if (name.empty()) return std::nullopt;
    for (const GameClient& c : clients)
        if (ascii_iequals(c.pilot, name)) return c.window;
    return std::nullopt;
}

std::optional<X11Window> find_window_by_title(std::string_view pilot_name) {
    if (trim_white_space(pilot_name).empty()) return std::nullopt;
    return find_window_by_title(list_top_level_windows(), pilot_name);
}

std::optional<X11Window> foreground_window() {
    auto d = open_display();
    if (!d) return std::nullopt;
    X11ErrorTrap trap(d.get());
    return active_window(d.get());
}

std::optional<X11Window> foreground_window(Display* display) { return active_window(display); }

void set_front_wait_for_tests(std::optional<std::chrono::milliseconds> wait) { front_wait = wait.value_or(kFrontWait); }

// Comes back as constructed when there is no display or no such window, and with in_front alone
// set when the window was already active. Once tried is set, way names the last attempt, and ms
// covers the attempts but not the mapping before them.
FrontSwitch bring_to_front(X11Window window) {
    FrontSwitch out;
    auto d = open_display();
    if (!d) return out;
    X11ErrorTrap trap(d.get());
    Display* dp = d.get();
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dp, window, &attrs)) return out;
    // Mapping an iconic window is ICCCM's way back from minimised.
    if (iconic(dp, window) || hidden(dp, window)) XMapWindow(dp, window);
    XSync(dp, False);
    if (active_window(dp) == window) {
        out.in_front = true;
        return out;
    }
    out.tried = true;
    const auto start = Clock::now();
    out.way = "direct";
    activate_window(dp, window);
    out.in_front = wait_until_active(dp, window);
    if (!out.in_front) {
        out.way = "attached";
        // The second attempt raises and focuses the window itself instead of going through
        // activate_window. It has a full wait of its own, so both together can take about 200 ms.
        XRaiseWindow(dp, window);
        XSetInputFocus(dp, window, RevertToParent, CurrentTime);
        out.in_front = wait_until_active(dp, window);
    }
    out.ms = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return out;
}

}  // namespace vantrel::platform::game_clients
