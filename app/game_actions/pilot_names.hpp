// The names of the user's pilots chosen by id or by launcher account, in the
// characters' order. The Local watch's previews and the game launcher call them.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// The account a pilot is played under: its own, or "Unassigned".
std::string_view account_of(const core::Character& c);

// The names of the characters whose id is listed, in the characters' order.
std::vector<std::string> names_of_listed_characters(std::vector<core::Character> characters,
                                                    const std::vector<int64_t>& ids);

// The names of the characters played under that account, in the characters' order.
std::vector<std::string> names_of_account_characters(std::vector<core::Character> characters,
                                                     std::string_view account);

}  // namespace vantrel::app
