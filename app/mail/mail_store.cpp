/*
 * Holds the process's mail state in one object whose pieces are locked separately. Pages and
 * workers edit mailboxes through a locked handle, while small helpers change a single cached
 * header. A change that has to survive the next list from ESI is also noted as pending;
 * apply_pending_changes lays it over each list handed to it until the note is too old. Names
 * follow their own path: they are gathered from headers, resolved without a lock held, then
 * merged.
 */
#include "app/mail/mail_store.hpp"

#include "app/access/access_actions.hpp"
#include "app/readmodel/id_names.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

// One entry gathers all the changes to a mail; an unset optional leaves that part of the header as
// ESI reports it. The parts share one time stamp, so a later change prolongs the earlier ones:
// read noted at 1000 and labels at 1600 both lapse at 2500.
struct PendingChange {
    std::optional<std::vector<int64_t>> labels;   // the mail's whole new label list
    bool deleted = false;
    std::optional<bool> read;
    double at = 0;
};

// Each mutex guards the member right below it.
struct MailStore {
    std::mutex job_lock;
    std::optional<MailChangeJob> job;

    std::mutex boxes_lock;
    MailboxMap boxes;

    std::mutex pending_lock;
    std::unordered_map<MailKey, PendingChange, domain::MailKeyHash> pending;

    std::mutex names_lock;
    std::unordered_map<int64_t, std::string> names;

    std::mutex ahead_lock;
    std::unordered_set<int64_t> ahead;
};

MailStore& store() {
    static MailStore* s = new MailStore;   // mail workers may still run while statics go
    return *s;
}

template <class F>
void note(int64_t character_id, int64_t mail_id, F&& set) {
    auto& s = store();
    std::scoped_lock lock(s.pending_lock);
    // Creates the entry on the first change and otherwise keeps the parts set before. `set` runs
    // under the pending lock, so it must not call anything that takes that lock again.
    PendingChange& change = s.pending[MailKey{character_id, mail_id}];
    set(change);
    change.at = mail_now();
}

// Runs `f` on the pilot's cached header; nothing when the pilot or mail is missing.
template <class F>
void with_cached_header(int64_t character_id, int64_t mail_id, F&& f) {
    // Held while `f` runs: `f` must not call another mailbox operation, as locking a std::mutex
    // twice on one thread is undefined.
    auto boxes = lock_mailboxes();
    auto it = boxes->find(character_id);
    if (it == boxes->end()) return;
    if (MailHeader* h = it->second.headers.find_for_update(character_id, mail_id)) f(*h);
}

}  // namespace

double mail_now() { return core::esi_now(); }

// ---------------------------------------------------------------- pilots

std::vector<MailPilot> mail_pilots() {
    auto characters = core::load_characters();
    if (!characters) return {};
    std::vector<core::Character> list = core::list_characters(*characters);
    std::stable_sort(list.begin(), list.end(), [](const core::Character& a, const core::Character& b) {
        // Names count only between pilots with equal flags: a main "Zed" comes before "Ann" and
        // "Bob".
        if (a.main != b.main) return a.main;
        return a.name < b.name;
    });
    std::vector<MailPilot> pilots;
    pilots.reserve(list.size());
    for (const core::Character& c : list) {
        const bool usable = !c.needs_relogin;
        pilots.push_back({c.name, c.character_id, usable && core::has_scope(c, kReadMailScope),
                          usable && core::has_scope(c, kSendMailScope), usable && core::has_scope(c, kOrganizeMailScope)});
    }
    return pilots;
}

// ---------------------------------------------------------------- mailboxes

Locked<MailboxMap> lock_mailboxes() {
    auto& s = store();
    return Locked<MailboxMap>(s.boxes_lock, s.boxes);
}

bool mark_read_locally(int64_t character_id, int64_t mail_id, bool read) {
    {
        // Looks up the header, changes it and moves the total under one lock, so no reader of the
        // mailboxes sees the flag and the count disagree.
        auto boxes = lock_mailboxes();
        auto it = boxes->find(character_id);
        if (it == boxes->end()) return false;
        MailHeader* h = it->second.headers.find_for_update(character_id, mail_id);
        // An unchanged flag stops here, otherwise marking the same mail twice would move the total
        // twice.
        if (!h || h->is_read == read) return false;
        h->is_read = read;
        int64_t& unread = it->second.unread_total;
        // The total is ESI's count and can be lower than the cached headers suggest, hence the
        // floor: 3 becomes 2 on reading, and 0 stays 0.
        unread = std::max<int64_t>(0, read ? unread - 1 : unread + 1);
        it->second.unread_moved_at = mail_now();
    }
    // Taken after the mailbox lock is let go: a reader may briefly see the
    // header changed before the change is noted.
    note_read(character_id, mail_id, read);
    return true;
}

