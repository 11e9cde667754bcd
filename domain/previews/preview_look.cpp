/*
 * Turns a colour name, a colour text or a security value into what is painted or classed. Both
 * security functions branch on security_class, so bar and page agree on the band.
 */
#include "domain/previews/preview_look.hpp"

#include "domain/planetary/customs_tax.hpp"
#include "domain/previews/preview_settings.hpp"

#include <charconv>

namespace vantrel::domain::previews {

std::string_view active_colour_hex(std::string_view colour_name) {
    for (const auto& c : kPreviewColours)
        if (c.name == colour_name) return c.hex;
    // The fallback is whichever entry stands first in kPreviewColours, so reordering that table
    // changes it.
    return kPreviewColours.front().hex;
}

uint32_t hex_rgb(std::string_view hex) {
    if (hex.size() != 7 || hex.front() != '#') return 0;
    uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), rgb, 16);
    // Parsing stops at a non-hex character, so "#12345g" fails the end test and gives 0.
    if (ec != std::errc() || end != hex.data() + hex.size()) return 0;
    return rgb;
}

uint32_t security_rgb(std::optional<double> security) {
    if (!security) return kSecurityUnknownRgb;
    switch (security_class(*security)) {
        case SecurityClass::High: return kHighSecRgb;
        case SecurityClass::Low: return kLowSecRgb;
        case SecurityClass::Null: break;
    }
    return kNullSecRgb;
}

std::string_view security_css_class(double security) {
    switch (security_class(security)) {
        case SecurityClass::High: return "good";
        case SecurityClass::Low: return "warnc";
        case SecurityClass::Null: break;
    }
    return "bad";
}

}  // namespace vantrel::domain::previews
