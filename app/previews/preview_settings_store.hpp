// The live previews' settings in the user database: loading the record (never
// failing), storing it, and the pilots' strip order from its `order` and the
// characters file. The previews thread, the preview-labels thread and the
// previews page call these; each load and store opens its own connection.
#pragma once
#include "base/result.hpp"
#include "domain/previews/preview_order.hpp"
#include "domain/previews/preview_settings.hpp"

#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

using domain::previews::Settings;

// The stored record, read and repaired; the defaults when nothing can be read.
Settings load_preview_settings();

// Stores the record as it is (callers store loaded or normalised records); the
// database error's text when that fails. An unchanged text is not written again.
Status store_preview_settings(const Settings& settings);

// The saved order's pilots that are characters, then the other characters in
// the characters list's order; empty when the characters can't be read.
std::vector<std::string> pilot_strip_order(std::span<const std::string> order);
// The same, with the characters file's error when it can't be read.
Result<std::vector<std::string>> pilot_strip_order_checked(std::span<const std::string> order);

}  // namespace vantrel::app
