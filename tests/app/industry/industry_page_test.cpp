/*
 * Checks which tab, bar and body the industry page renders for a query and a scan state. Small
 * builders repeat the expected HTML, and the fixture replaces the page's parts with stubs that
 * print what they were handed, so a full string comparison shows both the choice of part and its
 * arguments. Scans run through the real worker with canned results, and the shared state is reset
 * around each test.
 */
#include "app/industry/industry_page.hpp"

#include "app/server/workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The body expected on the ideas tab while there is no scan result; the stub for that tab must not
// be called then.
constexpr std::string_view kWaiting =
    "<!--waiting--><section class=\"panel\"><div class=\"body\"><p>The first scan runs a minute after the app starts "
    "and every 30 minutes after that. Rescan starts one now.</p></div></section>";

std::string links(std::string_view on) {
    std::string html;
    // The first entry spells out std::pair so that the element type can be deduced and the others
    // can be bare braces. The order here is the order of the links.
    for (auto [key, label] : {std::pair{"projects", "Projects"}, {"jobs", "Jobs"}, {"blueprints", "Blueprints"},
                              {"ideas", "Ideas"}, {"ledger", "Ledger"}, {"settings", "Settings"}})
        html += std::string("<a class=\"tab") + (key == on ? " on" : "") + "\" href=\"/industry?tab=" + key + "\">" +
                label + "</a>";
    return html;
}

// The highlighted tab and the value posted by Rescan are separate arguments because they can
// differ: the invent view highlights ideas but posts invent, so that a rescan can lead back to the
// same view.
std::string bar(std::string_view on, std::string_view key, std::string_view status) {
    return "<div class=\"ind-bar\"><nav class=\"tabs\">" + links(on) +
           "</nav>\n        <form method=\"post\" action=\"/industry/rescan\" class=\"inline\"><input type=\"hidden\" "
           "name=\"tab\" value=\"" +
           std::string(key) + "\"><button class=\"btn sm\">Rescan</button></form>" + std::string(status) + "</div>";
}

// The switch between the two idea views, expected below the bar and above the part's own body.
// Exactly one of its links carries the class "on".
std::string sub_bar(bool invent) {
    return std::string("<div class=\"ind-bar\"><span class=\"seg ip-ideas\"><a href=\"/industry?tab=ideas\" class=\"") +
           (invent ? "" : "on") + "\">Build T1</a><a href=\"/industry?tab=invent\" class=\"" + (invent ? "on" : "") +
           "\">Invent T2</a></span><span class=\"muted small\">Ideas rank what pays at your build station. Add one "
           "to a project to track it.</span></div>";
}

const std::string kNoScan = "<span class=\"muted\">No scan yet: Rescan reads prices and your pilots (about a minute).</span>";

