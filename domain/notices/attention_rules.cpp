/*
 * Maps an item's key to a colour class by prefix and its age to a short text.
 */
#include "domain/notices/attention_rules.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vantrel::domain {

std::string_view attention_class(std::string_view key) {
    if (key.starts_with("order:") || key.starts_with("loss:")) return "bad";
    if (key.starts_with("queue")) return "warn";
    return "info";
}

std::string attention_age(double now, double first_seen) {
    // Rounded down here, but hours and days round to nearest below: 100 minutes show "2h" and 2879
    // show "48h". A `first_seen` after `now` gives "now".
    const double minutes = std::floor((now - first_seen) / 60);
    if (minutes < 1) return "now";
    if (minutes < 60) return fmt::format("{:.0f}m", minutes);
    if (minutes < 2880) return fmt::format("{:.0f}h", minutes / 60);
    return fmt::format("{:.0f}d", minutes / 1440);
}

}  // namespace vantrel::domain
