// The previews' switch keys on the previews thread: taking the keys the
// settings name (next, previous and each pilot's own) for the whole desktop,
// the list of those that could not be taken, and what a press does (the next or
// previous named client in strip order, or that pilot's client, brought to the
// front). Runs with the state held.
#pragma once
#include "app/previews/preview_state.hpp"

namespace vantrel::app {

// Ids are counted up from here afresh at every registration: the first key is 20481.
inline constexpr int32_t kPreviewHotkeyIdBase = 20480;

// Lets go of the keys held, takes the ones the settings ask for and publishes
// the texts that could not be read or taken (preview_taken_hotkeys).
void register_preview_hotkeys(PreviewState& state);

// A press of the key taken under that id.
void on_preview_hotkey(PreviewState& state, int32_t id);

}  // namespace vantrel::app
