// The desktop start-up as a whole, with doubles for the window system: the quiet
// ends, the failure box, and a start that reaches the loop with its own server.
// Each start runs in a child process, as the program does once per process.
#include "app/desktop/start_up.hpp"

#include "app/desktop/server_wait.hpp"
#include "app/desktop/window_place.hpp"
#include "app/server/server.hpp"
#include "app/server/server_state.hpp"
#include "core/db/db.hpp"
#include "core/storage/sealed_log.hpp"
#include "platform/instance_lock.hpp"
#include "tests/app/desktop/fake_message_boxes.hpp"
#include "tests/app/desktop/fake_shell_window.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using platform::BoxIcon;
using platform::LoopControl;
using platform::WindowEvent;
using test::FakeMessageBoxes;
using test::FakeShellWindow;
using test::TempHome;

// Whether another copy's window is found is the test's choice through `found`; the titles asked
// for are kept so that a test can check them. The one monitor leaves 40 pixels at the bottom out
// of its usable area.
class FakeWindowSystem : public platform::WindowSystem {
public:
    bool raise_window_titled(std::string_view title) override {
        raised.emplace_back(title);
        return found;
    }
    std::vector<platform::Monitor> monitors() override { return {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}}; }
    bool found = false;
    std::vector<std::string> raised;
};

// What a child found wrong, one line each, carried back through a file.
class Checks {
public:
    // Failures are gathered instead of reported through the test framework, whose results in a
    // child process wouldn't reach the parent.
    explicit Checks(fs::path file) : file_(std::move(file)) {}
    template <class A, class B>
    void equal(std::string_view what, const A& got, const B& want) {
        // Both values are formatted into the message, so their types must be ones fmt can print;
        // other comparisons go through that(). A mismatch doesn't stop the body, so several can be
        // reported at once.
        if (!(got == want)) failures_.push_back(fmt::format("{}: got {}, want {}", what, got, want));
    }
    void that(std::string_view what, bool ok) {
        if (!ok) failures_.push_back(std::string(what));
    }
    // Call this last: a check made after it wouldn't be in the file. The value returned is the
    // child's exit status, 0 when nothing was wrong.
    int done() {
        std::string text;
        for (const auto& f : failures_) text += f + "\n";
        test::write_file(file_, text);
        return failures_.empty() ? 0 : 1;
    }

private:
    fs::path file_;
    std::vector<std::string> failures_;
};

// The order of the members matters: the report path needs the home, and the system is put together
// from the boxes, windows and window declared above it. Its display callback holds the rig's
// address and reads `display` when called, so a test can still change that after building the rig.
struct Rig {
    TempHome home;
    FakeMessageBoxes boxes;
    FakeWindowSystem windows;
    FakeShellWindow window;
    std::uint16_t port = test::free_loopback_port();
    fs::path report = home.root() / "report.txt";
    bool display = true;
    DesktopSystem system{
        .start_display = [this]() -> Status {
            if (!display) return fail(no_display_text(":97"));
            return ok();
        },
        .boxes = boxes,
        .windows = windows,
        .window = window,
        .browser = [](const std::string&) {},
    };
    // All of this is set in the parent before the child starts, so the child inherits it. The
    // runtime directory lies in the temporary home, so the instance lock can't meet that of a copy
    // running on the same machine.
    Rig() {
        fs::create_directories(home.root() / "run");
        home.set_env("XDG_RUNTIME_DIR", (home.root() / "run").string());
        home.set_env("VANTREL_PORT", std::to_string(port));
        home.set_env("VANTREL_NO_JOBS", "1");
        // A loopback address keeps requests to this base on the machine.
        home.set_env("VANTREL_ESI_BASE", "http://127.0.0.1:9");
    }
    // The parent can read this after the child has ended, because the log is a file in the shared
    // temporary home.
    std::vector<std::string> log() const { return core::read_log(home.home() / "logs" / "app.log", 10000); }
    // Runs the body in a child and reports what it found wrong.
    void in_child(const std::function<int(Checks&)>& body) {
        // What the body changes in the rig stays in the child's memory. The parent sees the exit
        // status, the report and other files, which is why checks on boxes and windows belong
        // inside the body.
        const int status = test::in_child([&] {
            Checks checks(report);
            return body(checks);
        });
        EXPECT_EQ(status, 0) << test::read_file(report);
    }
};

