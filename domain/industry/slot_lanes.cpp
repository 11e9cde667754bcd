#include "domain/industry/slot_lanes.hpp"

#include "domain/planetary/pi_numbers.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

// Most slots a pilot can have (1 + 5 + 5).
constexpr size_t kMostSlots = 11;
// Bars read from stored dates may end a hair after the next one starts.
constexpr double kTouching = 1e-9;

}  // namespace

std::vector<std::vector<JobBar>> assign_slot_lanes(int32_t lanes, std::vector<JobBar> bars) {
    // Lanes past the number of bars stay empty whatever their count, so a count no
    // pilot can have is cut there rather than allocated.
    const size_t wanted = static_cast<size_t>(std::max(1, lanes));
    const size_t count = std::min(wanted, std::max(kMostSlots, bars.size()));
    std::vector<std::vector<JobBar>> out(count);
    std::stable_sort(bars.begin(), bars.end(),
                     [](const JobBar& a, const JobBar& b) { return total_less(a.start, b.start); });
    for (JobBar& bar : bars) {
        auto lane = std::find_if(out.begin(), out.end(), [&](const std::vector<JobBar>& l) {
            return l.empty() || l.back().end <= bar.start + kTouching;
        });
        if (lane == out.end()) lane = std::prev(out.end());
        lane->push_back(std::move(bar));
    }
    return out;
}

}  // namespace vantrel::domain
