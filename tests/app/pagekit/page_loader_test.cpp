/*
 * Drives the page loader through a "market" screen that counts its renders and spends its time on
 * a fake clock. A visit is answered from a stored snapshot when there is one, and otherwise by
 * rendering at once; an old snapshot is still shown while a background render replaces it. calls_
 * tells which path was taken, and the note after the page tells what the reader is told about its
 * age. One test swaps the store for a log to pin down the order of the loader's requests, and the
 * last two cover the note's script and the time limit on ESI reads.
 */
#include "app/pagekit/page_loader.hpp"

#include "base/shutdown.hpp"
#include "core/esi/esi_clock.hpp"
#include "tests/app/pagekit/render_fixture.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using test_support::eventually;
using test_support::note_of;
using test_support::RenderingTest;

TEST_F(RenderingTest, ARepeatedVisitIsAnsweredFromTheSnapshotAndRefreshedBehindIt) {
    const std::string first = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(first.starts_with("<p>market v1</p><p class=\"muted small\" id=\"snap-note\"></p><script>")) << first;
    ASSERT_TRUE(snap_get("market|0||"));

    // Only the fake clock ages a snapshot, so no real waiting is needed. At 30 s the snapshot is
    // within its first minute and the note element is present but empty.
    clock_.advance(30);
    const std::string second = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(second.starts_with("<p>market v1</p>")) << second;
    EXPECT_EQ(note_of(second), "");
    EXPECT_EQ(calls_, 1) << "a fresh snapshot is answered without rendering";

    clock_.advance(30.5);   // 60.5 s old
    const std::string third = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(third.starts_with("<p>market v1</p>")) << third;
    EXPECT_EQ(note_of(third), "Shown from 1 min ago · updating…");
    // The screen raises calls_ when it starts, before its page is saved. Waiting for the key to
    // leave the in-flight set as well keeps the checks below from reading the old snapshot.
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "<p>market v2</p>");
    auto rec = page_freshness_get("market|0||");
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->has_expiry);
    EXPECT_NEAR(rec->render_seconds, 0.3, 1e-9);
    // The stamp covers the page alone, without the note that is added to each answer.
    EXPECT_EQ(rec->content_stamp, page_fingerprint("<p>market v2</p>"));

    const std::string fourth = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(fourth.starts_with("<p>market v2</p>")) << fourth;
    EXPECT_EQ(calls_, 2);
}

TEST_F(RenderingTest, TheAgeInTheNoteIsRoundedToWholeMinutes) {
    struct Case { double age; std::string note; };
    // The note appears only past 60 s, and halves round up: 89 s is 1.48 minutes and shows 1, 90 s
    // is 1.5 and shows 2, 150 s is 2.5 and shows 3.
    const Case cases[] = {
        {60, ""}, {61, "Shown from 1 min ago · updating…"}, {89, "Shown from 1 min ago · updating…"},
        {90, "Shown from 2 min ago · updating…"}, {150, "Shown from 3 min ago · updating…"},
        {7200, "Shown from 120 min ago · updating…"},
    };
    for (const auto& c : cases) {
        // A case older than a minute starts a background render. If it were still running, it
        // could save over the snapshot planted next and move the clock on by its render time.
        ASSERT_TRUE(eventually([] { return !render_in_flight("market|0||"); }));
        save_page_snapshot("market|0||", "<p>stored</p>", 400);
        clock_.advance(c.age);
        const int before = calls_;
        EXPECT_EQ(note_of(render_page_content("market", {}, {}, {})), c.note) << c.age;
        // Checked only for the case without a note, because in the others the background render
        // may already have raised calls_.
        if (c.note.empty()) { EXPECT_EQ(calls_, before) << "no re-render before a minute"; }
    }
}

