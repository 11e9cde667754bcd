// The home page's Pilots table over the game clients running on a display of
// the test's own (Xvfb with openbox): a pilot whose client runs gets "Switch",
// a window that only looks like a client gets nothing.
#include "app/notices/home_page.hpp"

#include "app/server/workers.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "platform/desktop/game_clients.hpp"
#include "tests/support/display/client_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kAnn = 90000001, kCat = 90000003;

// The row of the pilot with this id, from its <tr> to its </tr>.
std::string row_of(const std::string& page, int64_t id) {
    const size_t link = page.find("href=\"/character/" + std::to_string(id) + "\"");
    if (link == std::string::npos) return {};
    const size_t start = page.rfind("<tr>", link);
    return page.substr(start, page.find("</tr>", link) + 5 - start);
}

TEST(HomeClientsDisplay, ARunningClientGetsSwitchAndALookAlikeWindowNothing) {
    test::XvfbSession display;
    REQUIRE_DISPLAY(display);
    // The pilots' status refresh that the page starts asks this fake, never EVE.
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    core::CharacterMap pilots;
    pilots[kAnn] = test::pilot_record(kAnn, "Ann Bee", "Main");
    pilots[kCat] = test::pilot_record(kCat, "Cat", "");
    std::filesystem::create_directories(core::config()->characters_file.parent_path());
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));

    test::NamedProcess client("C:\\EVE\\bin\\EXEFILE.EXE"), other("C:\\Program Files\\Notes\\notes.exe");
    ASSERT_GT(client.pid(), 0u);
    ASSERT_GT(other.pid(), 0u);
    test::ClientWindow ann(display.display(), "EVE - Ann Bee ", client.pid());
    test::ClientWindow cat(display.display(), "EVE - Cat", other.pid(), true, 500);
    test::X11Probe probe(display.display());
    ASSERT_TRUE(probe.wait_until([] { return !platform::game_clients::list_top_level_windows().empty(); }, 3s));

    const std::string page = attention_panel_render(std::nullopt);
    const std::string ann_row = row_of(page, kAnn), cat_row = row_of(page, kCat);
    EXPECT_TRUE(ann_row.ends_with("<td class=\"acts\"><button type=\"button\" class=\"btn sm\" data-focus=\"Ann Bee\">"
                                  "Switch</button></td></tr>"))
        << ann_row;
    EXPECT_TRUE(cat_row.ends_with("<td class=\"acts\"></td></tr>")) << cat_row;
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
}

}  // namespace
}  // namespace vantrel::app
