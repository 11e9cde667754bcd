// The rules every mail screen applies to headers: a mail's kind, which folder
// it is in, a folder written as a query value and read back, search and
// clean-up matching, and the subject, quoted text and recipients of a reply or
// a forward. Pure functions of their arguments; the time is passed in.
#pragma once
#include "domain/mail/mail_records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// Each pilot's labels by the pilot's character id.
using PilotLabels = std::unordered_map<int64_t, std::vector<MailLabel>>;

// The first that holds: a mailing-list recipient gives List, label 8 Alliance,
// label 4 Corp, else Personal.
MailKind mail_kind(const MailHeader& header);

// Inbox: not label 2, or label 1. Sent, Corp, Alliance: label 2, 4, 8. Label: one
// of `label_ids`. List: its first mailing-list recipient has the folder's id.
bool folder_matches(const MailHeader& header, const MailFolder& folder, std::span<const int64_t> label_ids);
// The ids of a pilot's own labels (not the four built-in ones) named exactly
// (byte for byte) so: a label the player called "Inbox" is not the inbox.
std::vector<int64_t> label_folder_ids(std::span<const MailLabel> labels, std::string_view name);
// folder_matches where a Label folder's ids are label_folder_ids of the
// header's own pilot's labels.
bool label_folder_matches(const PilotLabels& labels, const MailHeader& header, const MailFolder& folder);

// "inbox", "sent", "corp", "alliance", "label:{name}", "list:{id}".
std::string folder_query_value(const MailFolder& folder);
// The folder of such a text (compared exactly); anything else is the Inbox.
MailFolder parse_mail_folder(std::string_view text);

// The search text trimmed and lower-cased (full Unicode); empty matches every
// header, else the lower-cased subject or sender's name must contain it.
bool mail_matches_search(const MailHeader& header, std::string_view sender_name, std::string_view search);
// True when the filter, trimmed and lower-cased, is empty or within the lower-cased text.
bool contains_ignoring_case(std::string_view text, std::string_view filter);

// No older, only_read off, no kinds and blank from and subject: the rule
// asks for nothing (and so must take nothing).
bool cleanup_rule_is_empty(const MailCleanupRule& rule);
// Whether the clean-up rule takes the mail. `now` is Unix seconds; `own_pilots`
// the ids of every pilot of the user. A rule that asks for nothing takes no mail.
bool cleanup_rule_matches(const MailHeader& header, std::string_view sender_name, double now,
                          std::span<const int64_t> own_pilots, const MailCleanupRule& rule);

// The trimmed subject, with "Re: " in front unless it begins "re:" in any case.
std::string reply_subject(std::string_view subject);
// The trimmed subject, with "Fw: " in front unless it begins "fw:" or "fwd:" in any case.
std::string forward_subject(std::string_view subject);
// "\n\n{sender} wrote on {date}:\n" and then "> {line}\n" for each line of the body.
std::string quote_mail_body(std::string_view sender_name, std::string_view date, std::string_view body);
// The sender, then for reply-all the mail's recipients that are not the pilot
// and not listed yet; finally every id below 1 and the pilot itself go.
std::vector<MailRecipient> reply_recipients(const MailHeader& header, bool reply_all);

}  // namespace vantrel::domain