// Some thread of this process carries the name. Bounded generously: a thread
// starts at once on a quiet machine, and only a wait that fails takes the whole.
bool thread_named(std::string_view name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Linux lists each thread of the process here, with its name in `comm`. The file ends with
        // a newline, hence the comparison by prefix; the kernel keeps at most 15 characters, which
        // both names asked for below fit into.
        for (const auto& task : fs::directory_iterator("/proc/self/task"))
            if (test::read_file(task.path() / "comm").starts_with(name)) return true;
        // Checked after a full look at the threads, so at least one look happens however late it
        // is.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool has_line(const std::vector<std::string>& lines, std::string_view part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
}

TEST(DesktopStart, WithoutADisplayTheReasonGoesToStandardErrorAndTheLog) {
    Rig r;
    r.display = false;
    const fs::path err = r.home.root() / "stderr.txt";
    r.in_child([&](Checks& c) {
        // Redirects the child's own standard error and leaves the parent's alone. Status 2 tells a
        // failed redirection from a failed check, which gives 1.
        if (!std::freopen(err.c_str(), "w", stderr)) return 2;
        c.equal("status", desktop_main(r.system), 1);
        // The parent reads the file next, so nothing may be left in the stream's buffer.
        std::fflush(stderr);
        // Without a display no box could be drawn, so the reason must not be sent to one.
        c.equal("boxes", r.boxes.boxes.size(), 0u);
        return c.done();
    });
    const std::string reason = "Vantrel needs a desktop, but the display \":97\" can't be opened.";
    // Comparing the whole file also shows that nothing else was written to standard error.
    EXPECT_EQ(test::read_file(err), reason + "\n");
    const auto lines = r.log();
    // Counts lines equal to the reason, so it has to be logged once, and without a prefix.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reason), 1);
}

TEST(DesktopStart, AnotherCopyIsRaisedOrNamedAndThisOneEndsQuietly) {
    for (const bool window_open : {true, false}) {
        Rig r;
        r.windows.found = window_open;
        r.in_child([&](Checks& c) {
            // Plays the other copy by taking the lock first, in the same directory and under the
            // same name the program will use. The name depends on the port, so the rig's port has
            // to go into it. `held` keeps the lock until the body ends, past the whole of
            // desktop_main.
            auto held = platform::take_instance_lock(r.home.root() / "run",
                                                     platform::instance_lock_name(true, r.port));
            c.that("the test holds the lock", held && *held);
            c.equal("status", desktop_main(r.system), 0);
            // The running copy is looked for by the title its own window is opened with. One
            // attempt is expected, whether or not it finds the window.
            c.that("raised by its title", r.windows.raised == std::vector<std::string>{"Vantrel"});
            // A raised window speaks for itself, so no box follows. Without one, a single
            // information box tells the user why nothing opened, and the status is still 0.
            const std::vector<FakeMessageBoxes::Box> want =
                window_open ? std::vector<FakeMessageBoxes::Box>{}
                            : std::vector<FakeMessageBoxes::Box>{{BoxIcon::Information,
                                                                  std::string(kAlreadyRunningText), false}};
            c.that("the boxes", r.boxes.boxes == want);
            c.equal("windows opened", r.window.opened.size(), 0u);
            return c.done();
        });
        // The second copy has to give up before the start is logged, or the log would show a start
        // that didn't happen.
        EXPECT_FALSE(has_line(r.log(), "app started")) << window_open;
    }
    EXPECT_EQ(kAlreadyRunningText,
              "Vantrel is already running, but its window isn't open yet (it may still be starting or closing).\n\n"
              "Wait a moment and open it again.");
}

