// A game client's top-level window showing a picture that the X server paints
// itself (the window's background), titled and owned as a Wine client's, on a
// connection of its own: for the tests and benchmarks that read the game's
// windows from the screen.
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

    // Shows another picture of the same size.
    void show(const Picture& picture);

private:
    Display* d_;
    platform::X11Window w_ = 0;
};

}  // namespace vantrel::test
