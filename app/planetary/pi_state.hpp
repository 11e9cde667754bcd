// Where planetary industry keeps what it learns between runs: the start of every
// load-modify-save of its settings, the locks that order those edits, and the
// removal of a pilot's colonies. The PI forms, the colony check, the pi-restart
// job and the pilot removal call these; pages keep their never-failing loads.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <mutex>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPiSettingsKey = "pi";
inline constexpr std::string_view kPiRestartStateKey = "pi_restart_state";
inline constexpr std::string_view kPiColonyStateKey = "pi_colony_state";

inline constexpr std::string_view kPiSettingsUnreadableText =
    "Your PI settings couldn't be read, so nothing was changed. Send a Problem report (EVE access) or restore a "
    "backup there.";

// The stored value under `key` to edit and save back. A database that can't be
// read fails with the storage error's own text, and the caller then stores
// nothing under the key: a busy database must never look like an empty one.
// A missing row gives the empty form: an empty object for "pi", null for the
// two colony records. Stored text that doesn't read: the colony records come
// back as null (their readers make that the empty state, which ESI refills),
// while "pi", the player's own choices, fails with kPiSettingsUnreadableText
// unless it is a JSON object. The records are read refusing duplicate members.
Result<boost::json::value> pi_setting_for_edit(std::string_view key);

}  // namespace vantrel::app
