// Keeps the mail store in step with ESI and carries the user's mail changes to
// it: the refresh pass of one pilot (newest headers, labels with the unread
// total, mailing lists), and the workers that read bodies ahead, tell ESI which
// mails were read, page in older mail and apply the one bulk change. The mail
// page runs sync_mail_task per pilot it shows and starts the workers through
// the start_ functions; the mail actions start the bulk change. Every worker
// body catches what it throws and logs under vantrel::mail.
#pragma once
#include "app/mail/mail_store.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/request_tracker.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vantrel::app {

// A pilot is refreshed at most this often unless a request tracker is active.
inline constexpr double kMailRefreshSeconds = 60;
// ESI's mail list answers this many headers at most; fewer means the oldest was reached.
inline constexpr size_t kMailPageSize = 50;
// An older-mail load ends after this many requests (about 10,000 headers).
inline constexpr size_t kOlderMailRequests = 200;
// After a failed older-mail load, the next one waits this long.
inline constexpr double kOlderMailRetrySeconds = 60;
// The pause between two bodies read ahead, so a page's read-ahead never bursts.
inline constexpr double kReadAheadPauseSeconds = 0.25;

// "/characters/{id}/mail" and "/characters/{id}/mail/{mail_id}".
std::string mail_route(int64_t character_id);
std::string mail_item_route(int64_t character_id, int64_t mail_id);

// A client acting as the pilot, or the text of why none can be built (such as
// the missing contact).
std::expected<core::EsiClient, std::string> esi_client_for(int64_t character_id);

// The refresh pass, on the calling thread: nothing for a pilot that can't read
// mail, or one refreshed less than 60 seconds ago while no tracker is active.
// A failure of the headers or labels keeps the cached mail and stores the text
// as the mailbox's error; a failed lists request only empties the lists. Under
// a tracker that demands fresh data it then starts reading the newest 50 bodies
// ahead (once per pilot at a time).
void sync_mail(const MailPilot& pilot);
// sync_mail with the page render's tracking context on this thread, the
// thread's own put back on every way out; anything thrown is logged.
void sync_mail_task(const MailPilot& pilot, core::TrackContext context);

// Worker bodies (each also runs where it is called, for tests and callers that
// own a thread already):
// Bodies of the mails into the reply store, skipping the stored ones, 250 ms
// apart; the first failure ends it.
void read_ahead_mail(int64_t character_id, std::vector<int64_t> mail_ids);
// PUT {"read": true} per pair; a pair ESI didn't take shows as unread again.
void send_read_flags(std::vector<MailKey> pairs);
// Pages through the pilot's mail with last_mail_id until a short page, a
// repeated smallest id or the 200th request, then finish_older_load.
void load_older_mail(int64_t character_id);
// The change on every item in order, counted into the change job; at the end
// the job is finished and every pilot is refreshed at the next view.
void apply_mail_change(std::vector<MailKey> items, MailChange change);

// Starts an older-mail loader for a pilot that can read, isn't done, isn't
// loading and didn't fail in the last 60 seconds. False only when a loader was
// due but its thread could not start (the mailbox is left idle then).
bool start_older_mail_load(const MailPilot& pilot);
// The workers on threads of their own; false when the thread could not start.
bool start_send_read_flags(std::vector<MailKey> pairs);
// On a failed start the change job, if any, is ended, so another may start.
bool start_apply_mail_change(std::vector<MailKey> items, MailChange change);

}  // namespace vantrel::app
