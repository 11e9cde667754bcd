// The wallet of a player who has played for years, for the screens that read
// the archive (Home's figures and Earnings by source, Finances): 6,000 wallet
// journal rows over the last 90 days for her and an industrialist alt, from
// every source a player earns from (trading, building, colonies, missions and
// bounties, other income) and spends on, and the net worth snapshots of each
// day. Four days stand far above a normal day, so each range of Earnings by
// source draws two of them cut above its capped scale:
// - 30 days: a 120 M ISK donation on its first day and a 300 M transfer from
//   her corporation the day after, side by side at the left end;
// - 7 days: a 65 M contract sale on its first day and a 75 M ESS payout today,
//   one at each end;
// - 90 days: the donation and the transfer again, side by side in its middle.
#pragma once
#include "tests/support/veteran_world.hpp"

#include <cstdint>
#include <string_view>

namespace vantrel::test::veteran {

// Her alt, who builds and runs the colonies.
inline constexpr std::int64_t kAltId = 90000002;
inline constexpr std::string_view kAlt = "Toma Reddick-Aldermoor";
// The accounts the Pilots table names under each pilot.
inline constexpr std::string_view kAccount = "Tesserine main account";
inline constexpr std::string_view kAltAccount = "Aldermoor industry alts";

inline constexpr int kJournalRows = 6000;
inline constexpr int kArchiveDays = 90;   // today and the 89 days before it
inline constexpr double kDonation = 120e6;
inline constexpr double kCorporationTransfer = 300e6;

// Both pilots in the characters file, hers the main and the trader.
void save_veteran_pilots();

// The archive: journal, market transactions, finished builds, net worth, and
// the planetary goods her alt sells in the universe file. Dated up to today.
void fill_veteran_wallet();

}  // namespace vantrel::test::veteran
