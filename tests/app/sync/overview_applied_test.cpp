/*
 * Checks how a settings folder is chosen by the times of its account files, and which applied
 * overview groups a preset in the file no longer holds. The first part works on real temporary
 * folders whose file times are set by hand. The second needs no files: the preset's groups come
 * from a callback, which also records the names it was asked for.
 */
#include "app/sync/overview_applied.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <map>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsFolders : public ::testing::Test {
protected:
    fs::path root = test::make_temp_dir("vantrel-settings");
    // Lies 100 hours back, so the largest offset used below, 90, is still in the past.
    const fs::file_time_type t0 = fs::file_time_type::clock::now() - 100h;

    ~SettingsFolders() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        fs::remove_all(root, ec);
    }

    // A profile folder holding files written at t0 + the hours given.
    fs::path folder(const std::string& name, const std::map<std::string, int>& files) {
        const fs::path dir = root / name;
        fs::create_directories(dir);
        for (const auto& [file, hours] : files) {
            test::write_file(dir / file, "x");
            // Has to come after the write, which sets the time to now.
            fs::last_write_time(dir / file, t0 + std::chrono::hours(hours));
        }
        return dir;
    }
};

TEST_F(SettingsFolders, TheFolderWhoseAccountSettingsWereWrittenLastWins) {
    // A's char file at hour 50 must not count, so A and B tie at hour 5. B's own time is the later
    // of its two, 5 and not 1.
    const fs::path a = folder("settings_A", {{"core_user_1.dat", 5}, {"core_char_9.dat", 50}});
    const fs::path b = folder("settings_B", {{"core_user_2.dat", 5}, {"core_user_3.dat", 1}});
    // None of these is an account file: another prefix, a capital C, an extra ending, no id before
    // ".dat". All carry hour 90, so one counted by mistake would beat every other folder.
    const fs::path chars = folder("settings_C", {{"core_char_1.dat", 90}, {"Core_user_1.dat", 90},
                                                 {"core_user_1.dat.bak", 90}, {"core_user_.dat", 90}});
    const fs::path old = folder("settings_D", {{"core_user_1.dat", 0}});
    const fs::path newer = folder("settings_E", {{"core_user_7.dat", 6}});
    // Never created, so listing it fails.
    const fs::path missing = root / "settings_gone";

    struct Case { std::string what; std::vector<fs::path> in; std::optional<fs::path> want; };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"equal times: the later", {a, b}, b},
        {"equal times, other order", {b, a}, a},
        {"newer first stays", {newer, a, b}, newer},
        {"only char files and copies lose to any account file", {old, chars}, old},
        {"... in either order", {chars, old}, old},
        {"an unlistable folder has no time", {missing, old}, old},
        {"no folder has a time: the last", {chars, missing}, missing},
        {"... the last, the other way", {missing, chars}, chars},
        {"one alone", {missing}, missing},
    };
    for (const auto& c : cases) EXPECT_EQ(newest_settings_folder(c.in), c.want) << c.what;

    EXPECT_EQ(settings_folder_time(b), settings_file_time(b / "core_user_2.dat"));
    EXPECT_EQ(settings_folder_time(chars), std::nullopt) << "only account files count, their prefix case-sensitive";
}

TEST(OverviewApplied, GivesTheAppliedGroupsAPresetNoLongerHolds) {
    const std::string pve(kOverviewPresetNames[0]), threat(kOverviewPresetNames[1]), travel(kOverviewPresetNames[2]),
        loot(kOverviewPresetNames[3]), space(kOverviewPresetNames[4]);
    EXPECT_EQ(pve, "\xE2\x99\xA5 PvE (Vantrel)");
    // The lists mix in what must be passed over: a fraction, a string, a repeated id and
    // 9223372036854775808, one more than int64_t can hold. The second name has an object where a
    // list belongs, the third is absent, and the last key is not among the preset names.
    const boost::json::value applied = boost::json::parse(R"({
        ")" + pve + R"(": [1, 2, 3.5, "4", 3, 2],
        ")" + threat + R"(": {"1": 1},
        ")" + loot + R"(": [10, 11],
        ")" + space + R"(": [20, 9223372036854775808, -4],
        "Someone else's": [1]
    })");
    // Group 9 is in the file but was never applied, so it must not show up in the result.
    const std::map<std::string, std::set<int64_t>> in_file = {
        {pve, {2, 9}}, {threat, {1}}, {travel, {1}}, {space, {20, -4}},
    };
    std::vector<std::string> asked;
    const auto got = overview_applied_map_build(kOverviewPresetNames, applied, [&](std::string_view name) {
        asked.emplace_back(name);
        auto it = in_file.find(std::string(name));
        return it == in_file.end() ? std::set<int64_t>{} : it->second;
    });
    // For the first preset the usable ids are 1, 2 and 3; taking away the file's 2 and 9 leaves 1
    // and 3. Presets without an applied list get no entry at all, unlike the last one here, whose
    // entry is empty.
    const AppliedPresetMap want = {
        {pve, {1, 3}},      // 3.5 and "4" aren't group ids; 2 is still there
        {loot, {10, 11}},   // the file lacks the preset: all of it
        {space, {}},        // everything still there: an empty entry
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(asked, (std::vector<std::string>{pve, loot, space})) << "only presets with an applied list are looked up";

    // An applied value that is null gives an empty map, not an error.
    EXPECT_TRUE(overview_applied_map_build(kOverviewPresetNames, boost::json::value(nullptr),
                                           [](std::string_view) { return std::set<int64_t>{}; })
                    .empty());
}

}  // namespace
}  // namespace vantrel::app
