/*
 * Builds a tree of installations and profile folders in a temporary home and checks which folders
 * and files the lookups choose. LOCALAPPDATA leads to the tree, so a test can take it all away by
 * clearing that variable. The choices rest on file names and modification times, not on contents,
 * which is why the files hold a single character. Where times are equal the later folder in the
 * listing wins, and as default folders are listed last, they win ties against the others.
 */
#include "app/game_settings/settings_files.hpp"

#include "app/game_settings/settings_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override { home.set_env("LOCALAPPDATA", local.string()); }

    fs::path profile(const std::string& installation, const std::string& name) {
        const fs::path p = root / installation / name;
        fs::create_directories(p);
        return p;
    }
    // A character file written at t0 plus the seconds given.
    fs::path char_file(const fs::path& folder, int64_t id, int seconds) {
        const fs::path p = folder / ("core_char_" + std::to_string(id) + ".dat");
        test::write_file(p, "~");
        // The time is set after the write, since writing would put it back to now.
        fs::last_write_time(p, t0 + std::chrono::seconds(seconds));
        return p;
    }

    test::TempHome home;
    // Members are initialized in the order they are declared: home must come before this one, and
    // this one before root.
    fs::path local = home.root() / "AppData" / "Local";
    fs::path root = local / "CCP" / "EVE";
    // Read once per test, so all offsets count from the same moment and the files compare by
    // offset alone.
    const fs::file_time_type t0 = fs::file_time_type::clock::now() - 10h;
};

TEST_F(SettingsFiles, ProfileFoldersComeInListingOrderWithTheDefaultsLast) {
    const fs::path a_default = profile("a_tranquility", "settings_Default");
    const fs::path a_pvp = profile("a_tranquility", "settings_PvP");
    const fs::path b_default = profile("b_tranquility", "settings_Default");
    const fs::path b_mining = profile("b_tranquility", "settings_Mining");
    // Letter case doesn't rescue a copy or a BEFORE folder, and settings_Bold drops out like
    // settings_old, so part of a word is enough. Settings_X is left out for its capital S: the
    // prefix itself must match exactly.
    for (const char* set_aside : {"settings_Default - Copy", "settings_old", "settings_Bold", "settings_backup1",
                                  "settings_Default_old", "settings_Default (copy)", "settings_BEFORE", "Settings_X"})
        profile("a_tranquility", set_aside);
    // This profile name is accepted elsewhere, so it is the installation folder that keeps it out
    // of the result.
    profile("sisi_singularity", "settings_Default");
    test::write_file(root / "a_tranquility" / "settings_file", "not a folder");

    const auto folders = settings_profile_folders();
    ASSERT_EQ(folders.size(), 4u);
    // Listing order is the file system's: only the defaults' place is fixed.
    EXPECT_EQ(folders[2].filename(), "settings_Default");
    EXPECT_EQ(folders[3].filename(), "settings_Default");
    // Sets are compared because the file system decides which installation is listed first.
    const std::set<fs::path> others = {folders[0], folders[1]}, defaults = {folders[2], folders[3]};
    EXPECT_EQ(others, (std::set<fs::path>{a_pvp, b_mining}));
    EXPECT_EQ(defaults, (std::set<fs::path>{a_default, b_default}));
    // Each installation's folders stay together, in one listing order.
    const bool a_first = folders[0] == a_pvp;
    // If the first other folder is from installation a, the first default must be from a too. This
    // catches defaults that are sorted apart from the rest.
    EXPECT_EQ(folders[2], a_first ? a_default : b_default);

    home.set_env("LOCALAPPDATA", std::nullopt);
    EXPECT_TRUE(settings_profile_folders().empty());
    EXPECT_EQ(settings_root(), std::nullopt);
    home.set_env("LOCALAPPDATA", "");
    EXPECT_EQ(settings_root(), std::nullopt) << "empty counts as unset: never the working folder";
}

