/*
 * Checks how backup runs are named, how the newest backup of a file is found and how a character
 * file is sealed, along with the clock that names and file times are taken from. The clock is
 * process-wide state, so tests that need a given time replace it for one scope. A run folder is
 * named first, created by the caller, and then written to. Marking a backup as restored takes it
 * out of later searches.
 */
#include "app/game_settings/settings_backups.hpp"

#include "app/game_settings/settings_clock.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::app {
namespace {

using namespace std::chrono;

// The settings clock standing at the Unix time given until the end of the scope.
class FixedSettingsClock {
public:
    // Setting a clock returns the one before it, which is kept for the destructor. The time_point
    // constructor accepts no lossy conversion, so this needs a system_clock that counts in
    // nanoseconds.
    explicit FixedSettingsClock(nanoseconds since_1970)
        : previous_(set_settings_clock([since_1970] { return system_clock::time_point(since_1970); })) {}
    // Putting the old clock back here also covers a test that leaves early through an ASSERT, so
    // no fixed time leaks into later tests.
    ~FixedSettingsClock() { set_settings_clock(previous_); }

private:
    SettingsClock previous_;
};

TEST(SettingsBackups, RunFoldersAreNamedByTheUtcDateAndTheSeconds) {
    test::TempHome home;
    const fs::path dir = home.home() / "backups" / "eve-settings";
    EXPECT_EQ(settings_backup_dir(), dir);
    struct Case {
        nanoseconds at;
        std::string suffix, want;
    };
    // The fraction has at most seven digits, is cut and not rounded, and loses its trailing zeros:
    // 123456789 ns gives .1234567 and 500 ms gives .5. Second 1766620800 is midnight UTC, so one
    // millisecond earlier still has the date of the 24th. Times before 1970 become 0.
    const Case cases[] = {
        {seconds(1'766'664'000) + milliseconds(500), "", "2025-12-25-1766664000.5"},
        {seconds(1'766'664'060) + milliseconds(500), "-restore", "2025-12-25-1766664060.5-restore"},
        {seconds(1'766'620'799) + milliseconds(999), "", "2025-12-24-1766620799.999"},
        {seconds(1'766'620'800), "", "2025-12-25-1766620800"},
        {seconds(1'766'620'800) + nanoseconds(123'456'789), "", "2025-12-25-1766620800.1234567"},
        {seconds(-5), "-restore", "1970-01-01-0-restore"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each row's clock is undone before the next one is set.
        FixedSettingsClock clock(c.at);
        EXPECT_EQ(settings_backup_run_dir(c.suffix), dir / c.want) << c.want;
    }
    EXPECT_FALSE(fs::exists(dir)) << "naming a run creates nothing";
}

TEST(SettingsBackups, TheLatestBackupIsInTheGreatestRunFolderThatHoldsTheFile) {
    test::TempHome home;
    EXPECT_EQ(latest_char_backup(7), std::nullopt) << "no backup folder yet";
    const fs::path dir = settings_backup_dir();
    const fs::path dec24 = dir / "2025-12-24-1766577600", dec25 = dir / "2025-12-25-1766664000-restore";
    const fs::path dec26 = dir / "2025-12-26-1766750400";
    // The newest folder gets no usable file for character 7, so the search has to go back past it
    // to the 25th.
    for (const fs::path& run : {dec24, dec25, dec26}) fs::create_directories(run);
    ASSERT_TRUE(write_char_backup(dec24, 7, "~first"));
    ASSERT_TRUE(write_char_backup(dec25, 7, "~second"));
    fs::create_directories(dec26 / "core_char_7.dat");   // a folder of that name is no backup
    test::write_file(dec26 / "core_user_5.dat", "~account");
    test::write_file(dir / "core_char_7.dat", "not in a run folder");

    EXPECT_EQ(latest_char_backup(7), dec25 / "core_char_7.dat") << "the restore run, the greater path";
    // The newest run is chosen per file name: this file comes from the 26th while character 7
    // comes from the 25th.
    EXPECT_EQ(latest_settings_backup("core_user_5.dat"), dec26 / "core_user_5.dat");
    EXPECT_EQ(latest_char_backup(8), std::nullopt);

    ASSERT_TRUE(mark_backup_restored(dec25 / "core_char_7.dat"));
    EXPECT_EQ(test::names_in(dec25), (std::set<std::string>{"core_char_7.restored"}));
    EXPECT_EQ(latest_char_backup(7), dec24 / "core_char_7.dat") << "a used backup no longer counts";
}

TEST(SettingsBackups, ACharacterBackupIsSealedIntoAnExistingRunFolder) {
    test::TempHome home;
    // The length is given because the zero bytes would end a plain C string after two characters.
    // It is 5 leading bytes plus 10 for "game bytes".
    const std::string bytes("~\x01\x00\x00\x00game bytes", 15);
    const fs::path run = settings_backup_dir() / "2025-12-25-1766664000.5";
    // Writing doesn't create the folder, so a caller has to do that first or gets a failure and
    // nothing on disk.
    EXPECT_FALSE(write_char_backup(run, 42, bytes)) << "the run folder must exist";
    EXPECT_FALSE(fs::exists(run));

    fs::create_directories(run);
    ASSERT_TRUE(write_char_backup(run, 42, bytes));
    EXPECT_EQ(test::names_in(run), (std::set<std::string>{"core_char_42.dat"}));
    const std::string stored = test::read_file(run / "core_char_42.dat");
    EXPECT_TRUE(stored.starts_with(core::kSealHeader)) << "sealed, never the plain bytes";
    EXPECT_EQ(core::read_sealed_file(run / "core_char_42.dat"), bytes);
}

TEST(SettingsClock, NowIsAWindowsFileTime) {
    struct Case {
        nanoseconds at;
        uint64_t want;
    };
    // A tick is 100 ns, so 150 ns adds one tick and the rest is dropped. A time before 1970 gives
    // the value for 1970 itself, not a smaller one.
    const Case cases[] = {
        {seconds(1), 116444736000000000ULL + 10'000'000},
        {seconds(1'766'664'000) + nanoseconds(150), 116444736000000000ULL + 17'666'640'000'000'001},
        {nanoseconds(0), 116444736000000000ULL},
        {seconds(-86400), 116444736000000000ULL},
    };
    for (const auto& c : cases) {
        FixedSettingsClock clock(c.at);
        EXPECT_EQ(now_filetime(), c.want) << c.at.count();
    }
}

}  // namespace
}  // namespace vantrel::app