std::vector<MailKey> keep_unread_pairs(std::vector<MailKey> pairs) {
    // One lock covers all the pairs, so they are judged against the same state of the mailboxes.
    auto boxes = lock_mailboxes();
    std::erase_if(pairs, [&](const MailKey& k) {
        auto it = boxes->find(k.character_id);
        if (it == boxes->end()) return true;
        const MailHeader* h = it->second.headers.find(k.character_id, k.mail_id);
        return !h || h->is_read;
    });
    return pairs;
}

MailLabelLookup find_label_for_mail(int64_t character_id, std::string_view label_name, int64_t mail_id) {
    MailLabelLookup out;
    // Label and mail are read under one lock, and independently of each other: the label id can be
    // found though the mail isn't cached, and the other way round.
    auto boxes = lock_mailboxes();
    auto it = boxes->find(character_id);
    if (it == boxes->end()) return out;
    for (const MailLabel& l : it->second.labels)
        if (l.name == label_name) {
            out.label_id = l.label_id;
            break;
        }
    if (const MailHeader* h = it->second.headers.find(character_id, mail_id)) {
        out.mail_cached = true;
        out.labels = h->labels;
    }
    return out;
}

void merge_older_page(int64_t character_id, std::vector<MailHeader> page) {
    auto boxes = lock_mailboxes();
    MailList& headers = (*boxes)[character_id].headers;
    upsert_mail_headers(headers, std::move(page));
    // Has to follow the upsert: the page may still carry old flags or a mail the user deleted. The
    // mailbox lock is still held, so readers never see the page without the user's changes.
    apply_pending_changes(headers);
}

void set_cached_read(int64_t character_id, int64_t mail_id, bool read) {
    with_cached_header(character_id, mail_id, [&](MailHeader& h) { h.is_read = read; });
}

void remove_cached_mail(int64_t character_id, int64_t mail_id) {
    auto boxes = lock_mailboxes();
    if (auto it = boxes->find(character_id); it != boxes->end()) it->second.headers.erase(character_id, mail_id);
}

void set_cached_labels(int64_t character_id, int64_t mail_id, std::vector<int64_t> labels) {
    with_cached_header(character_id, mail_id, [&](MailHeader& h) { h.labels = std::move(labels); });
}

void finish_older_load(int64_t character_id, std::optional<std::string> error) {
    auto boxes = lock_mailboxes();
    PilotMailbox& box = (*boxes)[character_id];
    // Cleared on success and failure alike, or the mailbox would go on showing a loader at work.
    box.older_busy = false;
    if (!error) {
        box.older_done = true;
        box.older_failed_at = 0;
        return;
    }
    // Logged before the text is moved into the mailbox on the next line.
    core::log_warn(kMailLogTarget, "mail: loading older mail for {} failed: {}", character_id, *error);
    box.error = std::move(*error);
    box.older_failed_at = mail_now();
}

void request_mail_refresh(int64_t character_id) {
    auto boxes = lock_mailboxes();
    // A pilot without a mailbox needs nothing: a new one starts with synced_at 0 anyway.
    if (auto it = boxes->find(character_id); it != boxes->end()) it->second.synced_at = 0;
}

void request_all_mail_refresh() {
    auto boxes = lock_mailboxes();
    for (auto& [id, box] : *boxes) box.synced_at = 0;
}

// The temporary handle lives to the end of the statement, so the erase runs under the lock.
void forget_pilot_mail_state(int64_t character_id) { lock_mailboxes()->erase(character_id); }

void install_mail_state_removal() {
    (void)set_pilot_removal_step(PilotRemovalStep::Mail,
                                 [](int64_t character_id, std::string_view) { forget_pilot_mail_state(character_id); });
}

// ---------------------------------------------------------------- pending changes

void note_read(int64_t character_id, int64_t mail_id, bool read) {
    note(character_id, mail_id, [&](PendingChange& c) { c.read = read; });
}

void note_deleted(int64_t character_id, int64_t mail_id) {
    note(character_id, mail_id, [](PendingChange& c) { c.deleted = true; });
}

void note_labels(int64_t character_id, int64_t mail_id, std::vector<int64_t> labels) {
    // Replaces the list noted before instead of adding to it: after adding label 5 and then label
    // 8, the second call must pass both.
    note(character_id, mail_id, [&](PendingChange& c) { c.labels = std::move(labels); });
}

