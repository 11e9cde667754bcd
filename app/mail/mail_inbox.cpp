/*
 * Reads cached and single mails and renders the mail page's list and reader.
 * render_mail_list_and_reader copies headers, labels and lists out of the locked mailboxes, then
 * builds the folder links, the filtered rows and the reader from those copies. Copies of one mail
 * held by several pilots are grouped by mail id into one row, whose comma-joined keys serve as
 * both its checkbox value and its `open` link. Groups, spans and contexts point into the copied
 * headers, so that vector has to stay unchanged while they are in use. One MailNames object is
 * shared through the page to avoid repeated name lookups.
 */
#include "app/mail/mail_inbox.hpp"

#include "app/mail/mail_sync.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/workers.hpp"
#include "base/encoding.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "domain/mail/mail_list.hpp"
#include "domain/mail/mail_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace vantrel::app {

namespace json = boost::json;
using domain::MailKind;

namespace {

constexpr std::string_view kPickMailText = "Pick a mail to read it.";
constexpr std::string_view kOpenFailedText = "Couldn't open that mail: ";
constexpr std::string_view kPlainNamesNote = "Links in EVE mail (items, systems, fittings) show as plain names here.";

// Pilot first, then mail, as in "12:345". parse_mail_key reads this form back, so the two have to
// change together.
std::string key_text(const MailKey& key) { return fmt::format("{}:{}", key.character_id, key.mail_id); }

std::string keys_text(std::span<const MailKey> keys) {
    std::string out;
    for (const MailKey& k : keys) {
        if (!out.empty()) out += ',';
        out += key_text(k);
    }
    return out;
}

bool has_label(const MailHeader& h, int64_t label) {
    return std::find(h.labels.begin(), h.labels.end(), label) != h.labels.end();
}

// label_folder_matches over many headers: a label folder's ids are found once
// per pilot rather than once per header.
class FolderTest {
public:
    // For a folder that is not a label the id map stays empty, and the call below passes an empty
    // span on. The map is per pilot, so a header is tested against the ids its own pilot's labels
    // gave for the name.
    FolderTest(const MailFolder& folder, const domain::PilotLabels& labels) : folder_(folder) {
        const auto* label = std::get_if<MailFolder::Label>(&folder.which);
        if (!label) return;
        for (const auto& [pilot, list] : labels) ids_[pilot] = domain::label_folder_ids(list, label->name);
    }
    bool operator()(const MailHeader& h) const {
        auto it = ids_.find(h.character_id);
        return domain::folder_matches(h, folder_, it == ids_.end() ? std::span<const int64_t>() : it->second);
    }

private:
    // Held by reference: the folder has to outlive the test. A temporary folder passed to
    // render_mail_folder_link lasts until that call returns, which is long enough.
    const MailFolder& folder_;
    std::unordered_map<int64_t, std::vector<int64_t>> ids_;
};

struct ListedMailboxes {
    domain::PilotLabels labels;
    std::vector<MailingList> lists;   // pilot order, each id once
};

// Copies under a single lock so that the rendering can go on without it. Pilots with no mailbox
// are skipped, and a list shared by several pilots keeps the entry of the first one.
ListedMailboxes copy_labels_and_lists(std::span<const MailPilot> pilots) {
    ListedMailboxes out;
    std::unordered_set<int64_t> seen;
    auto boxes = lock_mailboxes();
    for (const MailPilot& p : pilots) {
        auto it = boxes->find(p.character_id);
        if (it == boxes->end()) continue;
        out.labels[p.character_id] = it->second.labels;
        for (const MailingList& l : it->second.lists)
            if (seen.insert(l.mailing_list_id).second) out.lists.push_back(l);
    }
    return out;
}

std::string older_mail_line(std::span<const MailPilot> pilots, const std::string& pilot, const std::string& folder) {
    auto loading = [](int64_t id) {
        auto boxes = lock_mailboxes();
        auto it = boxes->find(id);
        return it != boxes->end() && it->second.older_busy;
    };
    auto done = [](int64_t id) {
        auto boxes = lock_mailboxes();
        auto it = boxes->find(id);
        return it != boxes->end() && it->second.older_done;
    };
    // Loading is tested before done, so one busy pilot shows the loading line even if the others
    // have finished. With no pilots, any_of is false and all_of is true, and the line is empty.
    if (std::any_of(pilots.begin(), pilots.end(), [&](const MailPilot& p) { return loading(p.character_id); }))
        return "<p class=\"muted small\">Loading older mail…</p>";
    if (std::all_of(pilots.begin(), pilots.end(), [&](const MailPilot& p) { return done(p.character_id); })) return {};
    // render_mail_list_and_reader looks for this older=1 and starts the loads.
    return fmt::format("<p class=\"muted small\">Showing the newest 50 per pilot. <a href=\"{}\">Load older mail</a></p>",
                       html_escape(mail_href({{"pilot", pilot}, {"folder", folder}, {"older", "1"}})));
}

// No default case, so compilers can warn when a new kind is added without a chip. Personal mail
// gets none.
std::string_view kind_chip(MailKind kind) {
    switch (kind) {
        case MailKind::Corp: return " <span class=\"chip\">Corp</span>";
        case MailKind::Alliance: return " <span class=\"chip\">Alliance</span>";
        case MailKind::List: return " <span class=\"chip\">List</span>";
        case MailKind::Personal: break;
    }
    return {};
}

std::string reader_html(const QueryMap& query, const std::string& pilot, MailNames& names) {
    // `open` holds the keys of all copies in the row. Just the first is fetched for display, while
    // the hidden `m` field carries the whole list, so Mark unread and Delete reach the copies of
    // all those pilots.
    const std::vector<MailKey> keys = parse_mail_key_list(query_text(query, "open"));
    if (keys.empty()) return fmt::format("<p class=\"muted\">{}</p>", kPickMailText);
    const MailKey& first = keys.front();
    auto mail = open_mail(first.character_id, first.mail_id);
    if (!mail) return fmt::format("<p class=\"bad\">{}{}</p>", kOpenFailedText, html_escape(mail.error()));

    std::string to;
    for (const domain::MailRecipient& r : mail->recipients) {
        if (!to.empty()) to += ", ";
        to += names(r.recipient_id);
    }
    const std::string where = keys.size() == 1 ? fmt::format("{}'s mail", names(first.character_id))
                                               : fmt::format("{} pilots' mail", keys.size());
    // Escaping comes first, or the inserted tags would be escaped as well. The search resumes 4
    // characters on, the length of "<br>": in "a\nb" the break at 1 becomes "<br>" and the next
    // search starts at 5, on the "b".
    std::string body = html_escape(mail->body_text);
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 4)) body.replace(at, 1, "<br>");

    const std::string opened = key_text(first);
    return fmt::format(
        "<h3>{}</h3><div class=\"meta\">From <b>{}</b> to {} · {} · in {}</div><div class=\"mail-body\">{}</div>"
        "<form class=\"acts\" method=\"post\" action=\"/mail/bulk\"><input type=\"hidden\" name=\"m\" value=\"{}\">"
        "<input type=\"hidden\" name=\"back\" value=\"{}\"><a class=\"btn sm primary\" href=\"{}\">Reply</a>"
        "<a class=\"btn sm\" href=\"{}\">Reply all</a><a class=\"btn sm\" href=\"{}\">Forward</a>"
        "<button class=\"btn sm\" name=\"action\" value=\"unread\">Mark unread</button>"
        "<button class=\"btn sm\" name=\"action\" value=\"delete\" onclick=\"return mailSure(this)\">Delete</button>"
        "</form><p class=\"note\">{}</p>",
        html_escape(mail->subject.empty() ? std::string_view("(no subject)") : std::string_view(mail->subject)),
        html_escape(names(mail->from)), html_escape(to), html_escape(mail->when), html_escape(where), body,
        html_escape(keys_text(keys)), html_escape(mail_href({{"pilot", pilot}})),
        html_escape(mail_compose_link(pilot, "reply", opened)),
        html_escape(mail_href({{"tab", "compose"}, {"pilot", pilot}, {"reply", opened}, {"all", "1"}})),
        html_escape(mail_compose_link(pilot, "fwd", opened)), kPlainNamesNote);
}

}  // namespace

