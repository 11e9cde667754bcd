#include "app/mail/mail_sync.hpp"

#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Runs `f` when it goes out of scope, also when the work in between throws.
template <class F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() {
        if (armed_) f_();
    }
    void dismiss() { armed_ = false; }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
    bool armed_ = true;
};

// A worker's body: whatever it throws is logged here and goes no further.
void contained(std::string_view what, const std::function<void()>& work) {
    run_contained_as(kMailLogTarget, fmt::format("mail: {}", what), work);
}

size_t element_count(const json::value& reply) { return reply.is_array() ? reply.get_array().size() : 0; }

// What one refresh pass read from ESI.
struct NewestMail {
    std::vector<MailHeader> headers;
    // The page's elements as ESI sent them: one that doesn't read as a header
    // must not make a full page look like the last one.
    size_t page_size = 0;
    std::vector<MailLabel> labels;
    std::vector<MailingList> lists;
    int64_t unread_total = 0;
    double labels_made_at = 0;   // when ESI counted that total (esi_reply_made_at)
};

std::expected<NewestMail, std::string> read_newest_mail(int64_t character_id) {
    auto client = core::esi_client_for_character(character_id);
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    const std::string route = mail_route(character_id);
    auto page = core::esi_get(*client, route);
    if (!page) return std::unexpected(core::esi_error_text(page.error()));
    auto labels = core::esi_fetch(*client, route + "/labels");
    if (!labels) return std::unexpected(core::esi_error_text(labels.error()));
    auto lists = core::esi_get(*client, route + "/lists");

    NewestMail out;
    out.headers = domain::read_mail_headers(character_id, *page);
    out.page_size = element_count(*page);
    if (const json::value* l = json_member(labels->json, "labels"); l && l->is_array())
        out.labels = domain::read_mail_labels(l->get_array());
    out.unread_total = json_i64_or_zero(labels->json, "total_unread_count");
    out.labels_made_at = core::esi_reply_made_at(*labels);
    // The lists are the least of the three: without them the pilot simply has none.
    if (lists && lists->is_array()) out.lists = domain::read_mailing_lists(lists->get_array());
    return out;
}

void start_read_ahead(int64_t character_id) {
    if (!begin_reading_ahead(character_id)) return;
    std::vector<int64_t> ids;
    {
        auto boxes = lock_mailboxes();
        if (auto it = boxes->find(character_id); it != boxes->end()) {
            const auto& headers = it->second.headers.headers();
            const size_t n = std::min(headers.size(), kMailPageSize);
            ids.reserve(n);
            for (size_t i = 0; i < n; ++i) ids.push_back(headers[i].mail_id);
        }
    }
    const bool started = spawn_detached("mail read-ahead", [character_id, ids = std::move(ids)]() mutable {
        contained("reading ahead", [&] { read_ahead_mail(character_id, std::move(ids)); });
    });
    if (!started) end_reading_ahead(character_id);
}

json::value read_flag_body(bool read) { return json::object{{"read", read}}; }

json::value labels_body(const std::vector<int64_t>& labels) {
    json::array ids;
    for (int64_t id : labels) ids.emplace_back(id);
    return json::object{{"labels", std::move(ids)}};
}

// One item of a bulk change; the failure's text when it failed.
std::optional<std::string> change_one(const core::EsiClient& client, const MailKey& item, const MailChange& change) {
    const std::string route = mail_item_route(item.character_id, item.mail_id);
    if (const auto* set = std::get_if<MailChange::SetRead>(&change.which)) {
        auto done = core::esi_put_json(client, route, read_flag_body(set->read));
        if (!done) return core::esi_error_text(done.error());
        // The unread total moves with the header, so the page counts what the
        // list shows until the refresh after the change brings ESI's own count.
        if (!mark_read_locally(item.character_id, item.mail_id, set->read))
            note_read(item.character_id, item.mail_id, set->read);
        return std::nullopt;
    }
    if (std::holds_alternative<MailChange::Delete>(change.which)) {
        auto done = core::esi_delete(client, route);
        if (!done) return core::esi_error_text(done.error());
        note_deleted(item.character_id, item.mail_id);
        // An unread mail takes its part of the unread total with it.
        (void)mark_read_locally(item.character_id, item.mail_id, true);
        remove_cached_mail(item.character_id, item.mail_id);
        return std::nullopt;
    }
    const auto& add = std::get<MailChange::AddLabel>(change.which);
    MailLabelLookup found = find_label_for_mail(item.character_id, add.name, item.mail_id);
    if (!found.label_id) return fmt::format("{} has no label \"{}\"", mail_sender_name(item.character_id), add.name);
    std::vector<int64_t> labels = std::move(found.labels);
    if (!found.mail_cached) {
        // The PUT replaces the whole label list, so a mail the store doesn't
        // hold is read first: sending the new label alone would strip the rest.
        auto mail = core::esi_get(client, route);
        if (!mail) return core::esi_error_text(mail.error());
        labels = domain::read_mail_label_ids(json_member(*mail, "labels"));
    }
    if (std::find(labels.begin(), labels.end(), *found.label_id) != labels.end()) return std::nullopt;
    labels.push_back(*found.label_id);
    auto done = core::esi_put_json(client, route, labels_body(labels));
    if (!done) return core::esi_error_text(done.error());
    note_labels(item.character_id, item.mail_id, labels);
    set_cached_labels(item.character_id, item.mail_id, std::move(labels));
    return std::nullopt;
}

