// page-times: the screen list, the word filter, the three modes per screen and
// the table's layout, with a recording renderer; the tracked render through the
// dispatcher; and the command line's header-only answer.
#include "app/bin/cli.hpp"
#include "app/bin/page_times.hpp"
#include "app/shell/pages.hpp"
#include "core/esi/request_tracker.hpp"

#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

// Written out by hand rather than formatted, so a change in column widths or titles shows up as a
// mismatch; the last test also checks it against the format string the rows use.
const std::string kHeader =
    "Screen                   First ms  waits  Live ms  waits Again ms  waits\n";

// The set folds entries that share a path into one, so this can be smaller than the number of
// dashboard pages.
size_t distinct_paths() {
    std::set<std::string_view> paths;
    for (const auto& p : dashboard_pages()) paths.insert(p.path);
    return paths.size();
}

TEST(PageTimes, ScreenListHoldsEachPathOnceAndPilotTabsOnlyWithAMain) {
    const auto without = timed_screen_list(std::nullopt);
    EXPECT_EQ(without.size(), distinct_paths());
    for (const auto& s : without) EXPECT_FALSE(s.name.starts_with("pilot")) << s.name;

    const auto with = timed_screen_list(int64_t{90000042});
    ASSERT_EQ(with.size(), distinct_paths() + 8);
    const Strings tabs = {"overview", "skills", "assets", "wallet", "fittings", "loyalty", "contracts", "alerts"};
    // The pilot tabs must come after all the ordinary screens and in this order, since they are
    // found by offset from the end of the list built without a main.
    for (size_t i = 0; i < 8; ++i) {
        const auto& s = with[without.size() + i];
        EXPECT_EQ(s.name, "pilot " + tabs[i]);
        EXPECT_EQ(s.key, "character");
        EXPECT_EQ(s.tab, tabs[i]);
        EXPECT_EQ(s.character_id, 90000042);
    }
    // The page on a shared path is told its tab.
    bool orders = false;
    for (const auto& s : without) {
        if (s.name != "orders") continue;
        orders = true;
        EXPECT_EQ(s.tab, "orders");
    }
    // Without this flag the loop above would pass even if no screen were named "orders".
    EXPECT_TRUE(orders);
}

TEST(PageTimes, WordsKeepEntriesByPlainSubstringAndEachRunsModesZeroOneZero) {
    const std::vector<TimedScreen> screens = {
        {.name = "flips", .key = "flips"},
        {.name = "orders", .key = "orders", .tab = "orders"},
        {.name = "wallet", .key = "wallet"},
        {.name = "pilot overview", .key = "character", .tab = "overview", .character_id = 7},
        {.name = "pilot skills", .key = "character", .tab = "skills", .character_id = 7},
    };
    // A screen is kept when its name contains at least one of the words, matched with case, and
    // the kept ones stay in list order. So "o" keeps "orders" and both pilot screens through
    // "pilot", while {"zzz", "wall"} still keeps "wallet"; no words at all keeps everything.
    struct Case { Strings words; Strings want; };
    const Case cases[] = {
        {{}, {"flips", "orders", "wallet", "pilot overview", "pilot skills"}},
        {{"flips"}, {"flips"}},
        {{"pilot"}, {"pilot overview", "pilot skills"}},
        {{"o"}, {"orders", "pilot overview", "pilot skills"}},
        {{"Flips"}, {}},
        {{"zzz", "wall"}, {"wallet"}},
        {{"zzz"}, {}},
    };
    for (const auto& c : cases) {
        Strings rendered;
        std::vector<int> modes;
        const std::string table = page_times_table(c.words, screens, [&](const TimedScreen& s, const QueryMap& q, int mode) {
            // Each screen is rendered three times in a row, so a count divisible by three marks
            // its first render. The check has to come before the push that changes the count.
            if (modes.size() % 3 == 0) rendered.push_back(s.name);
            modes.push_back(mode);
            EXPECT_EQ(q.contains("tab"), s.tab.has_value()) << s.name;
            if (s.tab) { EXPECT_EQ(q.at("tab"), *s.tab); }
            // Waits follow the mode, 2 for mode 0 and 3 for mode 1, so a row reads 2, 3, 2 and
            // swapped columns would show. The times are expected as 0 because this renderer
            // returns at once.
            return TimedRender{"<p>x</p>", static_cast<uint64_t>(mode + 2)};
        });
        EXPECT_EQ(rendered, c.want) << ::testing::PrintToString(c.words);
        std::string want = kHeader;
        for (const auto& name : c.want) {
            EXPECT_NE(name.size(), 0u);
            want += fmt::format("{:<24}{:>9}{:>7}{:>9}{:>7}{:>9}{:>7}\n", name, 0, 2, 0, 3, 0, 2);
        }
        EXPECT_EQ(table, want) << ::testing::PrintToString(c.words);
        // Two screens, for example, give 0, 1, 0, 0, 1, 0: the middle render of each three is the
        // live one.
        for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], (i % 3 == 1) ? 1 : 0);
    }
}

TEST(PageTimes, RenderTimedGoesThroughTheDispatcherUnderANewTrackerPerMode) {
    reset_screens_for_tests();
    std::vector<std::optional<core::TrackMode>> seen;
    // The screen notes the mode in force while it runs, which proves that the tracker is installed
    // around the call.
    add_screen_for_tests("wallet", [&](const ScreenRequest& r) {
        seen.push_back(core::track_mode());
        return "<p>wallet " + r.tab.value_or("-") + "</p>";
    });
    QueryMap q{{"tab", "month"}};
    const auto live = render_timed("wallet", std::nullopt, q, 1);
    const auto cached = render_timed("wallet", std::nullopt, q, 0);
    EXPECT_NE(live.html.find("<p>wallet month</p>"), std::string::npos) << live.html;
    EXPECT_EQ(live.waits, 0u);
    // Two entries mean the second render ran the screen again instead of reusing the first page.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], core::TrackMode::DemandFresh);
    EXPECT_EQ(seen[1], core::TrackMode::AllowStale);
    EXPECT_NE(cached.html.find("<p>wallet month</p>"), std::string::npos);
    // Nothing stays installed after the render.
    EXPECT_FALSE(core::track_is_active());
    // The registered screen holds a reference to the local vector, so it must be dropped before
    // the test returns.
    reset_screens_for_tests();
}

TEST(PageTimes, AWordThatMatchesNothingPrintsTheHeaderAlone) {
    test::TempHome home;
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "page-times", "zzz"};
    EXPECT_EQ(run(argv, {out, err}), kExitOk);
    EXPECT_EQ(out.str(), kHeader);
    EXPECT_EQ(out.str(), fmt::format("{:<24}{:>9}{:>7}{:>9}{:>7}{:>9}{:>7}\n", "Screen", "First ms", "waits",
                                     "Live ms", "waits", "Again ms", "waits"));
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vantrel::app::cli
