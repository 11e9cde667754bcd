// The wallet of the long-time player of veteran_pilot.hpp, for the screens
// that read the archive (Home's figures and Earnings by source, Finances):
// 6,000 wallet journal rows over the last 90 days for her and the alt who
// builds and runs the colonies, from every source a player earns from
// (trading, building, colonies, missions and bounties, other income) and
// spends on, and the net worth snapshots of each day. Four days stand far
// above a normal day, so each range of Earnings by source draws two of them
// cut above its capped scale:
// - 30 days: a 120 M ISK donation on its first day and a 300 M transfer from
//   her corporation the day after, side by side at the left end;
// - 7 days: a 65 M contract sale on its first day and a 75 M ESS payout today,
//   one at each end;
// - 90 days: the donation and the transfer again, side by side among its
//   narrow columns.
#pragma once
#include "tests/support/veteran_pilot.hpp"

#include <cstdint>
#include <string_view>

namespace vantrel::test::veteran {

// The alt who builds and runs the colonies.
inline constexpr Alt kBuilder = kAlts[1];

inline constexpr int kJournalRows = 6000;
inline constexpr int kArchiveDays = 90;   // today and the 89 days before it
inline constexpr double kDonation = 120e6;
inline constexpr double kCorporationTransfer = 300e6;

// The archive: journal, market transactions, finished builds, net worth, and
// the planetary goods her builder sells in the universe file. Dated up to
// today. The pilots are stored by save_pilots().
void fill_veteran_wallet();

}  // namespace vantrel::test::veteran
