// The game's price step: every price a player types moves in its fourth
// significant digit, and by at least one cent. The flip rows, the ticket and the
// own-order checks call it to beat a competitor by exactly one step.
#pragma once

namespace vantrel::domain {

enum class StepDirection {
    Up,     // above a buy price, to outbid it
    Down,   // below a sell price, to undercut it
};

// The price one step past `price`, in whole cents.
double best_price_step(double price, StepDirection direction);

}  // namespace vantrel::domain
