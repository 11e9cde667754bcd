// The monitors for pages and threads that have no connection to the window
// system of their own (the previews page): numbered as everywhere else
// (number_monitors), from the lister the desktop program puts in place. The
// console program has none, and sees no monitor.
#pragma once
#include "platform/desktop_ui.hpp"

#include <functional>
#include <vector>

namespace vantrel::platform {

using MonitorLister = std::function<std::vector<Monitor>()>;

// In number order; empty without a lister.
std::vector<Monitor> list_monitors();

// Puts a lister in place (an empty one leaves none); returns the one before.
MonitorLister set_monitor_lister(MonitorLister lister);

}  // namespace vantrel::platform
