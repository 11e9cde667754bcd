// Fit keys: the short texts the fittings and fit finder pages give each fit
// they list, and how the editor opens one as fit text. "saved:{character}:{fitting}"
// is a fitting saved in the game, "ship:{item}" an assembled ship in a pilot's
// hangars, "loss:{hull}:{killmail}" a recent loss of that hull. Also the
// process-wide cache of the pilots' saved fittings (five minutes), which the
// pages that list saved fittings read too. The editor's open-a-fit flow and
// the console's fit find call fit_text_for_key.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kFitGoneText = "That fit isn't there any more. Pick another.";
inline constexpr std::string_view kPopularFitName = "Popular fit";
// A pilot's saved fittings are served while their age in whole seconds is at most this.
inline constexpr double kSavedFittingsFreshSeconds = 299;

struct FitByKey {
    std::string text;               // fit text
    std::optional<int64_t> owner;   // the character whose fit it is; none for a loss
    bool operator==(const FitByKey&) const = default;
};

// The kind is the text before the first ":", then each number up to the next
// ":" (an optional sign and digits, signed 64-bit); parts past the ones the
// kind needs are not read. kFitGoneText for a malformed key, another kind, or
// a fit that isn't (or no longer is) there; the client builder's or ESI's text
// when the saved fittings can't be read; recent_losses' text when the losses
// can't be read even from the network.
Result<FitByKey> fit_text_for_key(const domain::FittingData& data, std::string_view key);

// The character's saved fittings as ESI gives them (the reply's elements; none
// when it is not an array), from the cache while fresh. The lock is held only
// around the map, never across the ESI read: two misses at once both read,
// and the later one stays. Failures are not stored.
Result<std::vector<boost::json::value>> fetch_saved_fittings_cached(int64_t character_id);

// Tests: forgets every entry.
void reset_saved_fittings_for_tests();

}  // namespace vantrel::app
