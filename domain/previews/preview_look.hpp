// How the previews and their page colour what they show: the colour of the
// client in front by its name, a colour text as a number, and a system's
// security as the bar's colour and the page's class, both by the security the
// game shows (a system just above 0.0 shows 0.1 and is low-sec). Pure; the
// previews thread paints with these and the previews page classes with them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::domain::previews {

// "#4c8dff" for "blue" and for any name not in kPreviewColours, else its colour.
std::string_view active_colour_hex(std::string_view colour_name);
// "#rrggbb" as 0xrrggbb; 0 when the text is not of that form.
uint32_t hex_rgb(std::string_view hex);

inline constexpr uint32_t kSecurityUnknownRgb = 0xeceff3;
inline constexpr uint32_t kHighSecRgb = 0x3fd08a;
inline constexpr uint32_t kLowSecRgb = 0xf2b33d;
inline constexpr uint32_t kNullSecRgb = 0xf26d6d;

// The system's colour in a preview's bar: unknown, high-sec, low-sec or null-sec.
uint32_t security_rgb(std::optional<double> security);
// The page's class of a shown security: "good", "warnc" or "bad".
std::string_view security_css_class(double security);

}  // namespace vantrel::domain::previews
