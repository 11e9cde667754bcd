// The rebuild's guard against a sudden loss: the count of each of the ten
// lists, and the first list whose count fell by at least 5 and by more than
// 5 % against the counts kept from the last stored build. The rebuild holds
// such a loss back for up to seven days unless the rules changed.
#pragma once
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr int64_t kLossAtLeast = 5;
inline constexpr double kLossShare = 0.05;
inline constexpr double kLossHoldSeconds = 604'800;   // seven days

// The number of elements of the array under the key; 0 when it is missing or no array.
int64_t section_count(const boost::json::object& lists, std::string_view key);

// The ten section keys with their counts, in the rebuild's order.
boost::json::object section_counts(const boost::json::object& lists);

struct LibraryLoss {
    std::string_view section;
    boost::json::value old_count;   // as the kept counts hold it
    int64_t new_count = 0;
};

// The first section, in the rebuild's order, that lost too much; a kept count
// that is no number counts as 0.
std::optional<LibraryLoss> find_library_loss(const boost::json::value& kept_counts, const boost::json::object& lists);

// True when the kept rules are the JSON integer `version` (a real never is).
bool same_library_rules(const boost::json::value& kept_rules, int64_t version);

}  // namespace vantrel::domain::library