void end_change_job() {
    auto job = lock_mail_change_job();
    if (*job) {
        (*job)->running = false;
        (*job)->finished_at = mail_now();
    }
    // Under the job lock, so the next mail view reloads every pilot and ESI's
    // own unread counts replace the local ones.
    request_all_mail_refresh();
}

}  // namespace

std::string mail_route(int64_t character_id) { return fmt::format("/characters/{}/mail", character_id); }

std::string mail_item_route(int64_t character_id, int64_t mail_id) {
    return fmt::format("/characters/{}/mail/{}", character_id, mail_id);
}

std::expected<core::EsiClient, std::string> esi_client_for(int64_t character_id) {
    auto client = core::esi_client_for_character(character_id);
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    return std::move(*client);
}

// ---------------------------------------------------------------- the refresh pass

void sync_mail(const MailPilot& pilot) {
    if (!pilot.can_read) return;
    const int64_t id = pilot.character_id;
    {
        auto boxes = lock_mailboxes();
        auto it = boxes->find(id);
        if (it != boxes->end() && mail_now() - it->second.synced_at < kMailRefreshSeconds && !core::track_is_active())
            return;
    }

    auto newest = read_newest_mail(id);
    if (!newest) {
        core::log_warn(kMailLogTarget, "mail: refresh {} failed: {}", id, newest.error());
        auto boxes = lock_mailboxes();
        PilotMailbox& box = (*boxes)[id];
        box.error = newest.error();
        box.synced_at = mail_now();
        return;
    }

    std::unordered_map<int64_t, std::string> list_names;
    std::unordered_set<int64_t> list_ids;
    for (const MailingList& l : newest->lists) {
        list_names.insert_or_assign(l.mailing_list_id, l.name);
        list_ids.insert(l.mailing_list_id);
    }
    merge_mail_names(list_names);
    resolve_mail_names(newest->headers, list_ids);

    {
        auto boxes = lock_mailboxes();
        PilotMailbox& box = (*boxes)[id];
        const bool short_page = newest->page_size < kMailPageSize;
        merge_mail_page(box.headers, id, std::move(newest->headers), short_page);
        apply_pending_changes(box.headers);
        box.labels = std::move(newest->labels);
        box.lists = std::move(newest->lists);
        // ESI keeps the labels for half a minute, and so does the reply memory:
        // a count made before the user's last read change would put back the
        // mails it just read. The moved count stands until ESI's shows the change,
        // unless the clock was set back past that change and can't tell.
        const double now = mail_now();
        if (newest->labels_made_at >= box.unread_moved_at || box.unread_moved_at > now)
            box.unread_total = newest->unread_total;
        box.synced_at = now;
        box.error.reset();
    }

    // Bodies are read ahead only for the background re-renders of the page
    // cache: a page the user waits for must not start a burst of requests.
    if (core::track_mode() == core::TrackMode::DemandFresh) start_read_ahead(id);
}

void sync_mail_task(const MailPilot& pilot, core::TrackContext context) {
    core::TrackScope scope(std::move(context));
    contained("refresh", [&] { sync_mail(pilot); });
}

// ---------------------------------------------------------------- workers

void read_ahead_mail(int64_t character_id, std::vector<int64_t> mail_ids) {
    OnExit done([character_id] { end_reading_ahead(character_id); });
    auto client = esi_client_for(character_id);
    if (!client) return;
    for (size_t i = 0; i < mail_ids.size(); ++i) {
        const std::string route = mail_item_route(character_id, mail_ids[i]);
        if (core::esi_has_stored_reply(*client, route)) continue;
        auto body = core::esi_get_prefer_stored(*client, route);
        if (!body) {
            core::log_info(kMailLogTarget, "mail: reading ahead stopped: {}", core::esi_error_text(body.error()));
            return;
        }
        if (i + 1 < mail_ids.size()) core::esi_sleep(kReadAheadPauseSeconds);
    }
}

