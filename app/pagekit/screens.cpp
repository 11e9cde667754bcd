/*
 * Turns a screen request into HTML by looking its key up in a table that is never changed once
 * installed. Installing builds a new table and swaps a shared pointer under a lock, so a render
 * keeps the table it began with. Tracked renders run the same dispatch inside a tracker scope,
 * then condense what the tracker gathered into one result. The query helpers at the end read
 * single values and signal absent or unusable ones by empty text or nothing.
 */
#include "app/pagekit/screens.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/shell/pages.hpp"
#include "app/pagekit/query_note.hpp"
#include "core/storage/character_store.hpp"
#include "core/db/db.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/db/settings.hpp"
#include "base/siphash.hpp"
#include "base/utf8.hpp"

#include <boost/json/value.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <shared_mutex>

namespace vantrel::app {
namespace {

using Entry = ScreenTable::Entry;

// Guards the pointer, not the table behind it: readers hold the lock just long enough to copy the
// pointer, so a slow render does not hold up an install.
std::shared_mutex g_installed_lock;
std::shared_ptr<const ScreenTable> g_installed = std::make_shared<const ScreenTable>();
// Raised under the exclusive lock after the swap but read without it; whoever sees a new count and
// then calls installed() gets that table or a later one.
std::atomic<uint64_t> g_installs{0};

// The table a render reads; it stays whole for the render even if another is installed.
std::shared_ptr<const ScreenTable> installed() {
    std::shared_lock g(g_installed_lock);
    return g_installed;
}

// A key that matches no entry of SCREENS still gets a panel, under the plain heading.
std::string registry_panel(std::string_view key) {
    std::string_view heading = "Screen";
    for (const auto& s : SCREENS)
        if (s.id == key) heading = s.tip;
    return panel_html(heading, kRegistryPanelBody);
}

constexpr int64_t kDefaultJumps = 10;
constexpr std::string_view kJumpsSetting = "level4_jumps";

// The agent finder remembers its jump range; a new one from the query is stored.
QueryMap agent_finder_query(const QueryMap& query) {
    // The stored value is clamped as well, so a setting outside 0..30 cannot widen the search; one
    // that is missing, unreadable or not a signed integer leaves 10.
    int64_t remembered = kDefaultJumps;
    if (auto v = core::setting_get(core::db_path(), kJumpsSetting); v && *v && (*v)->is_int64())
        remembered = std::clamp<int64_t>((*v)->as_int64(), 0, kMaxJumpRadius);
    int64_t range = remembered;
    // Text that does not parse keeps the remembered range. With 10 remembered, a query of 45 is
    // held to 30 and stored; once that is stored, asking for 45 again writes nothing.
    if (auto it = query.find("jumps"); it != query.end()) {
        if (auto asked = parse_jump_radius(it->second)) {
            range = *asked;
            // A failed store is dropped: the finder still shows the asked range.
            if (range != remembered) (void)core::setting_set(core::db_path(), kJumpsSetting, boost::json::value(range));
        }
    }
    // The caller's query stays as it was; in the copy the settled number replaces whatever was
    // typed, so the renderer finds a range within 0..30.
    QueryMap copy = query;
    copy.insert_or_assign("jumps", std::to_string(range));
    return copy;
}

std::string character_screen(const ScreenTable& screens, const ScreenRequest& req) {
    const std::string tab = req.tab.value_or("overview");
    if (!req.character_id) return panel_html("Character", "<p>Missing character.</p>");
    auto store = core::load_characters();
    if (!store) return panel_html("Character", "<p>Couldn't open the character file.</p>");
    if (!core::get_character(*store, *req.character_id))
        return panel_html("Character", "<p>That pilot is not logged in on this machine.</p>");
    // The tab is written into a copy so that a request without one reaches the renderer as
    // "overview" instead of as nothing.
    ScreenRequest inner = req;
    inner.tab = tab;
    // Only the wallet tab has an entry of its own. Any other tab, even an unknown one, goes to the
    // general entry, which receives the tab's name in the request.
    const Entry* entry = screens.find(tab == "wallet" ? "character:wallet" : "character");
    if (!entry) return panel_html("Character", kRegistryPanelBody);
    return entry->render(inner);
}

TrackedRender tracked_render(const ScreenRequest& request, core::TrackMode mode, bool foreground) {
    auto tracker = std::make_shared<core::RequestTracker>();
    TrackedRender out;
    {
        // The inner braces end the foreground mark and then the scope before the tracker is read,
        // so the figures below cover the finished render and nothing after it.
        core::TrackScope scope(std::make_pair(tracker, mode));
        std::optional<ForegroundRender> mark;
        if (foreground) mark.emplace();
        out.html = render_shell_screen(request);
    }
    std::lock_guard g(tracker->lock);
    out.earliest_expiry = tracker->earliest_expiry;
    out.expiry_known = tracker->earliest_expiry > 0;
    // XOR makes the order of replies irrelevant. Hashing each key together with its body first
    // ties the two, so two keys exchanging bodies still change the stamp; no replies leave it 0.
    for (const auto& [key_fp, body_fp] : tracker->seen) out.fingerprint ^= siphash13_words(0, 0, key_fp, body_fp);
    out.failures = tracker->misses;
    out.flags = {static_cast<uint8_t>(tracker->stale), static_cast<uint8_t>(tracker->fell_back)};
    return out;
}

}  // namespace

void ScreenTable::add(std::string key, ScreenRenderer renderer, bool note_banner) {
    entries_.insert_or_assign(std::move(key), Entry{std::move(renderer), note_banner});
}

// The pointer aims into this table's map, so a caller must keep the table alive while using it, as
// render_shell_screen does with its local shared pointer.
const ScreenTable::Entry* ScreenTable::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void install_screens(ScreenTable table) {
    // Built before the lock is taken, so readers wait for little more than a pointer swap. Renders
    // still holding the former table keep it alive.
    auto next = std::make_shared<const ScreenTable>(std::move(table));
    std::unique_lock g(g_installed_lock);
    g_installed = std::move(next);
    g_installs.fetch_add(1);
}

bool screen_registered(std::string_view key) { return installed()->find(key) != nullptr; }

void add_screen_for_tests(std::string key, ScreenRenderer renderer, bool note_banner) {
    // Held from the copy to the swap, unlike in install_screens: two additions at once would
    // otherwise start from the same table and one would be lost.
    std::unique_lock g(g_installed_lock);
    ScreenTable next = *g_installed;
    next.add(std::move(key), std::move(renderer), note_banner);
    g_installed = std::make_shared<const ScreenTable>(std::move(next));
    g_installs.fetch_add(1);
}

void reset_screens_for_tests() { install_screens(ScreenTable{}); }

uint64_t installed_screens_generation() { return g_installs.load(); }

// The heading is escaped here but the body goes in as given, so callers must pass finished HTML
// and escape any text in it first.
std::string panel_html(std::string_view heading, std::string_view body_html) {
    std::string out = "<section class=\"panel\"><header><h2>";
    out += html_escape(heading);
    out += "</h2></header><div class=\"scroll\">";
    out += body_html;
    out += "</div></section>";
    return out;
}

std::string error_body_html(std::string_view text) { return "<p class=\"bad\">" + html_escape(text) + "</p>"; }

std::string render_shell_screen(const ScreenRequest& request) {
    const std::string banner = render_query_note(request.query);
    const std::shared_ptr<const ScreenTable> screens = installed();
    // Handled before the lookup because the pilot is checked and the entry chosen by tab. This
    // branch and the agent finder's always show the banner; note_banner is consulted only for the
    // other registered screens.
    if (request.key == "character") return banner + character_screen(*screens, request);
    const Entry* entry = screens->find(request.key);
    if (!entry) return banner + registry_panel(request.key);
    if (request.key == "agents") {
        ScreenRequest copy = request;
        copy.query = agent_finder_query(request.query);
        return banner + entry->render(copy);
    }
    std::string html = entry->render(request);
    return entry->note_banner ? banner + html : html;
}

TrackedRender render_screen_tracked(bool refresh, const ScreenRequest& request) {
    return tracked_render(request, refresh ? core::TrackMode::DemandFresh : core::TrackMode::AllowStale, true);
}

TrackedRender render_screen_background(const ScreenRequest& request) {
    return tracked_render(request, core::TrackMode::DemandFresh, false);
}

std::optional<int32_t> parse_jump_radius(std::string_view text) {
    auto n = parse_form_int(trim_white_space(text));
    // The 32-bit test comes before the clamp: 99 becomes 30 and -5 becomes 0, but 3000000000 is
    // refused instead of being held to 30.
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(std::clamp<int64_t>(*n, 0, kMaxJumpRadius));
}

std::string query_text(const QueryMap& q, std::string_view name) {
    auto it = q.find(name);
    return it == q.end() ? std::string{} : it->second;
}

std::optional<std::string> query_optional_text(const QueryMap& q, std::string_view name) {
    auto it = q.find(name);
    // The test is on the untrimmed text, so a single space counts as a value here, while
    // query_trimmed turns it into empty text.
    if (it == q.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::string query_trimmed(const QueryMap& q, std::string_view name) {
    auto it = q.find(name);
    return it == q.end() ? std::string{} : std::string(trim_white_space(it->second));
}

std::optional<int64_t> query_int(const QueryMap& q, std::string_view name) {
    auto it = q.find(name);
    if (it == q.end()) return std::nullopt;
    // Absent and unparsable values both end as nothing, so a caller cannot tell them apart.
    auto v = parse_form_int(it->second);
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}

std::optional<uint64_t> query_uint(const QueryMap& q, std::string_view name) {
    auto it = q.find(name);
    if (it == q.end()) return std::nullopt;
    auto v = parse_form_uint(it->second);
    return v ? std::optional<uint64_t>(*v) : std::nullopt;
}

}  // namespace vantrel::app
