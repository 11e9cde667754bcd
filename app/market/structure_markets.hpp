// The player-structure markets the pilots may use: the background search that
// finds them (public list, the pilots' clones, orders and assets, name searches
// by system) and remembers them in the `market_structures` setting, the reading
// of their order books, the shared search state and the note under the item
// list. The Market page starts the search, reads the books and shows the note.
#pragma once
#include "app/market/market_context.hpp"
#include "app/market/order_book_store.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/structure_places.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

using CandidateSystem = std::pair<int64_t, std::string>;   // system id and name

// The public list is read at most this often; a finished search of the same
// systems is not started again sooner either.
inline constexpr double kPublicListIntervalSeconds = 3600;
inline constexpr double kNameSearchLifeSeconds = 86'400;
inline constexpr double kNameSearchFailedLifeSeconds = 3600;
inline constexpr double kLookupFailedLifeSeconds = 86'400;
inline constexpr double kMarketRefusedLifeSeconds = 3600;
inline constexpr size_t kNameSearchWorkers = 4;
inline constexpr size_t kSystemsPerPilot = 400;
inline constexpr size_t kLookupTries = 2;
inline constexpr size_t kStructureBookWorkers = 6;
inline constexpr size_t kStructurePageWorkers = 4;
inline constexpr int64_t kFirstPlayerCorporationId = 98'000'000;

inline constexpr std::string_view kBrowserLogTarget = "vantrel::browser";

struct StructureScanState {
    uint64_t systems_searched = 0;
    uint64_t systems_to_search = 0;
    bool running = false;
    bool operator==(const StructureScanState&) const = default;
};

// A copy of the shared search state, taken under its lock.
StructureScanState structure_scan_state();

// Starts the search on a thread of its own unless one runs, or the last one
// searched the same systems less than an hour ago. Whether one was started.
bool start_structure_search(std::vector<PilotPermissions> pilots, std::vector<CandidateSystem> candidates,
                            std::unordered_map<int64_t, int64_t> system_regions);

// The search itself: finds structures and adds the new ones to the setting.
void market_structures_load(const std::vector<PilotPermissions>& pilots,
                            const std::vector<CandidateSystem>& candidates,
                            const std::unordered_map<int64_t, int64_t>& system_regions);

// The remembered structures; none when the setting is missing, unreadable or no object.
std::vector<domain::StructurePlace> market_structures_list();

// Adds the structures to the setting in one write; nothing is written when the
// setting can't be read, so a failed read never forgets what was remembered.
void add_market_structures(std::span<const domain::StructurePlace> places);
// The value with the structure set, or nothing when it changes nothing.
std::optional<boost::json::value> add_market_structure(const boost::json::value& value,
                                                       const domain::StructurePlace& place);

// The distinct player-structure ids among an orders reply's "location_id", sorted.
std::vector<int64_t> market_structure_ids(const boost::json::value& reply);

// The ids kept in order: unknown and NPC corporations all, else the first per corporation.
std::vector<int64_t> one_pilot_per_corporation(std::span<const int64_t> character_ids);

// The structures' books (nothing for one no pilot could read), on up to 6 threads
// under the given tracker; in no particular order.
std::vector<std::optional<SharedOrderBook>> read_structure_order_books(
    std::span<const domain::StructurePlace> places, std::span<const int64_t> pilots, core::TrackContext tracker);
// One structure's book: held, else read with the first pilot ESI lets in.
std::optional<SharedOrderBook> structure_order_book(const core::StaticCache& cache,
                                                    const domain::StructurePlace& place,
                                                    std::span<const int64_t> pilots);

// The player-structure sentence under the item list (plain text).
std::string structure_status_note(size_t books_read, size_t structures_failed, bool no_permission,
                                  bool structures_apply);

// For tests: the search state as given, and no search finished yet; the public
// list as never read.
void set_structure_scan_for_tests(StructureScanState state);

}  // namespace vantrel::app
