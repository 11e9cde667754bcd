// The previews' right-click menu: its lines for the preview (or empty part of
// the strip) that was clicked, a small window of the thread's own at the
// pointer that holds the pointer while it is open (hover, a click on a line,
// a click elsewhere or Escape to close), its painting, and what each line
// does. Runs on the previews thread with the state held; nothing waits while
// it is open, so the cycle and the paints go on.
#pragma once
#include "app/previews/preview_state.hpp"

namespace vantrel::app {

// The menu lines' ids.
enum PreviewMenuId : int {
    kMenuBringToFront = 1,
    kMenuOpenPilot = 2,
    kMenuHidePreview = 3,
    kMenuLineUp = 4,
    kMenuSettings = 5,
    kMenuTurnStrip = 6,
    kMenuSeparate = 7,
    kMenuJoin = 8,
};

inline constexpr std::string_view kPreviewMenuTitle = "Vantrel previews menu";

// The lines, in order; `hit` is the preview clicked, if any.
std::vector<PreviewMenuItem> preview_menu_items(const PreviewState& state, const ClientPreview* hit);

// Opens the menu with the pointer at `at`. Nothing opens when its window can't
// be made or the pointer can't be held.
void open_preview_menu(PreviewState& state, X11Window owner, domain::previews::Point at, const ClientPreview* hit);

// A pointer event or Escape while the menu is open.
void on_preview_menu_event(PreviewState& state, const platform::PreviewEvent& event);

void paint_preview_menu(PreviewState& state);

// Closes the menu (its window and the hold on the pointer), then does what the
// line asks; 0 does nothing.
void choose_preview_menu_line(PreviewState& state, int id);

}  // namespace vantrel::app
