// Puts the gank watch to work: the gank-feed job follows the live feed and the
// gank-sweep job runs the history sweep (with its contact marking round).
// build_router calls install_gank_watch once.
#pragma once

namespace vantrel::app {

void install_gank_watch();

}  // namespace vantrel::app
