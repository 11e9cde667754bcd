// Small rules of the market browser's display: an order's range as a label, the
// least search text worth sending, and the moving average over a price series.
// The item view, the structure search and the price chart call them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// "1 jump", "{n} jumps", "Station", "System", "Region"; any other text unchanged.
std::string format_order_range(std::string_view range);

// The text trimmed, when more than two characters (not bytes) remain.
std::optional<std::string> min_search_text(std::string_view text);

// The mean of the last n values at each point, once n are in; n = 0 gives none.
std::vector<std::optional<double>> moving_average(const std::vector<double>& values, size_t n);

}  // namespace vantrel::domain
