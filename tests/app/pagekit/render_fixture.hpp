// The fixture of the page loader's and the background renderer's tests: a
// "market" screen that takes its render time on the page clock and reads one
// ESI reply that expires an hour later, with a hook that can change what it does.
#pragma once
#include "app/pagekit/background_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/workers.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app::test_support {

using namespace std::chrono_literals;

inline bool eventually(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

inline std::string note_of(const std::string& html) {
    const std::string open = "<p class=\"muted small\" id=\"snap-note\">";
    auto at = html.find(open);
    if (at == std::string::npos) return "(no note)";
    at += open.size();
    return html.substr(at, html.find("</p>", at) - at);
}

// A screen that takes `render_seconds` on the page clock and reads one ESI reply
// that expires an hour after the clock's now, like a market page would.
class RenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_page_cache_for_tests();
        add_screen_for_tests("market", [this](const ScreenRequest& r) { return render(r); });
    }
    void TearDown() override {
        // Background renders use the fake clock: they must be over before it goes.
        EXPECT_TRUE(eventually([] { return !render_in_flight("market|0||"); }));
        // Leaving the in-flight set is not the end of the thread: it is joined here.
        EXPECT_EQ(join_owned_threads(std::chrono::steady_clock::now() + 10s), std::vector<std::string>{});
        reset_page_cache_for_tests();
        reset_screens_for_tests();
    }

    std::string render(const ScreenRequest& r) {
        const int n = ++calls_;
        clock_.advance(render_seconds_);
        if (hook_) {
            std::string special = hook_(n, r);
            if (!special.empty()) return special;
        }
        core::track_note_reply("/markets/10000002/orders/?", 7, clock_.now() + 3600, clock_.now());
        return "<p>market v" + std::to_string(n) + "</p>";
    }

    test::TempHome home_;
    test::FakePageClock clock_{1'700'006'400.0 + 3600};   // 01:00 UTC
    std::atomic<int> calls_{0};
    double render_seconds_ = 0.3;
    std::function<std::string(int, const ScreenRequest&)> hook_;
};

}  // namespace vantrel::app::test_support
