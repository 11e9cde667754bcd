// The game-client list and window focus on a display of the test's own (Xvfb
// with openbox): windows the test makes with the titles and process ids a
// Wine client sets, owned by processes started as Wine would show them.
#include "platform/desktop/game_clients.hpp"

#include "app/previews/window_focus.hpp"
#include "tests/support/display/client_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/named_process.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <unistd.h>

namespace vantrel::platform::game_clients {
namespace {

using namespace std::chrono_literals;

// argv[0] as Wine shows the game's process.
constexpr const char* kWinePath = "C:\\EVE\\bin\\exefile.exe";

using test::ClientWindow;

// Gives each test its own display, with a probe that watches it from outside the code under test.
// The display is declared before the probe, so the probe is destroyed first, while its display is
// still there.
class GameClientsDisplay : public ::testing::Test {
protected:
    // A window manager on a loaded machine may take longer than a player's.
    GameClientsDisplay() { set_front_wait_for_tests(3s); }
    // The wait is set outside this object, so it is put back for tests that run later.
    ~GameClientsDisplay() override { set_front_wait_for_tests(std::nullopt); }
    // The clients listed once the window manager has taken on `count` windows of ours.
    std::vector<GameClient> clients_once(size_t count) {
        std::vector<GameClient> found;
        // The result of the wait is dropped: after the limit the last list is returned, and the
        // caller's size check reports what was missing.
        probe().wait_until(
            [&] {
                found = list_top_level_windows();
                return found.size() >= count;
            },
            3s);
        return found;
    }
    // Made on first use, so that REQUIRE_DISPLAY can check the display before anything connects to
    // it.
    test::X11Probe& probe() {
        if (!probe_) probe_ = std::make_unique<test::X11Probe>(display.display());
        return *probe_;
    }

    test::XvfbSession display;
    std::unique_ptr<test::X11Probe> probe_;
};

TEST_F(GameClientsDisplay, ListsShownClientWindowsWithTheirPilotsAndStates) {
    REQUIRE_DISPLAY(display);
    // The second process has the same program name in capitals, and its window must be listed as
    // well.
    test::NamedProcess client(kWinePath), loud_client("C:\\EVE\\bin\\EXEFILE.EXE");
    ASSERT_GT(client.pid(), 0u);
    // The trailing space must be gone from the pilot's name, which is compared with "Ann Bee"
    // below.
    ClientWindow ann(display.display(), "EVE - Ann Bee ", client.pid());
    ClientWindow select(display.display(), "EVE", loud_client.pid(), true, 500);
    ClientWindow browser(display.display(), "EVE - Ann Bee", static_cast<uint32_t>(::getpid()), true, 900);
    ClientWindow hidden(display.display(), "EVE - Cyd", client.pid(), false);
    // "EVE - " is 6 characters, so with 251 more the title has 257.
    ClientWindow long_title(display.display(), "EVE - " + std::string(251, 'x'), client.pid(), true, 1300);

    // Five windows are made but only two qualify. The wait ends as soon as two are listed, so the
    // other three are also asked about one by one below.
    auto found = clients_once(2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (GameClient{"Ann Bee", ann.id(), client.pid(), false}));
    EXPECT_EQ(found[1], (GameClient{"", select.id(), loud_client.pid(), false})) << "character selection";
    // With no pilot at character selection, the key falls back on the process id.
    EXPECT_EQ(preview_key(found[1].pilot, found[1].process_id), "client " + std::to_string(loud_client.pid()));
    EXPECT_EQ(game_client_from_window(browser.id()), std::nullopt) << "not the client's process";
    EXPECT_EQ(game_client_from_window(hidden.id()), std::nullopt) << "never shown";
    EXPECT_EQ(game_client_from_window(long_title.id()), std::nullopt) << "257 characters read as empty";
    // The lookup takes the pilot's name in any case, and must pass over the browser window that
    // bears the same title.
    EXPECT_EQ(find_window_by_title("ann bee"), ann.id());

    probe().minimize(ann.id());
    ASSERT_TRUE(probe().wait_until([&] { return probe().has_state(ann.id(), "_NET_WM_STATE_HIDDEN"); }, 3s));
    std::optional<GameClient> minimised;
    // The assignment inside the condition keeps the last reading, so the pilot's name can be
    // checked after the wait.
    ASSERT_TRUE(probe().wait_until([&] { return (minimised = game_client_from_window(ann.id())) && minimised->minimised; }, 3s));
    EXPECT_EQ(minimised->pilot, "Ann Bee") << "a minimised client is still listed";
}

TEST_F(GameClientsDisplay, FocusBringsACoveredClientInFront) {
    REQUIRE_DISPLAY(display);
    test::NamedProcess client(kWinePath);
    ClientWindow ann(display.display(), "EVE - Ann Bee", client.pid());
    ClientWindow cyd(display.display(), "EVE - Cyd", client.pid(), true, 60);
    ASSERT_EQ(clients_once(2).size(), 2u);
    ASSERT_TRUE(probe().wait_until([&] { return probe().active_window() == cyd.id(); }, 3s)) << "the newest is in front";
    EXPECT_EQ(foreground_window(), cyd.id());

    // Capturing starts after the setup, so the line counted below comes from the switch alone.
    test::LogCapture logs;
    EXPECT_TRUE(app::focus_window(ann.id()));
    // Checked without waiting: focus_window must return true only once the window really is in
    // front.
    EXPECT_EQ(probe().active_window(), ann.id());
    EXPECT_EQ(foreground_window(), ann.id());
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("INFO vantrel::previews: previews: switch took ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" ms (direct)")) << lines[0];

    // Nothing has to move, so the call succeeds and the count stays at the one line from the first
    // switch.
    EXPECT_TRUE(app::focus_window(ann.id())) << "already in front";
    EXPECT_EQ(logs.lines().size(), 1u) << "nothing to log";

    probe().minimize(ann.id());
    ASSERT_TRUE(probe().wait_until([&] { return !probe().viewable(ann.id()); }, 3s));
    EXPECT_TRUE(bring_to_front(ann.id()).in_front) << "restored first";
    EXPECT_TRUE(probe().wait_until([&] { return probe().viewable(ann.id()); }, 3s));
    // An unknown id must report that nothing was tried, which differs from a window that was tried
    // but did not come to the front.
    EXPECT_FALSE(bring_to_front(0x7fffff).tried) << "no such window";
}

}  // namespace
}  // namespace vantrel::platform::game_clients
