// The mailboxes of a player who has played for years, for the mail screens'
// layout tests: her pilot (veteran::kPilot) and a second pilot of hers, both
// allowed every mail permission, hundreds of mails over 14 labels of her own,
// 4 mailing lists, the corporation's and the alliance's mail, senders and
// lists named at the game's longest, and her older mail not loaded yet (the
// list offers to). The pilots' records must already be in the characters file
// (under veteran::kPilotId and kSecondPilotId); their names are set here.
#pragma once
#include "tests/support/veteran_world.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::test::veteran {

// Her second pilot: an ordinary id the tests' ESI fakes answer for too.
inline constexpr std::int64_t kSecondPilotId = 90000002;
inline constexpr std::string_view kSecondPilot = "Corvin Hask-Aldermoor of Tesserine";

// Her label with one mail in it, unread: its folder reads "1 / 1".
inline constexpr std::string_view kOneUnreadLabel = "Label 00 trading notes";
// Her last mailing list, at the foot of the folder column.
inline constexpr std::string_view kLastList = "Aldermoor Frontier Logistics and Jump Freight";
inline constexpr std::int64_t kLastListId = 145'000'014;

// Her newest mail, as the reader opens it: a corporation mail from a director
// to the corporation and one of her lists, a few paragraphs long.
inline constexpr std::int64_t kOpenedMail = 700'000;

// Fills the mail store with both pilots' mailboxes, synced at `now` (the ESI
// clock) so the page starts no refresh, and names the pilots, senders,
// corporation, alliance and lists. The pilots' records get the names and every
// mail permission.
void fill_veteran_mailboxes(double now);

// The opened mail as ESI answers "/characters/{kPilotId}/mail/{kOpenedMail}".
std::string veteran_opened_mail_json(double now);

// Her older mail is all in: the clean-up can then count and offer to delete.
void load_veteran_older_mail();

}  // namespace vantrel::test::veteran
