/*
 * Builds the HTML of the mail page's compose tab and clean-up tab. Both are drawn from the query
 * and the cached mailboxes alone, so what the user typed or ticked travels in the URL and in form
 * fields. The compose tab turns a reply or forward key into a prefilled form. The clean-up tab
 * first starts the older-mail loaders, then reads the rules, collects the matching headers and
 * groups the copies, and offers the change only when nothing speaks against it. Background loaders
 * write to the same mailboxes, so these are read under lock_mailboxes, and a render shows what has
 * arrived by then.
 */
#include "app/mail/mail_tabs.hpp"

#include "app/mail/mail_actions.hpp"
#include "app/mail/mail_inbox.hpp"
#include "app/mail/mail_sync.hpp"
#include "app/mail/mail_page.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/workers.hpp"
#include "domain/mail/mail_rules.hpp"
#include "domain/mail/mail_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace vantrel::app {

namespace {

// Takes the place of the form when no pilot has can_send, since mail_compose_form can't work with
// an empty sender list.
constexpr std::string_view kNoSenderHtml =
    "<div class=\"panel\">No pilot can send mail yet: open <a href=\"/access\">EVE access</a> and press "
    "<b>Update on EVE</b> (the EVE mail permission).</div>";

// Sends the form without leaving the page; a CSPA charge is shown with a button
// that approves exactly that amount. Answers are placed as text only: they can
// hold the names typed and ESI's own words.
constexpr std::string_view kComposeScript =
    "<script>(() => { const f = document.getElementById('mail-compose'); if (!f) return; "
    "const send = f.querySelector('button[type=submit]'); const box = f.querySelector('.mail-cost'); "
    "const approved = f.elements.namedItem('approved_cost'); const say = (m) => { if (window.notice) notice(m); }; "
    "const edited = (e) => { if (e.target !== approved) approved.value = '0'; }; "
    "f.addEventListener('input', edited); f.addEventListener('change', edited); "
    "f.addEventListener('submit', (e) => { e.preventDefault(); send.disabled = true; "
    "fetch('/mail/send', { method: 'POST', credentials: 'same-origin', body: new URLSearchParams(new FormData(f)) })"
    ".then((r) => r.json()).then((a) => { "
    "if (a.ok) { location.href = '/mail?folder=sent&note=' + encodeURIComponent(a.message); return; } "
    "if (a.cost !== undefined) { box.hidden = false; box.textContent = a.message + ' '; "
    "const pay = document.createElement('button'); pay.type = 'button'; pay.className = 'btn sm primary'; "
    "pay.textContent = 'Pay ' + a.cost_text + ' and send'; "
    "pay.addEventListener('click', () => { approved.value = String(a.cost); box.hidden = true; f.requestSubmit(); }); "
    "box.appendChild(pay); } else { say(a.message); } send.disabled = false; })"
    ".catch((err) => { say('Sending failed: ' + err); send.disabled = false; }); }); })();</script>";

// The separator depends on whether `out` is still empty, not on the position: {"A", "B"} with ", "
// gives "A, B", and one part gets none. The result is plain text, so callers escape it before it
// goes into HTML.
std::string join(const std::vector<std::string>& parts, std::string_view between) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += between;
        out += p;
    }
    return out;
}

// ---------------------------------------------------------------- compose

struct ComposeFill {
    // 0 stands for no particular pilot; the form then preselects the first sender.
    int64_t from = 0;
    // Plain text as the user will see it; mail_compose_form does the escaping.
    std::string to, subject, body;
};