TEST_F(RenderingTest, ViewsThatAreNeverServedFromTheStore) {
    add_screen_for_tests("library", [](const ScreenRequest&) { return std::string("<p>library</p>"); });
    add_screen_for_tests("mail", [](const ScreenRequest&) { return std::string("<p>mail</p>"); });

    const std::string refreshed = render_page_content("market", {}, {}, {{"refresh", "1"}});
    EXPECT_EQ(refreshed, "<p>market v1</p>") << "no key: no note and nothing stored";
    EXPECT_FALSE(snap_get("market|0||"));

    // This snapshot is fresh and would answer a plain visit. The view with a message renders
    // anyway, as the "v2" shows, and must leave the snapshot as it was.
    save_page_snapshot("market|0||", "<p>stored</p>", 400);
    const std::string noted = render_page_content("market", {}, {}, {{"note", "Saved"}});
    EXPECT_TRUE(noted.starts_with("<p class=\"alert\" role=\"status\">Saved</p><p>market v2</p>")) << noted;
    EXPECT_NE(noted.find("p.append(\"key\",\"market|0||\")"), std::string::npos) << "the same key as without the note";
    EXPECT_EQ(snap_get("market|0||")->html, "<p>stored</p>") << "a message page is never stored";

    EXPECT_EQ(render_page_content("library", {}, {}, {}), "<p>library</p>");
    EXPECT_EQ(render_page_content("mail", {}, "compose", {}), "<p>mail</p>");
    // The one visit comes from the view with the message, which is recorded under the key without
    // its note. The refresh view has no key and so leaves no visit.
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"}) << "library and compose keep no visit";
}

TEST_F(RenderingTest, WhatARenderCarriesDecidesTheNoteAndTheStore) {
    struct Case { std::string html; bool with_expiry; double seconds; std::string note; bool stored; };
    // "(no note)" means the answer has no note element, while "" means the element is there and
    // empty. A loading placeholder gets neither note nor storage. A page without ESI replies is
    // stored but has no expiry to report. A render of 0.1 s is too quick to be worth storing
    // unless it carries the keep marker.
    const Case cases[] = {
        {"<p>placeholder</p><!--loading-->", true, 0.5, "(no note)", false},
        {"<p>no esi</p>", false, 0.5, "(no note)", true},
        {"<p>quick</p>", true, 0.1, "", false},
        {"<p>quick but kept</p><!--keep-->", true, 0.1, "", true},
    };
    for (const auto& c : cases) {
        // Anything left from the case before would answer this one without running the hook.
        forget_all_snapshots();
        reset_page_cache_for_tests();
        render_seconds_ = c.seconds;
        hook_ = [&](int, const ScreenRequest&) {
            // The hook returns a page of its own, so the fixture's usual ESI reply is skipped and
            // this is the only source of an expiry.
            if (c.with_expiry) core::track_note_reply("/x/?", 1, clock_.now() + 60, clock_.now());
            return c.html;
        };
        const std::string got = render_page_content("market", {}, {}, {});
        EXPECT_TRUE(got.starts_with(c.html)) << c.html;
        EXPECT_EQ(note_of(got), c.note) << c.html;
        EXPECT_EQ(snap_get("market|0||") != nullptr, c.stored) << c.html;
        // Freshness is recorded when an expiry is known and the page got its note. The quick page
        // therefore has a freshness record although its HTML is not stored.
        EXPECT_EQ(page_freshness_get("market|0||").has_value(), c.with_expiry && c.note == "") << c.html;
    }
}

TEST_F(RenderingTest, AStaleRenderIsShownMarkedAndRenderedAgainWithFreshData) {
    hook_ = [&](int, const ScreenRequest&) {
        // Served from expired stored replies while stale data is allowed, fetched afresh otherwise.
        const bool stale = core::track_allows_stale();
        // An expiry 5 s in the past marks the first render as stale. The background render does
        // not allow stale data, so it takes the other branch and its page is the one that ends up
        // stored.
        core::track_note_reply("/x/?", 1, stale ? clock_.now() - 5 : clock_.now() + 600, clock_.now());
        return std::string(stale ? "<p>old data</p>" : "<p>new data</p>");
    };
    const std::string got = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(got.starts_with("<p>old data</p>"));
    EXPECT_EQ(note_of(got), "Checking for newer data…");
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "<p>new data</p>");
}