void apply_pending_changes(MailList& headers) {
    auto& s = store();
    std::scoped_lock lock(s.pending_lock);
    const double now = mail_now();
    // Lapsed entries go first so that they can't touch this list: noted at 1000, a change still
    // applies at 1899 and is dropped at 1900.
    std::erase_if(s.pending, [&](const auto& entry) { return now - entry.second.at >= kPendingChangeSeconds; });
    // The changes are few beside the headers: each is looked up by its key.
    for (const auto& [key, change] : s.pending) {
        // A deletion outweighs whatever else was noted for the mail.
        if (change.deleted) {
            headers.erase(key.character_id, key.mail_id);
            continue;
        }
        MailHeader* h = headers.find_for_update(key.character_id, key.mail_id);
        // The entry stays although this list lacks the mail: it may belong to another pilot, or
        // come with a later page.
        if (!h) continue;
        if (change.read) h->is_read = *change.read;
        // Copied, not moved, because the same entry is applied again to later lists.
        if (change.labels) h->labels = *change.labels;
    }
}

// ---------------------------------------------------------------- names

std::string mail_sender_name(int64_t id) {
    auto& s = store();
    std::scoped_lock lock(s.names_lock);
    auto it = s.names.find(id);
    // An empty name marks an id that was asked about without result, so it is shown like an id
    // never seen.
    if (it == s.names.end() || it->second.empty()) return std::string(kUnknownSenderText);
    return it->second;
}

void merge_mail_names(const std::unordered_map<int64_t, std::string>& names) {
    auto& s = store();
    std::scoped_lock lock(s.names_lock);
    // Overwriting lets a name found later, such as by the look-up for a new mail, replace an empty
    // one.
    for (const auto& [id, name] : names) s.names.insert_or_assign(id, name);
}

void resolve_mail_names(std::span<const MailHeader> headers, const std::unordered_set<int64_t>& skip) {
    std::vector<int64_t> ids;
    for (const MailHeader& h : headers) {
        ids.push_back(h.from);
        for (const domain::MailRecipient& r : h.recipients)
            if (r.recipient_type != domain::RecipientKind::MailingList) ids.push_back(r.recipient_id);
    }
    {
        auto& s = store();
        std::scoped_lock lock(s.names_lock);
        // Ids held with an empty name count as known too, which keeps them from being asked again.
        // The lock ends with this block, before the request to ESI.
        std::erase_if(ids, [&](int64_t id) { return id < 1 || s.names.contains(id) || skip.contains(id); });
    }
    // std::unique drops only equal neighbours, so the sort must come first: 7, 3, 7 becomes 3, 7,
    // 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) return;

    auto client = core::esi_client_public();
    // Nothing is stored on this path, so the ids are asked for again at the next call.
    if (!client) return;
    NameTable named = resolve_type_names(*client, ids);
    for (int64_t id : ids) named.try_emplace(id);   // unnamed: never asked about again
    merge_mail_names(named);
}

// ---------------------------------------------------------------- read-ahead

bool begin_reading_ahead(int64_t character_id) {
    auto& s = store();
    std::scoped_lock lock(s.ahead_lock);
    // Test and mark are one step under the lock, so of two workers starting together just one gets
    // true. That one must call end_reading_ahead, or the pilot stays marked.
    return s.ahead.insert(character_id).second;
}

void end_reading_ahead(int64_t character_id) {
    auto& s = store();
    std::scoped_lock lock(s.ahead_lock);
    s.ahead.erase(character_id);
}

// ---------------------------------------------------------------- the bulk change

std::string mail_change_description(const MailChange& change) {
    struct Text {
        std::string operator()(const MailChange::SetRead& c) const { return c.read ? "Marking read" : "Marking unread"; }
        std::string operator()(const MailChange::Delete&) const { return "Deleting"; }
        std::string operator()(const MailChange::AddLabel& c) const { return fmt::format("Labelling \"{}\"", c.name); }
    };
    // std::visit needs an overload for each alternative, so a new kind of change doesn't compile
    // until it has its text here.
    return std::visit(Text{}, change.which);
}

Locked<std::optional<MailChangeJob>> lock_mail_change_job() {
    auto& s = store();
    return Locked<std::optional<MailChangeJob>>(s.job_lock, s.job);
}

void reset_mail_store_for_tests() {
    // Each lock is released before the next is taken, so the nesting order of the locks doesn't
    // matter here.
    auto& s = store();
    {
        std::scoped_lock lock(s.job_lock);
        s.job.reset();
    }
    {
        std::scoped_lock lock(s.boxes_lock);
        s.boxes.clear();
    }
    {
        std::scoped_lock lock(s.pending_lock);
        s.pending.clear();
    }
    {
        std::scoped_lock lock(s.names_lock);
        s.names.clear();
    }
    std::scoped_lock lock(s.ahead_lock);
    s.ahead.clear();
}

}  // namespace vantrel::app
