// The mail store: every pilot's EVE mail in memory, shared by the mail pages,
// the mail routes and the mail workers. Five pieces, one lock each: the
// mailboxes (headers, labels, lists, unread total, refresh and older-mail
// state), the pending changes the user made that ESI may not show yet (laid
// over every header list taken in, for 900 seconds), the names by id, the
// pilots being read ahead, and the one bulk mail change. Also the user's pilots
// as the mail features see them (mail_pilots) and the display name of any id.
//
// Locks nest only in this order: the change job, the mailboxes, the pending
// changes; the names and the read-ahead set are always taken alone, and none is
// held across ESI, a file or a thread start. Nothing is written to disk: bodies
// outlive a restart only in the ESI reply store.
#pragma once
#include "domain/mail/mail_list.hpp"
#include "domain/mail/mail_records.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace vantrel::app {

using domain::MailHeader;
using domain::MailKey;
using domain::MailLabel;
using domain::MailingList;
using domain::MailList;

inline constexpr std::string_view kMailLogTarget = "vantrel::mail";
inline constexpr std::string_view kUnknownSenderText = "Unknown sender";

inline constexpr std::string_view kReadMailScope = "esi-mail.read_mail.v1";
inline constexpr std::string_view kSendMailScope = "esi-mail.send_mail.v1";
inline constexpr std::string_view kOrganizeMailScope = "esi-mail.organize_mail.v1";

// How long a change the user made is laid over what ESI reports: ESI's lists
// can lag a change by minutes.
inline constexpr double kPendingChangeSeconds = 900;

// The store's clock: Unix seconds with the fraction (the ESI clock, which tests replace).
double mail_now();

// ---------------------------------------------------------------- pilots

// One of the user's characters as the mail features see it. The three flags
// are false while the pilot must log in again, whatever its scopes.
struct MailPilot {
    std::string name;
    int64_t character_id = 0;
    bool can_read = false;       // "esi-mail.read_mail.v1"
    bool can_send = false;       // "esi-mail.send_mail.v1"
    bool can_organize = false;   // "esi-mail.organize_mail.v1"
    bool operator==(const MailPilot&) const = default;
};

// Every character of the characters file: main pilots first, then by name
// (byte order), equal names in the characters file's list order. An unreadable
// file gives none.
std::vector<MailPilot> mail_pilots();

// ---------------------------------------------------------------- mailboxes

struct PilotMailbox {
    MailList headers;                    // newest first
    std::vector<MailLabel> labels;
    std::vector<MailingList> lists;
    std::optional<std::string> error;    // the last failed refresh or older-mail load; a good refresh clears it
    double older_failed_at = 0;          // the last failed older-mail load; 0 for none
    double synced_at = 0;                // the last refresh pass; 0: never, or a refresh was asked for
    int64_t unread_total = 0;            // ESI's count, moved by local read changes
    // The last local move of unread_total: ESI's count replaces it only from a
    // labels reply made since, as one made before still counts the old flags.
    double unread_moved_at = 0;
    bool older_done = false;             // older mail loaded to the end (final)
    bool older_busy = false;             // an older-mail loader runs
};

using MailboxMap = std::unordered_map<int64_t, PilotMailbox>;

