/*
 * Covers the two steps that turn a saved scanner window into a piece of the client's picture. One
 * scales a saved place from the canvas it was saved in to the client's pixels. The other fetches
 * that place from the pilot's settings file and keeps it in the scan state until the file's
 * modification time changes.
 */
#include "app/scanwatch/scan_state.hpp"

#include "app/game_settings/settings_files.hpp"
#include "tests/app/scanwatch/scan_watch_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::app {
namespace {

WindowPlacement place(double x, double y, double w, double h, double cw, double ch) {
    return WindowPlacement{std::nullopt, x, y, w, h, cw, ch};
}

TEST(ScannerCapture, TheSavedPlaceInTheClientsPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        WindowPlacement place;
        platform::ClientSize client;
        ScannerCapture want;
        const char* what;
    };
    // Each result holds the two scales, then left, top, width and height. For the larger canvas
    // the scale is 800 / 1600 = 0.5, so 200, 100, 600, 800 becomes 100, 50, 300, 400. With halves,
    // 101 × 0.5 = 50.5 gives 51. A place past the right edge loses width (800 - 700 = 100), but
    // one left of the client moves to 0 and keeps its full width.
    const Case cases[] = {
        {place(100, 50, 300, 400, 800, 600), {800, 600}, {1, 1, 100, 50, 300, 400}, "the canvas is the client"},
        {place(200, 100, 600, 800, 1600, 1200), {800, 600}, {0.5, 0.5, 100, 50, 300, 400}, "a larger canvas"},
        {place(101, 51, 301, 401, 800, 1200), {400, 600}, {0.5, 0.5, 51, 26, 151, 201}, "halves away from zero"},
        {place(0, 0, 1, 1, 0, 0), {800, 600}, {800, 600, 0, 0, 800, 600}, "a canvas of 0 counts as 1"},
        {place(700, 500, 300, 400, 800, 600), {800, 600}, {1, 1, 700, 500, 100, 100}, "cut at the client's edges"},
        {place(900, 700, 300, 400, 800, 600), {800, 600}, {1, 1, 800, 600, 0, 0}, "wholly outside"},
        {place(-50, -20, 300, 400, 800, 600), {800, 600}, {1, 1, 0, 0, 300, 400}, "left of and above the client"},
        {place(nan, 10, nan, 400, nan, 600), {800, 600}, {800, 1, 0, 10, 0, 400}, "not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(scanner_capture(c.place, c.client), c.want) << c.what;
}

class ScannerPlacement : public ::testing::Test {
protected:
    test::ScanWatchWorld w;
    CharacterScanState state = new_scan_state(test::kHomeSystem, 0);
};

TEST_F(ScannerPlacement, BothScannersFromTheSettingsFileReadAgainOnlyWhenItChanged) {
    const auto probe = scanner_window_placement(state, test::kScanPilot, kProbeScannerWindow);
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, place(200, 100, 600, 800, 1600, 1200));
    EXPECT_EQ(scanner_window_placement(state, test::kScanPilot, kDscanWindow), place(900, 100, 600, 800, 1600, 1200));
    ASSERT_TRUE(state.placements);
    EXPECT_EQ(state.placements->windows.size(), 2u) << "the Local window isn't kept";

    // Rewritten with the same time: the kept places stay.
    const auto path = *char_settings_path(test::kScanPilot);
    const auto written = std::filesystem::last_write_time(path);
    w.save_places({.probe = std::vector<int64_t>{0, 0, 10, 10, 100, 100}});
    const auto changed = std::filesystem::last_write_time(path);
    // The content is new but the time is the old one, so the kept place must still be returned.
    // Putting the new time back below is enough to have the file read again.
    std::filesystem::last_write_time(path, written);
    EXPECT_EQ(scanner_window_placement(state, test::kScanPilot, kProbeScannerWindow), *probe);
    std::filesystem::last_write_time(path, changed);
    EXPECT_EQ(scanner_window_placement(state, test::kScanPilot, kProbeScannerWindow), place(0, 0, 10, 10, 100, 100));

    w.save_places({.probe = std::nullopt});
    EXPECT_FALSE(scanner_window_placement(state, test::kScanPilot, kProbeScannerWindow));

    // A file that isn't a settings file: no places, kept until it changes.
    std::filesystem::resize_file(path, 3);
    // Moves the time away from the one kept with the places, so the cut file is sure to be read.
    // The d-scan place was still saved before the cut, so getting nothing here shows that the old
    // places were dropped.
    std::filesystem::last_write_time(path, changed + std::chrono::seconds(60));
    EXPECT_FALSE(scanner_window_placement(state, test::kScanPilot, kDscanWindow));
    EXPECT_TRUE(scanner_windows_locate({}).empty());

    std::filesystem::remove(path);
    EXPECT_FALSE(scanner_window_placement(state, test::kScanPilot, kDscanWindow)) << "no settings file";
}

}  // namespace
}  // namespace vantrel::app
