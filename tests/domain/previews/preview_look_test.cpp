/*
 * Checks how a security value becomes a colour and a CSS class, and how colour names and hex texts
 * are looked up or refused.
 */
#include "domain/previews/preview_look.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::previews {
namespace {

TEST(PreviewLook, SecurityColoursAndClassesGoByTheSecurityTheGameShows) {
    struct Case {
        std::optional<double> security;
        uint32_t rgb;
        std::string_view css;
    };
    const Case cases[] = {
        {0.5, kHighSecRgb, "good"},
        {0.45, kHighSecRgb, "good"},   // shows 0.5
        {0.44, kLowSecRgb, "warnc"},
        {0.04, kLowSecRgb, "warnc"},   // low-sec, shown as 0.1, not null-sec's 0.0
        {0.0, kNullSecRgb, "bad"},
        {-0.3, kNullSecRgb, "bad"},
        {std::nullopt, kSecurityUnknownRgb, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(security_rgb(c.security), c.rgb) << c.security.value_or(99);
        // The class function takes a plain double, so the row without a security value checks the
        // colour alone.
        if (c.security) EXPECT_EQ(security_css_class(*c.security), c.css) << *c.security;
    }
}

TEST(PreviewLook, TheActiveColourIsFromTheTableWithBlueForAnyOtherName) {
    EXPECT_EQ(active_colour_hex("lime"), "#a6ff00");
    EXPECT_EQ(active_colour_hex("blue"), "#4c8dff");
    // Names match by exact case, so "Lime" is as unknown as the empty name.
    EXPECT_EQ(active_colour_hex("Lime"), "#4c8dff");
    EXPECT_EQ(active_colour_hex(""), "#4c8dff");
    EXPECT_EQ(hex_rgb("#ffc400"), 0xffc400u);
    // A hex text needs the # and exactly six hex digits; a failed read gives 0, not an error.
    EXPECT_EQ(hex_rgb("ffc400"), 0u);
    EXPECT_EQ(hex_rgb("#ffc40"), 0u);
    EXPECT_EQ(hex_rgb("#ffc4zz"), 0u);
}

}  // namespace
}  // namespace vantrel::domain::previews