TEST_F(SettingsFiles, TheNewestCopyOfACharactersFileWinsAndTheDefaultWinsTies) {
    const fs::path def = profile("x_tranquility", "settings_Default");
    const fs::path pvp = profile("x_tranquility", "settings_PvP");
    EXPECT_EQ(char_settings_path(7), std::nullopt);

    // The two files get the same time, so the choice rests on folder order alone, and the default
    // folder comes last.
    char_file(pvp, 7, 100);
    char_file(def, 7, 100);
    EXPECT_EQ(char_settings_path(7), def / "core_char_7.dat") << "equal times: the later folder";
    // The same file is written again one second newer, which is enough to outweigh the default's
    // advantage.
    char_file(pvp, 7, 101);
    EXPECT_EQ(char_settings_path(7), pvp / "core_char_7.dat") << "one second newer";

    fs::create_directories(def / "core_char_8.dat");
    EXPECT_EQ(char_settings_path(8), std::nullopt) << "a folder of that name is no file";
    // The default folder's file for a negative id is found like any other, as ids are signed.
    char_file(def, -5, 0);
    EXPECT_EQ(char_settings_path(-5), def / "core_char_-5.dat");
}

// 2025-12-25 12:00:00 UTC, the time of the account file below.
constexpr int64_t kNoon = 1'766'664'000;

// A file of the folder written at the Unix time given (seconds, nanoseconds).
fs::path file_at(const fs::path& folder, const std::string& name, int64_t seconds, long nanoseconds = 0) {
    const fs::path p = folder / name;
    test::write_file(p, "~");
    // The first entry is the access time and the second the modification time. Both are set, with
    // nanoseconds, so that sub-second cases can be tested.
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
    EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
    return p;
}

// Nanoseconds are divided by 100 and cut: 123456789 ns would give 1234567 ticks.
uint64_t ticks_at(int64_t seconds, long nanoseconds = 0) {
    return kFiletimeAt1970 + static_cast<uint64_t>(seconds) * kFiletimeTicksPerSecond +
           static_cast<uint64_t>(nanoseconds) / 100;
}

