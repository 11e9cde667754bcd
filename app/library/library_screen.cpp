/*
 * Serves the page body found among the assets under kLibraryPageAsset, or an error body in its
 * place when there is none.
 */
#include "app/library/library_screen.hpp"

#include "base/assets.hpp"

namespace vantrel::app {

std::string render_library_screen() {
    if (auto body = assets::find(kLibraryPageAsset)) return std::string(*body);
    return error_body_html("This build has no Library page.");
}

void add_library_screen(ScreenTable& screens) {
    screens.add("library", [](const ScreenRequest&) { return render_library_screen(); });
}

}  // namespace vantrel::app
