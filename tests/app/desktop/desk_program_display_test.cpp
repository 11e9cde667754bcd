// vantrel_desk as a person meets it, on a display of the test's own (Xvfb with
// openbox): the window with the dashboard, one copy per port, the start failure
// box, the remembered place, the repairs that ask first, and the previews and
// trade ticket keys that start once the server answers.
#include "app/desktop/data_repair.hpp"
#include "app/desktop/server_wait.hpp"
#include "app/desktop/start_up.hpp"
#include "app/desktop/window_place.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/sealed_log.hpp"
#include "platform/desktop/game_clients.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/display/client_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempHome;
using platform::X11Window;
using test::X11Probe;
using test::XvfbSession;

// Upper bounds for waits that end as soon as their condition holds, so raising them costs time in
// failing runs and not in passing ones.
constexpr auto kWindowLimit = 20s;
constexpr auto kExitLimit = 15s;

// Everything a copy of the desktop program reads from its environment, in the
// test's temporary folder: its home, seal key, runtime and XDG folders.
class Desk {
public:
    // Keeps references, so the home and the display have to outlive this object. The runtime
    // folder gets mode 0700 because the XDG rules require that it be open to its owner alone.
    Desk(TempHome& home, const XvfbSession& display) : home_(home), display_(display) {
        for (const char* dir : {"run", "xdg-data", "xdg-cache"}) fs::create_directories(home.root() / dir);
        ::chmod((home.root() / "run").c_str(), 0700);
    }

    using Env = std::map<std::string, std::optional<std::string>>;
    // `more` adds variables or replaces these.
    std::unique_ptr<ChildProcess> start(std::uint16_t port, const Env& more = {}) const {
        // ESI points at a loopback port, so the program doesn't call the public service.
        // WAYLAND_DISPLAY is given no value, so that a Wayland session on the tester's machine
        // doesn't draw the window away from the test's X display.
        Env env{
            {"DISPLAY", display_.display()},
            {"VANTREL_HOME", home_.home().string()},
            {"XDG_CONFIG_HOME", home_.config_home().string()},
            {"XDG_RUNTIME_DIR", (home_.root() / "run").string()},
            {"XDG_DATA_HOME", data_home().string()},
            {"XDG_CACHE_HOME", cache_home().string()},
            {"VANTREL_PORT", std::to_string(port)},
            {"VANTREL_NO_JOBS", "1"},
            {"VANTREL_ESI_BASE", "http://127.0.0.1:9"},
            {"WAYLAND_DISPLAY", std::nullopt},
        };
        // Assigning through the index replaces a default of the same name, where an insert would
        // keep it. An empty value in `more` is passed on as well.
        for (const auto& [name, value] : more) env[name] = value;
        return std::make_unique<ChildProcess>(std::vector<std::string>{VANTREL_DESK_BINARY}, env);
    }

    fs::path data_home() const { return home_.root() / "xdg-data"; }
    fs::path cache_home() const { return home_.root() / "xdg-cache"; }
    fs::path data() const { return home_.home() / "data"; }

    // Reads the file anew on each call, so polling with `log_has` sees lines the child has written
    // since the last look.
    std::vector<std::string> log() const {
        return core::read_log(home_.home() / "logs" / "app.log", 100000);
    }
    bool log_has(std::string_view part) const {
        const auto lines = log();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }

private:
    TempHome& home_;
    const XvfbSession& display_;
};

// Waits for the child's end, keeping its output pipes drained meanwhile.
std::optional<int> exit_status(ChildProcess& child, std::chrono::milliseconds limit) { return child.wait(limit); }

// True while the child runs; drains its pipes so it never blocks on them.
bool running(ChildProcess& child) { return !child.wait(0ms); }

