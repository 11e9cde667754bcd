// One numbering of the monitors for the window, the previews and their page.
#include "platform/desktop_ui.hpp"

#include <gtest/gtest.h>

namespace vantrel::platform {
namespace {

Monitor at(std::int32_t left, std::int32_t top, bool primary = false, std::int32_t tag = 0) {
    // The tag rides in the work area's right edge, to tell equal monitors apart.
    return {0, {left, top, left + 1920, top + 1080}, {left, top, tag, top + 1040}, primary};
}

TEST(MonitorList, NumberedByLeftThenTopKeepingTheFoundOrderOfEquals) {
    struct Case {
        std::string name;
        std::vector<Monitor> found;
        std::vector<std::int32_t> tags;   // the order wanted, by tag
    };
    const Case cases[] = {
        {"primary on the right", {at(1920, 0, true, 2), at(0, 0, false, 1)}, {1, 2}},
        {"stacked", {at(0, 1080, false, 2), at(0, 0, true, 1)}, {1, 2}},
        {"left of the origin", {at(0, 0, true, 2), at(-2560, 200, false, 1), at(1920, -500, false, 3)}, {1, 2, 3}},
        {"equal corners keep their order", {at(0, 0, false, 7), at(0, 0, true, 8), at(0, 0, false, 9)}, {7, 8, 9}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        const auto got = number_monitors(c.found);
        ASSERT_EQ(got.size(), c.tags.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].number, static_cast<int>(i + 1)) << c.name;
            EXPECT_EQ(got[i].work.right, c.tags[i]) << c.name;
        }
    }
}

}  // namespace
}  // namespace vantrel::platform