// A piece of the store held under its lock for as long as the handle lives.
template <class T>
class Locked {
public:
    Locked(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

// The mailboxes by pilot id, for the reads and writes the mail pages and the
// sync make in place. While a handle lives no mailbox operation below may be
// called (apply_pending_changes may: it takes the lock after this one).
Locked<MailboxMap> lock_mailboxes();

// True when the flag changed: the first cached header with that id gets it and
// the unread total moves by one (never below 0), stamped now; then the change
// is noted.
bool mark_read_locally(int64_t character_id, int64_t mail_id, bool read);
// The pairs whose mail is cached and unread, in their order.
std::vector<MailKey> keep_unread_pairs(std::vector<MailKey> pairs);

struct MailLabelLookup {
    std::optional<int64_t> label_id;   // the pilot's label named exactly so (case counts)
    bool mail_cached = false;
    std::vector<int64_t> labels;       // the cached mail's labels; empty when not cached
};
MailLabelLookup find_label_for_mail(int64_t character_id, std::string_view label_name, int64_t mail_id);

// A page of older mail into the pilot's mailbox (made when missing), with the
// pending changes laid over it.
void merge_older_page(int64_t character_id, std::vector<MailHeader> page);
// One cached header after ESI took the change; nothing when it isn't cached.
// set_cached_read leaves the unread total alone.
void set_cached_read(int64_t character_id, int64_t mail_id, bool read);
void remove_cached_mail(int64_t character_id, int64_t mail_id);
void set_cached_labels(int64_t character_id, int64_t mail_id, std::vector<int64_t> labels);
// The end of an older-mail load: done, or failed with the text (logged, kept
// as the mailbox's error, and the time noted so the next load waits).
void finish_older_load(int64_t character_id, std::optional<std::string> error);
// The next mail view refreshes the pilot (or every pilot) whatever the time.
void request_mail_refresh(int64_t character_id);
void request_all_mail_refresh();
// Drops the pilot's mailbox; the pilot removal on EVE access calls it.
void forget_pilot_mail_state(int64_t character_id);
// Puts forget_pilot_mail_state into the pilot removal's mail step.
void install_mail_state_removal();

// ---------------------------------------------------------------- pending changes

// Each creates the pair's entry when missing, sets its part and stamps it now.
void note_read(int64_t character_id, int64_t mail_id, bool read);
void note_deleted(int64_t character_id, int64_t mail_id);
void note_labels(int64_t character_id, int64_t mail_id, std::vector<int64_t> labels);
// Drops the entries 900 seconds old or more, then removes the deleted mails
// from the list and sets the noted read flags and label lists. The unread
// totals are not recomputed.
void apply_pending_changes(MailList& headers);

// ---------------------------------------------------------------- names

// The name stored for the id when it isn't empty, else "Unknown sender".
std::string mail_sender_name(int64_t id);
// Stores every entry, replacing names already held.
void merge_mail_names(const std::unordered_map<int64_t, std::string>& names);
// Names through ESI the senders and non-list recipients of the headers that
// have no name yet, leaving out ids below 1 and those in `skip`. An id ESI
// can't name is kept with the empty name and never asked about again.
void resolve_mail_names(std::span<const MailHeader> headers, const std::unordered_set<int64_t>& skip);

// ---------------------------------------------------------------- read-ahead

// False when the pilot's bodies are being read ahead already.
bool begin_reading_ahead(int64_t character_id);
void end_reading_ahead(int64_t character_id);

// ---------------------------------------------------------------- the bulk change

struct MailChange {
    struct SetRead {
        bool read = true;
        bool operator==(const SetRead&) const = default;
    };
    struct Delete {
        bool operator==(const Delete&) const = default;
    };
    struct AddLabel {
        std::string name;   // as the user picked it
        bool operator==(const AddLabel&) const = default;
    };
    std::variant<SetRead, Delete, AddLabel> which;
    bool operator==(const MailChange&) const = default;
};

// "Marking read", "Marking unread", "Deleting" or "Labelling \"{name}\"".
std::string mail_change_description(const MailChange& change);

struct MailChangeJob {
    MailChange change;
    size_t total = 0;       // (pilot, mail) items of the change
    size_t done = 0;        // handled so far, failed ones included
    size_t failed = 0;
    std::string last_error;
    bool running = true;
    double finished_at = 0;
};

// The one bulk change's progress (none before the first), under the job lock.
// The mailbox operations above may be called while it is held.
Locked<std::optional<MailChangeJob>> lock_mail_change_job();

// Tests: every piece empty again.
void reset_mail_store_for_tests();

}  // namespace vantrel::app
