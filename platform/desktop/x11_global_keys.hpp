// Key combinations taken for the whole X11 desktop, in place of RegisterHotKey:
// a passive grab on the root window for the modifiers and each of their Lock,
// NumLock and Lock+NumLock forms, so Caps Lock or Num Lock being on changes
// nothing. A combination is refused when another client grabbed it first
// (BadAccess) and when the X server acts on it itself (the console switch of
// Ctrl+Alt+F1..F12 in the usual keymaps), since no press of it would ever
// arrive. The previews' connection takes its switch keys through X11KeyGrabs
// without repeats; the trade ticket's hotkey thread has a connection of its own
// that repeats. Linked only by vantrel_desk.
#pragma once
#include "platform/global_keys.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace vantrel::platform {

class X11KeyGrabs {
public:
    // Without `repeats`, a held combination counts once: the connection is told
    // to report auto-repeat without releases, and a press counts only after the
    // key's release.
    X11KeyGrabs(Display* display, bool repeats);
    ~X11KeyGrabs();
    X11KeyGrabs(const X11KeyGrabs&) = delete;
    X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

    bool grab(int32_t id, KeyCombination keys);
    void ungrab(int32_t id);
    // The id the key event is a press of, when it counts as one.
    std::optional<int32_t> press_of(const XEvent& event);

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
    };
    void ungrab_variants(const Grab& grab);

    Display* d_;
    bool repeats_;
    unsigned numlock_ = 0;
    std::map<int32_t, Grab> grabs_;
    std::set<unsigned> down_;
};

// The default display's own connection for the trade ticket's keys; null when
// there is no display.
std::unique_ptr<GlobalKeys> open_x11_global_keys();

}  // namespace vantrel::platform
