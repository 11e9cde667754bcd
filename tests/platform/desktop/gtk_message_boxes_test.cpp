// The GTK message boxes as a person answers them: keys on the real dialog, and
// Ctrl+C copying the whole message.
#include "platform/desktop/gtk_message_boxes.hpp"

#include "platform/process.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;

// Plays the user on the box that is about to open: waits for it, optionally copies
// its text, then presses the keys (or closes it when there are none).
class User {
public:
    User(const std::string& display, std::string keys, bool copy)
        : thread_([this, display, keys = std::move(keys), copy] {
              test::X11Probe probe(display);
              const auto box = probe.wait_for_window("Vantrel", current_process_id(), 10s);
              if (!box) return;
              if (!probe.wait_until([&] { return probe.active_window() == *box; }, 5s)) {
                  probe.close(*box);
                  return;
              }
              types_ = probe.window_type(*box);
              if (copy) {
                  probe.press_keys("ctrl+c");
                  probe.wait_until(
                      [&] {
                          copied_ = probe.clipboard_text(300ms);
                          return copied_.has_value();
                      },
                      5s);
              }
              if (keys.empty())
                  probe.close(*box);
              else
                  probe.press_keys(keys);
              // A box the keys did not close would hold the test for ever.
              if (!probe.wait_until([&] { return !probe.viewable(*box); }, 3s)) probe.close(*box);
          }) {}
    ~User() { finish(); }
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    std::optional<std::string> copied_;
    std::vector<std::string> types_;

private:
    std::jthread thread_;
};

TEST(GtkMessageBoxes, YesOnlyForYes) {
    auto& display = test::gtk_test_display();
    REQUIRE_DISPLAY(display);
    GtkMessageBoxes boxes;
    struct Case {
        std::string keys;   // empty: the box is closed
        bool want;
    };
    const Case cases[] = {{"alt+y", true}, {"alt+n", false}, {"", false}, {"Escape", false}};
    for (const auto& c : cases) {
        bool answer;
        {
            User user(display.display(), c.keys, false);
            answer = boxes.ask_yes_no(BoxIcon::Warning, "Set it aside?");
        }
        EXPECT_EQ(answer, c.want) << (c.keys.empty() ? "closed" : c.keys);
    }
}

TEST(GtkMessageBoxes, CtrlCCopiesTheWholeMessage) {
    auto& display = test::gtk_test_display();
    REQUIRE_DISPLAY(display);
    GtkMessageBoxes boxes;
    const std::string text = "Vantrel couldn't start.\n\nline with <markup> & %s\n\nPress Ctrl+C now.";
    User user(display.display(), "Return", true);
    boxes.show(BoxIcon::Error, text);
    user.finish();
    EXPECT_EQ(user.copied_, text);
    EXPECT_EQ(user.types_, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
}

}  // namespace
}  // namespace vantrel::platform
