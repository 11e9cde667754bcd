/*
 * Builds the mail screen in one pass on the calling thread: pick the pilots, refresh their
 * mailboxes, mark opened mails read, then read counts, errors and the tab's content. The steps
 * share the mailboxes and the bulk change's job, each behind its own lock, which the helpers here
 * take briefly. The order matters, since the unread count and the list must be read after the
 * refresh and the local marks. A thread that can't start surfaces as WorkerStartError, which
 * replaces the page with a short text.
 */
#include "app/mail/mail_page.hpp"

#include "app/mail/mail_actions.hpp"
#include "app/mail/mail_inbox.hpp"
#include "app/mail/mail_sync.hpp"
#include "app/mail/mail_tabs.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/workers.hpp"
#include "base/utf8.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

constexpr std::string_view kNoCharactersHtml =
    "<p class=\"muted\">Add a character on <a href=\"/access\">EVE access</a> first.</p>";
// Shown when pilots exist but none has can_read; with no pilots at all the text above is used
// instead.
constexpr std::string_view kNoReaderHtml =
    "<div class=\"panel\">No pilot has the <b>EVE mail</b> permission yet. Open <a href=\"/access\">EVE access</a> "
    "and press <b>Update on EVE</b> for each pilot.</div>";

std::string permission_note(std::span<const MailPilot> pilots) {
    std::string names;
    for (const MailPilot& p : pilots) {
        // One missing permission of the three is enough to be listed, so a pilot who can read and
        // send but not organize is named too. The note covers all pilots, not just the chosen
        // ones.
        if (p.can_read && p.can_send && p.can_organize) continue;
        if (!names.empty()) names += ", ";
        names += p.name;
    }
    if (names.empty()) return {};
    return fmt::format("<div class=\"muted small mail-miss\">Without the full EVE mail permission: {}. "
                       "<a href=\"/access\">EVE access</a>, Update on EVE.</div>",
                       html_escape(names));
}

// Mails opened in the reader are read now; ESI is told behind the page. Only
// for pilots that may change their mail, and never in a background re-render,
// which the user didn't look at.
void mark_opened_mail_read(std::span<const MailPilot> pilots, const QueryMap& query) {
    if (core::track_mode() == core::TrackMode::DemandFresh) return;
    std::vector<MailKey> kept;
    // Without an `open` value that reads as keys the loop doesn't run, and the function returns
    // before any worker is started.
    for (const MailKey& key : parse_mail_key_list(query_text(query, "open"))) {
        // Checked against every pilot handed in, not the chosen ones. The keys come from the
        // address, so one whose pilot is unknown or can't organize is dropped before the local
        // mark is tried.
        const bool organizer = std::any_of(pilots.begin(), pilots.end(), [&](const MailPilot& p) {
            return p.character_id == key.character_id && p.can_organize;
        });
        // Only keys whose local mark returned true are kept. The same list is sent to ESI and, if
        // that can't start, undone, so other mails stay as they were.
        if (organizer && mark_read_locally(key.character_id, key.mail_id, true)) kept.push_back(key);
    }
    if (kept.empty() || start_send_read_flags(kept)) return;
    // ESI won't hear of it: the mails show as unread again rather than read here only.
    for (const MailKey& key : kept) (void)mark_read_locally(key.character_id, key.mail_id, false);
    throw WorkerStartError("couldn't start telling EVE which mails were read");
}

int64_t unread_total(std::span<const MailPilot> chosen) {
    int64_t total = 0;
    // One lock spans the whole sum, so the total belongs to a single moment. A pilot without a
    // mailbox yet adds nothing.
    auto boxes = lock_mailboxes();
    for (const MailPilot& p : chosen)
        if (auto it = boxes->find(p.character_id); it != boxes->end()) total += it->second.unread_total;
    return total;
}

