// The desktop program's message boxes as GTK dialogs titled "Vantrel": the text
// selectable, the error, warning or information icon, OK or Yes and No, and
// Ctrl+C copying the whole message as the start failure box promises.
// Constructed by vantrel_desk's main once GTK has started.
#pragma once
#include "platform/desktop_ui.hpp"

namespace vantrel::platform {

class GtkMessageBoxes : public MessageBoxes {
public:
    void show(BoxIcon icon, std::string_view text) override;
    bool ask_yes_no(BoxIcon icon, std::string_view text) override;
};

}  // namespace vantrel::platform