// Finds a window by title, process and type together. The title alone isn't enough, as several
// copies can run at once and the failure box is called "Vantrel" too. Gives nothing when the limit
// passes or the child ends first.
std::optional<X11Window> wait_for_window_of(X11Probe& probe, ChildProcess& child, std::string_view title,
                                            std::chrono::milliseconds limit,
                                            std::string_view type = "_NET_WM_WINDOW_TYPE_NORMAL") {
    std::optional<X11Window> found;
    probe.wait_until(
        [&] {
            // Returning true ends the wait although nothing was found. A child that has died
            // therefore fails the test at once, with its error output, and not after the full
            // limit. The call also drains the child's pipes on every poll.
            if (!running(child)) return true;
            for (X11Window w : probe.windows_titled(title, static_cast<std::uint32_t>(child.pid()))) {
                const auto types = probe.window_type(w);
                const bool typed = std::find(types.begin(), types.end(), type) != types.end();
                // A window can be listed before it is on the screen, so it counts once it is
                // viewable and its type is the one asked for.
                if (probe.viewable(w) && typed) found = w;
            }
            return found.has_value();
        },
        limit);
    return found;
}

// A root that doesn't exist sets `ec` and gives an empty list, so a folder the program didn't
// create counts as having no such entries.
std::vector<fs::path> entries_named_like(const fs::path& root, std::string_view part) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->path().filename().string().find(part) != std::string::npos) found.push_back(it->path());
    return found;
}

// The order of members matters: `desk` refers to the two above it, so it is built after them and
// destroyed before them.
struct DeskSetup {
    XvfbSession display;
    TempHome home{TempHome::Sealing::UserKey};
    Desk desk{home, display};
};

TEST(DeskProgram, FirstStartShowsTheDashboardInAPrivateProfile) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    const std::uint16_t port = test::free_loopback_port();
    auto child = s.desk.start(port);
    ASSERT_TRUE(child->started());

    const auto window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    const auto geometry = probe.geometry(*window);
    // The size is that of the client area, without the window manager's frame, while the position
    // used below is that of the frame.
    EXPECT_EQ(geometry.client_w, 1440);
    EXPECT_EQ(geometry.client_h, 900);

    // The view loaded the dashboard with the session: the page's time is logged.
    ASSERT_TRUE(probe.wait_until([&] { return s.desk.log_has("INFO vantrel::timing: page / 200"); }, 20s))
        << child->err();
    // Drawing follows the load; a blank view has one colour.
    const bool drawn = probe.wait_until(
        [&] { return probe.distinct_colours(geometry.frame_x, geometry.frame_y + 40, 1440, 800, 50) >= 50; }, 10s);
    // The picture is saved before `drawn` is checked, so a blank window leaves something to look
    // at.
    const fs::path shot = fs::path(VANTREL_BUILD_DIR) / "screenshots" / "desktop_first_start.png";
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(probe.save_screenshot(shot));
    EXPECT_TRUE(drawn) << "the window looks blank; see " << shot;

    EXPECT_TRUE(s.desk.log_has("INFO vantrel::timing: app started 0.7.23"));
    // The profile folder is named after the child's process id, which lets several copies run side
    // by side with a profile each.
    const fs::path profile = s.home.home() / "webview-private" / std::to_string(child->pid());
    EXPECT_TRUE(fs::is_directory(profile));
    EXPECT_FALSE(fs::exists(s.home.home() / "webview"));
    // WebKitGTK by default keeps its data and cache under these two XDG folders. Nothing of that
    // name there means the view kept to the private profile.
    EXPECT_EQ(entries_named_like(s.desk.data_home(), "webkitgtk"), std::vector<fs::path>{});
    EXPECT_EQ(entries_named_like(s.desk.cache_home(), "webkitgtk"), std::vector<fs::path>{});

    probe.close(*window);
    EXPECT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
}

