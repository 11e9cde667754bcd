// The renders nobody waits for: page_keys_spawn_task re-renders one page key on
// a thread of its own, and the warm-pages job (prewarm_recent_pages) renders the
// recently visited pages that are due, at most one render per key at a time.
// Each insists on fresh ESI data, waits out screens still fetching theirs, and
// stores snapshot and freshness. Called by the page loader, /snap/fresh and the
// job runner.
#pragma once
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/pagekit/screens.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

// Starts a background render of a key on a thread of its own when the key names
// a page the background renderer may render and none runs for it. Returns at once.
void page_keys_spawn_task(std::string_view key);

// The work of the warm-pages job: renders the recently visited pages that are due.
void prewarm_recent_pages();

// Starts a render thread unless a render of the key runs already.
void spawn_refresh_thread(std::string key, PageRequest request);
// The render loop: renders with fresh data, waits out "waiting" screens, renders
// again when something changed meanwhile, then stores snapshot and freshness.
// A render the program's stop cuts short stores nothing.
void refresh_screen_snapshot(std::string key, PageRequest request);
// The same loop on the calling thread.
void prewarm_page(const std::string& key, const PageRequest& request);

bool render_in_flight(std::string_view key);
void end_background_render(std::string_view key);

// What the freshness map keeps of a render that has just ended.
PageFreshness render_freshness(const TrackedRender& render, double render_seconds);

}  // namespace vantrel::app
