/*
 * Lists the dashboard screens worth timing, renders each through the screen dispatcher and writes
 * one text row of figures per screen. run_page_times hands its arguments to page_times as filter
 * words; page_times makes the list, stops early if the words keep nothing, and otherwise builds
 * the router before the table asks for its first render. The table gets its renderer as a
 * callable, so it knows nothing of the server, and it measures around that call. Rows and header
 * share fixed column widths.
 */
#include "app/bin/page_times.hpp"

#include "app/bin/wiring.hpp"
#include "app/shell/pages.hpp"
#include "core/storage/character_store.hpp"

#include <fmt/format.h>

#include <chrono>
#include <set>

namespace vantrel::app::cli {

namespace {

constexpr std::string_view kPilotTabs[] = {"overview", "skills",   "assets",    "wallet",
                                           "fittings", "loyalty", "contracts", "alerts"};

// Gives the id of the first character flagged as main. An unreadable store and a store without
// such a flag give the same empty answer, and the pilot tabs are then left out of the list.
std::optional<int64_t> stored_main_character() {
    auto store = core::load_characters();
    if (!store) return std::nullopt;
    for (const auto& c : core::list_characters(*store))
        if (c.main) return c.character_id;
    return std::nullopt;
}

// A plain, case-sensitive substring test in which one matching word is enough: "wall" keeps "pilot
// wallet", while "Wall" doesn't.
bool kept(std::string_view name, std::span<const std::string> words) {
    if (words.empty()) return true;
    for (const auto& w : words)
        if (name.find(w) != std::string_view::npos) return true;
    return false;
}

}  // namespace

std::vector<TimedScreen> timed_screen_list(std::optional<int64_t> main_character) {
    std::vector<TimedScreen> out;
    std::set<std::string_view> paths;
    for (const auto& page : dashboard_pages()) {
        // Pages that share a path would be the same render twice, so the first one names the entry
        // and later ones are dropped.
        if (!paths.insert(page.path).second) continue;
        TimedScreen entry{.name = std::string(page.id), .key = std::string(page.id)};
        // The tab is the whole rest of the path after the four characters "tab=": a path ending in
        // "?tab=orders" gives "orders". Without that text the tab stays unset and no query value
        // is sent.
        if (auto at = page.path.find("tab="); at != std::string_view::npos)
            entry.tab = std::string(page.path.substr(at + 4));
        out.push_back(std::move(entry));
    }
    // These entries share the key "character" and differ by tab; the id tells the dispatcher whose
    // page to draw.
    if (main_character) {
        for (auto tab : kPilotTabs)
            out.push_back({.name = fmt::format("pilot {}", tab), .key = "character", .tab = std::string(tab),
                           .character_id = main_character});
    }
    return out;
}

TimedRender render_timed(const std::string& key, std::optional<int64_t> character_id, const QueryMap& query,
                         int mode) {
    // The server's own render path, so a screen that fails shows its own error page.
    ScreenRequest request{key, character_id, query_optional_text(query, "tab"), query};
    TrackedRender tracked = render_screen_tracked(mode == 1, request);
    return {std::move(tracked.html), tracked.failures};
}

std::string page_times_header() {
    // The widths here (24, then 9 and 7 three times) must stay equal to those in page_times_table,
    // or the titles no longer stand over their figures.
    return fmt::format("{:<24}{:>9}{:>7}{:>9}{:>7}{:>9}{:>7}\n", "Screen", "First ms", "waits", "Live ms", "waits",
                       "Again ms", "waits");
}

std::string page_times_table(std::span<const std::string> words, std::span<const TimedScreen> screens,
                             const ScreenTimer& render) {
    std::string out = page_times_header();
    for (const auto& screen : screens) {
        if (!kept(screen.name, words)) continue;
        out += fmt::format("{:<24}", screen.name);
        QueryMap query;
        if (screen.tab) query.insert_or_assign("tab", *screen.tab);
        // The order matters: the first render meets the cache as it stands, the second goes past
        // it, and the third shows what a cached render costs right after that.
        for (int mode : {0, 1, 0}) {
            const auto start = std::chrono::steady_clock::now();
            const TimedRender r = render(screen, query, mode);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // The cast cuts off fractions, so 1.9 ms shows as 1 and anything under a millisecond
            // as 0.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
            out += fmt::format("{:>9}{:>7}", ms, r.waits);
        }
        out += '\n';
    }
    return out;
}

std::string page_times(std::span<const std::string> words) {
    const auto screens = timed_screen_list(stored_main_character());
    // Nothing to render when no entry is kept; building the dashboard is the costly part.
    bool any = false;
    // Uses the same test as the table, so this short cut returns what the table would have given
    // with no row kept: the bare header.
    for (const auto& s : screens) any = any || kept(s.name, words);
    if (!any) return page_times_header();
    // A dashboard that can't be built still gets timed: each screen answers with its fallback page.
    auto router = build_router();
    (void)router;
    return page_times_table(words, screens, [](const TimedScreen& s, const QueryMap& q, int mode) {
        return render_timed(s.key, s.character_id, q, mode);
    });
}

int run_page_times(Args args, Streams io) {
    io.out << page_times(args);
    return kExitOk;
}

}  // namespace vantrel::app::cli