TEST(DeskProgram, SecondStartActivatesTheFirstAndAnotherPortStartsAnotherCopy) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    const std::uint16_t port = test::free_loopback_port();
    auto first = s.desk.start(port);
    const auto window = wait_for_window_of(probe, *first, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << first->err();
    // Minimised first, so that the second start has something to change: the hidden state must go
    // and the window must become the active one.
    probe.minimize(*window);
    ASSERT_TRUE(probe.wait_until([&] { return probe.has_state(*window, "_NET_WM_STATE_HIDDEN"); }, 5s));

    // Same port as the first copy, so this process hands over to it and ends with status 0 without
    // a window of its own.
    auto again = s.desk.start(port);
    EXPECT_EQ(exit_status(*again, kExitLimit), 0) << again->err();   // no box holds it open
    EXPECT_TRUE(probe.wait_until(
        [&] { return !probe.has_state(*window, "_NET_WM_STATE_HIDDEN") && probe.active_window() == *window; }, 5s));

    // A profile left by a process that is gone, and the first copy's live one.
    const fs::path profiles = s.home.home() / "webview-private";
    const fs::path stale = profiles / "4194305";   // above Linux's largest process id
    // The folder inside makes the stale profile non-empty, so removing it takes a recursive
    // delete.
    fs::create_directories(stale / "Local Storage");
    const fs::path first_profile = profiles / std::to_string(first->pid());
    ASSERT_TRUE(fs::is_directory(first_profile));

    // A copy on another port opens its own window. As it starts it clears away the profile of the
    // dead process, but must leave that of the first copy, whose process still runs.
    auto other = s.desk.start(test::free_loopback_port());
    const auto other_window = wait_for_window_of(probe, *other, "Vantrel", kWindowLimit);
    ASSERT_TRUE(other_window) << other->err();
    // Polled, because the window may be up before the clearing is done.
    EXPECT_TRUE(probe.wait_until([&] { return !fs::exists(stale); }, 10s));
    EXPECT_TRUE(fs::is_directory(first_profile));
    EXPECT_TRUE(running(*first));

    probe.close(*other_window);
    EXPECT_EQ(exit_status(*other, kExitLimit), 0) << other->err();
    probe.close(*window);
    EXPECT_EQ(exit_status(*first, kExitLimit), 0) << first->err();
}

TEST(DeskProgram, StopsLikeAClosedWindowWhenAskedToEnd) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    auto child = s.desk.start(test::free_loopback_port());
    const auto window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    // `vantrel stop` ends the server with SIGTERM; the window follows it.
    child->signal(SIGTERM);
    EXPECT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
    // The window's place was saved although nobody closed the window. It is read from the child's
    // database after the child has ended.
    EXPECT_TRUE(core::setting_text(core::db_path(), kWindowPlaceKey).value().has_value());
}

// What a person gets by pressing Ctrl+C on the box that has the focus.
std::optional<std::string> copy_box_text(X11Probe& probe, X11Window box) {
    // Key presses go to whichever window has the focus, so Ctrl+C sent before the box is active
    // would miss it.
    if (!probe.wait_until([&] { return probe.active_window() == box; }, 5s)) return std::nullopt;
    probe.press_keys("ctrl+c");
    std::optional<std::string> copied;
    // The copy takes effect some time after the key press, so the clipboard is asked repeatedly.
    // Under X11 the program that copied hands out the text itself, so the box has to stay open
    // until this returns.
    probe.wait_until(
        [&] {
            copied = probe.clipboard_text(500ms);
            return copied.has_value();
        },
        5s);
    return copied;
}

TEST(DeskProgram, PortHeldByAnotherProgramEndsInTheStartFailureBox) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    // Holds the port for the whole test, so the child's own attempt to listen on it fails.
    test::LoopbackListener held;
    ASSERT_NE(held.port(), 0);
    auto child = s.desk.start(held.port());

    // The box has the same title as the main window, and the dialog type tells them apart.
    const auto box = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit, "_NET_WM_WINDOW_TYPE_DIALOG");
    ASSERT_TRUE(box) << child->err();
    // The words in brackets are the system's text for an address in use, so this sentence also
    // checks that the cause is passed on.
    const std::string reason = fmt::format(
        "Another program is using port {} on this PC. Close it and start Vantrel again (Address already in use).",
        held.port());
    EXPECT_EQ(copy_box_text(probe, *box), start_failed_text(reason));
    const auto lines = s.desk.log();
    // Compares whole lines, so the reason must stand in the log once, as a line of its own with no
    // level or module name before it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reason), 1);

    EXPECT_TRUE(running(*child));   // until the box is closed
    probe.press_keys("Return");
    // A failed start ends with status 1, unlike a closed window or a No, which end with 0.
    EXPECT_EQ(exit_status(*child, kExitLimit), 1) << child->err();
}

// A failed read and a setting not yet written both give nothing, so a caller can poll this while
// the child is still running and writing to the same database.
std::optional<WindowPlace> saved_place() {
    auto text = core::setting_text(core::db_path(), kWindowPlaceKey);
    if (!text || !*text) return std::nullopt;
    return window_place_from_json(**text);
}

