/*
 * Builds the industry screen from one copy of the scan state and a table of registered part
 * bodies. A request's tab text is first reduced to a fixed key, then the tab bar is drawn, then
 * the body or bodies registered for that key. The table is shared between the threads that render
 * and the code that registers, so it is read and written under its mutex. A part that is
 * unregistered or throws costs only its own panel.
 */
#include "app/industry/industry_page.hpp"

#include "app/pagekit/format.hpp"
#include "app/server/workers.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kPlainPanel = "<section class=\"panel\"><div class=\"body\"></div></section>";
constexpr std::string_view kWaitingPanel =
    "<!--waiting--><section class=\"panel\"><div class=\"body\"><p>The first scan runs a minute after the app starts "
    "and every 30 minutes after that. Rescan starts one now.</p></div></section>";

struct Tab {
    std::string_view key;
    std::string_view label;
};
constexpr std::array<Tab, 6> kTabs = {{{"projects", "Projects"},
                                       {"jobs", "Jobs"},
                                       {"blueprints", "Blueprints"},
                                       {"ideas", "Ideas"},
                                       {"ledger", "Ledger"},
                                       {"settings", "Settings"}}};
// Names outside the tab bar that still select content. "invent" maps to itself because it has no
// tab of its own: without this entry it would fall to the default, and the Invent view could not
// be reached.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAliases = {{{"supply", "projects"},
                                                                                    {"slots", "jobs"},
                                                                                    {"research", "blueprints"},
                                                                                    {"make", "ideas"},
                                                                                    {"build", "ideas"},
                                                                                    {"invent", "invent"}}};

// The mutex guards the array, not the running of a body.
struct Parts {
    std::mutex mu;
    std::array<IndustryTabBody, static_cast<size_t>(IndustryPart::Count)> body;
};

Parts& parts() {
    // Allocated once and never deleted, so no destructor runs at exit while another thread may
    // still be rendering.
    static Parts* p = new Parts;
    return *p;
}

// A body that throws shows the plain panel: the rest of the page still renders.
std::string render_part(IndustryPart part, const IndustryTabRequest& request) {
    IndustryTabBody body;
    {
        auto& p = parts();
        std::scoped_lock lock(p.mu);
        // Copied under the lock and called after it is released: a slow body then doesn't hold up
        // other requests, and a body that registers a part doesn't deadlock.
        body = p.body.at(static_cast<size_t>(part));
    }
    if (!body) return std::string(kPlainPanel);
    // The assignment below happens only once the body has returned, so a throw leaves the plain
    // panel in place.
    std::string html(kPlainPanel);
    run_contained("rendering an industry tab", [&] { html = body(request); });
    return html;
}

// The UTC calendar day of a moment, floored, so 23:59:59 stays on its own day.
std::string utc_day(double unix_seconds) {
    // The floor matters before 1970: -1 second gives day -1, where the cast alone would cut it to
    // day 0.
    const auto days = static_cast<int64_t>(std::floor(unix_seconds / 86'400));
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

// The order decides what wins: a running scan hides an old error, and an error hides the time of
// the last good scan. The result is finished HTML with its texts escaped, so tab_bar inserts it as
// it is.
std::string status_part(const IndustryView& view) {
    if (view.running) return fmt::format("<span class=\"muted\">{}</span>", html_escape(view.status));
    if (!view.error.empty()) return fmt::format("<span class=\"bad\">{}</span>", html_escape(view.error));
    if (!view.last_scan) return fmt::format("<span class=\"muted\">{}</span>", kNoScanYetText);
    return fmt::format("<!--keep--><span class=\"muted small\">Scanned {} · {:.0f}s</span>",
                       utc_day(view.last_scan->scanned_at), view.last_scan->elapsed);
}

std::string tab_bar(std::string_view key, const IndustryView& view, std::string_view note) {
    std::string html = "<div class=\"ind-bar\"><nav class=\"tabs\">";
    for (const auto& tab : kTabs) {
        // The Invent view lights the Ideas tab, since it is reached through that tab's sub bar.
        const bool on = tab.key == key || (tab.key == "ideas" && key == "invent");
        html += fmt::format("<a class=\"tab{}\" href=\"/industry?tab={}\">{}</a>", on ? " on" : "", tab.key,
                            tab.label);
    }
    // The key goes into the form unescaped, which holds only because it comes from
    // industry_tab_key and not from the query.
    html += fmt::format(
        "</nav>\n        <form method=\"post\" action=\"/industry/rescan\" class=\"inline\"><input type=\"hidden\" "
        "name=\"tab\" value=\"{}\"><button class=\"btn sm\">Rescan</button></form>{}</div>",
        key, status_part(view));
    if (!note.empty()) html += fmt::format("<p class=\"alert\">{}</p>", html_escape(note));
    return html;
}

std::string ideas_sub_bar(bool invent) {
    return fmt::format(
        "<div class=\"ind-bar\"><span class=\"seg ip-ideas\"><a href=\"/industry?tab=ideas\" class=\"{}\">Build "
        "T1</a><a href=\"/industry?tab=invent\" class=\"{}\">Invent T2</a></span><span class=\"muted small\">Ideas "
        "rank what pays at your build station. Add one to a project to track it.</span></div>",
        invent ? "" : "on", invent ? "on" : "");
}

}  // namespace

void set_industry_part(IndustryPart part, IndustryTabBody body) {
    auto& p = parts();
    std::scoped_lock lock(p.mu);
    p.body.at(static_cast<size_t>(part)) = std::move(body);
}

// Tabs are tried before aliases. The returned view points at a literal, never at the request's
// text, so it outlives the request: "make" gives "ideas", and an unknown word with a type id gives
// "ideas" too.
std::string_view industry_tab_key(std::string_view tab, bool has_type_id) {
    for (const auto& t : kTabs)
        if (t.key == tab) return t.key;
    for (const auto& [alias, key] : kAliases)
        if (alias == tab) return key;
    return has_type_id ? "ideas" : "projects";
}

std::string render_industry_page(std::string_view tab, std::optional<int64_t> type_id, std::optional<int64_t> p,
                                 std::string_view note) {
    const std::string_view key = industry_tab_key(tab, type_id.has_value());
    // One copy of the state: the bar and every part below read the same scan.
    const IndustryView view = industry_view();
    const IndustryTabRequest request{type_id, p, view.last_scan};
    std::string html = tab_bar(key, view, note);
    if (key == "projects") {
        html += render_part(IndustryPart::Projects, request);
    } else if (key == "jobs") {
        html += render_part(IndustryPart::Jobs, request);
    } else if (key == "blueprints") {
        html += render_part(IndustryPart::Blueprints, request);
        html += render_part(IndustryPart::Research, request);
    } else if (key == "ideas") {
        // Before the first scan the waiting panel replaces both the sub bar and the Make part. The
        // Invent branch has no such check, so its body is called with a null scan.
        if (!view.last_scan) {
            html += kWaitingPanel;
        } else {
            html += ideas_sub_bar(false);
            html += render_part(IndustryPart::Make, request);
        }
    } else if (key == "invent") {
        html += ideas_sub_bar(true);
        html += render_part(IndustryPart::Invent, request);
    } else if (key == "ledger") {
        html += render_part(IndustryPart::Ledger, request);
    } else {
        // Settings is the only key left here, because industry_tab_key gives no key beyond those
        // tested above.
        html += render_part(IndustryPart::Settings, request);
    }
    return html;
}

}  // namespace vantrel::app
