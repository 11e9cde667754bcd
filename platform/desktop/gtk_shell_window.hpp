// The desktop window as a GTK window with the WebKit view filling it, and its
// event loop: moves, resizes, state changes and the close request become window
// events, other threads' events arrive through the GLib main context, and a
// timer wakes the loop when the handler asks. Constructed by vantrel_desk's main.
#pragma once
#include "platform/desktop_ui.hpp"

#include <atomic>

typedef struct _GtkWidget GtkWidget;

namespace vantrel::platform {

class GtkShellWindow : public ShellWindow {
public:
    Status open(const WindowSpec& spec) override;
    Status open_web_view(const WebViewSpec& spec) override;
    WindowState state() override;
    void load(const std::string& url) override;
    void present() override;
    bool post(WindowEvent event) override;
    int run(const std::function<LoopControl(const WindowEvent&)>& handler) override;

    // The loop's work for one event; public for the GTK callbacks.
    void dispatch(const WindowEvent& event);

private:
    void arm_timer(std::chrono::steady_clock::time_point until);
    void cancel_timer();

    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    int scale_ = 1;
    const std::function<LoopControl(const WindowEvent&)>* handler_ = nullptr;
    unsigned timer_ = 0;
    int status_ = 0;
    bool done_ = false;
    std::atomic<bool> ended_{false};
};

}  // namespace vantrel::platform
