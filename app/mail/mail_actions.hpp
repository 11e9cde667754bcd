// Changing many mails at once: the mail list's actions on ticked mails
// (/mail/bulk) and the clean-up by rules (/mail/clean), both ending in the one
// bulk change start_mail_change records and hands to the mail worker. Also the
// pieces the Clean up tab shows its preview with: the chosen reading pilots,
// the rules read from the form and the matching cached mail.
#pragma once
#include "app/mail/mail_store.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "domain/mail/mail_records.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::MailCleanupRule;

inline constexpr std::string_view kUnknownMailActionText = "Unknown action.";
inline constexpr std::string_view kPickLabelText = "Pick a label first.";
inline constexpr std::string_view kNoMailSelectedText = "No mail selected.";
// Mark read on ticked mail that is all read already: nothing to change, and no refusal.
inline constexpr std::string_view kAllReadAlreadyText = "Every ticked mail is read already.";
inline constexpr std::string_view kMailChangeRunningText = "Another mail change is still running. Wait for it to finish.";
inline constexpr std::string_view kEmptyCleanupText = "Tick at least one condition, or Clean up would take every mail.";
inline constexpr std::string_view kOlderDaysText = "Older than needs a whole number of days, such as 30.";
inline constexpr std::string_view kOlderMailLoadingText = "Older mail is still loading. Wait until the count stops changing.";
// Also the note when the change's worker thread could not start.
inline constexpr std::string_view kMailChangeFailedText = "The mail change failed.";

// The readers among the pilots, in order: every one for a `pilot` that is
// absent, 0 or no number, else only the reader with that id (none when it
// names no reader).
std::vector<MailPilot> selected_mail_readers(std::span<const MailPilot> pilots, const QueryMap& fields);

// The clean-up form's rules; the default rule without `set`. A ticked
// `use_older` needs `older` to be 1 to 4,294,967,295 (trimmed, an optional "+").
std::expected<MailCleanupRule, std::string> read_cleanup_rules(const QueryMap& fields);

// The cached headers of the chosen pilots that the rule takes, in the mail
// list's order; `own` is every pilot of the user (kept by keep_own).
std::vector<MailHeader> collect_cleanup_matches(std::span<const MailPilot> own, std::span<const MailPilot> chosen,
                                                const MailCleanupRule& rule);

// Every `m` field's keys, cut at ",", in order; pieces that don't read are skipped.
std::vector<MailKey> parse_mail_keys(const FormPairs& fields);

// The posted clean-up form: a start text, or a refusal when nothing changes.
ActionOutcome mail_cleanup_action(const FormPairs& fields);
// The posted mail-list or reader form: the same.
ActionOutcome mail_action_from_form(const FormPairs& fields);
// Checks the pilots' permission and that no change runs, records the job and
// starts the worker (after the job lock is let go).
ActionOutcome start_mail_change(MailChange change, std::vector<MailKey> pairs);

}  // namespace vantrel::app
