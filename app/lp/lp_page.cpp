/*
 * Renders the page in two layers: a bar with the tabs, the Rescan form and one status text, then
 * the body of the chosen tab. The tab name is normalised first, and that one value drives the
 * highlighted tab, the form's hidden field and the body. All of it reads one LpState, whose lock
 * must be held until the text is finished.
 */
#include "app/lp/lp_page.hpp"

#include "app/lp/lp_tabs.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

// Uses the page's own softReload when there is one and a full reload otherwise, after four
// seconds.
constexpr std::string_view kReloadScript =
    "<!--loading--><script>setTimeout(() => (window.softReload ? softReload() : location.reload()), 4000);</script>";
constexpr std::string_view kIndent = "\n        ";

std::string tab_bar(const LpState& state, std::string_view tab) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> tabs{
        {{"buy", "What to buy"}, {"offers", "All offers"}, {"points", "Your points"}}};
    std::string out = "<div class=\"ind-bar\"><nav class=\"tabs\">";
    for (const auto& [key, label] : tabs)
        out += fmt::format("<a class=\"tab{}\" href=\"/lp?tab={}\">{}</a>", key == tab ? " on" : "", key, label);
    out += "</nav>";
    out += kIndent;
    out += fmt::format(
        "<form method=\"post\" action=\"/lp/rescan\" class=\"inline\"><input type=\"hidden\" name=\"tab\" "
        "value=\"{}\"><button class=\"btn sm\">Rescan</button></form>",
        tab);
    // The order decides what is shown: a running scan hides the last error, and an error hides the
    // time of an older snapshot, though the tab's body still shows that snapshot.
    if (state.running)
        out += fmt::format("<span class=\"muted\">{}</span>", html_escape(state.progress));
    else if (!state.error.empty())
        out += fmt::format("<span class=\"bad\">{}</span>", html_escape(state.error));
    else if (!state.snapshot)
        out += fmt::format("<span class=\"muted\">{}</span>", kLpNoScanText);
    else
        out += fmt::format("<!--keep--><span class=\"muted small\">Scanned {} · {}s</span>",
                           format_unix_date(state.snapshot->scanned_at), format_decimal(state.snapshot->duration, 0));
    // Added only while a scan runs, so the reloading stops with the first render after it ends.
    if (state.running) out += kReloadScript;
    out += "</div>";
    return out;
}

}  // namespace

// Returns literals and not the argument, so the result outlives the request's text and can go into
// the HTML unescaped.
std::string_view lp_page_tab(std::string_view tab) {
    if (tab == "offers") return "offers";
    if (tab == "points") return "points";
    return "buy";
}

std::string lp_offers_render_state(const LpState& state, std::string_view tab, std::optional<int64_t> offer) {
    const std::string_view shown = lp_page_tab(tab);
    std::string out = tab_bar(state, shown);
    if (!state.snapshot) {
        out += fmt::format("<!--waiting--><section class=\"panel\"><div class=\"body\"><p>{}</p></div></section>",
                           kLpFirstScanText);
        return out;
    }
    out += lp_tab_body(*state.snapshot, shown, offer);
    return out;
}

std::string lp_offers_render(std::string_view tab, std::optional<int64_t> offer) {
    std::scoped_lock lock(lp_state_lock());
    return lp_offers_render_state(lp_state(), tab, offer);
}

}  // namespace vantrel::app
