/*
 * Compares the present size of each list with its kept size, in the order of kLibrarySectionKeys,
 * and stops at the first loss that is too large.
 */
#include "domain/library/loss_guard.hpp"

#include "base/json_util.hpp"
#include "domain/library/assembly.hpp"

namespace vantrel::domain::library {

int64_t section_count(const boost::json::object& lists, std::string_view key) {
    const boost::json::value* list = lists.if_contains(key);
    return list && list->is_array() ? static_cast<int64_t>(list->get_array().size()) : 0;
}

boost::json::object section_counts(const boost::json::object& lists) {
    boost::json::object out;
    for (std::string_view key : kLibrarySectionKeys) out[key] = section_count(lists, key);
    return out;
}

std::optional<LibraryLoss> find_library_loss(const boost::json::value& kept_counts, const boost::json::object& lists) {
    for (std::string_view key : kLibrarySectionKeys) {
        const boost::json::value* kept = json_member(kept_counts, key);
        const double old_count = kept ? json_opt_f64(*kept).value_or(0) : 0;
        const int64_t new_count = section_count(lists, key);
        const double drop = old_count - static_cast<double>(new_count);
        // Both limits must be met. From 100 to 95 is a drop of 5 but not more than 5 %, so it
        // passes; 100 to 94 is a loss; 20 to 16 is 20 % but only 4 elements, so it passes.
        if (drop >= static_cast<double>(kLossAtLeast) && drop > kLossShare * old_count)
            return LibraryLoss{key, kept && kept->is_number() ? *kept : boost::json::value(0), new_count};
    }
    return std::nullopt;
}

bool same_library_rules(const boost::json::value& kept_rules, int64_t version) {
    // Kept rules that give no integer leave the optional empty, which equals no version.
    return json_opt_i64(kept_rules) == version;
}

}  // namespace vantrel::domain::library
