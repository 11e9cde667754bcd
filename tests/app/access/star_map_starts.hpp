// Stands in for the star map download threads of the access tests while it
// lives: records the force flag of each start and answers ok, or the failure given.
#pragma once
#include "app/access/access_settings.hpp"

#include <optional>
#include <vector>

namespace vantrel::test {

class StarMapStarts {
public:
    StarMapStarts() {
        app::set_star_map_starter_for_tests([this](bool forced) -> Status {
            forced_flags.push_back(forced);
            if (failure) return std::unexpected(*failure);
            return ok();
        });
    }
    ~StarMapStarts() { app::set_star_map_starter_for_tests({}); }
    StarMapStarts(const StarMapStarts&) = delete;
    StarMapStarts& operator=(const StarMapStarts&) = delete;

    std::vector<bool> forced_flags;
    std::optional<Error> failure;
};

}  // namespace vantrel::test
