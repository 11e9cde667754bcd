// The window system as the desktop program sees it under GTK on X11: another
// copy's window raised by title, and the monitors from GDK with their work areas
// in physical pixels. Constructed by vantrel_desk's main once GTK has started.
#pragma once
#include "platform/desktop_ui.hpp"

namespace vantrel::platform {

class GtkWindowSystem : public WindowSystem {
public:
    bool raise_window_titled(std::string_view title) override;
    std::vector<Monitor> monitors() override;
};

}  // namespace vantrel::platform
