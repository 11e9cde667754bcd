/*
 * Checks how place_local_box turns a saved window, given in the units of a saved area, into whole
 * pixels of a picture. Each case is one call with the expected box: scale, left, top, width,
 * height and the list's left edge.
 */
#include "domain/localwatch/local_box.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::localwatch {
namespace {

using game_settings::SavedLocalState;

SavedLocalWindow saved(double left, double top, double width, double height, double area_w, double area_h,
                       double list_width = 130) {
    return {left, top, width, height, area_w, area_h, list_width, false, SavedLocalState::shown};
}

TEST(LocalBox, PlacesTheSavedWindowOnThePicture) {
    struct Case {
        std::string what;
        SavedLocalWindow s;
        uint32_t w, h;
        LocalBox want;
    };
    // The list starts at the right edge less the scaled list width: 100 + 400 - 130 = 370. The cut
    // comes first, so a window cut at 800 has its list at 670, and the list never starts left of
    // the window: 110 - 130 becomes 10. Each axis has its own factor; in the last case 3 across
    // and 2 down, so the list starts at 2 + 302 - 30 = 274.
    const Case cases[] = {
        {"same units", saved(100, 50, 400, 300, 1920, 1080), 1920, 1080, {1.0, 100, 50, 400, 300, 370}},
        {"the picture twice the area", saved(100, 50, 400, 300, 960, 540), 1920, 1080, {2.0, 200, 100, 800, 600, 740}},
        {"area width 0 takes raw units", saved(10, 20, 300, 200, 0, 0), 800, 600, {800.0, 800, 600, 0, 0, 800}},
        {"area 1 is raw units", saved(10, 20, 300, 200, 1, 1, 100), 800, 600, {800.0, 800, 600, 0, 0, 800}},
        {"wider than the picture is cut at its edge", saved(600, 0, 400, 300, 800, 600), 800, 600,
         {1.0, 600, 0, 200, 300, 670}},
        {"narrower than the list starts the list at the window", saved(10, 10, 100, 100, 800, 600), 800, 600,
         {1.0, 10, 10, 100, 100, 10}},
        {"beyond the canvas: no width, no height", saved(900, 700, 300, 200, 800, 600), 800, 600,
         {1.0, 800, 600, 0, 0, 800}},
        {"negative places clamp to 0", saved(-50, -5, 300, 200, 800, 600), 800, 600, {1.0, 0, 0, 300, 200, 170}},
        // 0.5 units at factor 3 (1.5 pixels) round to 2; 1.25 at 2 (2.5) to 3.
        {"halves away from zero", saved(0.5, 1.25, 100.5, 50, 300, 300, 10), 900, 600, {3.0, 2, 3, 302, 100, 274}},
    };
    for (const auto& c : cases) EXPECT_EQ(place_local_box(c.s, c.w, c.h), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain::localwatch
