/*
 * Recomputes the label data at a fixed period and publishes each part whole, so readers take
 * finished values instead of doing the lookups themselves.
 */
#include "app/previews/preview_labels.hpp"

#include "app/localwatch/watch_config.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/server/workers.hpp"
#include "app/wormhole/preview_status.hpp"
#include "base/shutdown.hpp"

namespace vantrel::app {

void preview_labels_pass() {
    const Settings settings = load_preview_settings();
    preview_strip_index().set(domain::previews::strip_index_map(pilot_strip_order(settings.order)));
    preview_lookouts().set(local_watch_lookout_names());
    const auto shown = preview_shown_pilots().get().value_or(std::vector<std::string>{});
    PilotStatusMap statuses;
    // The map starts empty on each pass, so a pilot who is no longer shown drops out of the
    // published statuses.
    for (const auto& name : shown) statuses[name] = character_preview_status(name);
    preview_pilot_status().set(std::move(statuses));
}

void preview_labels_loop() {
    do {
        run_contained_as("vantrel::previews", "preview labels", preview_labels_pass);
    } while (sleep_unless_shutdown(kPreviewLabelsPeriod));
}

}  // namespace vantrel::app
