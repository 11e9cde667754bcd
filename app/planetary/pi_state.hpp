// Where planetary industry keeps what it learns between runs: the start of every
// load-modify-save of its settings, the locks that order those edits, and the
// removal of a pilot's colonies. The PI forms, the colony check, the pi-restart
// job and the pilot removal call these; pages keep their never-failing loads.
#pragma once
#include "app/planetary/pi_records.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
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

// The stored records for the pages: whatever fails to read (the database too)
// gives the empty record. Never the start of an edit.
RestartState pi_restart_state_load();
CheckState pi_colony_state_load();

// The stored records for a load-modify-save: only a failed database read fails;
// a missing or unreadable record is the empty one.
Result<RestartState> pi_restart_state_for_edit();
Result<CheckState> pi_colony_state_for_edit();

// Store the records' compact text (rewritten only when it changed). A failed
// store is dropped: the next run computes and saves the state again.
void pi_restart_state_save(const RestartState& state);
void pi_colony_state_save(const CheckState& state);

// Held from before every load of the restart state that is saved back until
// after the save.
std::mutex& pi_restart_lock();
// Held by the colony check for its whole run and by a pilot's removal, so checks
// run one at a time and a removal prunes after a running check. Taken before
// pi_restart_lock, never while holding it.
std::mutex& pi_colony_check_lock();

// Drops the pilot's colonies from both records; the other colonies keep their
// order and the notice marks stay (the next notice pass drops them). A record
// whose read failed is left as it is.
void pi_forget_pilot_colonies(int64_t character_id);

// Puts pi_forget_pilot_colonies in the pilot removal's planetary-industry step.
void install_pi_state_removal();

}  // namespace vantrel::app
