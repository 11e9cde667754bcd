// Packs a pilot's job bars into one lane per job slot for the slot board of the
// Make tab, which draws each lane and the free time left in it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::domain {

struct JobBar {
    double start = 0;   // seconds
    double end = 0;
    std::string label;
    bool operator==(const JobBar&) const = default;
};

// At least one lane. Bars go in start order (NaN after every number, equal starts
// in input order) into the first lane that is empty or free by their start,
// else into the last lane, so every bar appears exactly once. A bar ending at
// infinity holds its lane for good.
std::vector<std::vector<JobBar>> assign_slot_lanes(int32_t lanes, std::vector<JobBar> bars);

}  // namespace vantrel::domain