TEST(DeskProgram, TheWindowOpensWhereItWasAndMaximisedWhenItWas) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    const std::uint16_t port = test::free_loopback_port();

    auto child = s.desk.start(port);
    auto window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    probe.move(*window, 123, 77);
    // The window manager carries out a move in its own time, so the test waits until the new
    // position is reported before it looks for the saved one.
    ASSERT_TRUE(probe.wait_until([&] { return probe.geometry(*window).frame_x == 123; }, 5s));
    // Saved half a second after the move, before any close.
    EXPECT_TRUE(probe.wait_until([&] { return saved_place() == WindowPlace{123, 77, 1440, 900, false}; }, 5s));
    probe.close(*window);
    ASSERT_EQ(exit_status(*child, kExitLimit), 0) << child->err();

    child = s.desk.start(port);
    window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    auto g = probe.geometry(*window);
    // Frame position and client size are compared, the same pair that was saved. Mixing the two up
    // would shift or grow the window by its border at each start.
    EXPECT_EQ((std::array{g.frame_x, g.frame_y, g.client_w, g.client_h}), (std::array{123, 77, 1440, 900}));
    probe.maximize(*window);
    ASSERT_TRUE(probe.wait_until([&] { return probe.has_state(*window, "_NET_WM_STATE_MAXIMIZED_VERT"); }, 5s));
    probe.close(*window);
    ASSERT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
    // The maximised window is saved with the flag set but with its earlier bounds, 123, 77 and
    // 1440 by 900, and not with the size of the screen. That leaves a place to go back to when it
    // is unmaximised.
    EXPECT_EQ(saved_place(), (WindowPlace{123, 77, 1440, 900, true}));

    child = s.desk.start(port);
    window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    // The window can be shown before the window manager has maximised it, so the state is polled.
    EXPECT_TRUE(probe.wait_until([&] { return probe.has_state(*window, "_NET_WM_STATE_MAXIMIZED_VERT"); }, 5s));
    probe.close(*window);
    EXPECT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
}

TEST(DeskProgram, AnUnreadableCacheIsSetAsideAndAnUnreadableDatabaseAsksFirst) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    const std::uint16_t port = test::free_loopback_port();
    const std::string junk(4096, 'j');
    // No copy has run in this home yet, so the folder has to be made before the junk can be put in
    // it.
    fs::create_directories(s.desk.data());
    test::write_file(s.desk.data() / "static_cache.db", junk);

    auto child = s.desk.start(port);
    // Waits for the normal window and not for a dialog: a bad cache is replaced without a
    // question.
    auto window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    const auto lines = s.desk.log();
    const auto warned = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("WARN vantrel::desktop: static_cache.db can't be read (file is not a database); starting a new "
                      "one (Ok(\"") != std::string::npos;
    });
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(entries_named_like(s.desk.data(), "static_cache.db.unreadable-").size(), 1u);
    probe.close(*window);
    ASSERT_EQ(exit_status(*child, kExitLimit), 0) << child->err();

    // The first run left a real database here. Its journal files are removed before it is
    // overwritten, so they can't be taken as belonging to the junk.
    const fs::path db = s.desk.data() / "vantrel.db";
    fs::remove(db.string() + "-wal");
    fs::remove(db.string() + "-shm");
    test::write_file(db, junk);
    child = s.desk.start(port);
    const auto box = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit, "_NET_WM_WINDOW_TYPE_DIALOG");
    ASSERT_TRUE(box) << child->err();
    // The expected text comes from the program's own function, so this checks which file, reason
    // and phrase were put in, while the exact wording is fixed in the repair tests.
    EXPECT_EQ(copy_box_text(probe, *box), unreadable_file_question(db, "file is not a database", kUserDatabasePhrase));
    probe.close(*box);   // the same as No
    EXPECT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
    // Closing the box left the file as it was, byte for byte, with no copy set aside.
    EXPECT_EQ(test::read_file(db), junk);
    EXPECT_EQ(entries_named_like(s.desk.data(), "vantrel.db.unreadable-"), std::vector<fs::path>{});
}