// Each part's body names itself and what it was given, so the page's choice shows.
class IndustryPage : public ::testing::Test {
protected:
    IndustryPage() {
        reset_industry_state_for_tests();
        const std::pair<IndustryPart, std::string> named[] = {
            {IndustryPart::Projects, "P"}, {IndustryPart::Jobs, "J"},   {IndustryPart::Blueprints, "B"},
            {IndustryPart::Research, "R"}, {IndustryPart::Make, "M"},   {IndustryPart::Invent, "I"},
            {IndustryPart::Ledger, "L"},   {IndustryPart::Settings, "S"}};
        for (const auto& [part, name] : named)
            set_industry_part(part, [name](const IndustryTabRequest& r) {
                // A missing id prints as "-", and " scan" appears only when the request carries a
                // scan result. "[M type=34 p=- scan]" therefore means type 34, no project and a
                // scan.
                return "[" + name + " type=" + (r.type_id ? std::to_string(*r.type_id) : "-") +
                       " p=" + (r.project ? std::to_string(*r.project) : "-") + (r.scan ? " scan" : "") + "]";
            });
    }
    // The parts are global, so each slot up to Count is emptied to keep the stubs out of later
    // tests. The scan work is cleared and its threads joined before the state is reset, so no late
    // result lands in it.
    ~IndustryPage() override {
        for (size_t i = 0; i < static_cast<size_t>(IndustryPart::Count); ++i)
            set_industry_part(static_cast<IndustryPart>(i), {});
        set_industry_scan_work({});
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
    }
    // Stores a scan with the given finish time and duration. It returns after the worker has
    // ended, so the next render already sees the result.
    static void scan_finished_at(double at, double elapsed) {
        set_industry_scan_work([at, elapsed] {
            IndustryScan s;
            s.scanned_at = at;
            s.elapsed = elapsed;
            return std::expected<IndustryScan, std::string>(std::move(s));
        });
        ASSERT_TRUE(ensure_industry_worker().has_value());
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
};

TEST_F(IndustryPage, TheQueryChoosesTheTabBeforeAnyScan) {
    struct Case { std::string tab; std::optional<int64_t> type_id, p; std::string page; };
    // Older names such as "supply", "slots" and "make" map to current tabs, and matching is
    // case-sensitive, so "Ledger" is unknown. An empty or unknown tab falls back to projects, or
    // to ideas when a type id is given. The research name leads to blueprints, whose body is two
    // parts in a fixed order. Without a scan the ideas view waits, while the invent view calls its
    // part.
    const Case cases[] = {
        {"", {}, {}, bar("projects", "projects", kNoScan) + "[P type=- p=-]"},
        {"", 34, {}, bar("ideas", "ideas", kNoScan) + std::string(kWaiting)},
        {"supply", {}, 7, bar("projects", "projects", kNoScan) + "[P type=- p=7]"},
        {"slots", {}, {}, bar("jobs", "jobs", kNoScan) + "[J type=- p=-]"},
        {"research", {}, {}, bar("blueprints", "blueprints", kNoScan) + "[B type=- p=-][R type=- p=-]"},
        {"make", {}, {}, bar("ideas", "ideas", kNoScan) + std::string(kWaiting)},
        {"build", 34, {}, bar("ideas", "ideas", kNoScan) + std::string(kWaiting)},
        {"invent", {}, {}, bar("ideas", "invent", kNoScan) + sub_bar(true) + "[I type=- p=-]"},
        {"ledger", {}, {}, bar("ledger", "ledger", kNoScan) + "[L type=- p=-]"},
        {"settings", {}, {}, bar("settings", "settings", kNoScan) + "[S type=- p=-]"},
        {"Ledger", {}, {}, bar("projects", "projects", kNoScan) + "[P type=- p=-]"},
        {"Ledger", 34, {}, bar("ideas", "ideas", kNoScan) + std::string(kWaiting)},
        {"nonsense", {}, {}, bar("projects", "projects", kNoScan) + "[P type=- p=-]"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_industry_page(c.tab, c.type_id, c.p, ""), c.page) << c.tab;
}

TEST_F(IndustryPage, TheNoteIsShownEscapedUnderTheBar) {
    EXPECT_EQ(render_industry_page("jobs", {}, {}, "<b>Saved</b> & done"),
              bar("jobs", "jobs", kNoScan) + "<p class=\"alert\">&lt;b&gt;Saved&lt;/b&gt; &amp; done</p>[J type=- p=-]");
}

TEST_F(IndustryPage, TheBarFollowsTheScanState) {
    // 2026-03-04 23:59:59 UTC: still that day.
    scan_finished_at(1772668799.0, 41.4);
    const std::string scanned = "<!--keep--><span class=\"muted small\">Scanned 2026-03-04 · 41s</span>";
    EXPECT_EQ(render_industry_page("ideas", 34, {}, ""),
              bar("ideas", "ideas", scanned) + sub_bar(false) + "[M type=34 p=- scan]");

    // This scan fails after a good one. The bar shows the escaped error in place of the scan date,
    // but the part still receives the earlier result, hence " scan" in the body.
    set_industry_scan_work([] { return std::expected<IndustryScan, std::string>(std::unexpected("<No> prices")); });
    ASSERT_TRUE(ensure_industry_worker().has_value());
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(render_industry_page("ledger", {}, {}, ""),
              bar("ledger", "ledger", "<span class=\"bad\">&lt;No&gt; prices</span>") + "[L type=- p=- scan]");
}

TEST_F(IndustryPage, ARunningScanShowsItsProgressEscaped) {
    // The starter reports success without running the function it gets, which holds the state at
    // "running" with no real thread and no timing in the test.
    set_industry_thread_starter_for_tests([](std::function<void()>) { return true; });   // the scan never ends
    ASSERT_TRUE(ensure_industry_worker().has_value());
    EXPECT_EQ(render_industry_page("", {}, {}, ""),
              bar("projects", "projects", "<span class=\"muted\">Reading your pilots…</span>") + "[P type=- p=-]");
    set_industry_status_text("Reading <Jita> prices…");
    EXPECT_EQ(render_industry_page("", {}, {}, ""),
              bar("projects", "projects", "<span class=\"muted\">Reading &lt;Jita&gt; prices…</span>") +
                  "[P type=- p=-]");
    // The starter is global as well, so the normal one is put back before the next test.
    set_industry_thread_starter_for_tests({});
}

TEST_F(IndustryPage, APartThatThrowsLeavesThePlainPanel) {
    // An int is thrown rather than a std::exception, so the page must catch more than the standard
    // types. The bar is still written, and only the body falls back to an empty panel.
    set_industry_part(IndustryPart::Ledger, [](const IndustryTabRequest&) -> std::string { throw 1; });
    EXPECT_EQ(render_industry_page("ledger", {}, {}, ""),
              bar("ledger", "ledger", kNoScan) + "<section class=\"panel\"><div class=\"body\"></div></section>");
}

}  // namespace
}  // namespace vantrel::app