TEST_F(SettingsFiles, FileTimesAreWindowsTicks) {
    const fs::path dir = profile("x_tranquility", "settings_Default");
    // 1766664000 s make 17666640000000000 ticks, and the 123456789 ns add 1234567; the last 89 ns
    // are dropped.
    EXPECT_EQ(settings_file_time(file_at(dir, "a.dat", kNoon, 123'456'789)), kFiletimeAt1970 + 17'666'640'001'234'567);
    // A file time before 1970 goes below the constant by the full second. The settings clock, in
    // contrast, stops at 1970.
    EXPECT_EQ(settings_file_time(file_at(dir, "b.dat", -1)), kFiletimeAt1970 - kFiletimeTicksPerSecond);
    EXPECT_EQ(settings_file_time(dir / "missing.dat"), std::nullopt);
}

TEST_F(SettingsFiles, TheFolderInUseIsTheOneWhoseAccountFilesWereWrittenLast) {
    EXPECT_EQ(settings_folder_in_use(), std::nullopt) << "no profile folders";
    const fs::path chars_only = profile("a_tranquility", "settings_Chars");
    file_at(chars_only, "core_char_1.dat", kNoon + 500);
    // A character file gives a folder no key, however new it is. With no key anywhere the last
    // folder is still returned, not an empty result.
    EXPECT_EQ(settings_folder_in_use(), chars_only) << "no folder has a key: the last one";

    const fs::path in_use = profile("a_tranquility", "settings_Default");
    const fs::path older = profile("b_tranquility", "settings_Default");
    file_at(in_use, "core_user_1.dat", kNoon);
    file_at(older, "core_user_2.dat", kNoon - 10);
    // These three are 100 seconds newer than the real account files, so counting any one of them
    // would make the wrong folder win.
    file_at(older, "core_user_1.dat.bak", kNoon + 100);     // a player's copy has no say
    file_at(older, "core_user_x.dat", kNoon + 100);
    file_at(older, "core_char_9.dat", kNoon + 100);
    EXPECT_EQ(settings_folder_in_use(), in_use);

    file_at(older, "core_user_2.dat", kNoon);
    // Which default folder is last depends on the listing, so the expected value is asked from the
    // same listing and not written out.
    EXPECT_EQ(settings_folder_in_use(), (settings_profile_folders().back())) << "equal keys: the later folder";

    home.set_env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(settings_folder_in_use(), std::nullopt);
}

TEST_F(SettingsFiles, AnAccountFilesPilotsWereWrittenWithinTheSameMinute) {
    const fs::path dir = profile("a_tranquility", "settings_Default");
    const uint64_t account = ticks_at(kNoon);
    // The distance is taken in whole seconds and may be 60 at most: 60.9 s after counts as 60 and
    // is in, 61 s is out on either side.
    file_at(dir, "core_char_1.dat", kNoon - 60, 500'000'000);   // 59.5 s before
    file_at(dir, "core_char_2.dat", kNoon + 61);                // 61 s after
    file_at(dir, "core_char_3.dat", kNoon + 60, 900'000'000);   // 60.9 s after: still the same minute
    file_at(dir, "core_char_4.dat", kNoon - 61);                // 61 s before
    file_at(dir, "core_char_5.dat", kNoon);                     // no character of the program
    file_at(dir, "core_char_6.dat.bak", kNoon);
    file_at(dir, "core_user_1.dat", kNoon);
    std::vector<core::Character> characters;
    // Id 5 is left out although its file has a matching time, so an unknown character is what
    // excludes it. Id 6 is known, so its .bak ending is what excludes it.
    for (int64_t id : {1, 2, 3, 4, 6}) {
        core::Character c;
        c.character_id = id;
        c.name = "Pilot " + std::to_string(id);
        characters.push_back(std::move(c));
    }

    // Names are expected in the order the folder lists its files, which isn't fixed, so the test
    // reads the folder itself to learn it.
    std::vector<std::string> in_listing_order;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The prefix has 10 characters, so index 10 is the id. Taking one character works for the
        // single-digit ids used here.
        if (name == "core_char_1.dat" || name == "core_char_3.dat") in_listing_order.push_back("Pilot " + name.substr(10, 1));
    }
    EXPECT_EQ(account_file_pilots(dir, account, characters), in_listing_order);
    EXPECT_TRUE(account_file_pilots(dir / "missing", account, characters).empty());
    EXPECT_TRUE(account_file_pilots(dir, account, {}).empty());
}

TEST(SettingsFileIds, AreSigned64BitDecimalsBetweenPrefixAndDat) {
    struct Case {
        std::string name;
        std::optional<int64_t> want;
    };
    // One sign is accepted, plus or minus, but not two, and at least one digit must follow. The
    // range ends are both valid, and one above the maximum gives no id instead of a wrapped
    // number. Nothing may stand between the digits and the extension or after it.
    const Case cases[] = {
        {"core_char_90000001.dat", 90000001},
        {"core_char_+12.dat", 12},
        {"core_char_-12.dat", -12},
        {"core_char_9223372036854775807.dat", 9223372036854775807},
        {"core_char_-9223372036854775808.dat", std::numeric_limits<int64_t>::min()},
        {"core_char_9223372036854775808.dat", std::nullopt},
        {"core_char_.dat", std::nullopt},
        {"core_char_12a.dat", std::nullopt},
        {"core_char_-.dat", std::nullopt},
        {"core_char_+-1.dat", std::nullopt},
        {"core_char_ 1.dat", std::nullopt},
        {"core_char_12.dat.bak", std::nullopt},
        {"core_user_12.dat", std::nullopt},
        {"Core_char_12.dat", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings_file_id(fs::path("/x/settings_Default") / c.name, kCharSettingsPrefix), c.want) << c.name;
    // A bare file name works as well as a full path, and the prefix passed in decides which kind
    // of file is accepted.
    EXPECT_EQ(settings_file_id("core_user_5.dat", kUserSettingsPrefix), 5);
}

}  // namespace
}  // namespace vantrel::app
