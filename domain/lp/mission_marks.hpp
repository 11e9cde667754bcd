// The player's skip and favourite marks on missions, kept as one JSON object in
// the settings. The reference library's mark handler calls it.
#pragma once
#include <boost/json/value.hpp>

#include <string_view>

namespace vantrel::domain::lp {

inline constexpr size_t kMissionNoteChars = 300;

// A copy of `marks` (an empty object when it is not one) with `key` set to
// {mark, note cut to 300 characters, at} for "skip" or "fav", and removed for
// any other mark.
boost::json::object set_mission_mark(const boost::json::value& marks, std::string_view key, std::string_view mark,
                                     std::string_view note, std::string_view at);

}  // namespace vantrel::domain::lp
