// The POST routes behind the Map page's forms: the signatures form
// (`/map/sigs`: paste, code, remove missing), the Probe Scanner switch
// (`/map/scanner`), one link's edits (`/map/link`), a whole chain's removal or
// "WH gone" (`/map/chain`), the chain import (`/map/import`) and the pasted
// D-scan (`/map/dscan`). Each comes back to the Map page with its note, which
// the page's screen ("map") shows above it; build_router calls add_wormhole_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <string_view>

namespace vantrel::app {

// A task that threw or was cancelled answers its route's own note.
inline constexpr std::string_view kSignaturesFailedText = "Couldn't save the signatures.";
inline constexpr std::string_view kLinkFailedText = "Couldn't update the link.";
inline constexpr std::string_view kChainFailedText = "Couldn't update the chain.";
inline constexpr std::string_view kImportFailedText = "Couldn't import that.";

inline constexpr std::string_view kScannerOnText = "The map fills itself from the Probe Scanner on your screen.";
inline constexpr std::string_view kScannerOffText = "The Probe Scanner on your screen is no longer read.";

void add_wormhole_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
