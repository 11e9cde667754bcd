// What the previews page's requests change: the settings form with its key
// check, one preview on or off, and the strip order; each loads the stored
// settings, changes them, stores them and, in the desktop program, waits (2
// seconds at most) until the previews have taken them up. The previews routes
// run these on blocking tasks.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPreviewsSavedText = "Saved.";
inline constexpr std::string_view kSavedDesktopOnlyText = "Saved. Previews run in the desktop app.";

// The whole form, first occurrence of each name counting (trimmed); "key:{pilot}"
// fields are the pilots' own keys. Nothing is stored when a key text doesn't
// read: "Not a key combination: {texts} (try Ctrl+Alt+F5 or Ctrl+Shift+1).".
ActionOutcome save_preview_settings(const FormPairs& pairs);

// Takes the row key out of `hidden`, and puts it back at the end when not shown.
Status set_preview_shown(std::string_view row_key, bool shown);

// The `names` field's lines: a line feed ends a line (a carriage return before
// it is dropped); empty lines are left out, nothing is trimmed.
std::vector<std::string> split_names(std::string_view names);

// The strip order with the named pilots in the given sequence, in the places
// they held. When the characters can't be read nothing is stored, since the
// order would come out empty: the characters file's error.
Status save_strip_order(const std::vector<std::string>& names);

}  // namespace vantrel::app
