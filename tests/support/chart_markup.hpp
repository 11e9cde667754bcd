// Slices of chart markup for tests that look at one part of a rendered chart:
// the text between two markers and the hover data of the n-th chart on a page.
// The chart builders' tests and the charts' browser test read markup with these.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::test {

// The text between the first `open` and the next `close` after it; "(no {open})"
// or "(unclosed)" when they are not there, so a failing comparison says why.
std::string text_between(std::string_view text, std::string_view open, std::string_view close);

// The JSON text of the n-th chart's hover data (its `.chart-data` script).
std::string chart_data_text(std::string_view html, std::size_t n = 0);

}  // namespace vantrel::test
