// The JSON records that features keep in the settings table and edit whole:
// `staples` (items watched for restocking), `bookmarks` (saved locations) and
// `plex_vault` (what the user keeps in the PLEX vault). The staples, bookmarks
// and PLEX routes' bodies call these; the pages read the records themselves.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kStaplesKey = "staples";
inline constexpr std::string_view kBookmarksKey = "bookmarks";
inline constexpr std::string_view kPlexVaultKey = "plex_vault";

// The staples object after adding (with a name: the member for the type id is
// set to {name, added: now}) or removing (without) one item. A current value
// that is not an object starts an empty one.
boost::json::object staples_update(const boost::json::value& current, int64_t type_id,
                                   std::optional<std::string_view> name, double now);

// staples_update on the stored record, stored again. A record that can't be
// read, or isn't an object, fails the edit and stays as it is.
Status edit_staples(int64_t type_id, std::optional<std::string_view> name, double now);

// Takes every bookmark whose `location_id` is that integer out of the stored
// list. A list that can't be read, or isn't an array, fails and stays as it is.
Status bookmarks_remove(int64_t location_id);

// The vault from the posted "vault:{item}" fields: the typed amount without
// spaces and commas, a whole number (negative ones as 0); others are left out.
boost::json::object plex_vault_from_form(const FormPairs& pairs);

}  // namespace vantrel::app
