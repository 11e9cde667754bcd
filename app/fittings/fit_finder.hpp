// The fit finder, the panel of fits to open beside the fit editor, answering
// GET /fittings/find: the assembled ships in the pilots' hangars, the fittings
// they saved in the game, what people flew when they lost a hull lately
// (popular, not proven) and the mining fits, each fit a card with its figures
// for the chosen pilot, with hulls to start from as the player types. The
// route and the console's fit find run fit_finder_task.
#pragma once
#include "app/fittings/asset_ships.hpp"
#include "app/fittings/fit_cards.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNeedsLoginAgainText = "needs to log in again on EVE access";
inline constexpr std::string_view kSavedFittingsUnreadText = "couldn't be read";
inline constexpr size_t kPopularFitsPerGroup = 6;
inline constexpr size_t kHullSuggestionLimit = 12;

// The request's fields as the finder reads them.
struct FinderRequest {
    std::string source;        // "popular", "mining", "saved"; anything else is the pilots' ships
    std::string query;         // "q" trimmed of white space and in lower case
    size_t query_chars = 0;    // its length in characters
    int64_t hull = 0;          // 0 unless "hull" is a signed 64-bit decimal number
    std::string pilot;         // as cached_pilot_skills takes it
    std::string kind;          // the mining kind word
    std::string ship_class;    // the mining ship class
    bool operator==(const FinderRequest&) const = default;
};

FinderRequest read_finder_request(const QueryMap& request);

// One saved fitting as the finder lists it.
struct SavedFitting {
    std::string hull_name;   // empty when the data doesn't name the hull
    std::string name;        // empty when ESI gives none
    int64_t ship_type_id = 0;
    int64_t fitting_id = 0;
    bool operator==(const SavedFitting&) const = default;
};

// The ships (category 6) whose lower-case name holds the query: those it
// begins first, then by name (bytes), then by id.
std::vector<HullHit> find_hulls_by_name(const domain::FittingData& data, std::string_view query);

// The readable fittings of ESI's list (whole 64-bit hull and fitting ids) that
// match the query by hull name, name or the pilot's name, in lower case; all
// of them for an empty query. By hull name, name, hull id, fitting id.
std::vector<SavedFitting> saved_fittings_matching(std::span<const boost::json::value> fittings,
                                                  const domain::FittingData& data, std::string_view query,
                                                  const core::Character& pilot);

// The pilot's ships, in list order, whose hull name, owner, own name or place
// holds the query in lower case; every one for an empty query.
std::vector<ShipFit> pilot_ships_matching(std::span<const ShipFit> ships, const core::Character& pilot,
                                          std::string_view query, const domain::FittingData& data);

using SavedFittingsRead = Result<std::vector<boost::json::value>>;

// One pilot's thread: kNeedsLoginAgainText without asking ESI for a pilot that
// must log in again, else fetch_saved_fittings_cached.
SavedFittingsRead saved_fittings_thread(int64_t character_id, bool needs_relogin);

// Every pilot's saved fittings, in pilot order, read on one thread per pilot
// (all started before any is waited for). A reader that throws gives its pilot
// kSavedFittingsUnreadText, logged, and the others stand. Tests pass a reader
// of their own.
std::vector<SavedFittingsRead> read_saved_fittings_all(
    std::span<const core::Character> pilots,
    const std::function<SavedFittingsRead(int64_t, bool)>& read = saved_fittings_thread);

// The panel for the request: the chosen source, then (but for mining) the
// hulls whose name holds a query of two characters or more. The error text of
// the recent losses or the pilot's skills (popular source) or of the mining
// fits ends it.
Result<FinderReply> fit_finder(const QueryMap& request, const FittingDataHandle& data);

// {"html": "<p class="bad">{escaped text}</p>", "loading": false}
boost::json::object fit_finder_error_reply(std::string_view text);

// {"html", "loading"} of fit_finder over the loaded fitting data; every error
// text becomes fit_finder_error_reply. Blocks on ESI and the caches.
boost::json::object fit_finder_task(const QueryMap& request);

}  // namespace vantrel::app
