// The Places page (`/routes`) and its redirecting forms: POST /bookmarks/add,
// /bookmarks/delete and /routes/fly-as, each answered by a 303 back to "/routes"
// with its note. build_router calls add_places_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPlacesAddress = "/routes";
inline constexpr std::string_view kBookmarkRemovedText = "Bookmark removed.";
inline constexpr std::string_view kBookmarkNotRemovedText = "Couldn't remove the bookmark.";
inline constexpr std::string_view kPlaceNotSavedText = "Couldn't save the place.";

void add_places_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
