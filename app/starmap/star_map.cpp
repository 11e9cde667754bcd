#include "app/starmap/star_map.hpp"

#include "app/server/ordered_slots.hpp"
#include "app/server/server_state.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/sde_update.hpp"
#include "core/sde/universe_db.hpp"

#include <fmt/format.h>

#include <utility>

namespace vantrel::app {

namespace {

// Each starter only starts its feature's worker; one that fails must not keep the
// ones after it from starting. Never destroyed: a download may end while statics go.
OrderedSlots& follow_ups() {
    static auto* f = new OrderedSlots(kStarMapFollowUps, "starting work after the star map");
    return *f;
}

Status start_download_thread(std::function<void()> work) {
    if (!spawn_detached("star map download", std::move(work))) return fail(std::string(kStarMapThreadFailedText));
    return ok();
}

}  // namespace

std::string star_map_ready_text(int64_t build) { return fmt::format("Star map ready (build {})", build); }

std::function<void()> set_star_map_follow_up(StarMapFollowUp slot, std::function<void()> start) {
    return follow_ups().set(static_cast<size_t>(slot), std::move(start));
}

void download_star_map_task(bool force) {
    const bool installed_before = core::sde_version(core::universe_db_path()).has_value();
    auto build = core::update_sde(force, [](std::string_view text) { set_status_string(std::string(text)); });
    if (!build) {
        set_status_string(std::move(build.error().text));
        return;
    }
    set_status_string(star_map_ready_text(*build));
    // A program on its way out starts no feature work.
    if (!installed_before && !shutdown_requested()) follow_ups().run_each();
}

Status force_star_map_download() {
    return start_download_thread([] { download_star_map_task(true); });
}

Status start_star_map_download() {
    return start_download_thread([] {
        set_status_text(std::string(kStarMapDownloadingText));
        download_star_map_task(false);
    });
}

}  // namespace vantrel::app
