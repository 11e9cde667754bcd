// The player's flip filters as the program remembers them (the setting
// `flip_filters`) and as the Flips tab's filter bar submits them in the query.
// The Flips tab and the ticket's buy queue call flip_filters_from_query.
#pragma once
#include "app/pagekit/forms.hpp"
#include "domain/trade/flip_filters.hpp"

#include <boost/json/value.hpp>

#include <string_view>

namespace vantrel::app {

// The stored form: an object with the thirteen members in their order.
boost::json::value flip_filters_json(const domain::FlipFilters& filters);
// A stored text read back: an object, or an array of at most thirteen values in
// the same order. Anything badly typed, a repeated member or another form gives
// the defaults. Limits are not applied here.
domain::FlipFilters flip_filters_from_text(std::string_view text);

// `reset` stores `{}` and gives the defaults; a submitted bar (`min_margin`
// present) gives its values and stores them; otherwise the remembered filters.
// Only a render the player waits for stores: the background renderer replays
// old queries and would overwrite newer filters.
domain::FlipFilters flip_filters_from_query(const QueryMap& query);

}  // namespace vantrel::app
