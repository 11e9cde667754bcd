// The open project's shopping list as the projects tab's side panel shows it:
// group headers and lines marked for the buy/haul views, the three multibuy copy
// texts and the ISK still to buy. The projects tab calls it.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/project_line_order.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vantrel::app {

struct ShoppingRows {
    std::string rows;        // table rows; "Nothing to buy." without lines, and a line for a view they leave empty
    std::string buy_text;    // copy texts, already escaped for an attribute
    std::string all_text;
    std::string haul_text;
    int64_t unpriced = 0;    // lines with something to buy and no price
    double still_to_buy = 0;
};

// `lines` in the order of order_project_lines; `name_of` gives a type's plain name.
ShoppingRows render_shopping_rows(std::span<const domain::GroupedLine> lines,
                                  const std::function<std::string(int64_t)>& name_of, const domain::PriceMap& prices);

// The sentence about lines left out of the ISK; empty when there are none.
std::string unpriced_lines_note(int64_t unpriced);

}  // namespace vantrel::app
