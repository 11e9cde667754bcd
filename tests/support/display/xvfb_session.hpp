// A display of the test's own: Xvfb on a free display number (-displayfd) with
// the openbox window manager, so window placement, minimising and activation
// behave as on a desktop. Both are ended when the object goes. Tests skip when
// Xvfb is not installed.
#pragma once
#include "tests/support/child_process.hpp"

#include <memory>
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace vantrel::test {

class XvfbSession {
public:
    XvfbSession();
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // Why there is no display: the skip reason when Xvfb is missing, else a failure.
    bool missing_xvfb() const { return missing_xvfb_; }
    const std::string& failure() const { return failure_; }
    bool ready() const { return failure_.empty(); }

    // ":N", also set as DISPLAY in this process for the tests' own connections.
    const std::string& display() const { return display_; }

    static constexpr int kWidth = 1920, kHeight = 1200;

private:
    std::unique_ptr<ChildProcess> xvfb_, openbox_;
    Display* probe_display_ = nullptr;   // the window manager's probe, open for the session
    std::string display_, failure_;
    std::optional<std::string> previous_display_;
    bool missing_xvfb_ = false;
};

// The display of the tests that start GTK in this process, started once: GTK
// connects to one display per process. GTK has started on it when it is ready.
XvfbSession& gtk_test_display();

// A program found on PATH (full path), or nothing.
std::optional<std::string> find_program(std::string_view name);

}  // namespace vantrel::test

// Skips the test when Xvfb is missing, fails it when the display didn't start.
#define REQUIRE_DISPLAY(session)                                                               \
    do {                                                                                        \
        if ((session).missing_xvfb()) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb)";  \
        ASSERT_TRUE((session).ready()) << (session).failure();                                  \
    } while (0)