TEST(DeskProgram, ItsPreviewsTakeClicksAndItsKeysSwitchClientsAndStepTheTicket) {
    DeskSetup s;
    REQUIRE_DISPLAY(s.display);
    X11Probe probe(s.display.display());
    // X servers commonly keep Ctrl+Alt with a function key for switching consoles, and this test
    // presses Ctrl+Alt+F5 and Ctrl+Alt+F9.
    probe.let_console_keys_through();
    // A notice program that writes down what it was asked to show.
    const fs::path bin = s.home.root() / "bin", notices = s.home.root() / "notices.txt";
    fs::create_directories(bin);
    {
        // The inner block closes the stream before the program starts. Until then the text may not
        // be on disk, and Linux refuses to run a file that is open for writing.
        std::ofstream script(bin / "notify-send");
        // Writes each argument on a line of its own and appends, so the title of a notice can be
        // found as a whole line and earlier notices are kept.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << notices.string() << "'\n";
    }
    fs::permissions(bin / "notify-send", fs::perms::owner_all);
    const char* path = std::getenv("PATH");

    // Both client windows carry this process's id, so one process with the game's file name stands
    // behind two clients.
    test::NamedProcess owner("C:\\EVE\\bin\\exefile.exe");
    test::ClientWindow ann(s.display.display(), "EVE - Ann", static_cast<std::uint32_t>(owner.pid()), true, 50, 0x3070d0);
    test::ClientWindow bob(s.display.display(), "EVE - Bob", static_cast<std::uint32_t>(owner.pid()), true, 600, 0xd07030);
    // Both listed before the program looks, so its strip has both cells from the start.
    ASSERT_TRUE(probe.wait_until([] { return platform::game_clients::list_top_level_windows().size() == 2; }, 5s));
    // The script's folder comes first in PATH, so it is found before any real notify-send. The
    // rest of PATH stays, because the script itself needs a shell.
    auto child = s.desk.start(test::free_loopback_port(),
                              {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
    const auto window = wait_for_window_of(probe, *child, "Vantrel", kWindowLimit);
    ASSERT_TRUE(window) << child->err();
    // Filled inside the polling condition, so after the wait it holds the strip found by the last
    // look.
    std::vector<X11Window> strip;
    ASSERT_TRUE(probe.wait_until([&] { return (strip = probe.shown_unmanaged_titled("EVE client previews")).size() == 1; }, 10s))
        << child->err();

    // Ann's cell on top, Bob's under it. The dashboard's window opens over the
    // strip's place, and the previews rise above it once it has come in front.
    const auto g = probe.geometry(strip[0]);
    // Three quarters down is the middle of the lower of two equal cells. In a strip 200 pixels
    // high that is pixel 150, in the half from 100 to 199 that shows Bob.
    const int x = g.frame_x + g.client_w / 2, y = g.frame_y + g.client_h * 3 / 4;
    // A click goes to whatever lies on top at that point, so clicking too early would hit the
    // dashboard.
    ASSERT_TRUE(probe.wait_until([&] { return probe.top_window_at(x, y) == strip[0]; }, 5s)) << "the strip above the window";
    probe.click_at(x, y);
    EXPECT_TRUE(probe.wait_until([&] { return probe.active_window() == bob.id(); }, 5s)) << "a click brings Bob in front";
    // Bob is the last of the two clients, so stepping on from him wraps round to Ann.
    probe.press_keys("ctrl+alt+F5");
    EXPECT_TRUE(probe.wait_until([&] { return probe.active_window() == ann.id(); }, 5s)) << "next after Bob: Ann";

    probe.press_keys("ctrl+alt+F9");
    const auto noticed = [&] {
        const std::string text = test::read_file(notices);
        // The line breaks on both sides ask for an argument that is exactly this title, and one
        // that isn't the first in the file.
        return text.find("\nTrade ticket\n") != std::string::npos;
    };
    EXPECT_TRUE(probe.wait_until(noticed, 10s)) << "the dashboard's answer to ticket.next as a notice";

    probe.close(*window);
    EXPECT_EQ(exit_status(*child, kExitLimit), 0) << child->err();
}

}  // namespace
}  // namespace vantrel::app
