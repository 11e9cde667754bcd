// Which pilots may open a window in their client: a live login holding the
// window scope itself.
#include "app/support/donate.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::app {
namespace {

TEST(DonateCandidates, OnlyALiveLoginWithTheWindowScopeMayOpenWindows) {
    core::Character a, b, c, d;
    a.name = "A", a.scopes = {"esi-skills.read_skills.v1", "esi-ui.open_window.v1"};
    b.name = "B", b.scopes = {"esi-ui.open_window.v1"}, b.needs_relogin = true;
    c.name = "C", c.scopes = {"esi-ui.open_window.v1x", "esi-ui.write_waypoint.v1"}, c.main = true;
    d.name = "D";
    const std::vector<core::Character> pilots = {a, b, c, d};
    const auto got = donate_candidates(pilots);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].may_open_windows);
    EXPECT_FALSE(got[1].may_open_windows);
    EXPECT_FALSE(got[2].may_open_windows);
    EXPECT_TRUE(got[2].main);
    EXPECT_FALSE(got[3].may_open_windows);
}

}  // namespace
}  // namespace vantrel::app
