// The page loader: the content of one page request, answered from the stored
// snapshot when a fresh one exists (and re-rendered behind the answer when it is
// old), else rendered through the screen dispatcher and offered to the store,
// with the note whose script asks /snap/fresh for newer data. The handler frame's
// load_page_content calls it on the blocking pool for every page.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/page_cache.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// What a page request asks of the snapshot cache. page_snapshots() is the
// program's own, over the page cache and the background renderer.
class SnapshotStore {
public:
    virtual ~SnapshotStore() = default;
    virtual void record_visit(std::string_view key) = 0;
    virtual SharedSnapshot find(std::string_view key) = 0;
    virtual std::optional<PageFreshness> freshness(std::string_view key) = 0;
    // Offers a render; the store decides what it keeps (slow or marked renders).
    virtual void store(std::string_view key, std::string_view html, int64_t render_ms) = 0;
    virtual void note_freshness(std::string_view key, const PageFreshness& record) = 0;
    // Has the key rendered again with fresh data behind the answer.
    virtual void refresh_behind(std::string_view key) = 0;
};

SnapshotStore& page_snapshots();

// A page request's content as it is answered: the page, shared with the
// snapshot or kept render it came from so that no answer copies it, followed
// by its note (often empty).
struct PageContent {
    std::shared_ptr<const std::string> page;   // never null
    std::string note;
    std::string joined() const;
};

// The content of a page request; never fails (a screen shows its own errors).
PageContent render_page_parts(std::string_view page, std::optional<int64_t> character_id,
                              std::optional<std::string_view> tab, const QueryMap& query,
                              SnapshotStore& store = page_snapshots());
// The same content as one text.
std::string render_page_content(std::string_view page, std::optional<int64_t> character_id,
                                std::optional<std::string_view> tab, const QueryMap& query,
                                SnapshotStore& store = page_snapshots());

// The note under a page's content with the script that asks /snap/fresh whether
// newer data is ready and swaps it in. While the player is busy with the page
// (typing, a selection, or an action marked aria-busy that still waits for its
// answer) the note offers a Reload link instead of swapping.
std::string render_snapshot_note(std::string_view key, std::string_view note, double built,
                                 std::optional<uint64_t> data, uint64_t shown);

inline constexpr std::string_view kStaleRenderNote = "Checking for newer data…";

}  // namespace vantrel::app
