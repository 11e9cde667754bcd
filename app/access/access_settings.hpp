// Saving the EVE application settings (Client ID, contact, callback) to .env and
// the running configuration, and the switch back to the build's shared
// application. The access routes call these as blocking work.
#pragma once
#include "app/pagekit/handler_frame.hpp"
#include "base/result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kClientIdLabel = "Client ID";
inline constexpr std::string_view kContactLabel = "Contact";
inline constexpr std::string_view kCallbackLabel = "Callback URL";
inline constexpr std::string_view kClientIdRequiredText = "Client ID is required.";
inline constexpr std::string_view kContactRequiredText =
    "A contact email or URL is required. \"unset\" is not a contact.";
inline constexpr std::string_view kAccessSavedText = "Saved. Add a character when the EVE application lists the same scopes.";
inline constexpr std::string_view kSavedStarMapComingText =
    "Saved. The star map is downloading (about 100 MB, once). Add a character next.";
inline constexpr std::string_view kNoSharedApplicationText = "This build has no shared EVE application.";
inline constexpr std::string_view kUsingSharedApplicationText =
    "Now using the shared EVE application. Press Update on EVE once per account: logins from your own application "
    "don't carry over.";

std::string line_break_text(std::string_view label);      // "{label} must not contain a line break."
std::string env_write_failed_text(std::string_view why);  // "Couldn't write .env: {why}"

// Checks the three texts (trimmed; a line break is named first, in the order
// Client ID, contact, callback), writes them to .env as posted and then puts
// them in the running configuration, both under one lock so two saves can't
// leave .env with one and the configuration with the other. Then the
// finance-sync job runs soon, and without a star map the download starts too.
ActionOutcome eve_access_save(std::string_view client_id, std::string_view contact, std::string_view callback_url);

// eve_access_save with an empty Client ID and callback, which select the build's
// shared application and the default callback.
ActionOutcome use_shared_application(std::string_view contact);

// Starts a star map download on a thread of its own: forced for the "Download
// star map" button, not forced after a save without a star map.
Status start_star_map_thread(bool forced);
// Tests: what starts it instead (an empty function puts the star map's own back).
void set_star_map_starter_for_tests(std::function<Status(bool forced)> starter);

}  // namespace vantrel::app