// Answers share the stored page instead of copying it: two threads answering
// while a third saves other pages over it must each get one saved page whole,
// with the fingerprint of that very page in its note.
TEST_F(RenderingTest, AnswersFromASnapshotSeeOnePageWholeWhileANewOneIsSaved) {
    // Each page is 64 KiB of a single letter, so an answer put together from two saves would equal
    // neither of them.
    const std::string pages[] = {"<p>" + std::string(64 * 1024, 'a') + "</p>", "<p>" + std::string(64 * 1024, 'b') + "</p>"};
    const std::string shown[] = {fmt::format("\"shown\",\"{}\"", page_fingerprint(pages[0])),
                                 fmt::format("\"shown\",\"{}\"", page_fingerprint(pages[1]))};
    save_page_snapshot("market|0||", pages[0], 400);
    std::atomic<bool> saving{true};
    std::atomic<int> mixed{0}, answers{0};
    auto answer = [&] {
        while (saving.load()) {
            const PageContent got = render_page_parts("market", {}, {}, {});
            const int which = *got.page == pages[0] ? 0 : *got.page == pages[1] ? 1 : -1;
            // The page and its note are checked as a pair: a whole page with the other page's
            // fingerprint counts as mixed too.
            if (which < 0 || got.note.find(shown[which]) == std::string::npos) ++mixed;
            ++answers;
        }
    };
    std::thread first(answer), second(answer);
    for (int i = 1; i <= 100; ++i) save_page_snapshot("market|0||", pages[i % 2], 400);
    // Both readers answer at least once after the last save.
    const int before = answers.load();
    ASSERT_TRUE(eventually([&] { return answers.load() >= before + 2; }));
    saving = false;
    first.join();
    second.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << answers.load() << " answers";
    // The clock moves only when the screen renders, so the snapshots stay fresh for the whole run
    // and no background render is due.
    EXPECT_EQ(calls_, 0) << "every answer came from a snapshot";
}

// Writes down what the loader asks of the store; `snapshot` is what it finds.
class StoreLog final : public SnapshotStore {
public:
    // Null stands for a store that has nothing under the key.
    SharedSnapshot snapshot;
    std::vector<std::string> asked;

    void record_visit(std::string_view key) override { asked.push_back(fmt::format("visit {}", key)); }
    SharedSnapshot find(std::string_view) override {
        asked.push_back("find");
        return snapshot;
    }
    std::optional<PageFreshness> freshness(std::string_view) override {
        asked.push_back("freshness");
        return std::nullopt;
    }
    void store(std::string_view, std::string_view html, int64_t ms) override {
        // The render takes 300 ms on the page clock, give or take the rounding.
        asked.push_back(fmt::format("store {} {}", html, ms >= 299 && ms <= 300 ? "after its render time" : "?"));
    }
    void note_freshness(std::string_view, const PageFreshness&) override { asked.push_back("note freshness"); }
    // Only writes the request down. No background render starts, so the log holds nothing but what
    // the loader asked during the visit.
    void refresh_behind(std::string_view key) override { asked.push_back(fmt::format("refresh {}", key)); }
};

