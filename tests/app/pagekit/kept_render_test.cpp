// Kept renders through the page loader: a screen that opted in is rendered once
// and answered from what was kept while its stamp, its replies and its holds
// stand; each of the things that end or forbid keeping makes it render again.
#include "app/pagekit/kept_render.hpp"

#include "app/pagekit/page_loader.hpp"
#include "tests/app/pagekit/render_fixture.hpp"
#include "tests/support/fake_esi_clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using test_support::note_of;

// The part of an answer before the snapshot note.
std::string content_of(const std::string& html) { return html.substr(0, html.find("<p class=\"muted small\"")); }

// Public: the cases of a table reach into it.
class KeptRenders : public ::testing::Test {
public:
    void SetUp() override {
        reset_page_cache_for_tests();
        forget_kept_renders();
        add_screen_for_tests("kept", [this](const ScreenRequest& r) { return render(r); });
        keep_renders_of("kept", [this](const ScreenRequest&) { return stamp_(); });
    }
    void TearDown() override {
        // A stale render is rendered again behind the answer, on the fake clocks.
        EXPECT_TRUE(test_support::eventually([] { return !render_in_flight("kept|0||"); }));
        EXPECT_EQ(join_owned_threads(std::chrono::steady_clock::now() + 10s), std::vector<std::string>{});
        keep_renders_of("kept", nullptr);
        forget_kept_renders();
        reset_page_cache_for_tests();
        reset_screens_for_tests();
    }

    // Reads one reply that expires an hour on, then does what the case asks.
    // Only the renders for a request count (a stale one is also rendered behind it).
    std::string render(const ScreenRequest& r) {
        if (!in_foreground_render()) return "<p>behind</p>";
        const int n = ++calls_;
        core::track_note_reply("/markets/10000002/orders/?", 7, esi_.now() + 3600, esi_.now());
        std::string extra;
        if (during_) extra = during_(r);
        return "<p>render " + std::to_string(n) + "</p>" + extra;
    }
    std::string get(const QueryMap& query = {}) { return render_page_content("kept", {}, {}, query); }

    test::TempHome home_;
    test::FakePageClock page_clock_{1'700'006'400.0};
    test::FakeEsiClock esi_{1'700'006'400.0};
    std::atomic<int> calls_{0};
    std::function<std::optional<std::string>()> stamp_ = [] { return std::string("a"); };
    std::function<std::string(const ScreenRequest&)> during_;
};

TEST_F(KeptRenders, ARepeatedRequestGetsTheKeptBytesUntilTheStampMoves) {
    const std::string first = get();
    EXPECT_EQ(content_of(first), "<p>render 1</p>");
    const std::string second = get();
    EXPECT_EQ(second, first) << "the very bytes, snapshot note included";
    EXPECT_EQ(calls_, 1);

    stamp_ = [] { return std::string("b"); };
    EXPECT_EQ(content_of(get()), "<p>render 2</p>");
    EXPECT_EQ(content_of(get()), "<p>render 2</p>");
    EXPECT_EQ(calls_, 2);

    stamp_ = [] { return std::nullopt; };
    EXPECT_EQ(content_of(get()), "<p>render 3</p>");
    EXPECT_EQ(content_of(get()), "<p>render 4</p>") << "no stamp, nothing kept";

    // Another query is another request, kept on its own.
    stamp_ = [] { return std::string("c"); };
    EXPECT_EQ(content_of(get({{"hub", "amarr"}})), "<p>render 5</p>");
    EXPECT_EQ(content_of(get({{"hub", "amarr"}})), "<p>render 5</p>");
    EXPECT_EQ(content_of(get()), "<p>render 6</p>") << "the stamp moved since the query without the hub was kept";
}

TEST_F(KeptRenders, WhatEndsAKeptRenderOrKeepsOneFromBeingKept) {
    struct Case {
        std::string what;
        std::function<void(KeptRenders&)> during;   // set before the first request
        std::function<void(KeptRenders&)> between;  // after the first request
        QueryMap query;
        bool kept;                                  // the second request is answered without a render
    };
    std::atomic<bool> holds{true};
    const Case cases[] = {
        {"nothing changes", {}, {}, {}, true},
        {"its reply expires", {}, [](KeptRenders& t) { t.esi_.advance(3600); }, {}, false},
        {"a reply in its last second", {}, [](KeptRenders& t) { t.esi_.advance(3599); }, {}, true},
        {"a hold gives way",
         [&](KeptRenders& t) {
             t.during_ = [&](const ScreenRequest&) {
                 render_holds_while([&] { return holds.load(); });
                 return std::string();
             };
         },
         [&](KeptRenders&) { holds = false; }, {}, false},
        {"the render says it rests on more than its stamp",
         [](KeptRenders& t) {
             t.during_ = [](const ScreenRequest&) {
                 render_not_kept();
                 return std::string();
             };
         },
         {}, {}, false},
        {"the stamp moves while it renders",
         [](KeptRenders& t) {
             t.stamp_ = [n = 1]() mutable { return std::to_string(n++ / 2); };   // before and after differ
         },
         {}, {}, false},
        {"it served an expired reply",
         [](KeptRenders& t) {
             t.during_ = [&t](const ScreenRequest&) {
                 core::track_note_reply("/status/?", 1, t.esi_.now() - 1, t.esi_.now());
                 return std::string();
             };
         },
         {}, {}, false},
        {"a read failed",
         [](KeptRenders& t) {
             t.during_ = [](const ScreenRequest&) {
                 core::track_note_failure();
                 return std::string();
             };
         },
         {}, {}, false},
        {"a part is still loading",
         [](KeptRenders& t) { t.during_ = [](const ScreenRequest&) { return std::string("<!--loading-->"); }; }, {},
         {}, false},
        {"fresh data is asked for", {}, {}, {{"refresh", "1"}}, false},
        {"a note is shown once", {}, {}, {{"note", "Saved"}}, false},
        {"another table of screens",
         {}, [](KeptRenders& t) { add_screen_for_tests("kept", [&t](const ScreenRequest& r) { return t.render(r); }); },
         {}, false},
    };
    for (const auto& c : cases) {
        forget_kept_renders();
        calls_ = 0;
        holds = true;
        stamp_ = [] { return std::string("a"); };
        during_ = nullptr;
        if (c.during) c.during(*this);
        const std::string first = get(c.query);
        if (c.between) c.between(*this);
        const std::string second = get(c.query);
        EXPECT_EQ(calls_, c.kept ? 1 : 2) << c.what;
        if (c.kept) EXPECT_EQ(second, first) << c.what;
    }
}

TEST_F(KeptRenders, AKeptAnswerCarriesItsRendersDataStampAndFingerprint) {
    const std::string first = get();
    page_clock_.advance(2);   // the note says when the answer's render began
    const std::string second = get();
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(content_of(second), content_of(first));
    EXPECT_EQ(note_of(second), note_of(first));
    auto script = [](const std::string& html) {
        const size_t at = html.find("p.append(\"data\"");
        return html.substr(at, html.find(";var note", at) - at);
    };
    EXPECT_EQ(script(second), script(first)) << "the same data stamp and page fingerprint";
    EXPECT_NE(second.find("p.append(\"built\",\"1700006402\")"), std::string::npos) << second;
    auto record = page_freshness_get("kept|0||");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->content_stamp, page_fingerprint("<p>render 1</p>"));
}

}  // namespace
}  // namespace vantrel::app
