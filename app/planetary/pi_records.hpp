// The two records planetary industry stores between runs: the restart state (when
// each colony's extractors stop, and the notices already shown) and the colony
// state (what each colony was last found making), with one reader and one writer
// each. The colony check, the pi-restart job, the pilot removal and the pages use them.
#pragma once
#include "base/result.hpp"
#include "domain/planetary/colony_rules.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// One colony's extractor stop times (Unix seconds; nothing when none was read).
struct Colony {
    int64_t character_id = 0;
    std::string pilot;
    int64_t planet_id = 0;
    std::string planet;
    uint64_t extractors = 0;
    std::optional<double> first_stop;
    std::optional<double> last_stop;
    bool operator==(const Colony&) const = default;
};

using Toasted = domain::Toasted;

struct RestartState {
    std::vector<Colony> colonies;
    double read_at = 0;
    domain::ToastedMap toasted;   // keyed "{character_id}:{planet_id}"
    bool operator==(const RestartState&) const = default;
};

// [schematic or type id, count] pairs, ascending id.
using CountPairs = std::vector<std::pair<int64_t, uint32_t>>;

// What one colony was last found set up to make.
struct Actual {
    int64_t character_id = 0;
    int64_t planet_id = 0;
    std::optional<int64_t> product;
    double per_day = 0;
    CountPairs factories;
    CountPairs heads;
    bool running = false;
    bool operator==(const Actual&) const = default;
};

struct CheckState {
    std::vector<Actual> colonies;
    double read_at = 0;
    bool operator==(const CheckState&) const = default;
};

// A value read as the record: an object by key (unknown members skipped), an
// array by position. One wrong member anywhere fails the whole document.
// Members named twice are caught earlier, when the stored text is read.
Result<RestartState> pi_restart_state_from_json(const boost::json::value& v);
Result<CheckState> pi_colony_state_from_json(const boost::json::value& v);

// The records as objects. A time or figure that is not finite is written as 0
// (a stored null there would make the whole document unreadable), except the
// two stop times, which may be null.
boost::json::value write_pi_restart_state(const RestartState& state);
boost::json::value colony_state_to_json(const CheckState& state);

}  // namespace vantrel::app