// Fills the form from "reply" or "fwd", each holding a mail key, or leaves it blank but for the
// sender when there is no key or the mail can't be opened.
ComposeFill compose_fill(const QueryMap& query) {
    const std::string fwd = query_text(query, "fwd");
    std::optional<MailKey> key = parse_mail_key(query_text(query, "reply"));
    if (!key) key = parse_mail_key(fwd);
    ComposeFill fill;
    // Starts out as an error so that a missing key and a failed open take the same way out below.
    // The error's text isn't shown to the user.
    std::expected<OpenedMail, std::string> mail = std::unexpected(std::string());
    if (key) mail = open_mail(key->character_id, key->mail_id);
    if (!mail) {
        auto pilot = parse_form_int(query_text(query, "pilot"));
        fill.from = pilot ? *pilot : 0;
        return fill;
    }
    // The answer comes from the pilot in whose mailbox the mail was opened, whatever "pilot" says
    // in the query.
    fill.from = key->character_id;
    fill.body = domain::quote_mail_body(mail_sender_name(mail->from), mail->when, mail->body_text);
    // A forward leaves To empty for the user to fill in, so it returns before the recipients are
    // worked out.
    if (!fwd.empty()) {
        fill.subject = domain::forward_subject(mail->subject);
        return fill;
    }
    fill.subject = domain::reply_subject(mail->subject);
    // reply_recipients takes a header, while open_mail gave an OpenedMail. Just these four fields
    // are carried over, so a recipient rule that needs another one needs it copied here too.
    MailHeader answered;
    answered.character_id = mail->character_id;
    answered.mail_id = mail->mail_id;
    answered.from = mail->from;
    answered.recipients = mail->recipients;
    std::vector<std::string> names;
    // The To field holds names separated by commas, not ids, so each recipient is turned into its
    // name. "all=1" asks for a reply to everyone.
    for (const domain::MailRecipient& r : domain::reply_recipients(answered, query_text(query, "all") == "1"))
        names.push_back(mail_sender_name(r.recipient_id));
    fill.to = join(names, ", ");
    return fill;
}

// `senders` must not be empty: the fallback below takes its first element. `known` only feeds the
// suggestions of the To field, which still accepts other names.
std::string mail_compose_form(std::span<const MailPilot> senders, const ComposeFill& fill,
                              std::span<const std::string> known) {
    // fill.from can be 0, a number typed into the URL or a pilot without the send permission. With
    // senders 5 and 9, a fill.from of 7 preselects 5, and 9 stays 9.
    const bool known_sender = std::any_of(senders.begin(), senders.end(),
                                          [&](const MailPilot& p) { return p.character_id == fill.from; });
    const int64_t chosen = known_sender ? fill.from : senders.front().character_id;
    std::string options;
    for (const MailPilot& p : senders)
        options += fmt::format("<option value=\"{}\"{}>{}</option>", p.character_id,
                               p.character_id == chosen ? " selected" : "", html_escape(p.name));
    std::string datalist;
    for (const std::string& n : known) datalist += "<option value=\"" + html_escape(n) + "\">";
    // The newline after <textarea> is the one the HTML parser drops: the quote's
    // own leading blank lines stay.
    return fmt::format(
        "<form class=\"mail-box mail-compose\" id=\"mail-compose\" method=\"post\" action=\"/mail/send\">"
        "<label>From <select name=\"from\">{}</select></label>"
        "<label>To <span class=\"muted small\">(names, comma separated: pilots, corporations, alliances or one of "
        "your mailing lists)</span> <input type=\"text\" name=\"to\" value=\"{}\" list=\"mail-known\" "
        "autocomplete=\"off\"></label><datalist id=\"mail-known\">{}</datalist>"
        "<label>Subject <input type=\"text\" name=\"subject\" value=\"{}\" maxlength=\"1000\"></label>"
        "<label>Message <textarea name=\"body\">\n{}</textarea></label>"
        "<input type=\"hidden\" name=\"approved_cost\" value=\"0\">"
        "<p class=\"note\">Plain text, up to 10,000 characters. <span class=\"warnc\">Some pilots charge ISK to "
        "receive mail from strangers (CSPA). If so, Vantrel asks first and pays only what you approve.</span></p>"
        "<div class=\"mail-cost\" hidden></div>"
        "<div><button type=\"submit\" class=\"btn sm primary\">Send</button> "
        "<a class=\"btn sm\" href=\"/mail\">Discard</a></div></form>",
        options, html_escape(fill.to), datalist, html_escape(fill.subject), html_escape(fill.body));
}

// ---------------------------------------------------------------- clean up

std::string tick(std::string_view name, bool on, std::string_view text) {
    // `name` and `text` go into the HTML unescaped, so pass literals only. The text brings its own
    // leading space to stand clear of the box.
    return fmt::format("<label><input type=\"checkbox\" name=\"{}\" value=\"1\"{}>{}</label>", name,
                       on ? " checked" : "", text);
}

// An empty kind list gives false for each kind, so no box is ticked, which the form describes as
// every kind.
bool has_kind(const MailCleanupRule& rule, domain::MailKind kind) {
    return std::find(rule.kinds.begin(), rule.kinds.end(), kind) != rule.kinds.end();
}

