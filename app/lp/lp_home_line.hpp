// The home page's LP line: the best purchase a pilot can make now from the last
// LP scan. The home page's attention panel calls it.
#pragma once
#include "app/lp/lp_state.hpp"

#include <optional>
#include <string>

namespace vantrel::app {

struct LpHomeLine {
    std::string title;
    std::string detail;
    double profit = 0;
    std::optional<std::string> place;
    std::string link = "/lp";
    std::string label = "LP";
};

struct LpBestOffer {
    double scanned_at = 0;
    std::optional<LpHomeLine> line;
};

// Over a snapshot the caller holds.
std::optional<LpHomeLine> lp_best_offer_line_of(const LpSnapshot& snapshot);
// Nothing before the first scan; reads the LP state under its lock.
std::optional<LpBestOffer> lp_best_offer_line();

}  // namespace vantrel::app
