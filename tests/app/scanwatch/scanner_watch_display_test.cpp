// The scan watch on a display of the test's own (Xvfb with openbox): a game
// client, started as Wine starts the game, whose window shows a drawn Probe
// Scanner at the place its settings file saves; the watch's passes list the
// real clients, capture the real window and read it with the built-in id
// reader (the words through a recogniser scripted from the drawing), and the
// signatures reach the chain map's table.
#include "app/scanwatch/scanner_watch.hpp"

#include "app/scanwatch/scan_tables.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/scanner_results.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "core/db/db.hpp"
#include "synth/scanner_windows.hpp"
#include "tests/app/scanwatch/scan_watch_world.hpp"
#include "tests/support/display/game_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/scanner_words.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class ScannerWatchDisplay : public ::testing::Test {
protected:
    void SetUp() override { reset_scan_tables_for_tests(); }
    void TearDown() override {
        platform::reset_x11_capture_for_tests();
        set_text_recogniser({});
        reset_scan_tables_for_tests();
    }

    test::XvfbSession display;
};

TEST_F(ScannerWatchDisplay, ThreeSureSignaturesReachTheChainMapAfterTwoLooks) {
    REQUIRE_DISPLAY(display);
    test::ScanWatchWorld w;
    const auto drawn = synth::draw_probe_scanner({.results = {
                                                      {"KXR-204", "", "Cosmic Signature", "12.5%"},
                                                      {"MQE-871", "Unstable Wormhole", "Wormhole", "100.0%"},
                                                      {"TVB-536", "Ancient Ruins", "Relic Site", "100.0%"},
                                                  }});
    constexpr int64_t left = 100, top = 50;
    w.save_places({.probe = std::vector<int64_t>{left, top, drawn.picture.width, drawn.picture.height, 800, 600},
                   .dscan = std::nullopt});
    Picture client = test::filled_picture(800, 600, {10, 12, 14});
    for (uint32_t y = 0; y < drawn.picture.height; ++y)
        std::copy_n(drawn.picture.pixels.begin() + static_cast<ptrdiff_t>(drawn.picture.offset(0, y)),
                    size_t{drawn.picture.width} * 3,
                    client.pixels.begin() + static_cast<ptrdiff_t>(client.offset(left, top + y)));
    test::DrawnWordsRecogniser words(drawn);
    set_text_recogniser(words.recogniser());

    // The real clients, client sizes and captures; the clocks and pauses scripted.
    double wall = 1'750'000'000, mono = 100;
    const WatchDesk scripted = set_watch_desk(WatchDesk{
        .wall_now = [&] { return wall; },
        .mono_now = [&] { return mono; },
        .sleep = [&](double seconds) { wall += seconds, mono += seconds; },
    });
    const auto clock = set_chain_clock([&] { return wall; });
    const auto place = [&] {
        LiveStateGuard state;
        PilotLive& p = state.create({}).pilots[test::kScanPilot];
        p.online = true;
        p.location = PilotLocation{wall, test::kHomeSystem, 0, false};
    };

    test::NamedProcess game("C:\\EVE\\bin\\exefile.exe");
    ASSERT_GT(game.pid(), 0u);
    test::GameWindow window(display.display(), "EVE - Ann Pilot", game.pid(), 0, client);
    test::X11Probe probe(display.display());
    ASSERT_TRUE(probe.wait_until([&] { return probe.viewable(window.id()); }, 3s));

    std::vector<std::string> notices;
    ScanWatchWork work = real_scan_watch_work();
    work.apply_scan = [&](int64_t system, std::span<const Site> signatures, bool complete) {
        return signatures_apply_scan(system, signatures, complete,
                                     [&](std::string_view title, std::string_view, std::string_view) {
                                         notices.emplace_back(title);
                                     });
    };
    ScannerWatch watch(std::move(work));
    place();
    watch.round();   // met: nothing is looked at for 15 s
    mono += 12, wall += 12;
    place();
    watch.round();   // the first look
    const auto first = test::ScanWatchWorld::row();
    ASSERT_TRUE(first) << "no row after the first look";
    EXPECT_EQ(first->status, "");
    EXPECT_EQ(first->signatures, 0);
    EXPECT_TRUE(list_signatures(core::db_path(), test::kHomeSystem, wall).empty());

    place();
    watch.round();   // the second look, a recheck of the same picture
    const auto sigs = list_signatures(core::db_path(), test::kHomeSystem, wall);
    ASSERT_EQ(sigs.size(), 3u);
    EXPECT_EQ(sigs[0].sig_id, "KXR-204");
    EXPECT_EQ(sigs[1].sig_id, "MQE-871");
    EXPECT_EQ(sigs[1].group, "Wormhole");
    EXPECT_EQ(sigs[2].sig_id, "TVB-536");
    EXPECT_EQ(sigs[2].name, "Ancient Ruins");
    const auto row = test::ScanWatchWorld::row();
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (ScanWatchRow{"Ann Pilot", "", test::kHomeSystem, wall, 3, false}));
    EXPECT_EQ(words.calls().size(), 2u) << "one recognition a look";

    set_chain_clock(clock);
    set_watch_desk(scripted);
}

}  // namespace
}  // namespace vantrel::app
