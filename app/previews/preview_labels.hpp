// The thread "preview-labels": every 2 seconds it works out what the previews
// label and order by (the strip index, the Local watch's lookouts, and each
// shown pilot's system, ship and note) away from the previews thread, which
// must never wait for the database, and publishes them (app/previews/preview_shared).
// The desktop start-up starts it with the previews thread.
#pragma once
#include <chrono>

namespace vantrel::app {

inline constexpr auto kPreviewLabelsPeriod = std::chrono::seconds(2);

// One pass: settings, strip index, lookouts, then the status of every pilot the
// previews thread last said has a client window. Never fails.
void preview_labels_pass();

// Passes until the program stops, the first at once, then one every period.
void preview_labels_loop();

}  // namespace vantrel::app
