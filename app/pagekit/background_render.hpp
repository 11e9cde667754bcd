// Snapshot-first page content and the renders nobody waits for. The page loader
// (render_page_content) answers a repeated visit from the stored snapshot and has
// it re-rendered behind the answer; page_keys_spawn_task and the warm-pages job
// (prewarm_recent_pages) bring snapshots up to date on worker threads, at most
// one render per page key at a time. Called by the page handlers, /snap/fresh
// and the job runner.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/page_key.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// The content HTML of a page request; never fails (a screen shows its own errors).
std::string render_page_content(std::string_view page, std::optional<int64_t> character_id,
                                std::optional<std::string_view> tab, const QueryMap& query);

// The note under a page's content with the script that asks /snap/fresh whether
// newer data is ready and swaps it in.
std::string render_snapshot_note(std::string_view key, std::string_view note, double built,
                                 std::optional<uint64_t> data, uint64_t shown);

// Starts a background render of a key on a thread of its own when the key names
// a page the background renderer may render and none runs for it. Returns at once.
void page_keys_spawn_task(std::string_view key);

// The work of the warm-pages job: renders the recently visited pages that are due.
void prewarm_recent_pages();

// Starts a detached render thread unless a render of the key runs already.
void spawn_refresh_thread(std::string key, PageRequest request);
// The render loop: renders with fresh data, waits out "waiting" screens, renders
// again when something changed meanwhile, then stores snapshot and freshness.
void refresh_screen_snapshot(std::string key, PageRequest request);
// The same loop on the calling thread.
void prewarm_page(const std::string& key, const PageRequest& request);

bool render_in_flight(std::string_view key);
void end_background_render(std::string_view key);

inline constexpr std::string_view kStaleRenderNote = "Checking for newer data…";

}  // namespace vantrel::app