std::string error_line(std::span<const MailPilot> chosen) {
    std::string text;
    {
        auto boxes = lock_mailboxes();
        for (const MailPilot& p : chosen) {
            auto it = boxes->find(p.character_id);
            if (it == boxes->end() || !it->second.error) continue;
            if (!text.empty()) text += " · ";
            text += p.name + ": " + *it->second.error;
        }
    }
    if (text.empty()) return {};
    // Cut before escaping: the limit then counts shown characters, and an entity such as "&amp;"
    // can't be split in half.
    return "<div class=\"bad small\">" + html_escape(truncate_chars(text, kMailErrorLineLimit)) + "</div>";
}

// A GET form that carries just tab, pilot and, on the inbox, folder and search. The `open` value
// isn't among them, so changing the pilot or searching closes the opened mail. `unread` counts the
// chosen pilots, while the select offers every reader.
std::string mail_bar(std::span<const MailPilot> readers, const QueryMap& query, std::string_view tab, int64_t unread) {
    const std::string pilot = query_text(query, "pilot");
    std::string out = "<form class=\"mail-bar\" method=\"get\" action=\"/mail\"><span class=\"seg\">";
    out += render_mail_tab_link("inbox", "Inbox", tab, pilot);
    out += render_mail_tab_link("compose", "Compose", tab, pilot);
    out += render_mail_tab_link("clean", "Clean up", tab, pilot);
    // The inbox is sent as an empty tab; mail_page takes anything but "compose" and "clean" as the
    // inbox.
    out += fmt::format("</span><input type=\"hidden\" name=\"tab\" value=\"{}\">", tab == "inbox" ? "" : tab);
    out += fmt::format("<span class=\"muted\">Pilot</span><select name=\"pilot\" onchange=\"this.form.submit()\">"
                       "<option value=\"\">All pilots ({})</option>",
                       readers.size());
    for (const MailPilot& p : readers)
        out += fmt::format("<option value=\"{}\"{}>{}</option>", p.character_id,
                           pilot == std::to_string(p.character_id) ? " selected" : "", html_escape(p.name));
    out += "</select>";
    if (tab == "inbox")
        out += fmt::format("<input type=\"hidden\" name=\"folder\" value=\"{}\"><input type=\"text\" name=\"q\" "
                           "value=\"{}\" placeholder=\"Search sender or subject\" style=\"width:220px\">",
                           html_escape(query_text(query, "folder")), html_escape(query_text(query, "q")));
    out += fmt::format("<span class=\"muted\">{} unread</span></form>", unread);
    return out;
}

std::optional<MailChangeJob> job_copy() { return *lock_mail_change_job(); }

// Works on the copy taken before the mailboxes were read, not on the live job. No job, or one that
// ended more than kMailJobShownSeconds ago, gives no line.
std::string job_line(const std::optional<MailChangeJob>& job) {
    if (!job) return {};
    const MailChangeJob& j = *job;
    std::string failures;
    if (j.failed != 0)
        failures = fmt::format(" · <span class=\"bad\">{} failed</span> <span class=\"muted small\">({})</span>", j.failed,
                               html_escape(truncate_chars(j.last_error, kMailJobErrorLimit)));
    const std::string description = mail_change_description(j.change);
    if (j.running)
        return fmt::format("<div class=\"mail-job\">{} mails: {} of {}{}</div>", html_escape(description), j.done,
                           j.total, failures);
    if (mail_now() - j.finished_at > kMailJobShownSeconds) return {};
    // Failed mails are taken out of the done ones: with done 12, failed 3 and total 12 the line
    // says "9 of 12 mails". The min keeps the difference from going below zero.
    return fmt::format("<div class=\"mail-job\">Done: {} {} of {} mails{}</div>", html_escape(unicode_lower(description)),
                       j.done - std::min(j.failed, j.done), j.total, failures);
}

