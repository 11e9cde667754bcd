/*
 * Sets environment variables through a TempHome and checks, row by row, the folder each lookup
 * returns. One lookup falls back to a folder under HOME, the other to no value at all.
 */
#include "platform/user_folders.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::platform {
namespace {

TEST(UserFolders, TheCacheFolderIsXdgsOnlyWhenItIsAbsolute) {
    test::TempHome home;
    // Fixed so that the fallback rows have a known answer: HOME plus "/.cache".
    home.set_env("HOME", "/home/pilot");
    struct Case {
        std::optional<std::string> xdg;
        std::string want;
    };
    const Case cases[] = {
        {"/var/cache/pilot", "/var/cache/pilot"},
        {"cache", "/home/pilot/.cache"},   // a relative value is ignored, as the XDG rules ask
        {"", "/home/pilot/.cache"},
        {std::nullopt, "/home/pilot/.cache"},
    };
    for (const auto& c : cases) {
        // Each row sets the variable again, so no value carries over from the row before; nullopt
        // stands for an unset variable, which is tested apart from an empty one.
        home.set_env("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(user_cache_folder(), c.want) << c.xdg.value_or("(unset)");
    }
}

TEST(UserFolders, TheGamesFolderIsLocalAppDataOrNone) {
    test::TempHome home;
    struct Case {
        std::optional<std::string> local;
        std::optional<std::filesystem::path> want;
    };
    const Case cases[] = {
        {"/games/pfx/drive_c/users/pilot/AppData/Local", "/games/pfx/drive_c/users/pilot/AppData/Local"},
        {"", std::nullopt},   // never the working folder
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        home.set_env("LOCALAPPDATA", c.local);
        EXPECT_EQ(game_local_app_data_dir(), c.want) << c.local.value_or("(unset)");
    }
}

}  // namespace
}  // namespace vantrel::platform
