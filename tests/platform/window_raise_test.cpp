// Raising a pilot's client: nothing is asked without an X display, the raiser in
// place answers with one, and without a raiser no window is found.
#include "platform/window_raise.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {
namespace {

class WindowRaise : public ::testing::Test {
protected:
    std::optional<std::string> old_display;
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) old_display = d;
    }
    void TearDown() override {
        set_window_raiser({});
        old_display ? ::setenv("DISPLAY", old_display->c_str(), 1) : ::unsetenv("DISPLAY");
    }
};

TEST_F(WindowRaise, FindsNoneWithoutADisplay) {
    std::vector<std::string> asked;
    set_window_raiser([&](std::string_view name) {
        asked.emplace_back(name);
        return name == "Ana";
    });
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(raise_game_client("Ana"));
    ::setenv("DISPLAY", "", 1);
    EXPECT_FALSE(raise_game_client("Ana"));
    EXPECT_TRUE(asked.empty());

    ::setenv("DISPLAY", ":0", 1);
    EXPECT_TRUE(raise_game_client("Ana"));
    EXPECT_FALSE(raise_game_client("Bo"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Ana", "Bo"}));

    set_window_raiser({});
    EXPECT_FALSE(raise_game_client("Ana"));
}

}  // namespace
}  // namespace vantrel::platform
