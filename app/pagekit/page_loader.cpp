#include "app/pagekit/page_loader.hpp"

#include "app/pagekit/background_render.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/pagekit/screens.hpp"
#include "base/json_text.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vantrel::app {
namespace {

constexpr std::string_view kTimingTarget = "vantrel::timing";

// A snapshot older than this is answered and re-rendered behind the answer.
constexpr double kRefreshAge = 60;

// One page request as the loader sees it.
struct PageView {
    std::string_view page;
    std::optional<int64_t> character_id;
    std::optional<std::string_view> tab;
    const QueryMap& query;
    bool message = false;              // `note` or `bad`: shown once, never stored nor answered from the store
    std::optional<std::string> key;    // none: the view is never cached
};

PageView view_of(std::string_view page, std::optional<int64_t> character_id, std::optional<std::string_view> tab,
                 const QueryMap& query) {
    PageView view{page, character_id, tab, query};
    view.message = query.contains("note") || query.contains("bad");
    QueryMap without_message = query;
    without_message.erase("note");
    without_message.erase("bad");
    view.key = page_snapshot_key(page, character_id, tab, without_message);
    // A mail being written is never kept.
    if (tab && *tab == "compose") view.key.reset();
    return view;
}


// The snapshot's own bytes, shared, and the note worked out for this answer.
PageContent answer_from_snapshot(const std::string& key, SharedSnapshot snap, SnapshotStore& store) {
    const double age = page_now() - snap->built;
    const auto memo = store.freshness(key);
    std::string note;
    if (age > kRefreshAge) {
        store.refresh_behind(key);
        const double minutes = std::max(1.0, std::round(age / 60.0));
        note = fmt::format("Shown from {} min ago · updating…", static_cast<int64_t>(minutes));
    }
    // The note's data stamp is only known when the memo describes this very snapshot.
    std::optional<uint64_t> data;
    if (memo && memo->built == snap->built) data = memo->replies_stamp;
    std::string tail = render_snapshot_note(key, note, snap->built, data, snap->shown);
    // Aliased: the page lives exactly as long as the snapshot it is part of.
    std::shared_ptr<const std::string> page(snap, &snap->html);
    return PageContent{std::move(page), std::move(tail)};
}

struct RequestRender {
    SharedRender tracked;
    double started = 0;   // wall time when the render began
    double seconds = 0;
};

// The one place where a page request's screen renders: an overall deadline for
// the page's ESI work wraps this call.
// A page whose ESI reads hang answers with EVE's "can't be reached" text after
// this long instead of holding a page thread for minutes.
constexpr auto kPageEsiBudget = std::chrono::seconds(20);

RequestRender render_for_request(const PageView& view) {
    core::EsiDeadlineScope in_time(std::chrono::steady_clock::now() + kPageEsiBudget);
    RequestRender r;
    const double start = page_monotonic();
    r.started = page_now();
    ScreenRequest request{std::string(view.page), view.character_id,
                          view.tab ? std::optional<std::string>(*view.tab) : std::nullopt, view.query};
    const bool refresh = view.query.contains("refresh");
    const std::optional<std::string_view> key = view.key ? std::optional<std::string_view>(*view.key) : std::nullopt;
    r.tracked = render_or_keep(key, !refresh && !view.message, request,
                               [&] { return render_screen_tracked(refresh, request); });
    r.seconds = page_monotonic() - start;
    if (r.tracked.tracked.failures > 0)
        core::log_info(kTimingTarget, "{} waited for {} requests", view.page, r.tracked.tracked.failures);
    return r;
}

// Offers the render to the store and records what it rested on. A render that
// served expired replies is not kept: it is rendered again with fresh data.
// Gives back the page's fingerprint when the record needed it.
std::optional<uint64_t> keep_render(const PageView& view, const RequestRender& r, SnapshotStore& store) {
    const std::string& key = *view.key;
    const TrackedRender& t = r.tracked.tracked;
    const std::string& html = *r.tracked.html;
    if (t.stale()) {
        store.refresh_behind(key);
        return std::nullopt;
    }
    if (view.message) return std::nullopt;
    // A kept render was offered when it was made; offered again it would only
    // forget the snapshot the store just said it does not have, unless it is
    // marked to be kept.
    if (!r.tracked.kept || r.tracked.keep_marked)
        store.store(key, html, static_cast<int64_t>(std::floor(r.seconds * 1000)));
    if (!t.expiry_known || (!r.tracked.kept && has_page_marker(html, kLoadingMarker))) return std::nullopt;
    PageFreshness record = render_freshness(t, r.seconds);
    if (!t.content_stamp) record.content_stamp = page_fingerprint(html);
    store.note_freshness(key, record);
    return record.content_stamp;
}

// The content with its note; a placeholder, and a render that rests on no ESI
// data, go without one. `shown` is the page's fingerprint when already known.
PageContent with_note(const PageView& view, RequestRender r, std::optional<uint64_t> shown) {
    const TrackedRender& t = r.tracked.tracked;
    PageContent content{std::move(r.tracked.html), {}};
    // A kept render never shows a part still loading.
    if (!r.tracked.kept && has_page_marker(*content.page, kLoadingMarker)) return content;
    if (!t.stale() && !t.expiry_known) return content;
    const std::string_view note = t.stale() ? kStaleRenderNote : std::string_view();
    if (!shown) shown = t.content_stamp ? *t.content_stamp : page_fingerprint(*content.page);
    content.note = render_snapshot_note(*view.key, note, r.started, t.fingerprint, *shown);
    return content;
}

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

class CacheSnapshots final : public SnapshotStore {
public:
    void record_visit(std::string_view key) override { visits_record(key); }
    SharedSnapshot find(std::string_view key) override { return snap_get(key); }
    std::optional<PageFreshness> freshness(std::string_view key) override { return page_freshness_get(key); }
    void store(std::string_view key, std::string_view html, int64_t render_ms) override {
        save_page_snapshot(key, html, render_ms);
    }
    void note_freshness(std::string_view key, const PageFreshness& record) override { freshness_put(key, record); }
    void refresh_behind(std::string_view key) override { page_keys_spawn_task(key); }
};

}  // namespace

