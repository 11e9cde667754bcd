// A game client's top-level window on the test's display, titled and owned as
// a Wine client's, showing a picture the X server paints itself (the window's
// background), so captures of it see exactly those bytes. For the Local and
// scan watch tests on a display of their own.
#pragma once
#include "base/picture.hpp"
#include "platform/desktop/x11_windows.hpp"

#include <cstdint>
#include <string>

typedef struct _XDisplay Display;

namespace vantrel::test {

class GameWindow {
public:
    // Mapped and raised at (x, 0), the picture's size.
    GameWindow(const std::string& display, const std::string& title, uint32_t pid, int x, const Picture& picture);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    platform::X11Window id() const { return w_; }
    void show(const Picture& picture);

private:
    Display* d_;
    platform::X11Window w_ = 0;
};

}  // namespace vantrel::test
