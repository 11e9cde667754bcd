#include "app/pagekit/background_render.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/server/pages_changed.hpp"
#include "app/pagekit/screens.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace vantrel::app {
namespace {

constexpr std::string_view kTimingTarget = "vantrel::timing";
constexpr std::string_view kLogTarget = "vantrel";

// A snapshot older than this is answered and re-rendered behind the answer.
constexpr double kRefreshAge = 60;
// A screen still fetching its data is rendered again every 10 s for up to six minutes.
constexpr double kWaitingPause = 10;
constexpr double kWaitingLimit = 360;
// Changes made during a render cause re-renders for at most this long.
constexpr double kChangeLimit = 60;

std::mutex g_in_flight_lock;
std::set<std::string, std::less<>> g_in_flight;

// Holds a key in the in-flight set for its life; an exception cannot leave it there.
class InFlight {
public:
    explicit InFlight(std::string_view key) : key_(key) {
        std::lock_guard g(g_in_flight_lock);
        owned_ = g_in_flight.insert(key_).second;
    }
    ~InFlight() {
        if (owned_) end_background_render(key_);
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    bool owned() const { return owned_; }

private:
    std::string key_;
    bool owned_ = false;
};

bool contains(std::string_view html, std::string_view marker) { return html.find(marker) != std::string_view::npos; }

std::string shortest_fixed(double v) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

// A JSON string that is also safe inside a script element.
std::string script_json_string(std::string_view text) {
    std::string q = json_quote(text);
    std::string out;
    out.reserve(q.size());
    for (size_t i = 0; i < q.size(); ++i) {
        char c = q[i];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xE2' && i + 2 < q.size() && q[i + 1] == '\x80' && (q[i + 2] == '\xA8' || q[i + 2] == '\xA9')) {
            out += q[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

ScreenRequest screen_request(const PageRequest& r) { return ScreenRequest{r.page, r.character_id, r.tab, r.query}; }

// What the freshness map keeps of a render that has just ended.
PageFreshness freshness_of(const TrackedRender& r, double seconds, bool has_expiry) {
    PageFreshness rec;
    rec.has_expiry = has_expiry;
    rec.expiry = r.earliest_expiry;
    rec.built = page_now();
    rec.replies_stamp = r.fingerprint;
    rec.content_stamp = page_fingerprint(r.html);
    rec.render_seconds = seconds;
    rec.offline = r.offline();
    return rec;
}

// The loop proper; the caller holds the key in the in-flight set.
void render_owned(const std::string& key, const PageRequest& request) {
    const ScreenRequest screen = screen_request(request);
    const double t0 = page_monotonic();
    double t1;
    TrackedRender r;
    for (;;) {
        t1 = page_monotonic();
        const uint64_t epoch = pages_changed_at().load();
        r = render_screen_background(screen);
        if (contains(r.html, kWaitingMarker) && std::floor(page_monotonic() - t0) < kWaitingLimit) {
            page_sleep(kWaitingPause);
            continue;
        }
        if (pages_changed_at().load() == epoch || page_monotonic() - t0 >= kChangeLimit) break;
        // Something was changed while the view rendered: render it again.
    }
    const double seconds = page_monotonic() - t1;
    save_page_snapshot(key, r.html, static_cast<int64_t>(std::floor(seconds * 1000)));
    freshness_put(key, freshness_of(r, seconds, r.earliest_expiry > 0));
}

void render_loop(const std::string& key, const PageRequest& request) {
    InFlight flight(key);
    if (!flight.owned()) return;   // another render of the view runs
    render_owned(key, request);
}

}  // namespace

bool render_in_flight(std::string_view key) {
    std::lock_guard g(g_in_flight_lock);
    return g_in_flight.contains(key);
}

void end_background_render(std::string_view key) {
    std::lock_guard g(g_in_flight_lock);
    if (auto it = g_in_flight.find(key); it != g_in_flight.end()) g_in_flight.erase(it);
}

void refresh_screen_snapshot(std::string key, PageRequest request) { render_loop(key, request); }

void prewarm_page(const std::string& key, const PageRequest& request) { render_loop(key, request); }

void spawn_refresh_thread(std::string key, PageRequest request) {
    // The key goes into the set before the thread starts, so a second ask at once
    // (or /snap/fresh right after) sees the render that is on its way.
    auto flight = std::make_shared<InFlight>(key);
    if (!flight->owned()) return;
    try {
        std::thread([flight, key = std::move(key), request = std::move(request)] {
            try {
                render_owned(key, request);
            } catch (const std::exception& e) {
                core::log_error(kLogTarget, "background render of {} failed: {}", key, e.what());
            } catch (...) {
                core::log_error(kLogTarget, "background render of {} failed", key);
            }
        }).detach();
    } catch (const std::system_error& e) {
        // The request that asked does not depend on the refresh; the next ask tries again.
        core::log_warn(kLogTarget, "failed to spawn thread: {}", e.what());
    }
}

void page_keys_spawn_task(std::string_view key) {
    if (!background_renderable_key(key)) return;
    auto request = split_page_key(key);
    if (!request) return;
    spawn_refresh_thread(std::string(key), std::move(*request));
}

void prewarm_recent_pages() {
    for (const std::string& key : snap_recent_visits()) {
        auto request = split_page_key(key);
        if (!request) continue;
        try {
            prewarm_page(key, *request);
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "warming {} failed: {}", key, e.what());
        } catch (...) {
            core::log_error(kLogTarget, "warming {} failed", key);
        }
    }
}

std::string render_snapshot_note(std::string_view key, std::string_view note, double built,
                                 std::optional<uint64_t> data, uint64_t shown) {
    std::string out = "<p class=\"muted small\" id=\"snap-note\">";
    out += html_escape(note);
    out += "</p><script>(function(){var p=new URLSearchParams();";
    out += fmt::format("p.append(\"key\",{});p.append(\"built\",\"{}\");p.append(\"data\",\"{}\");p.append(\"shown\",\"{}\");",
                       script_json_string(key), shortest_fixed(built), data ? fmt::format("{}", *data) : "", shown);
    out += R"JS(var note=document.getElementById("snap-note");
var area=document.querySelector("main.content")||document;var touched=false;
if(window.__snapInput)window.__snapInput.abort();var ac=new AbortController();window.__snapInput=ac;
area.addEventListener("input",function(){touched=true;},{signal:ac.signal});
function busy(){if(touched)return true;var a=document.activeElement;if(a&&/^(INPUT|TEXTAREA|SELECT)$/.test(a.tagName))return true;var s=window.getSelection?window.getSelection():null;return !!(s&&String(s).length);}
function reload(){if(typeof window.softReload==="function"){window.softReload();return;}try{var m=document.querySelector("main.content");sessionStorage.setItem("vantrel.scroll:"+location.href,String(m?m.scrollTop:0));}catch(e){}location.reload();}
function poll(){var building=false;var next=function(){setTimeout(poll,building?700:5000);};
if(document.hidden){next();return;}
fetch("/snap/fresh?"+p.toString(),{credentials:"same-origin"}).then(function(r){return r.json();}).then(function(j){building=j.building===true;
if(j.newer===true){if(!busy()){reload();return;}if(note){note.textContent="Newer data is ready. ";var a=document.createElement("a");a.href="#";a.textContent="Reload";a.addEventListener("click",function(e){e.preventDefault();reload();});note.appendChild(a);}}
else if(j.offline===true){if(note)note.textContent="ESI isn't answering: showing the last data it sent.";}
else if(!building){if(note)note.textContent="";}
next();}).catch(function(){next();});}
setTimeout(poll,500);})();</script>)JS";
    return out;
}

