// The Local watch settings section of the gank-watch screen: the form that
// edits the stored settings (when to alarm, what counts as hostile, sounds,
// toasts, lookout pilots, the new reader on trial with its two summaries) and
// the buttons the screen's script drives (test the sounds, simulate a
// neutral, check Local now). Shown with the stored record, or the defaults
// when it can't be read.
#pragma once
#include "app/localwatch/watch_config.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

// The five <option> elements in the sounds' order, `selected` marked.
std::string render_sound_options(Sound selected);

// One checkbox label per (name, character id), sorted by name (byte order)
// then id, ticked for the ids in `lookouts`; names escaped.
std::string render_lookout_checkboxes(std::vector<std::pair<std::string, int64_t>> pilots,
                                      const std::vector<int64_t>& lookouts);

// The section for a record and the two trial summaries (already plain text).
std::string local_watch_settings_html(const Config& config, const std::vector<std::pair<std::string, int64_t>>& pilots,
                                      std::string_view trial, std::string_view learning);

// The section over the stored record, the stored characters and the records
// of the new reader; never fails.
std::string render_local_watch_settings();

}  // namespace vantrel::app
