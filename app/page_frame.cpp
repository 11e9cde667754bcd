/*
 * Wraps ready-made content in a complete HTML document titled after the page key.
 */
#include "app/page_frame.hpp"

#include "app/format.hpp"
#include "app/pages.hpp"

namespace vantrel::app {

// A plain document around the content until the shell template frames pages.
std::string shell_page_render(const ServerState&, std::string_view page_key, std::string_view,
                              std::optional<std::string_view>, std::optional<int64_t>,
                              std::optional<std::string_view>, std::string_view content) {
    // Stays when no SCREENS id matches; a match replaces it, even for "character".
    std::string_view title = page_key == "character" ? "Character" : "Vantrel";
    for (const auto& s : SCREENS)
        if (s.id == page_key) title = s.title;
    std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
    out += html_escape(title);
    out += " · Vantrel</title><link rel=\"icon\" href=\"/static/icon.ico\"></head><body><main class=\"content\">";
    // Goes in as markup, unescaped, so the caller must pass finished HTML.
    out += content;
    out += "</main></body></html>";
    return out;
}

}  // namespace vantrel::app
