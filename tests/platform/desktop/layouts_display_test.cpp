// The window layouts on a display of the test's own (Xvfb with openbox): a
// pilot whose game client window is open counts as logged in, and its file is
// neither copied over nor restored.
#include "app/game_settings/layouts_page.hpp"
#include "app/game_settings/window_layouts.hpp"
#include "platform/desktop/game_clients.hpp"
#include "tests/support/display/client_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/saved_pilots.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Bo and Cy have client windows open and Di has none, so one page and one copy show both
// treatments side by side.
TEST(LayoutsDisplay, ALoggedInPilotIsShownAndLeftAlone) {
    test::XvfbSession display;
    REQUIRE_DISPLAY(display);
    test::GameSettingsHome env;
    test::SavedPilots pilots;
    pilots.add(2, "Bo Alt", {});
    pilots.add(3, "Cy Main", {}).main = true;
    pilots.add(4, "Di Fourth", {});
    pilots.save();
    const std::string file = test::encode_settings_file(test::settings_dict({{"windows", test::settings_dict({})}}));
    // All three pilots start with the same valid settings file, so being logged in is what sets
    // them apart.
    for (int64_t id : {2, 3, 4}) test::write_char_settings(env.local, id, file, "settings_Default", "x_tranquility");

    test::NamedProcess client("C:\\EVE\\bin\\exefile.exe");
    ASSERT_GT(client.pid(), 0u);
    test::ClientWindow bo(display.display(), "EVE - Bo Alt", client.pid());
    // The title's lower case must still match the saved name "Cy Main". Both windows belong to one
    // process, so pilots are told apart by title, not by process id.
    test::ClientWindow cy(display.display(), "EVE - cy main", client.pid(), true, 500);
    test::X11Probe probe(display.display());
    // The page reads the window list once when rendered. Without this wait a window not yet listed
    // would make its pilot look logged out.
    ASSERT_TRUE(probe.wait_until([] { return platform::game_clients::list_top_level_windows().size() >= 2; }, 3s));

    const std::string page = render_window_layouts();
    EXPECT_NE(page.find(R"(<p class="warnc small">Cy Main is logged in: the client saves its layout when you log out, )"
                        R"(so changes made since then aren't in the file yet.</p>)"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(R"(<td><input type="checkbox" disabled title="Log this pilot out first"></td><td>Bo Alt)"),
              std::string::npos);
    // Di's box carries no disabled attribute and submits id 4 to the copy form.
    EXPECT_NE(page.find(R"(<input type="checkbox" form="lay-copy" name="to" value="4">)"), std::string::npos);

    // A refused target doesn't stop the others: 4 gets the layout, 2 is named with its reason, and
    // ok is false because one was left out.
    const ActionOutcome copy = copy_layout_to_pilots(std::vector<int64_t>{2, 4});
    EXPECT_EQ(copy.message, "Layout copied to Di Fourth. It shows at their next login. Not copied: Bo Alt: logged in "
                            "(log out first).");
    EXPECT_FALSE(copy.ok);
    EXPECT_EQ(restore_layout(2).message, "Bo Alt is logged in: log out first.");
}

}  // namespace
}  // namespace vantrel::app
