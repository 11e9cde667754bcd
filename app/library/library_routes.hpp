// The Library's routes beside its screen: the built lists (/library/data), the
// state the screen polls (/library/state, which also starts the first refresh),
// the search palette's hits (/library/find), one mission mark (/library/mark)
// and the old missions screen's addresses (/missions). build_router adds them,
// and with them the refresh's starters.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/server/router.hpp"
#include "base/result.hpp"

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kMissionMarksKey = "mission_marks";
inline constexpr std::string_view kMarkNotSaved = "Couldn't save the mark.";

// {"built", "marks", "progress", "running"}: the shared index's version (null
// without one), the stored marks (an empty object unless they are one), the
// status text and the running flag. With no index, no refresh running and an
// empty status text, it starts the refresh first, so the answer already says so.
boost::json::object library_state();

// The mark of the form's title set (fav, skip) or removed (anything else) in
// the stored marks, dated today in UTC, the note trimmed. Marks saved at the
// same moment wait for each other, so none is lost. The failure is the
// settings store's text; a stored text that isn't JSON counts as no marks.
Status save_mission_mark(const LibraryMarkForm& form);

// Where an old missions address goes, from its page, q and tab (each trimmed).
std::string missions_location(std::string_view page, std::string_view q, std::string_view tab);

void add_library_routes(Router& router);

}  // namespace vantrel::app
