// The blocking bodies of the small setting forms (the PLEX vault, removing a
// staple, the pilot routes fly as) and run_form_action, the frame through which
// a feature's form routes run their form function. Route handlers call these.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/router.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kFlyAsKey = "routes_fly_as";
inline constexpr std::string_view kFlyAsPickedText = "Routes use the pilot you picked.";
inline constexpr std::string_view kFlyAsFlyingText =
    "Routes use the pilot you are flying (online, main first), else your main.";

// POST /plex/vault: the vault built from the posted pairs replaces the stored one.
Status plex_vault_task(const FormPairs& pairs);

// POST /staples/remove: the item leaves the stored staples.
Status remove_staple_task(int64_t type_id);

// POST /routes/fly-as: stores the pilot id (0 for none); the message says which
// pilot routes now use, or the storage error is the failure.
Result<std::string> set_fly_as_task(int64_t pilot_id);

// A feature's form function: the confirmation text, or the error text.
using FormFunction = std::function<Result<std::string>(const FormPairs& pairs)>;

// The body: the function's text as the outcome, an error text as a failure.
ActionOutcome form_action_outcome(const FormPairs& pairs, const FormFunction& form);

// Runs the form function as a blocking task and redirects to the page with its
// text as the note (a failure marked as one; a task that throws is the failed
// note "Couldn't save that.").
Reply run_form_action(FormPairs pairs, std::string page_path, FormFunction form);

}  // namespace vantrel::app
