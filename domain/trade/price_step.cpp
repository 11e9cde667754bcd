#include "domain/trade/price_step.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {
namespace {

double step_at(double x) { return std::max(0.01, std::pow(10.0, std::floor(std::log10(x)) - 3)); }

}  // namespace

double best_price_step(double price, StepDirection direction) {
    double result = 0;
    // The nudge keeps a price already on a step from reading as slightly off it.
    if (direction == StepDirection::Up) {
        const double x = price * 1.000000000001;
        const double t = step_at(x);
        const double c = std::ceil(x / t) * t;
        result = c > price ? c : c + t;
    } else {
        const double x = price * 0.999999999999;
        const double t = step_at(x);
        const double f = std::floor(x / t) * t;
        result = f < price ? f : f - t;
    }
    return std::round(result * 100) / 100;
}

}  // namespace vantrel::domain
