/*
 * Checks the store of published rows and the on/off setting that empties it. Rows go in under a
 * pilot id and come back as one sorted snapshot, while the setting is written and read as raw JSON
 * text. Both outlive a single test object, so the fixture resets the rows before and after each
 * test.
 */
#include "app/scanwatch/scan_snapshot.hpp"

#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

class ScanSnapshotTest : public ::testing::Test {
protected:
    test::TempHome home;
    void SetUp() override { reset_scan_watch_snapshot_for_tests(); }
    void TearDown() override { reset_scan_watch_snapshot_for_tests(); }

    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const ScanWatchRow& r : scan_watch_snapshot()) out.push_back(r.name);
        return out;
    }
};

TEST_F(ScanSnapshotTest, RowsAreReplacedPerPilotAndSortedByName) {
    EXPECT_TRUE(scan_watch_snapshot().empty());
    scan_watch_publish(1, {"a", "", 31000001, 100, 2, true});
    scan_watch_publish(2, {"B", "the EVE window is minimized", 31000002, 101, 0, false});
    scan_watch_publish(3, {"a", "", 31000003, 102, 0, false});
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "a"})) << "byte order: capitals first";

    // Pilot 1 publishes again, so its "a" row gives way to "c". The count stays at three, and "c"
    // now sorts behind the "a" of pilot 3, which makes it the last row.
    scan_watch_publish(1, {"c", "", 31000001, 110, 3, true});
    const auto rows = scan_watch_snapshot();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back(), (ScanWatchRow{"c", "", 31000001, 110, 3, true}));
}

TEST_F(ScanSnapshotTest, SwitchingOffEmptiesTheRowsAndStoresTheFlag) {
    scan_watch_publish(1, {"a", "", 31000001, 100, 2, true});
    ASSERT_TRUE(scanner_watch_set(true));
    EXPECT_EQ(names().size(), 1u) << "switching on leaves the rows";
    EXPECT_EQ(test::raw_setting(kScannerWatchKey), R"({"on":true})");

    ASSERT_TRUE(scanner_watch_set(false));
    EXPECT_TRUE(scan_watch_snapshot().empty());
    EXPECT_EQ(test::raw_setting(kScannerWatchKey), R"({"on":false})");
    EXPECT_FALSE(scanner_watch_on());

    // A failed write still empties the rows, and says why.
    scan_watch_publish(1, {"a", "", 31000001, 100, 2, true});
    // Stays in force until the end of the test, so the write below fails.
    test::BrokenSettingsTable broken;
    EXPECT_FALSE(scanner_watch_set(false));
    EXPECT_TRUE(scan_watch_snapshot().empty());
}

TEST_F(ScanSnapshotTest, TheWatchIsOnUnlessTheSettingSaysOff) {
    EXPECT_TRUE(scanner_watch_on()) << "absent";
    // Only a JSON object whose "on" is the boolean false switches the watch off. The number 0, the
    // string "no", an array and broken text leave it on, and extra keys don't matter.
    const std::pair<std::string_view, bool> cases[] = {
        {R"({"on":false})", false}, {R"({"on":true})", true}, {R"({"on":"no"})", true}, {R"({"on":0})", true},
        {R"({})", true},            {R"([false])", true},     {"not json", true},       {R"({"on":false,"x":1})", false},
    };
    for (auto [text, want] : cases) {
        test::put_raw_setting(kScannerWatchKey, text);
        EXPECT_EQ(scanner_watch_on(), want) << text;
    }
}

}  // namespace
}  // namespace vantrel::app