// A GET form, so the rules end up in the URL, where action_form picks them up again for the
// change.
std::string rules_form(const QueryMap& query, const MailCleanupRule& rule, bool rules_error) {
    using domain::MailKind;
    // After a rules error the typed text is shown again for correction. Otherwise it is the rule's
    // own number, or 30 as a mere suggestion beside an unticked box.
    const std::string older = rules_error  ? query_text(query, "older")
                              : rule.older ? std::to_string(*rule.older)
                                           : std::string("30");
    // Browsers leave unticked boxes out of a submitted form. The hidden "set" tells a form sent
    // with boxes cleared from a tab just opened, which action_form treats as the default rule.
    std::string out = fmt::format(
        "<form class=\"mail-box mail-rules\" method=\"get\" action=\"/mail\"><input type=\"hidden\" name=\"tab\" "
        "value=\"clean\"><input type=\"hidden\" name=\"set\" value=\"1\"><input type=\"hidden\" name=\"pilot\" "
        "value=\"{}\"><h4>Which mails</h4>",
        html_escape(query_text(query, "pilot")));
    // On an error the caller has read the rule without "use_older", so the rule can't tell that
    // the box was ticked; rules_error does.
    out += fmt::format("<label><input type=\"checkbox\" name=\"use_older\" value=\"1\"{}> Older than <input "
                       "type=\"text\" name=\"older\" value=\"{}\" style=\"width:44px\"> days</label>",
                       rules_error || rule.older ? " checked" : "", html_escape(older));
    out += tick("only_read", rule.only_read, " Only ones already read");
    out += "<h4>Kinds <span class=\"muted small\">(none ticked = every kind)</span></h4>";
    out += tick("k_personal", has_kind(rule, MailKind::Personal), " Personal mail");
    out += tick("k_corp", has_kind(rule, MailKind::Corp), " Corp mail");
    out += tick("k_alliance", has_kind(rule, MailKind::Alliance), " Alliance mail");
    out += tick("k_list", has_kind(rule, MailKind::List), " Mailing lists");
    out += fmt::format("<label>From contains <input type=\"text\" name=\"from\" value=\"{}\" style=\"width:150px\">"
                       "</label><label>Subject contains <input type=\"text\" name=\"subject\" value=\"{}\" "
                       "style=\"width:150px\"></label>",
                       html_escape(rule.from), html_escape(rule.subject));
    out += "<h4>Keep</h4>";
    out += tick("keep_labelled", rule.keep_labelled, " Anything with a label you made");
    out += tick("keep_own", rule.keep_own, " Mail from my own pilots (includes all I sent)");
    out += "<button class=\"btn sm\">Show matches</button></form>";
    return out;
}

// Posts the rules, not the ids of the mails that matched. The numbers on the buttons are those of
// this render.
std::string action_form(const QueryMap& query, size_t matches, size_t unread) {
    std::string out = "<form class=\"mail-clean-acts\" method=\"post\" action=\"/mail/clean\">";
    // Names are escaped as well as values, because both come from the URL.
    auto hidden = [&](std::string_view name, std::string_view value) {
        out += fmt::format("<input type=\"hidden\" name=\"{}\" value=\"{}\">", html_escape(name), html_escape(value));
    };
    // Everything else in the query goes along, the chosen pilot included, so that the change is
    // given the same choices as the preview.
    for (const auto& [name, value] : query)
        if (name != "note" && name != "tab" && name != "bad") hidden(name, value);
    // The tab opened without rules shows the default rule: the change must take the same.
    constexpr std::pair<std::string_view, std::string_view> kDefaultRule[] = {
        {"set", "1"}, {"use_older", "1"}, {"older", "30"}, {"only_read", "1"}, {"keep_labelled", "1"}, {"keep_own", "1"}};
    // Added only when "set" is missing. With "set" present, a missing "only_read" means the user
    // cleared it, and adding the defaults would tick it again. These pairs have to match the rule
    // the preview uses for a query without "set".
    if (!query.contains("set"))
        for (const auto& [name, value] : kDefaultRule) hidden(name, value);
    // Only the pressed button sends its "action" value. mailSure decides whether the form goes
    // out: returning false from onclick cancels the submit.
    out += fmt::format("<button class=\"btn sm primary\" name=\"action\" value=\"delete\" "
                       "onclick=\"return mailSure(this)\">Delete {} mails</button>",
                       matches);
    if (unread > 0)
        out += fmt::format("<button class=\"btn sm\" name=\"action\" value=\"read\">Mark {} read</button>", unread);
    out += "<span class=\"muted small\">EVE has no undelete.</span></form>";
    return out;
}

