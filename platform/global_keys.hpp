// System-wide keys, in place of RegisterHotKey and WM_HOTKEY: a key
// combination taken for the whole desktop, so its presses reach this program
// whichever window has the focus. The previews thread takes its switch keys
// through its own connection (platform/preview_display.hpp); the trade
// ticket's hotkey thread through a GlobalKeys of its own. The X11 form is
// platform/desktop/x11_global_keys, linked only by vantrel_desk.
#pragma once
#include <cstdint>
#include <vector>

namespace vantrel::platform {

// Modifiers and one key, coded as the settings write them: kKeyAlt, kKeyControl
// and kKeyShift; F1 to F24 as 0x70 to 0x87, digits 0x30 to 0x39, letters 0x41
// to 0x5A.
struct KeyCombination {
    uint8_t modifiers = 0;
    uint16_t key = 0;
    bool operator==(const KeyCombination&) const = default;
};
inline constexpr uint8_t kKeyAlt = 1, kKeyControl = 2, kKeyShift = 4;
inline constexpr uint16_t kKeyF1 = 0x70;

class GlobalKeys {
public:
    virtual ~GlobalKeys() = default;
    // Readable when presses may have arrived.
    virtual int connection_fd() = 0;
    // Takes the combination under the id; false when another program (or the
    // window system itself) holds it. A held combination repeats.
    virtual bool grab(int32_t id, KeyCombination keys) = 0;
    // The ids of the presses since the last call, in order; repeats included.
    virtual std::vector<int32_t> take_presses() = 0;
};

}  // namespace vantrel::platform
