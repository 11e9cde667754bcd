// The EVE access screen: pilots with their labels, main, roles and permissions,
// the EVE application and contact, the star map, backups and what the program may
// do in the game. The screen dispatcher renders it for "access".
#pragma once
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kCharacterFileUnreadableText = "Couldn't open the character file.";

// The screen's content, the prefilled label in the add form's account box. Never
// fails: an unreadable characters file is the whole screen's one panel, and every
// other missing piece is left out.
std::string render_access_page(std::string_view prefill_account);

}  // namespace vantrel::app
