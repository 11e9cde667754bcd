/*
 * Cuts pieces out of markup by plain text search, with no HTML parsing.
 */
#include "tests/support/chart_markup.hpp"

namespace vantrel::test {

namespace {
constexpr std::string_view kDataOpen = R"(<script type="application/json" class="chart-data">)";
}

std::string text_between(std::string_view text, std::string_view open, std::string_view close) {
    auto a = text.find(open);
    if (a == std::string_view::npos) return "(no " + std::string(open) + ")";
    a += open.size();
    // Searching from past the opening marker lets both markers be the same text.
    auto b = text.find(close, a);
    return b == std::string_view::npos ? std::string("(unclosed)") : std::string(text.substr(a, b - a));
}

std::string chart_data_text(std::string_view html, std::size_t n) {
    size_t at = 0;
    // Steps past n openings, so n counts from 0; with exactly n charts the loop succeeds and
    // text_between reports the missing opening.
    for (size_t k = 0; k < n; ++k) {
        at = html.find(kDataOpen, at);
        if (at == std::string_view::npos) return "(no chart " + std::to_string(n) + ")";
        at += kDataOpen.size();
    }
    return text_between(html.substr(at), kDataOpen, "</script>");
}

}  // namespace vantrel::test
