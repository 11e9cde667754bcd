// The previews thread's state over a window system double, for the tests of
// its rules: two clients (Ann and Bob, 1920 by 1080 each) on one 1920 by 1080
// monitor, a fresh home, the stored settings changed in place, the first tick
// and the queue's commands run by hand, the published flags read as
// "Ann*" (in front) and "Bob hidden". Header-only.
#pragma once
#include "app/localwatch/watch_state.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/previews/previews_thread.hpp"
#include "tests/app/previews/fake_preview_display.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantrel::app {

class PreviewsFixture : public ::testing::Test {
protected:
    static constexpr X11Window kAnn = 11, kBob = 12;

    PreviewsFixture() {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        reset_local_watch_for_tests();
        display.clients = {{"Ann", kAnn, 100, false}, {"Bob", kBob, 101, false}};
        display.client_sizes = {{kAnn, {1920, 1080}}, {kBob, {1920, 1080}}};
        display.client_rects = {{kAnn, {0, 0, 1920, 1080}}, {kBob, {0, 0, 1920, 1080}}};
    }
    ~PreviewsFixture() override {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        reset_local_watch_for_tests();
    }

    void store(const std::function<void(Settings&)>& change) {
        Settings s = load_preview_settings();
        change(s);
        ASSERT_TRUE(store_preview_settings(s));
    }
    PreviewState& start() {
        state = std::make_unique<PreviewState>(display, load_preview_settings(), t0);
        previews_tick(*state, t0 + std::chrono::milliseconds(200));
        return *state;
    }
    void command(uint64_t kind, uint64_t payload = 0) {
        const PreviewCommand c{kind, payload};
        apply_preview_commands(*state, std::span(&c, 1));
    }
    std::vector<std::string> flag_keys() {
        std::vector<std::string> out;
        for (const auto& f : preview_flags().get().value_or(std::vector<PreviewFlag>{}))
            out.push_back(f.key + (f.in_front ? "*" : "") + (f.shown ? "" : " hidden"));
        return out;
    }

    test::TempHome home;
    test::FakePreviewDisplay display;
    std::unique_ptr<PreviewState> state;
    const PreviewClock::time_point t0 = PreviewClock::now();
};

}  // namespace vantrel::app