TEST(DesktopStart, ReachesTheLoopWithItsServerAndStopsEverythingAtTheClose) {
    Rig r;
    r.in_child([&](Checks& c) {
        // The fake reports this state whenever it is asked, so it is what the handler records at
        // the close and what the saved place is compared with below.
        r.window.window = {.visible = true, .active = true, .x = 30, .y = 40, .w = 1440, .h = 900};
        bool answered_in_loop = false, watching = false, scanning = false;
        // Runs in place of the event loop: desktop_main calls run(), which passes its handler in
        // here, and the number returned stands for the loop's status. Only at this point are the
        // server and the watch threads expected to be up, so the results are kept in flags and
        // checked after the return.
        r.window.script = [&](const auto& handler) {
            // The test's own request, bounded generously: the program's health
            // request gives up after half a second, which a busy machine can miss.
            answered_in_loop = test::wait_for_health(r.port, std::chrono::seconds(30));
            watching = thread_named("local-watch");
            scanning = thread_named("scanner-watch");
            // The fake queues posted events without passing them to the handler, so this shows up
            // in `posted` and causes no page load.
            post_desktop_event("/previews");
            // The close follows the move at once, with no time for the delayed save, so the place
            // found afterwards must have been written by the close.
            handler(WindowEvent{WindowEvent::Kind::MovedOrResized, {}});
            return handler(WindowEvent{WindowEvent::Kind::CloseRequested, {}}).status;
        };
        c.equal("status", desktop_main(r.system), 0);
        c.that("the server answered while the window was open", answered_in_loop);
        c.that("the Local watch runs", watching);
        c.that("the scan watch runs", scanning);
        // Asked after desktop_main has returned: the server may not outlive the window.
        c.that("the server is stopped after the close", !health_answered(r.port));
        c.equal("boxes", r.boxes.boxes.size(), 0u);

        c.equal("windows opened", r.window.opened.size(), 1u);
        // The count check above records a mismatch and carries on, so the element has to be
        // guarded before it is used.
        if (!r.window.opened.empty()) {
            const auto& spec = r.window.opened[0];
            c.equal("title", spec.title, std::string("Vantrel"));
            c.that("the default size, no saved place", !spec.place && spec.default_w == 1440 &&
                                                             spec.default_h == 900 && !spec.maximized);
        }
        c.equal("views", r.window.views.size(), 1u);
        if (!r.window.views.empty()) {
            const auto& view = r.window.views[0];
            // The profile directory is named after the process, so the number must be taken here
            // in the child, which is the process that ran desktop_main.
            const fs::path profile = r.home.home() / "webview-private" / std::to_string(::getpid());
            c.equal("profile", view.data_dir.string(), profile.string());
            c.that("the cache inside the profile", view.cache_dir.parent_path() == profile);
            c.that("the profile exists", fs::is_directory(profile));
            // The token belongs to this process too; the parent couldn't build the same address to
            // compare with.
            c.equal("start address", view.start_url,
                    fmt::format("http://127.0.0.1:{}/?k={}", r.port, session_token()));
            c.equal("token length", session_token().size(), 64u);
            c.that("dashboard pages stay", view.allow_navigation(fmt::format("http://localhost:{}/x", r.port)));
            c.that("other ports don't", !view.allow_navigation(fmt::format("http://127.0.0.1:{}/", r.port + 1)));
        }
        c.equal("posted", r.window.posted.size(), 1u);
        if (!r.window.posted.empty()) c.equal("posted path", r.window.posted[0].path, std::string("/previews"));
        c.that("the place saved at the close",
               load_window_place(core::db_path()) == WindowPlace{30, 40, 1440, 900, false});
        return c.done();
    });
    const auto lines = r.log();
    EXPECT_TRUE(has_line(lines, "INFO vantrel::timing: app started 0.7.23"));
    // The start address carries the session token; it is never logged.
    EXPECT_FALSE(has_line(lines, "?k="));
}

TEST(DesktopStart, AWebViewThatCantStartEndsInTheFailureBox) {
    Rig r;
    r.in_child([&](Checks& c) {
        // The window itself still opens; the failure comes one step later, from the web view. Its
        // text must end up in the parentheses of the reason.
        r.window.view_result = fail("no web process");
        c.equal("status", desktop_main(r.system), 1);
        const std::string reason =
            "WebKitGTK, which draws the window, couldn't start (no web process). Install the WebKitGTK 4.1 package "
            "(libwebkit2gtk-4.1-0), then open Vantrel again.";
        c.that("the box", r.boxes.boxes == std::vector<FakeMessageBoxes::Box>{
                                               {BoxIcon::Error, start_failed_text(reason), false}});
        // The early end has to stop the server just as an ordinary close does.
        c.that("the server is stopped", !health_answered(r.port));
        return c.done();
    });
    // The box above is compared with the output of the same function, so a change of wording would
    // pass there; the literal text is pinned here.
    EXPECT_EQ(start_failed_text("why"),
              "Vantrel couldn't start.\n\nwhy\n\nRestarting the PC clears most causes. If it stays, press Ctrl+C now "
              "to copy this message, and paste it when you ask for help.");
}

}  // namespace
}  // namespace vantrel::app