// One row per group, a group being the copies of one mail across pilots. Each group must hold at
// least one header. `total` counts all groups, also those beyond the ones passed in.
std::string preview_rows(std::span<const MailGroup> groups, size_t total, MailNames& names) {
    // Taken once, so every age in the table is measured from the same moment.
    const double now = mail_now();
    std::string out;
    for (const MailGroup& g : groups) {
        const MailHeader& first = *g.front();
        if (g.size() == 1) {
            out += "<tr><td>" + html_escape(names(first.character_id)) + "</td>";
        } else {
            std::vector<std::string> owners;
            // The cell shows just the number of pilots; their names go into its tooltip.
            for (const MailHeader* h : g) owners.push_back(names(h->character_id));
            out += fmt::format("<tr><td title=\"{}\">{} pilots</td>", html_escape(join(owners, ", ")), g.size());
        }
        out += fmt::format("<td>{}</td><td>{}</td><td>{}</td></tr>", html_escape(names(first.from)),
                           html_escape(first.subject), html_escape(domain::mail_age_text(first.timestamp, now)));
    }
    // The check also keeps the unsigned subtraction from wrapping. With 130 groups in total and
    // 100 passed in, the last row says "… 30 more".
    if (total > groups.size())
        out += fmt::format("<tr><td class=\"muted\" colspan=\"4\">… {} more</td></tr>", total - groups.size());
    return out;
}

}  // namespace