// Decides on the reload from both the copied job and the live one. The copy matters when the
// change ended during the render, because the page still shows it running; the live job matters
// when a change began after the copy was taken.
bool work_running(const std::optional<MailChangeJob>& shown_job, std::span<const MailPilot> chosen) {
    if (shown_job && shown_job->running) return true;
    {
        // The inner block lets go of the job before the mailboxes are locked, so the two locks
        // aren't held together here.
        auto job = lock_mail_change_job();
        if (*job && (*job)->running) return true;
    }
    for (const MailPilot& p : chosen) {
        auto boxes = lock_mailboxes();
        if (auto it = boxes->find(p.character_id); it != boxes->end() && it->second.older_busy) return true;
    }
    return false;
}

std::string mail_page(const QueryMap& query) {
    const std::vector<MailPilot> pilots = mail_pilots();
    if (pilots.empty()) return std::string(kNoCharactersHtml);
    std::vector<MailPilot> readers;
    for (const MailPilot& p : pilots)
        if (p.can_read) readers.push_back(p);
    if (readers.empty()) return std::string(kNoReaderHtml);

    const std::string asked_tab = query_text(query, "tab");
    // A view into asked_tab, which therefore has to stay alive and unchanged until the page is
    // built.
    const std::string_view tab = asked_tab == "compose" || asked_tab == "clean" ? std::string_view(asked_tab) : "inbox";
    const std::vector<MailPilot> chosen = selected_mail_readers(pilots, query);
    // The change is looked at before the mailboxes are read: a "Done" line then
    // stands only beside counts read after the change ended, and a change that
    // ends during the render leaves its line running and the page reloading.
    const std::optional<MailChangeJob> job = job_copy();
    refresh_shown_pilots(chosen);
    if (tab == "inbox") mark_opened_mail_read(pilots, query);

    const std::string bar = mail_bar(readers, query, tab, unread_total(chosen));
    const std::string errors = error_line(chosen);
    std::string content;
    if (tab == "inbox") content = render_mail_list_and_reader(chosen, query);
    else if (tab == "compose") content = render_mail_compose_tab(pilots, query);
    else content = render_mail_cleanup_tab(pilots, chosen, query);
    // Asked after the content is built, so older mail still being read at that point keeps the
    // page reloading. Only the chosen pilots' mailboxes count.
    const std::string_view reload = work_running(job, chosen) ? kMailReloadScript : std::string_view();
    return bar + job_line(job) + permission_note(pilots) + errors + content + std::string(reload) + std::string(kMailSureScript);
}

}  // namespace

void refresh_shown_pilots(std::span<const MailPilot> pilots) {
    // Taken on the calling thread and handed to each sync by value, so that the work done on other
    // threads is booked under this page's tracker.
    const core::TrackContext context = core::track_current();
    const std::vector<MailPilot> list(pilots.begin(), pilots.end());
    // scoped_each carries the tracker and the page's ESI deadline to each thread.
    (void)scoped_each(list, [&](const MailPilot& p) {
        sync_mail_task(p, context);
        return true;
    });
}

bool older_mail_incomplete(int64_t character_id) {
    auto boxes = lock_mailboxes();
    auto it = boxes->find(character_id);
    return it == boxes->end() || !it->second.older_done;
}

std::string render_mail_tab_link(std::string_view tab, std::string_view text, std::string_view current,
                                 std::string_view pilot) {
    // mail_href leaves out pairs without a value, so the inbox with no pilot is plain "/mail", and
    // the clean-up for pilot 5 is "/mail?tab=clean&pilot=5". The href is escaped for the
    // attribute; `text` goes in as HTML.
    const std::string href =
        mail_href({{"tab", tab == "inbox" ? std::string() : std::string(tab)}, {"pilot", std::string(pilot)}});
    return fmt::format("<a class=\"{}\" href=\"{}\">{}</a>", tab == current ? "on" : "", html_escape(href), text);
}

std::string render_mail_page(const QueryMap& query) {
    try {
        return mail_page(query);
    } catch (const WorkerStartError& e) {
        core::log_error(kMailLogTarget, "mail: the page couldn't go on: {}", e.what());
        return error_body_html(kMailWorkFailedText);
    }
}

}  // namespace vantrel::app
