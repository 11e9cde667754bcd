// The screen dispatcher: turns a screen key (a page-table id or "character")
// into that screen's HTML content, with the note banner in front. The route
// table fills one ScreenTable at start, each feature adding its screens in its
// own add_*_routes call, and installs it; a key without a renderer renders a
// plain panel. The page loader calls render_screen_tracked, the background
// renderer render_screen_background; both read what the render's replies rested on.
#pragma once
#include "app/pagekit/forms.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

struct ScreenRequest {
    std::string key;                       // page-table id or "character"
    std::optional<int64_t> character_id;   // only for the character screen
    std::optional<std::string> tab;        // the character screen's tab; others read the query's
    QueryMap query;
};

// A renderer gives finished HTML and shows its own errors inside it.
using ScreenRenderer = std::function<std::string(const ScreenRequest&)>;

// The dashboard's screens by key. Read-only once installed.
class ScreenTable {
public:
    struct Entry {
        ScreenRenderer render;
        bool note_banner = true;
    };
    // Adds the renderer of a key, replacing an earlier one. Screens that show the
    // note themselves are added with note_banner false. Special keys: "character"
    // (a signed-in pilot's page) and "character:wallet" (its wallet tab).
    void add(std::string key, ScreenRenderer renderer, bool note_banner = true);
    const Entry* find(std::string_view key) const;

private:
    std::map<std::string, Entry, std::less<>> entries_;
};

// Makes the table the one every render reads; build_router calls it once every
// feature has added its screens.
void install_screens(ScreenTable table);
bool screen_registered(std::string_view key);
// For tests: adds one screen to the installed table.
void add_screen_for_tests(std::string key, ScreenRenderer renderer, bool note_banner = true);
// For tests: installs an empty table.
void reset_screens_for_tests();
// Changes with every table installed (the tests' additions included).
uint64_t installed_screens_generation();

// The content of a screen; never fails.
std::string render_shell_screen(const ScreenRequest& request);

struct TrackedRender {
    std::string html;
    bool expiry_known = false;      // the earliest expiry is above 0
    double earliest_expiry = 0;
    uint64_t fingerprint = 0;       // order-independent stamp of the replies used
    uint64_t failures = 0;          // requests that went past the stores
    std::array<uint8_t, 2> flags{}; // [0] expired replies served, [1] a request failed or was throttled
    std::optional<uint64_t> content_stamp;   // page_fingerprint of html, when already worked out
    bool stale() const { return flags[0] != 0; }
    bool offline() const { return flags[1] != 0; }
};

// A render for a request: under a new tracker (fresh replies demanded when
// `refresh`), marked as a foreground render so settings it writes make snapshots stale.
TrackedRender render_screen_tracked(bool refresh, const ScreenRequest& request);
// A render nobody waits for: fresh replies demanded, settings it writes change nothing.
TrackedRender render_screen_background(const ScreenRequest& request);

// `<section class="panel"><header><h2>{escaped heading}</h2></header><div class="scroll">{body}</div></section>`
std::string panel_html(std::string_view heading, std::string_view body_html);
// The body of a failed data read: `<p class="bad">{escaped text}</p>`.
std::string error_body_html(std::string_view text);

// Query values as screens read them.
std::string query_text(const QueryMap& q, std::string_view name);
std::optional<std::string> query_optional_text(const QueryMap& q, std::string_view name);
std::string query_trimmed(const QueryMap& q, std::string_view name);
std::optional<int64_t> query_int(const QueryMap& q, std::string_view name);
std::optional<uint64_t> query_uint(const QueryMap& q, std::string_view name);

// The agent finder's widest search: its breadth-first walks stay small.
inline constexpr int32_t kMaxJumpRadius = 30;
// A typed jump radius: trimmed, a signed 32-bit decimal number (an optional
// sign), held to 0..30; nothing for any other text.
std::optional<int32_t> parse_jump_radius(std::string_view text);

inline constexpr std::string_view kRegistryPanelBody =
    "<p>This screen is in the shell registry. Its ESI loader is the next piece of the port, so this page does not "
    "call ESI yet.</p>";

}  // namespace vantrel::app
