// What a preview window shows, as the steps the window system paints: for each
// preview it holds, the frame (the active colour, or red with a Local watch
// alert), the inner panel that blinks with an alert, the picture area the live
// picture covers, and the label bar with a dot, the pilot, then the alert or the
// system (coloured by its security), ship and note, " · " between them, cut at
// the right edge; "Minimised · click to restore" over a minimised client. Runs
// on the previews thread with the state held.
#pragma once
#include "app/previews/preview_state.hpp"

#include <vector>

namespace vantrel::app {

inline constexpr uint32_t kPreviewBackgroundRgb = 0x08090b;
inline constexpr uint32_t kFrameRgb = 0x2a3038;
inline constexpr uint32_t kAlertRgb = 0xf26d6d;
inline constexpr uint32_t kActivePanelRgb = 0x14202f;
inline constexpr uint32_t kPanelRgb = 0x161a1f;
inline constexpr uint32_t kAlertPanelRgb = 0x39272b;
inline constexpr uint32_t kPictureAreaRgb = 0x111418;
inline constexpr uint32_t kNameRgb = 0xeceff3;
inline constexpr uint32_t kActiveBlueNameRgb = 0xa9c6ff;
inline constexpr uint32_t kNoteRgb = 0xf2b33d;
inline constexpr uint32_t kMutedRgb = 0x7c8694;

inline constexpr std::string_view kMinimisedText = "Minimised · click to restore";

// The steps for the window: its background, then the cells of the previews it
// shows, in list order (in the strip only those shown).
std::vector<platform::PaintOp> preview_window_paint(PreviewState& state, X11Window window);
void paint_preview_window(PreviewState& state, X11Window window);

}  // namespace vantrel::app
