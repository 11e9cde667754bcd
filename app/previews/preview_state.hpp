// The previews thread's own state: one `ClientPreview` per game client shown,
// the windows it made, its copy of the settings and the clocks of its cycle;
// the slot that lets one handler at a time work on it; and the two things the
// thread does with it for others: store what it changed in the settings and
// publish each preview's flags. Only the previews thread reaches the state.
#pragma once
#include "app/previews/preview_settings_store.hpp"
#include "app/wormhole/preview_status.hpp"
#include "domain/previews/preview_geometry.hpp"
#include "domain/previews/preview_order.hpp"
#include "platform/preview_display.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

using platform::X11Window;
using PreviewClock = std::chrono::steady_clock;

struct ClientPreview {
    PreviewStatus status;              // the label data; empty until known
    std::string pilot;                 // empty at the character selection
    X11Window client_window = 0;
    uint32_t process_id = 0;
    bool minimised = false;
    std::optional<std::string> alert;  // a Local watch alert, shown instead of the status
    std::optional<X11Window> window;   // its own window, or the strip window
    std::optional<platform::ThumbnailId> thumbnail;
    domain::previews::Size client_size{16, 9};
    domain::previews::Point cell;      // inside its window
    domain::previews::Size size;
    bool is_active = false;
    bool shown = false;
    bool lookout = false;
};

// A switch key the thread holds: a cycle by `step` (+1 next, -1 previous), or,
// with a step of 0, a switch to the client of `row_key`.
struct PreviewHotkey {
    int32_t id = 0;
    int step = 0;
    std::string row_key;
    bool operator==(const PreviewHotkey&) const = default;
};

// A preview (or the strip) being moved by the pointer: where the pointer and
// the window were when the move began.
struct PreviewDrag {
    X11Window window = 0;
    domain::previews::Point pointer_start;
    domain::previews::Point window_start;
};

// One line of the previews' menu; id 0 is a separator.
struct PreviewMenuItem {
    int id = 0;
    std::string text;
    bool operator==(const PreviewMenuItem&) const = default;
};

// The open menu: its own window, the preview window it was opened on, its
// lines with their rows inside it, the line under the pointer, and the preview
// it was opened on (none on an empty part of the strip).
struct PreviewMenu {
    X11Window window = 0;
    X11Window owner = 0;
    domain::previews::Point origin;   // its top-left corner on the screen
    domain::previews::Size size;
    std::vector<PreviewMenuItem> items;
    std::vector<domain::previews::Rect> rows;
    std::optional<size_t> hover;
    std::optional<X11Window> client_window;
    std::string pilot, row_key;
};

struct PreviewState {
    explicit PreviewState(platform::PreviewDisplay& display, Settings settings, PreviewClock::time_point now)
        : display(display), settings(std::move(settings)), status_clock(now), blink_clock(now) {}

    platform::PreviewDisplay& display;
    std::optional<X11Window> active_window;
    Settings settings;
    std::vector<ClientPreview> previews;
    std::vector<std::string> strip_members;   // emptied when it must be worked out again
    std::vector<std::string> lookouts;
    PreviewClock::time_point status_clock;
    PreviewClock::time_point blink_clock;
    std::optional<PreviewClock::time_point> last_sync;   // none: the next tick syncs
    std::map<X11Window, X11Window> windows;   // ours to the client shown; the strip to 0
    domain::previews::StripIndex strip_index;
    std::optional<X11Window> strip_window;
    std::vector<PreviewHotkey> hotkeys;
    // A left press on `press_window` that is not yet a click or a drag.
    bool pressed = false;
    domain::previews::Point press_point;
    X11Window press_window = 0;
    std::optional<PreviewDrag> drag;
    std::optional<PreviewMenu> menu;
    bool strip_shown = false;
    bool blink_phase = false;
};

// The state, handed to one handler at a time. A handler that finds it taken
// (an event arriving inside another handler's call) does nothing.
class PreviewSlot {
public:
    explicit PreviewSlot(PreviewState& state) : state_(state) {}

    class Held {
    public:
        explicit Held(PreviewSlot& slot) : slot_(slot) { slot_.taken_ = true; }
        ~Held() { slot_.taken_ = false; }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        PreviewState& operator*() const { return slot_.state_; }
        PreviewState* operator->() const { return &slot_.state_; }

    private:
        PreviewSlot& slot_;
    };
    // Nothing while another handler holds it.
    std::optional<Held> take() {
        if (taken_) return std::nullopt;
        return std::optional<Held>(std::in_place, *this);
    }

private:
    PreviewState& state_;
    bool taken_ = false;
};

std::string preview_row_key(const ClientPreview& preview);

// The indices of the previews in client sort order (stable).
std::vector<size_t> sorted_preview_indices(const PreviewState& state);

// Stores the places, width, hidden list, layout and strip direction the thread
// changed into the settings as stored now, keeping everything else stored
// there; a WARN line when that fails.
void save_preview_state(const PreviewState& state);

// Replaces preview_flags with each preview's (row key, active, shown).
void publish_preview_flags(const PreviewState& state);

inline constexpr std::string_view kPreviewsTarget = "vantrel::previews";

}  // namespace vantrel::app