void send_read_flags(std::vector<MailKey> pairs) {
    for (const MailKey& pair : pairs) {
        std::optional<std::string> failure;
        auto client = esi_client_for(pair.character_id);
        if (!client) {
            failure = client.error();
        } else if (auto done = core::esi_put_json(*client, mail_item_route(pair.character_id, pair.mail_id),
                                                   read_flag_body(true));
                   !done) {
            failure = core::esi_error_text(done.error());
        }
        if (!failure) continue;
        core::log_warn(kMailLogTarget, "mail: couldn't mark {} read for {}: {}", pair.mail_id, pair.character_id,
                       *failure);
        (void)mark_read_locally(pair.character_id, pair.mail_id, false);
    }
}

void load_older_mail(int64_t character_id) {
    // Should the body throw, the mailbox must not stay "loading" for good.
    OnExit idle([character_id] {
        auto boxes = lock_mailboxes();
        if (auto it = boxes->find(character_id); it != boxes->end()) it->second.older_busy = false;
    });
    auto finish = [&](std::optional<std::string> error) {
        idle.dismiss();
        finish_older_load(character_id, std::move(error));
    };

    auto client = esi_client_for(character_id);
    if (!client) return finish(client.error());
    const std::string route = mail_route(character_id);
    std::optional<int64_t> previous_smallest;
    for (size_t request = 0; request < kOlderMailRequests; ++request) {
        core::QueryPairs query;
        if (previous_smallest) query.emplace_back("last_mail_id", std::to_string(*previous_smallest));
        auto reply = core::esi_get(*client, route, query);
        if (!reply) return finish(core::esi_error_text(reply.error()));
        std::vector<MailHeader> headers = domain::read_mail_headers(character_id, *reply);
        const size_t page_size = element_count(*reply);
        std::optional<int64_t> smallest;
        for (const MailHeader& h : headers) smallest = std::min(smallest.value_or(h.mail_id), h.mail_id);
        resolve_mail_names(headers, {});
        merge_older_page(character_id, std::move(headers));
        // A page with nothing to go on from (no header read) ends the load too.
        const bool repeated = previous_smallest && smallest == previous_smallest;
        if (page_size < kMailPageSize || !smallest || repeated) break;
        previous_smallest = smallest;
    }
    finish(std::nullopt);
}

void apply_mail_change(std::vector<MailKey> items, MailChange change) {
    OnExit ended([] { end_change_job(); });
    const std::string description = mail_change_description(change);
    std::unordered_map<int64_t, core::EsiClient> clients;
    for (const MailKey& item : items) {
        std::optional<std::string> failure;
        auto known = clients.find(item.character_id);
        if (known == clients.end()) {
            auto client = esi_client_for(item.character_id);
            if (client) known = clients.emplace(item.character_id, std::move(*client)).first;
            else failure = client.error();   // the pilot's next item tries again
        }
        if (known != clients.end()) failure = change_one(known->second, item, change);

        auto job = lock_mail_change_job();
        if (!*job) continue;
        ++(*job)->done;
        if (failure) {
            core::log_warn(kMailLogTarget, "mail: {} {} failed: {}", description, item.mail_id, *failure);
            ++(*job)->failed;
            (*job)->last_error = std::move(*failure);
        }
    }
}

// ---------------------------------------------------------------- starting workers

bool start_older_mail_load(const MailPilot& pilot) {
    if (!pilot.can_read) return true;
    const int64_t id = pilot.character_id;
    {
        auto boxes = lock_mailboxes();
        PilotMailbox& box = (*boxes)[id];
        if (box.older_done || box.older_busy || mail_now() - box.older_failed_at < kOlderMailRetrySeconds) return true;
        box.older_busy = true;
    }
    const bool started =
        spawn_detached("older mail", [id] { contained("loading older mail", [id] { load_older_mail(id); }); });
    if (!started) {
        auto boxes = lock_mailboxes();
        (*boxes)[id].older_busy = false;
    }
    return started;
}

bool start_send_read_flags(std::vector<MailKey> pairs) {
    return spawn_detached("mail read flags", [pairs = std::move(pairs)]() mutable {
        contained("telling EVE what was read", [&] { send_read_flags(std::move(pairs)); });
    });
}

bool start_apply_mail_change(std::vector<MailKey> items, MailChange change) {
    const bool started =
        spawn_detached("mail change", [items = std::move(items), change = std::move(change)]() mutable {
            contained("the mail change", [&] { apply_mail_change(std::move(items), std::move(change)); });
        });
    if (!started) end_change_job();
    return started;
}

}  // namespace vantrel::app