// The suggestions for the To field: the pilots' own names, their mailing lists and whoever sent a
// cached mail, sorted and without repeats.
std::vector<std::string> mail_known_names(std::span<const MailPilot> pilots) {
    std::vector<std::string> names;
    for (const MailPilot& p : pilots) names.push_back(p.name);
    // Sender ids are gathered under the mailbox lock and turned into names after it is released,
    // so the lock is held for the copying only.
    std::vector<int64_t> senders;
    std::unordered_set<int64_t> seen;
    {
        auto boxes = lock_mailboxes();
        // Goes through every cached mailbox, not just those of `pilots`.
        for (const auto& [id, box] : *boxes) {
            for (const MailingList& l : box.lists) names.push_back(l.name);
            // `seen` lets each sender through once, so a thousand mails from one sender cost one
            // name lookup.
            for (const MailHeader& h : box.headers.headers())
                if (seen.insert(h.from).second) senders.push_back(h.from);
        }
    }
    for (int64_t id : senders) names.push_back(mail_sender_name(id));
    // Senders without a known name all yield this placeholder, which is no use as a recipient.
    std::erase(names, kUnknownSenderText);
    // std::unique drops only neighbouring repeats, so the sort must come first. A pilot who also
    // sent one of the cached mails is in the list twice until then.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Only pilots that can send are offered under From, but the suggestions use all of them, so a
// pilot without the permission can still be written to. The script follows the form because it
// looks the form up as soon as it runs.
std::string render_mail_compose_tab(std::span<const MailPilot> pilots, const QueryMap& query) {
    std::vector<MailPilot> senders;
    for (const MailPilot& p : pilots)
        if (p.can_send) senders.push_back(p);
    if (senders.empty()) return std::string(kNoSenderHtml);
    const ComposeFill fill = compose_fill(query);
    return mail_compose_form(senders, fill, mail_known_names(pilots)) + std::string(kComposeScript);
}

std::string render_mail_cleanup_tab(std::span<const MailPilot> pilots, std::span<const MailPilot> chosen,
                                    const QueryMap& query) {
    // True also covers a pilot with nothing to load, or one already loading; false means a thread
    // could not start, which fails the whole render. The loaders work in the background, so the
    // matches below come from what is cached now.
    for (const MailPilot& p : chosen)
        if (!start_older_mail_load(p)) throw WorkerStartError("couldn't start loading older mail");

    auto read = read_cleanup_rules(query);
    std::optional<std::string> rules_error;
    MailCleanupRule rule;
    if (read) {
        rule = std::move(*read);
    } else {
        // The rules are read a second time without the age condition, so the user's other ticks
        // and texts survive the error. If that fails too, the form falls back to a default
        // MailCleanupRule.
        rules_error = std::move(read.error());
        QueryMap without = query;
        without.erase("use_older");
        rule = read_cleanup_rules(without).value_or(MailCleanupRule{});
    }

    std::vector<std::string> incomplete;
    for (const MailPilot& p : chosen)
        if (older_mail_incomplete(p.character_id)) incomplete.push_back(p.name);
    // A failure counts only while that pilot has no load running. Once a retry has started, the
    // notice goes back to saying that older mail is loading.
    bool recent_failure = false;
    {
        auto boxes = lock_mailboxes();
        for (const MailPilot& p : chosen)
            if (auto it = boxes->find(p.character_id);
                it != boxes->end() && !it->second.older_busy && it->second.older_failed_at > 0) {
                recent_failure = true;
                break;
            }
    }

    // Stays empty after a rules error, so the fallback rule read above fills the form but never
    // selects mails.
    std::vector<MailHeader> matches;
    if (!rules_error) matches = collect_cleanup_matches(pilots, chosen, rule);
    const size_t unread = size_t(std::count_if(matches.begin(), matches.end(), [](const MailHeader& h) { return !h.is_read; }));
    // These point into `matches`, and the groups made from them are used until the final format
    // call, so `matches` must not be changed or moved from here on.
    std::vector<const MailHeader*> pointers;
    pointers.reserve(matches.size());
    for (const MailHeader& h : matches) pointers.push_back(&h);
    // The limit cuts the groups handed back for the table, while groups.total still counts them
    // all.
    const MailGroups groups = group_mail_copies(pointers, kCleanupPreviewLimit);

    MailNames names;
    std::vector<std::pair<int64_t, size_t>> owners;   // pilot and matches, in order of first appearance
    for (const MailHeader& h : matches) {
        auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == h.character_id; });
        if (it == owners.end()) owners.emplace_back(h.character_id, 1);
        else ++it->second;
    }
    std::string counts;
    // Matches belonging to pilots A, B and A again read "A 2 · B 1".
    for (const auto& [pilot, n] : owners) {
        if (!counts.empty()) counts += " · ";
        counts += fmt::format("{} {}", html_escape(names(pilot)), n);
    }

    // The first case that applies wins, and the buttons come last. They appear only when the rules
    // were read, the rule isn't empty, no chosen pilot's older mail is incomplete and something
    // matched. With 12 matches and a loader still running, the page shows the count and the
    // loading notice but no delete button.
    std::string notice;
    if (rules_error) notice = "<p class=\"warnc\">" + html_escape(*rules_error) + "</p>";
    else if (domain::cleanup_rule_is_empty(rule)) notice = "<p class=\"warnc\">Tick at least one condition.</p>";
    else if (recent_failure && !incomplete.empty())
        notice = fmt::format("<p class=\"warnc\">Couldn't load all the older mail for {}. Wait a minute, then press "
                             "Show matches to try again.</p>",
                             html_escape(join(incomplete, ", ")));
    else if (!incomplete.empty())
        notice = fmt::format("<p class=\"muted\">Loading older mail for {}… the count grows until it's all in.</p>",
                             html_escape(join(incomplete, ", ")));
    else if (!matches.empty()) notice = action_form(query, matches.size(), unread);

    // The first number counts copies and the second different mails: a corp mail held by three
    // pilots adds 3 to one and 1 to the other. `counts` and `notice` are finished HTML with their
    // names already escaped, so they go in as they are.
    return fmt::format(
        "<div class=\"mail-clean\">{}<div class=\"mail-box mail-preview\"><div class=\"big\">{} mails match</div>"
        "<div class=\"muted small\">{} different mails; a corp or alliance mail is in each pilot's mailbox and is "
        "deleted from each</div><div class=\"muted\" style=\"margin-bottom:8px\">{}</div>{}<div class=\"scroll\"{}>"
        "<table><thead><tr><th>Pilot</th><th>From</th><th>Subject</th><th>When</th></tr></thead><tbody>{}</tbody>"
        "</table></div></div></div>",
        rules_form(query, rule, rules_error.has_value()), matches.size(), groups.total, counts, notice,
        matches.empty() ? " hidden" : "", preview_rows(groups.groups, groups.total, names));
}

}  // namespace vantrel::app