TEST_F(RenderingTest, WhatTheLoaderAsksOfTheStoreForEachKindOfView) {
    // Usual leaves the fixture's own render in place. Stale reports a reply that has already
    // expired. CutShortByStop raises the program's stop during the render.
    enum class Render { Usual, Stale, CutShortByStop };
    struct Case {
        std::string what;
        std::string page;
        std::optional<std::string> tab;
        QueryMap query;
        std::optional<double> snapshot_age;
        Render render;
        std::vector<std::string> asked;
    };
    // An empty list means the store is not touched at all, even though a 30 s snapshot is waiting
    // in it. A view with a message still records its visit and looks for a snapshot, but its
    // render is neither stored nor refreshed. A stale render asks for a refresh in place of being
    // stored.
    const Case cases[] = {
        {"a first visit", "market", {}, {}, {}, Render::Usual,
         {"visit market|0||", "find", "store <p>market v1</p> after its render time", "note freshness"}},
        {"a fresh snapshot", "market", {}, {{"hub", "amarr"}}, 30, Render::Usual,
         {"visit market|0||hub=amarr", "find", "freshness"}},
        {"an old snapshot", "market", {}, {}, 61, Render::Usual,
         {"visit market|0||", "find", "freshness", "refresh market|0||"}},
        {"a message over a snapshot", "market", {}, {{"note", "Saved"}}, 30, Render::Usual,
         {"visit market|0||", "find"}},
        {"fresh data asked for", "market", {}, {{"refresh", "1"}}, 30, Render::Usual, {}},
        {"a mail being written", "market", "compose", {}, 30, Render::Usual, {}},
        {"the library", "library", {}, {}, 30, Render::Usual, {}},
        {"a render from expired replies", "market", {}, {}, {}, Render::Stale,
         {"visit market|0||", "find", "refresh market|0||"}},
        {"a render the stop cut short", "market", {}, {}, {}, Render::CutShortByStop, {"visit market|0||", "find"}},
    };
    for (const auto& c : cases) {
        // The page text carries the call number, so each case has to count from zero for "market
        // v1" to hold.
        calls_ = 0;
        hook_ = [&](int, const ScreenRequest&) -> std::string {
            if (c.render == Render::Stale) {
                core::track_note_reply("/x/?", 1, clock_.now() - 5, clock_.now());
                return "<p>old data</p>";
            }
            if (c.render == Render::CutShortByStop) request_shutdown();
            // An empty string tells the fixture to carry on with its normal page. The render that
            // meets the stop therefore still yields a complete page, and it is the stop that keeps
            // it out of the store.
            return {};
        };
        StoreLog store;
        // The age is taken back from the clock's present time, because the renders of earlier
        // cases have already moved the clock.
        if (c.snapshot_age)
            store.snapshot = std::make_shared<const Snapshot>(
                Snapshot{"<p>stored</p>", clock_.now() - *c.snapshot_age, page_fingerprint("<p>stored</p>")});
        std::optional<std::string_view> tab;
        if (c.tab) tab = *c.tab;
        (void)render_page_content(c.page, {}, tab, c.query, store);
        // The stop flag belongs to the whole process and would carry over into whatever runs next.
        reset_shutdown_for_tests();
        EXPECT_EQ(store.asked, c.asked) << c.what;
    }
}

TEST(SnapshotNote, TheKeyIsSafeInsideTheScriptAndTheNumbersExact) {
    const std::string html = render_snapshot_note("search|0||q=</script>\xE2\x80\xA8&", "Shown <soon>", 1700000000.25,
                                                  std::nullopt, 18446744073709551615ull);
    EXPECT_TRUE(html.starts_with("<p class=\"muted small\" id=\"snap-note\">Shown &lt;soon&gt;</p><script>"));
    EXPECT_NE(html.find(R"(p.append("key","search|0||q=\u003c/script\u003e\u2028\u0026");)"), std::string::npos);
    EXPECT_NE(html.find(R"(p.append("built","1700000000.25");p.append("data","");p.append("shown","18446744073709551615");)"),
              std::string::npos);
    // The closing tag is 9 characters long, so its first occurrence must be the very end of the
    // HTML. An unescaped key would close the script early.
    EXPECT_EQ(html.find("</script>"), html.size() - 9) << "only the closing tag";
    // A large time must come out in plain digits, not as 1e+21.
    const std::string big = render_snapshot_note("k", "", 1e21, 42, 0);
    EXPECT_NE(big.find(R"(p.append("built","1000000000000000000000");p.append("data","42");)"), std::string::npos);
}

// A page's ESI reads run under one deadline, so a hung ESI holds its thread for
// at most that long; nothing outside the render keeps it.
TEST_F(RenderingTest, TheRenderRunsUnderAnEsiDeadline) {
    std::optional<core::EsiDeadline> seen;
    add_screen_for_tests("library", [&](const ScreenRequest&) {
        // The deadline can only be seen from inside the render, so the screen copies it out.
        seen = core::esi_deadline();
        return std::string("<p>library</p>");
    });
    const auto before = std::chrono::steady_clock::now();
    (void)render_page_content("library", {}, {}, {});
    ASSERT_TRUE(seen.has_value());
    EXPECT_GT(*seen, before);
    // The limit is measured from after the render, so the check cannot fail through a slow start;
    // it still holds the deadline to about 20 s.
    EXPECT_LE(*seen, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    // The calling thread must not keep the deadline, or its later ESI reads would be cut off by a
    // page that is long finished.
    EXPECT_FALSE(core::esi_deadline().has_value());
}

}  // namespace
}  // namespace vantrel::app
