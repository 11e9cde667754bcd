/*
 * Takes the character list by value and moves the matching names out of it, so a caller's own list
 * stays whole unless it is moved in.
 */
#include "app/game_actions/pilot_names.hpp"

#include <algorithm>

namespace vantrel::app {

// The view may point into the character, so it must not outlive it.
std::string_view account_of(const core::Character& c) {
    return c.account.empty() ? kUnassignedAccount : std::string_view(c.account);
}

std::vector<std::string> names_of_listed_characters(std::vector<core::Character> characters,
                                                    const std::vector<int64_t>& ids) {
    std::vector<std::string> names;
    for (auto& c : characters)
        if (std::ranges::find(ids, c.character_id) != ids.end()) names.push_back(std::move(c.name));
    return names;
}

std::vector<std::string> names_of_account_characters(std::vector<core::Character> characters,
                                                     std::string_view account) {
    std::vector<std::string> names;
    for (auto& c : characters)
        if (account_of(c) == account) names.push_back(std::move(c.name));
    return names;
}

}  // namespace vantrel::app