std::string render_page_content(std::string_view page, std::optional<int64_t> character_id,
                                std::optional<std::string_view> tab, const QueryMap& query) {
    const bool message = query.contains("note") || query.contains("bad");
    QueryMap without_message = query;
    without_message.erase("note");
    without_message.erase("bad");
    const std::optional<std::string> key = page_snapshot_key(page, character_id, tab, without_message);
    const bool compose = tab && *tab == "compose";

    std::optional<Snapshot> snap;
    if (key && !compose) {
        visits_record(*key);
        snap = snap_get(*key);
    }
    if (snap && !message) {
        const double age = page_now() - snap->built;
        auto memo = page_freshness_get(*key);
        std::string note;
        if (age > kRefreshAge) {
            page_keys_spawn_task(*key);
            double minutes = std::max(1.0, std::round(age / 60.0));
            note = fmt::format("Shown from {} min ago · updating…", static_cast<int64_t>(minutes));
        }
        std::optional<uint64_t> data;
        if (memo && memo->built == snap->built) data = memo->replies_stamp;
        return snap->html + render_snapshot_note(*key, note, snap->built, data, page_fingerprint(snap->html));
    }

    const double start = page_monotonic();
    const double wall = page_now();
    const bool refresh = query.contains("refresh");
    ScreenRequest request{std::string(page), character_id, tab ? std::optional<std::string>(*tab) : std::nullopt,
                          query};
    TrackedRender r = render_screen_tracked(refresh, request);
    const double seconds = page_monotonic() - start;
    if (r.failures > 0) core::log_info(kTimingTarget, "{} waited for {} requests", page, r.failures);
    if (!key || compose) return std::move(r.html);

    if (!r.stale() && !message) save_page_snapshot(*key, r.html, static_cast<int64_t>(std::floor(seconds * 1000)));
    if (r.stale()) page_keys_spawn_task(*key);
    if (contains(r.html, kLoadingMarker)) return std::move(r.html);

    std::string note;
    if (r.stale()) {
        note = kStaleRenderNote;
    } else {
        if (!r.expiry_known) return std::move(r.html);
        if (!message) {
            freshness_put(*key, freshness_of(r, seconds, true));
        }
    }
    const uint64_t shown = page_fingerprint(r.html);
    return r.html + render_snapshot_note(*key, note, wall, r.fingerprint, shown);
}

}  // namespace vantrel::app
