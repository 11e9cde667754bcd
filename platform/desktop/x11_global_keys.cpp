/*
 * Turns key combinations into passive grabs on the X root window, and key events back into the ids
 * they were registered under. X11KeyGrabs does the work on a connection it is handed;
 * X11GlobalKeys wraps it with a connection it closes itself and drains that connection's events in
 * take_presses. A grab first translates the key to a keycode, turns down what the server handles
 * itself, then asks for the lock variants under an error trap; press_of later matches events
 * against the stored pairs of keycode and modifiers.
 */
#include "platform/desktop/x11_global_keys.hpp"

#include "platform/desktop/x11_windows.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <array>
#include <vector>

namespace vantrel::platform {

namespace {

constexpr unsigned kModifierMasks = ShiftMask | ControlMask | Mod1Mask;

// Function keys, digits and letters map by offset, as their keysyms run in sequence: kKeyF1 + 4
// gives XK_F5 and 0x43 gives XK_c, the unshifted symbol. Other keys give NoSymbol, which grab
// refuses.
KeySym keysym_of(uint16_t key) {
    if (key >= kKeyF1 && key < kKeyF1 + 24) return XK_F1 + (key - kKeyF1);
    if (key >= 0x30 && key <= 0x39) return XK_0 + (key - 0x30);
    if (key >= 0x41 && key <= 0x5A) return XK_a + (key - 0x41);
    return NoSymbol;
}

unsigned x_modifiers(uint8_t modifiers) {
    unsigned out = 0;
    if (modifiers & kKeyAlt) out |= Mod1Mask;
    if (modifiers & kKeyControl) out |= ControlMask;
    if (modifiers & kKeyShift) out |= ShiftMask;
    return out;
}

// The modifier bit Num Lock sets, 0 when the keyboard has none.
unsigned numlock_mask(Display* d) {
    const KeyCode numlock = XKeysymToKeycode(d, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map) return 0;
    unsigned mask = 0;
    // Row m of the map lists the keycodes that set bit m, so Num Lock in row 4 gives 1 << 4 = 16.
    // Unused slots hold 0, hence the check that Num Lock has a keycode at all.
    for (int m = 0; m < 8 && numlock != 0; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == numlock) mask = 1u << m;
    XFreeModifiermap(map);
    return mask;
}

// Whether the X server itself acts on the key with these modifiers (switching
// the console or ending the server): it then never reaches a client.
bool acted_on_by_server(Display* d, unsigned keycode, unsigned modifiers) {
    XkbDescPtr xkb = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (!xkb) return false;
    bool acted = false;
    if (keycode >= xkb->min_key_code && keycode <= xkb->max_key_code && XkbKeyHasActions(xkb, keycode)) {
        const XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, 0);
        // Level 0 stands when no entry of the key type matches these modifiers.
        int level = 0;
        for (int i = 0; i < type->map_count; ++i)
            if (type->map[i].active && type->map[i].mods.mask == (modifiers & type->mods.mask)) {
                level = type->map[i].level;
                break;
            }
        if (const XkbAction* action = XkbKeyActionEntry(xkb, keycode, level, 0))
            acted = action->type == XkbSA_SwitchScreen || action->type == XkbSA_Terminate;
    }
    XkbFreeKeyboard(xkb, 0, True);
    return acted;
}

class X11GlobalKeys : public GlobalKeys {
public:
    explicit X11GlobalKeys(Display* d)
        : d_(d), trap_(std::make_unique<X11ErrorTrap>(d)), grabs_(std::make_unique<X11KeyGrabs>(d, true)) {}
    ~X11GlobalKeys() override {
        // Both members still talk to the server when they go, so they are released by hand before
        // the connection closes.
        grabs_.reset();
        trap_.reset();
        XCloseDisplay(d_);
    }
    int connection_fd() override { return ConnectionNumber(d_); }
    bool grab(int32_t id, KeyCombination keys) override { return grabs_->grab(id, keys); }
    std::vector<int32_t> take_presses() override {
        std::vector<int32_t> out;
        while (XPending(d_) > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            if (auto id = grabs_->press_of(e)) out.push_back(*id);
        }
        return out;
    }

private:
    Display* d_;
    std::unique_ptr<X11ErrorTrap> trap_;
    std::unique_ptr<X11KeyGrabs> grabs_;
};

}  // namespace

X11KeyGrabs::X11KeyGrabs(Display* display, bool repeats) : d_(display), repeats_(repeats) {
    numlock_ = numlock_mask(d_);
    if (!repeats_) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d_, True, &supported);
    }
}

X11KeyGrabs::~X11KeyGrabs() {
    for (const auto& [id, grab] : grabs_) ungrab_variants(grab);
}

bool X11KeyGrabs::grab(int32_t id, KeyCombination keys) {
    // An id holds one combination: the old one is released first, and stays released if the new
    // one is refused.
    ungrab(id);
    const KeySym sym = keysym_of(keys.key);
    const unsigned keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
    if (keycode == 0) return false;
    const Grab wanted{keycode, x_modifiers(keys.modifiers)};
    if (acted_on_by_server(d_, keycode, wanted.modifiers)) return false;
    X11ErrorTrap trap(d_);
    const Window root = DefaultRootWindow(d_);
    // With Num Lock on bit 16, Ctrl is grabbed as 4, 6, 20 and 22. Without Num Lock the last two
    // repeat the first two, which the server accepts from the same client.
    for (unsigned extra : {0u, unsigned(LockMask), numlock_, LockMask | numlock_})
        XGrabKey(d_, static_cast<int>(keycode), wanted.modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
    if (trap.seen(BadAccess) > 0) {
        // One refused variant refuses the whole combination, so the variants that did succeed are
        // given back.
        ungrab_variants(wanted);
        return false;
    }
    grabs_[id] = wanted;
    return true;
}

void X11KeyGrabs::ungrab(int32_t id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    const Grab gone = it->second;
    grabs_.erase(it);
    ungrab_variants(gone);
}

void X11KeyGrabs::ungrab_variants(const Grab& grab) {
    X11ErrorTrap trap(d_);
    // Only our own grabs go; another client's grab of the same keys stays.
    const Window root = DefaultRootWindow(d_);
    for (unsigned extra : {0u, unsigned(LockMask), numlock_, LockMask | numlock_})
        XUngrabKey(d_, static_cast<int>(grab.keycode), grab.modifiers | extra, root);
}

std::optional<int32_t> X11KeyGrabs::press_of(const XEvent& event) {
    if (event.type == KeyRelease) {
        // By keycode alone: the modifier may have been let go before the key.
        down_.erase(event.xkey.keycode);
        return std::nullopt;
    }
    if (event.type != KeyPress) return std::nullopt;
    const unsigned modifiers = event.xkey.state & kModifierMasks;
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode != event.xkey.keycode || grab.modifiers != modifiers) continue;
        if (!repeats_ && !down_.insert(grab.keycode).second) return std::nullopt;
        return id;
    }
    return std::nullopt;
}

std::unique_ptr<GlobalKeys> open_x11_global_keys() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::make_unique<X11GlobalKeys>(d);
}

}  // namespace vantrel::platform