// ---------------------------------------------------------------- keys

std::optional<MailKey> parse_mail_key(std::string_view piece) {
    // Cut at the first colon; "12:345" gives pilot 12 and mail 345, while "12" has no colon and
    // gives nothing.
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto pilot = parse_form_int(piece.substr(0, colon));
    auto mail = parse_form_int(piece.substr(colon + 1));
    if (!pilot || !mail) return std::nullopt;
    return MailKey{*pilot, *mail};
}

std::vector<MailKey> parse_mail_key_list(std::string_view text) {
    std::vector<MailKey> out;
    while (true) {
        // For the last piece the comma is npos, and substr then takes all that is left.
        // "1:9,x,2:9" yields two keys, as "x" does not read.
        const size_t comma = text.find(',');
        if (auto key = parse_mail_key(text.substr(0, comma))) out.push_back(*key);
        // Must come before the cut below: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

// ---------------------------------------------------------------- reading

std::expected<OpenedMail, std::string> open_mail(int64_t character_id, int64_t mail_id) {
    auto client = esi_client_for(character_id);
    if (!client) return std::unexpected(std::move(client.error()));
    // Prefers a stored reply; a failure comes back as text for the reader to show.
    auto reply = core::esi_get_prefer_stored(*client, mail_item_route(character_id, mail_id));
    if (!reply) return std::unexpected(core::esi_error_text(reply.error()));

    OpenedMail mail;
    mail.character_id = character_id;
    mail.mail_id = mail_id;
    mail.recipients = domain::read_mail_recipients(json_member(*reply, "recipients"));
    mail.from = json_i64_or_zero(*reply, "from");

    // resolve_mail_names works on headers, so a header with just the sender and recipients is made
    // up for this one mail. Mailing-list ids are passed separately to tell them from the other
    // recipients. This runs before the reader asks MailNames for these ids.
    MailHeader named;
    named.character_id = character_id;
    named.mail_id = mail_id;
    named.from = mail.from;
    named.recipients = mail.recipients;
    std::unordered_set<int64_t> lists;
    for (const domain::MailRecipient& r : mail.recipients)
        if (r.recipient_type == domain::RecipientKind::MailingList) lists.insert(r.recipient_id);
    resolve_mail_names(std::span<const MailHeader>(&named, 1), lists);

    mail.subject = json_string_or_empty(*reply, "subject");
    // The sample below becomes "2024-05-01 18:04 EVE": characters 0 to 9, then 11 to 15. The size
    // test guarantees both cuts; a shorter or empty text is shown as it came.
    const std::string timestamp = json_string_or_empty(*reply, "timestamp");
    // ESI's timestamps are ASCII ("2024-05-01T18:04:00Z"): the cuts fall on characters.
    mail.when = timestamp.size() > 15 ? timestamp.substr(0, 10) + " " + timestamp.substr(11, 5) + " EVE" : timestamp;
    mail.body_text = domain::mail_body_to_text(json_string_or_empty(*reply, "body"));
    mail.labels = domain::read_mail_label_ids(json_member(*reply, "labels"));
    return mail;
}

std::vector<MailHeader> collect_pilot_mail(std::span<const MailPilot> pilots) {
    // A set, so a pilot given twice does not have their mail merged in twice.
    std::unordered_set<int64_t> ids;
    for (const MailPilot& p : pilots) ids.insert(p.character_id);
    std::vector<MailHeader> out;
    {
        // Held across both loops, so the total counted for the reserve is still right when the
        // headers are copied.
        auto boxes = lock_mailboxes();
        size_t total = 0;
        for (int64_t id : ids)
            if (auto it = boxes->find(id); it != boxes->end()) total += it->second.headers.size();
        out.reserve(total);
        // Each mailbox is already in the mail list's order, which is total
        // (ties go by pilot): merging the runs gives what sorting would.
        for (int64_t id : ids)
            if (auto it = boxes->find(id); it != boxes->end()) {
                // An offset rather than an iterator, since the insert invalidates the old end.
                // With 3 headers merged and a run of 2 added, the middle is 3 and the ranges 0 to
                // 2 and 3 to 4 are merged.
                const auto middle = static_cast<std::ptrdiff_t>(out.size());
                out.insert(out.end(), it->second.headers.headers().begin(), it->second.headers.headers().end());
                std::inplace_merge(out.begin(), out.begin() + middle, out.end(), domain::mail_header_before);
            }
    }
    return out;
}

// Groups come out in the order their mails are first seen and hold pointers to the caller's
// headers. With keep 2, mail ids 7, 8, 7, 9 give a total of 3 and the groups {7, 7} and {8}.
MailGroups group_mail_copies(std::span<const MailHeader* const> headers, size_t keep) {
    constexpr size_t kCounted = SIZE_MAX;   // a mail past `keep`: counted, not kept
    MailGroups out;
    std::unordered_map<int64_t, size_t> slot;
    // Bounded by the rows kept, so a large mailbox shown as a few rows does not reserve a slot per
    // header up front; the map still grows if needed.
    slot.reserve(std::min(headers.size(), keep * 2 + 16));
    for (const MailHeader* h : headers) {
        auto [it, fresh] = slot.try_emplace(h->mail_id, kCounted);
        if (fresh) {
            ++out.total;
            if (out.groups.size() < keep) {
                it->second = out.groups.size();
                out.groups.emplace_back();
            }
        }
        // Runs for later copies too: a kept mail goes on gathering copies after the limit is
        // reached.
        if (it->second != kCounted) out.groups[it->second].push_back(h);
    }
    return out;
}

std::string mail_group_keys(const MailGroup& copies) {
    std::string out;
    for (const MailHeader* h : copies) {
        if (!out.empty()) out += ',';
        out += key_text({h->character_id, h->mail_id});
    }
    return out;
}

// A name is looked up once per id and then kept for the life of the object, so a whole page shows
// the same name for an id.
const std::string& MailNames::operator()(int64_t id) {
    auto it = known_.find(id);
    if (it == known_.end()) it = known_.emplace(id, mail_sender_name(id)).first;
    return it->second;
}

// ---------------------------------------------------------------- links

std::string mail_href(const MailHrefPairs& pairs) {
    // Empty values are dropped, so callers can pass optional fields unchecked; with none left the
    // link is plain "/mail". The result is URL-encoded but not HTML-escaped, which is why callers
    // escape it before placing it in an attribute.
    MailHrefPairs kept;
    for (const auto& [name, value] : pairs)
        if (!value.empty()) kept.emplace_back(name, value);
    if (kept.empty()) return "/mail";
    return "/mail?" + form_urlencode(kept);
}

std::string mail_compose_link(std::string_view pilot, std::string_view name, std::string_view key) {
    return mail_href({{"tab", "compose"}, {"pilot", std::string(pilot)}, {std::string(name), std::string(key)}});
}

// Numbers the mails from 0 in order of first sight. Ids 7, 8, 7 give `of` = 0, 1, 0 and a count of
// 2, so per-mail state can sit in a flat array instead of a map. `of` runs parallel to the
// headers.
MailIdGroups number_mail_ids(std::span<const MailHeader> headers) {
    MailIdGroups out;
    out.of.reserve(headers.size());
    std::unordered_map<int64_t, uint32_t> number;
    number.reserve(headers.size());
    for (const MailHeader& h : headers) {
        auto [it, fresh] = number.try_emplace(h.mail_id, uint32_t(out.count));
        if (fresh) ++out.count;
        out.of.push_back(it->second);
    }
    return out;
}

std::string render_mail_folder_link(const MailFolder& folder, std::string_view label, const MailFolderContext& context) {
    // Static so that the choice below binds to an existing object by reference and copies no
    // labels.
    static const domain::PilotLabels kNoLabels;
    const FolderTest in_folder(folder, context.labels ? *context.labels : kNoLabels);
    // Holds the numbering alive when the context brings none. The full page passes one in, so it
    // is not recomputed for each folder link.
    std::optional<MailIdGroups> own;
    if (!context.groups) own = number_mail_ids(context.headers);
    const MailIdGroups& groups = context.groups ? *context.groups : *own;
    // Per mail: 1 once a copy is in the folder, 2 once such a copy is unread.
    constexpr uint8_t kIn = 1, kUnread = 2;
    std::vector<uint8_t> seen(groups.count, 0);
    size_t count = 0, unread = 0;
    for (size_t i = 0; i < context.headers.size(); ++i) {
        const MailHeader& h = context.headers[i];
        if (!in_folder(h)) continue;
        uint8_t& s = seen[groups.of[i]];
        // The bits keep copies from counting twice: a read copy followed by an unread one adds 1
        // to the count and then 1 to unread, and a third copy adds nothing.
        if (!(s & kIn)) ++count;
        if (!h.is_read && !(s & kUnread)) ++unread;
        s |= kIn | (h.is_read ? 0 : kUnread);
    }
    // The count always counts the folder's mails, so marking them read leaves
    // it standing; the unread number goes beside it while there is one.
    const std::string unread_part = unread > 0 ? fmt::format("<span class=\"u\">{}</span> / ", unread) : std::string();
    const std::string number = fmt::format("<span>{}<span class=\"n\">{}</span></span>", unread_part, count);
    return fmt::format("<a class=\"{}\" href=\"{}\">{} {}</a>", folder == context.current ? "on" : "",
                       html_escape(mail_href({{"pilot", context.pilot}, {"folder", domain::folder_query_value(folder)}})),
                       html_escape(label), number);
}

// ---------------------------------------------------------------- pieces

std::vector<std::string> custom_label_names(const domain::PilotLabels& labels) {
    // Ids up to kLabelAlliance are left out as built-in. Sorting brings equal names together for
    // unique, so a label several pilots have is offered once.
    std::vector<std::string> names;
    for (const auto& [pilot, list] : labels)
        for (const MailLabel& l : list)
            if (l.label_id > domain::kLabelAlliance) names.push_back(l.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string render_label_options(std::span<const std::string> names) {
    if (names.empty()) return {};
    std::string out = "<select name=\"label\"><option value=\"\">Label…</option>";
    // An option without a value attribute posts its text, so the label is sent by name rather than
    // by a pilot's own id.
    for (const std::string& n : names) out += "<option>" + html_escape(n) + "</option>";
    out += "</select><button class=\"btn sm\" name=\"action\" value=\"label\">Add label</button>";
    return out;
}

std::string render_mail_rows(std::span<const MailGroup> rows, const MailRowsContext& context, MailNames& names) {
    const double now = mail_now();
    std::string out;
    for (const MailGroup& copies : rows) {
        // Relies on groups never being empty; group_mail_copies keeps to this by adding the first
        // copy as soon as it makes a group. Sender, subject and age are taken from this copy.
        const MailHeader& first = *copies.front();
        const std::string key = mail_group_keys(copies);
        // The row looks unread as long as one pilot has not read their copy.
        const bool unread = std::any_of(copies.begin(), copies.end(), [](const MailHeader* h) { return !h->is_read; });
        // The link carries the row's full key, and the row is marked selected when `open` equals
        // that text exactly.
        const std::string href = html_escape(mail_href(
            {{"pilot", context.pilot}, {"folder", context.folder}, {"q", context.search}, {"open", key}}));

        out += fmt::format("<tr class=\"{} {}\"><td><input type=\"checkbox\" name=\"m\" value=\"{}\"></td>",
                           unread ? "unread" : "", key == context.open ? "sel" : "", html_escape(key));
        if (context.pilot_column) {
            if (copies.size() == 1) {
                out += "<td>" + html_escape(names(first.character_id)) + "</td>";
            } else {
                std::string owners;
                for (const MailHeader* h : copies) {
                    if (!owners.empty()) owners += ", ";
                    owners += names(h->character_id);
                }
                out += fmt::format("<td title=\"{}\">{} pilots</td>", html_escape(owners), copies.size());
            }
        }
        std::string sender;
        // Mail that was sent and is not also in the inbox shows its first recipient, since the
        // sender would be the pilot. Mail with both labels shows the sender as usual.
        if (has_label(first, domain::kLabelSent) && !has_label(first, domain::kLabelInbox))
            sender = "to " + (first.recipients.empty() ? std::string() : names(first.recipients.front().recipient_id));
        else
            sender = names(first.from);
        const std::string_view subject = first.subject.empty() ? std::string_view("(no subject)") : first.subject;
        out += fmt::format("<td><a href=\"{0}\">{1}</a></td><td><a href=\"{0}\">{2}</a>{3}</td><td>{4}</td></tr>", href,
                           html_escape(sender), html_escape(subject), kind_chip(domain::mail_kind(first)),
                           html_escape(domain::mail_age_text(first.timestamp, now)));
    }
    return out;
}

// ---------------------------------------------------------------- the tab

std::string render_mail_list_and_reader(std::span<const MailPilot> pilots, const QueryMap& query) {
    const std::string folder_text = query_text(query, "folder");
    const MailFolder current = domain::parse_mail_folder(folder_text);
    const std::string search = query_text(query, "q");
    // The storage behind everything below: the folder context, `entering` and the rows all refer
    // into this vector, so it must not be changed after this.
    const std::vector<MailHeader> headers = collect_pilot_mail(pilots);
    const ListedMailboxes listed = copy_labels_and_lists(pilots);
    const std::vector<std::string> label_names = custom_label_names(listed.labels);
    const std::string pilot = query_text(query, "pilot");
    MailNames names;

    const MailIdGroups groups = number_mail_ids(headers);
    const MailFolderContext context{headers, &groups, &listed.labels, current, pilot};
    std::string folders;
    const std::pair<MailFolder, std::string_view> built_in[] = {{{MailFolder::Inbox{}}, "Inbox"},
                                                                {{MailFolder::Sent{}}, "Sent"},
                                                                {{MailFolder::Corp{}}, "Corp"},
                                                                {{MailFolder::Alliance{}}, "Alliance"}};
    for (const auto& [f, text] : built_in) folders += render_mail_folder_link(f, text, context);
    if (!label_names.empty()) {
        folders += "<h4>Labels</h4>";
        for (const std::string& n : label_names) folders += render_mail_folder_link({MailFolder::Label{n}}, n, context);
    }
    if (!listed.lists.empty()) {
        folders += "<h4>Mailing lists</h4>";
        for (const MailingList& l : listed.lists)
            folders += render_mail_folder_link({MailFolder::List{l.mailing_list_id}}, l.name, context);
    }

    // The sender's name is only needed when there is a search to match it against.
    const bool searching = !trim_white_space(search).empty();
    const FolderTest in_folder(current, listed.labels);
    // Filtering comes before grouping, so a row gathers just the copies that passed the folder and
    // the search, and its checkbox acts on those alone.
    std::vector<const MailHeader*> entering;
    for (const MailHeader& h : headers)
        if (in_folder(h) && (!searching || domain::mail_matches_search(h, names(h.from), search))) entering.push_back(&h);
    const MailGroups rows = group_mail_copies(entering, kMailRowLimit);

    const std::string older_line = older_mail_line(pilots, pilot, folder_text);
    // Asks for a load for the pilots shown; one that cannot start ends the render with an
    // exception instead of a page.
    if (query_text(query, "older") == "1")
        for (const MailPilot& p : pilots)
            if (!start_older_mail_load(p)) throw WorkerStartError("couldn't start loading older mail");

    // The flag governs both the header cell and the row cells, which have to agree. The empty
    // row's colspan of 5 is the width with this column: checkbox, pilot, sender, subject and time.
    const bool pilot_column = pilots.size() > 1;
    const MailRowsContext row_context{folder_text, search, pilot, query_text(query, "open"), pilot_column};
    const std::string body = rows.groups.empty()
                                 ? std::string("<tr><td class=\"muted\" colspan=\"5\">No mail here.</td></tr>")
                                 : render_mail_rows(rows.groups, row_context, names);
    const std::string reader = reader_html(query, pilot, names);

    // The list is one form, so its buttons post the ticked `m` fields together with `action`. The
    // reader has a form of its own and therefore stands outside this one, as HTML forms cannot
    // nest. `back` keeps pilot, folder and search but leaves out the open mail.
    return fmt::format(
        "<div class=\"mail\"><div class=\"mail-box mail-folders\">{}</div>"
        "<form class=\"mail-box mail-list\" method=\"post\" action=\"/mail/bulk\">"
        "<input type=\"hidden\" name=\"back\" value=\"{}\"><div class=\"mail-bulk\">"
        "<label><input type=\"checkbox\" onchange=\"for (const c of this.form.querySelectorAll('input[name=m]')) "
        "c.checked = this.checked;\"> all shown</label>"
        "<button class=\"btn sm\" name=\"action\" value=\"read\">Mark read</button>"
        "<button class=\"btn sm\" name=\"action\" value=\"unread\">Mark unread</button>{}"
        "<button class=\"btn sm\" name=\"action\" value=\"delete\" "
        "onclick=\"return this.form.querySelector('input[name=m]:checked') ? mailSure(this) : false;\">Delete</button>"
        "</div><div class=\"scroll\"><table><thead><tr><th class=\"ck\"></th>{}<th class=\"w-from\">From</th>"
        "<th>Subject</th><th class=\"w-when\">When</th></tr></thead><tbody>{}</tbody></table></div>{}</form>"
        "<div class=\"mail-box mail-read\">{}</div></div>",
        folders, html_escape(mail_href({{"pilot", pilot}, {"folder", folder_text}, {"q", search}})),
        render_label_options(label_names), pilot_column ? "<th class=\"w-pilot\">Pilot</th>" : "", body, older_line,
        reader);
}

}  // namespace vantrel::app
