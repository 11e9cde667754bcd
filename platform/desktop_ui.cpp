#include "platform/desktop_ui.hpp"

#include <algorithm>

namespace vantrel::platform {

std::vector<Monitor> number_monitors(std::vector<Monitor> found) {
    std::stable_sort(found.begin(), found.end(), [](const Monitor& a, const Monitor& b) {
        if (a.area.left != b.area.left) return a.area.left < b.area.left;
        return a.area.top < b.area.top;
    });
    int number = 1;
    for (auto& m : found) m.number = number++;
    return found;
}

}  // namespace vantrel::platform
