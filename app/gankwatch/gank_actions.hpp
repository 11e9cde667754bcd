// What the gank watch page's forms and buttons do: save the settings (then one
// history sweep on a thread of its own), allow a pilot or put it back, and mark
// a pilot, corporation or alliance by name or take such a mark off (then one
// contact marking round on a thread of its own). The gank watch routes run each
// as a blocking task. A thread that can't be started throws, after the change
// was saved: the request then has no outcome of its own.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kMostNameBytes = 100;

inline constexpr std::string_view kTypeANameText = "Type a pilot, corporation or alliance name.";
inline constexpr std::string_view kGankAreaSavedText = "Saved. Watching {} high-sec system{} within {} jump{} of {}.";
inline constexpr std::string_view kAllowedText = "Allowed: never marked. Its contact is being removed.";
inline constexpr std::string_view kBackOnListText = "Back on the list.";
inline constexpr std::string_view kTakenOffText = "Taken off. Its contact is being removed.";
inline constexpr std::string_view kNoSuchNameText =
    "No pilot, corporation or alliance is named \"{}\" (the full name, as in game).";
inline constexpr std::string_view kBothKindsText = "\"{}\" is both a {}. Pick which in the box beside the name.";
inline constexpr std::string_view kNpcCorporationText =
    "{} is an NPC corporation: anyone can be in it, so it can't be marked. Mark the pilots instead.";
inline constexpr std::string_view kOneOfYoursText = "{} is one of yours: never marked.";
inline constexpr std::string_view kMarkedText = "{} ({}) marked {}. Syncing contacts now.";
inline constexpr std::string_view kAddedText =
    "{} added. Turn on \"Keep gankers marked automatically\" and Save to put it on your contacts.";

// The settings form (`enabled`, `center`, `jumps`, `days`, `alert_jumps`,
// `alert_hours`, `char` repeated) saved over the stored settings.
ActionOutcome gank_watch_cfg_update(const FormPairs& fields);

// `on`: the id goes on the never-mark list (once); else every occurrence leaves it.
ActionOutcome gank_watch_set_never(int64_t id, bool on);

// `remove` (an id to take off), or `name`, `kind` and `standing` to mark by name.
ActionOutcome add_ganker_by_name(const FormPairs& fields);

// One quiet contact marking round on a thread of its own, not waited for.
void start_contact_round();

// Takes the id out of every character's `yours` list in the stored state; the
// state's own read or write failure is the result, and nothing changes then.
Status forget_yours_id(int64_t id);

// Remove every occurrence of the id, keeping the order of the rest.
void drop_never_id(domain::Cfg& cfg, int64_t id);
void drop_manual_entry(domain::Cfg& cfg, int64_t id);

// Whether the id is one of the player's characters, corporations or alliances;
// false when they can't be confirmed.
bool is_own_group(int64_t id);

}  // namespace vantrel::app
