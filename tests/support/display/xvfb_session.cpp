/*
 * Runs a private X server and a window manager as child processes, points DISPLAY at that server,
 * and holds the tests back until windows are really being framed. The constructor goes step by
 * step and, when a step fails, fills failure_ and returns, so each step can rely on those before
 * it and ready() is just an empty failure_. The destructor undoes as much as was reached and puts
 * the earlier DISPLAY back. One session shared by the whole process is kept by gtk_test_display().
 */
#include "tests/support/display/xvfb_session.hpp"

#include "platform/desktop/gtk_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace vantrel::test {

using namespace std::chrono_literals;

namespace {

bool window_manager_running(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // An absent property also gives Success, with a count of 0, so the count has to be checked as
    // well.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return found;
}

// openbox names itself before it manages windows: ready once it has framed one.
// The probe's connection stays open for the session: were it closed, the next
// client would be given its ids again, and openbox, still letting the probe
// go, could take that client's first window for the probe and size it 10 x 10.
bool window_manager_frames(Display* d) {
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    bool framed = false;
    for (int i = 0; i < 100 && !framed; ++i) {
        // The round trip sends the map request and lets the server handle it before the tree is
        // read.
        XSync(d, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, probe, &root, &parent, &children, &n)) {
            if (children) XFree(children);
            // Framing gives the probe a new parent; until then its parent is the root. At 10 ms a
            // round, 100 rounds wait about a second.
            framed = parent != root;
        }
        if (!framed) std::this_thread::sleep_for(10ms);
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return framed;
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry leaves the bare name, which is looked up in the current directory.
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

XvfbSession::XvfbSession() {
    const auto xvfb = find_program("Xvfb");
    if (!xvfb) {
        missing_xvfb_ = true;
        failure_ = "Xvfb is not installed";
        return;
    }
    const auto openbox = find_program("openbox");
    if (!openbox) {
        failure_ = "openbox is not installed (Debian: openbox)";
        return;
    }
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    // -displayfd picks a free display number and writes it to standard output.
    xvfb_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::optional<std::string>>{});
    const std::string number = xvfb_->read_stdout_lines(1, 10s);
    // Without the closing newline the number may be cut short, so it counts as none.
    if (number.empty() || number.back() != '\n') {
        failure_ = "Xvfb gave no display number: " + xvfb_->err();
        return;
    }
    // "99\n" becomes ":99".
    display_ = ":" + number.substr(0, number.size() - 1);
    if (const char* old = std::getenv("DISPLAY")) previous_display_ = old;
    ::setenv("DISPLAY", display_.c_str(), 1);

    openbox_ = std::make_unique<ChildProcess>(std::vector<std::string>{*openbox, "--sm-disable"},
                                              std::map<std::string, std::optional<std::string>>{{"DISPLAY", display_}});
    probe_display_ = XOpenDisplay(display_.c_str());
    if (!probe_display_) {
        failure_ = "no connection to Xvfb on " + display_;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The framing probe runs only once the root window carries the property. The deadline is
    // looked at between rounds, so a slow round can overrun it.
    while (!window_manager_running(display_) || !window_manager_frames(probe_display_)) {
        if (std::chrono::steady_clock::now() > deadline || openbox_->wait(0ms)) {
            failure_ = "openbox did not start: " + openbox_->err();
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
}

XvfbSession& gtk_test_display() {
    static XvfbSession session;
    // The session is built first, so DISPLAY already names it when GTK starts.
    static const bool started = [] {
        if (session.ready() && !platform::start_gtk()) return false;
        return true;
    }();
    (void)started;
    return session;
}

XvfbSession::~XvfbSession() {
    // Closed while the server still runs: Xlib ends the process on a lost connection.
    if (probe_display_) XCloseDisplay(probe_display_);
    // The window manager goes before the server it is connected to. A pointer is null when its
    // step was never reached.
    for (auto* child : {openbox_.get(), xvfb_.get()}) {
        if (child && child->started() && !child->wait(0ms)) {
            child->signal(SIGTERM);
            (void)child->wait(5s);
        }
    }
    if (previous_display_)
        ::setenv("DISPLAY", previous_display_->c_str(), 1);
    else if (!display_.empty())
        ::unsetenv("DISPLAY");
}

}  // namespace vantrel::test
