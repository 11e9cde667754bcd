// A long-time player's pilot as ESI and the local archive answer for her: the
// 37-character pilot of veteran_world.hpp in her 50-character corporation and
// alliance, with four alts, 1,580 assets in 41 places (24 of them structures with
// 60-70 character names, some of which she may not dock at), 150 market
// orders over the two, 60 contracts, 300 contacts, jump clones in structures,
// loyalty points with many corporations, fittings, notifications, and a
// month's wallet transactions and snapshots in the archive. The layout tests
// draw the character screens and the trading screens in this world beside
// their everyday one.
#pragma once
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/veteran_world.hpp"

#include <cstdint>
#include <string_view>

namespace vantrel::test::veteran {

// Her alts, in the same corporation, with names as long as the game allows
// too (37 characters); the first trades beside her.
struct Alt {
    std::int64_t id;
    std::string_view name;
};
inline constexpr Alt kAlts[] = {{90000002, "Saede Aldermoor-Tesserine Oskarsdotir"},
                                {90000003, "Brannoc Vex-Aldermoor Haldorsson Jarl"},
                                {90000004, "Kirsikka Tesserine-Vaalaharju Nybergs"},
                                {90000005, "Oriel Aldermoor-Vex Tesserine Halvard"}};
inline constexpr std::int64_t kAltId = kAlts[0].id;
inline constexpr std::string_view kAlt = kAlts[0].name;

inline constexpr std::int64_t kCorporationId = 98000777;
inline constexpr std::int64_t kAllianceId = 99000777;

// What the world holds, over both pilots where it says so.
inline constexpr int kAssets = 1'580;
inline constexpr int kPlaces = 41;           // 24 structures and 17 stations
inline constexpr int kRefusedStructures = 6; // ones whose owner keeps her out: ESI answers 403
inline constexpr int kOrders = 150;          // 120 hers and 30 the alt's, nearly all at Jita 4-4
inline constexpr int kContracts = 60;
inline constexpr int kContacts = 300;
inline constexpr int kTransactions = 900;    // over the last 30 days, both pilots

// A structure of hers: its id and whether she may dock there.
std::int64_t structure_id(int index);
bool structure_refused(int index);

// Her ESI replies (the summary's routes, and assets, orders, contracts,
// contacts, loyalty, notifications and fittings), and an alt's.
PilotReplies pilot_replies(double now);
PilotReplies alt_replies(const Alt& alt, double now);

// Every pilot's routes, the names route knowing every name of this world (ESI's
// 404 for a list with an id it doesn't know), her structures (a 403 for those
// she may not dock at), The Forge's book with traders beating half her
// orders, and prices for every item of hers at each trade hub on `fuzzwork`.
void serve_world(HttpFake& esi, HttpFake& fuzzwork, double now);

// The five pilots stored with every scope these screens ask for, she the main.
void save_pilots();

// Her items on the market in the universe file, and the archive's month of
// wallet snapshots and transactions for her and her trading alt, dated up to today.
void write_archive();

}  // namespace vantrel::test::veteran