SnapshotStore& page_snapshots() {
    static CacheSnapshots snapshots;
    return snapshots;
}

std::string PageContent::joined() const {
    std::string out;
    out.reserve(page->size() + note.size());
    out += *page;
    out += note;
    return out;
}

PageContent render_page_parts(std::string_view page, std::optional<int64_t> character_id,
                              std::optional<std::string_view> tab, const QueryMap& query, SnapshotStore& store) {
    const PageView view = view_of(page, character_id, tab, query);
    SharedSnapshot snap;
    if (view.key) {
        store.record_visit(*view.key);
        snap = store.find(*view.key);
    }
    if (snap && !view.message) return answer_from_snapshot(*view.key, std::move(snap), store);

    RequestRender r = render_for_request(view);
    // A view that is never cached, or a render the program's stop cut short, is
    // answered and forgotten.
    if (!view.key || shutdown_requested()) return PageContent{std::move(r.tracked.html), {}};
    const std::optional<uint64_t> shown = keep_render(view, r, store);
    return with_note(view, std::move(r), shown);
}

std::string render_page_content(std::string_view page, std::optional<int64_t> character_id,
                                std::optional<std::string_view> tab, const QueryMap& query, SnapshotStore& store) {
    return render_page_parts(page, character_id, tab, query, store).joined();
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
function busy(){if(touched||area.querySelector("[aria-busy=true]"))return true;var a=document.activeElement;if(a&&/^(INPUT|TEXTAREA|SELECT)$/.test(a.tagName))return true;var s=window.getSelection?window.getSelection():null;return !!(s&&String(s).length);}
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

}  // namespace vantrel::app
