// The page snapshot cache: the last rendered content of the screens the user
// looks at (page_cache.db plus an in-process copy), the visit log the warm-pages
// job reads, and the per-key freshness record of every render. Called by the page
// loader, the background renderer and /snap/fresh. Database failures are swallowed
// and no caller waits on the file: visits and use counts are batched, snapshot
// writes applied in order by one writer thread.
#pragma once
#include "app/pagekit/page_text.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// How fresh the last render of a page key was. One record per key, written by
// the page loader's fresh renders and by every background render.
struct PageFreshness {
    bool has_expiry = false;      // the render used ESI data that has an expiry
    double expiry = 0;            // earliest expiry of those replies; 0 when none
    double built = 0;             // when the render finished
    uint64_t replies_stamp = 0;   // stamp of the set of replies the render used
    uint64_t content_stamp = 0;   // page_fingerprint of the HTML
    double render_seconds = 0;
    bool offline = false;         // an ESI request failed outright or was throttled
};

// A stored page. Never changed once saved: readers share it, and its
// fingerprint is worked out once, when it is saved or read from the file.
struct Snapshot {
    std::string html;
    double built = 0;
    uint64_t shown = 0;   // page_fingerprint(html)
};
using SharedSnapshot = std::shared_ptr<const Snapshot>;

// "0.7.23:{size}:{mtime}" of the running program file ("0.7.23:" when unreadable).
std::string build_stamp();

// A new connection to page_cache.db (WAL, synchronous NORMAL, 2000 ms busy
// time-out, schema made), or none. The first successful open in a process
// empties the snapshots of another build. The cache itself keeps one such
// connection open; tests open their own to look at the file.
std::optional<core::DbConn> open_page_cache();
// Empties `snaps` unless meta's build equals the stamp, then records the stamp.
void page_cache_build_reset(core::DbConn& db, std::string_view stamp);

// A fresh snapshot of the key (null when there is none), from memory when it is
// there: shared, never copied. Counts the use in memory only: reads never write.
SharedSnapshot snap_get(std::string_view key);
// Stores or forgets the key's snapshot: memory changes at once, the file behind.
void save_page_snapshot(std::string_view key, std::string_view html, int64_t render_ms);
void forget_all_snapshots();

// Notes the visit in memory; it reaches the file before the visit log is read.
void visits_record(std::string_view key);
// The keys worth rendering ahead now, most recently visited first (at most 12).
std::vector<std::string> snap_recent_visits();

struct PageVisit {
    std::string key;
    double used = 0;   // Unix seconds of the latest visit
};
// The keys of the visits due for a background render at `now`, in list order:
// never before the data of the last render expires, nor sooner than 300 s (or a
// hundred renders) after it, nor sooner than a tenth of the time the page had
// stood unvisited before it was built. A key never rendered is due; one whose
// render used no expiring data never is.
std::vector<std::string> select_due_pages(std::vector<PageVisit> visits, double now);

// Writes every change still on its way (snapshots, forgets, visits and use
// counts) to the file, in the order they were made. Runs at shutdown; tests
// call it before they look at the file.
void flush_page_cache();

// Stores a key's record; the map sheds records an hour older than the new one
// once it holds 200, and never holds more than 200.
void freshness_put(std::string_view key, const PageFreshness& record);
std::optional<PageFreshness> page_freshness_get(std::string_view key);

// The settings store's change hook: a change made while a screen renders in
// the foreground for a request makes every stored snapshot stale.
void mark_snapshots_stale_on_setting();
// Installs mark_snapshots_stale_on_setting as the settings store's change hook
// (the store keeps the first hook a process installs).
void install_page_cache_setting_hook();

// Marks this thread as rendering a screen in the foreground while it lives.
class ForegroundRender {
public:
    ForegroundRender();
    ~ForegroundRender();
    ForegroundRender(const ForegroundRender&) = delete;
    ForegroundRender& operator=(const ForegroundRender&) = delete;

private:
    bool previous_;
};
bool in_foreground_render();

// For tests: a restart. Ends the writer, writes what is on its way, closes the
// file, forgets the in-process copy, the freshness records and the build check,
// and sets the pages-changed stamp back to 0; the next change starts a writer
// again (also after the end of the program's own work closed it).
void reset_page_cache_for_tests();
// For tests: runs `look` on the cache's own connection, holding the file as a
// write does (a second connection of this process could disturb the first's locks).
void look_at_page_cache_for_tests(const std::function<void(core::DbConn&)>& look);
// For tests: how many snapshots the in-process copy holds, and whether it holds a key.
size_t snapshot_memory_size();
bool snapshot_memory_has(std::string_view key);

}  // namespace vantrel::app
