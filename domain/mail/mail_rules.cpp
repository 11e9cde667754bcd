/*
 * Decides where a mail belongs and what may be done with it: its kind, its folder, whether a
 * search or clean-up rule takes it, and how a reply or forward starts out. Mailing-list recipients
 * are looked up in one shared place, so a mail's kind and its List folder rest on the same
 * recipient. Label folders need one step more, because the folder holds a name while headers hold
 * ids: the name is first resolved against the labels of the header's own pilot. Nothing is kept
 * between calls.
 */
#include "domain/mail/mail_rules.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain {

namespace {

bool has_label(const MailHeader& h, int64_t label) {
    return std::find(h.labels.begin(), h.labels.end(), label) != h.labels.end();
}

// The pointer leads into the header's own recipients, so it is good only while that header lives
// unchanged; null means no mailing list was addressed.
const MailRecipient* first_list_recipient(const MailHeader& h) {
    for (const MailRecipient& r : h.recipients)
        if (r.recipient_type == RecipientKind::MailingList) return &r;
    return nullptr;
}

bool is_built_in_label(int64_t id) {
    return id == kLabelInbox || id == kLabelSent || id == kLabelCorp || id == kLabelAlliance;
}

}  // namespace

// The order of the tests decides when several hold: a mail to a mailing list that also carries
// label 4 is List, not Corp.
MailKind mail_kind(const MailHeader& header) {
    if (first_list_recipient(header)) return MailKind::List;
    if (has_label(header, kLabelAlliance)) return MailKind::Alliance;
    if (has_label(header, kLabelCorp)) return MailKind::Corp;
    return MailKind::Personal;
}

bool folder_matches(const MailHeader& header, const MailFolder& folder, std::span<const int64_t> label_ids) {
    // std::visit needs a call operator for each folder type, so a new alternative in MailFolder
    // won't compile until it gets its rule here.
    struct Match {
        const MailHeader& h;
        std::span<const int64_t> ids;
        // A mail without labels counts as inbox, and so does one labelled both 1 and 2; one with
        // label 2 but not 1 does not.
        bool operator()(const MailFolder::Inbox&) const { return !has_label(h, kLabelSent) || has_label(h, kLabelInbox); }
        bool operator()(const MailFolder::Sent&) const { return has_label(h, kLabelSent); }
        bool operator()(const MailFolder::Corp&) const { return has_label(h, kLabelCorp); }
        bool operator()(const MailFolder::Alliance&) const { return has_label(h, kLabelAlliance); }
        bool operator()(const MailFolder::Label&) const {
            return std::any_of(h.labels.begin(), h.labels.end(),
                               [&](int64_t l) { return std::find(ids.begin(), ids.end(), l) != ids.end(); });
        }
        bool operator()(const MailFolder::List& list) const {
            // Only the first list counts: a mail sent to lists 10 and 20, in that order, is in
            // folder 10 and not in folder 20.
            const MailRecipient* r = first_list_recipient(h);
            return r && r->recipient_id == list.id;
        }
    };
    return std::visit(Match{header, label_ids}, folder.which);
}

// Names need not be unique, so every own label with this name contributes its id.
std::vector<int64_t> label_folder_ids(std::span<const MailLabel> labels, std::string_view name) {
    std::vector<int64_t> ids;
    for (const MailLabel& l : labels)
        if (l.name == name && !is_built_in_label(l.label_id)) ids.push_back(l.label_id);
    return ids;
}

bool label_folder_matches(const PilotLabels& labels, const MailHeader& header, const MailFolder& folder) {
    std::vector<int64_t> ids;
    // For the other folder types, or a pilot without an entry in `labels`, `ids` stays empty; a
    // Label folder then matches nothing, while the others don't read it.
    if (const auto* label = std::get_if<MailFolder::Label>(&folder.which))
        if (auto it = labels.find(header.character_id); it != labels.end()) ids = label_folder_ids(it->second, label->name);
    return folder_matches(header, folder, ids);
}

// Must stay in step with parse_mail_folder, which reads these texts back. The "label:" prefix
// keeps a label named "sent" ("label:sent") apart from the Sent folder ("sent").
std::string folder_query_value(const MailFolder& folder) {
    struct Text {
        std::string operator()(const MailFolder::Inbox&) const { return "inbox"; }
        std::string operator()(const MailFolder::Sent&) const { return "sent"; }
        std::string operator()(const MailFolder::Corp&) const { return "corp"; }
        std::string operator()(const MailFolder::Alliance&) const { return "alliance"; }
        std::string operator()(const MailFolder::Label& l) const { return "label:" + l.name; }
        std::string operator()(const MailFolder::List& l) const { return fmt::format("list:{}", l.id); }
    };
    return std::visit(Text{}, folder.which);
}

MailFolder parse_mail_folder(std::string_view text) {
    if (text == "sent") return {MailFolder::Sent{}};
    if (text == "corp") return {MailFolder::Corp{}};
    if (text == "alliance") return {MailFolder::Alliance{}};
    if (text.starts_with("label:")) return {MailFolder::Label{std::string(text.substr(6))}};
    // A "list:" text whose rest is not a number, such as "list:abc", falls through to the Inbox,
    // as does "inbox" itself, which has no branch of its own.
    if (text.starts_with("list:"))
        if (auto id = parse_decimal_i64(text.substr(5))) return {MailFolder::List{*id}};
    return {MailFolder::Inbox{}};
}

bool mail_matches_search(const MailHeader& header, std::string_view sender_name, std::string_view search) {
    const std::string needle = unicode_lower(trim_white_space(search));
    if (needle.empty()) return true;
    return unicode_lower(header.subject).find(needle) != std::string::npos ||
           unicode_lower(sender_name).find(needle) != std::string::npos;
}

bool contains_ignoring_case(std::string_view text, std::string_view filter) {
    const std::string needle = unicode_lower(trim_white_space(filter));
    return needle.empty() || unicode_lower(text).find(needle) != std::string::npos;
}

// keep_labelled and keep_own don't count here: they only spare mail, so a rule with nothing else
// set still asks for nothing.
bool cleanup_rule_is_empty(const MailCleanupRule& rule) {
    return !rule.older && !rule.only_read && rule.kinds.empty() && trim_white_space(rule.from).empty() &&
           trim_white_space(rule.subject).empty();
}

bool cleanup_rule_matches(const MailHeader& header, std::string_view sender_name, double now,
                          std::span<const int64_t> own_pilots, const MailCleanupRule& rule) {
    // This has to come first: a rule that asks for nothing would pass the tests below and take
    // nearly the whole mailbox.
    if (cleanup_rule_is_empty(rule)) return false;
    if (rule.keep_own && std::find(own_pilots.begin(), own_pilots.end(), header.from) != own_pilots.end()) return false;
    // A mail without labels passes, since all_of holds for an empty range.
    if (rule.keep_labelled && !std::all_of(header.labels.begin(), header.labels.end(), is_built_in_label)) return false;
    if (rule.only_read && !header.is_read) return false;
    if (rule.older) {
        auto sent = parse_esi_datetime(header.timestamp);
        // With `older` at 30 a mail must be at least 2,592,000 seconds old; exactly that age is
        // taken. A timestamp that can't be read gives no age, so the mail is left alone.
        if (!sent || now - *sent < static_cast<double>(*rule.older) * 86'400.0) return false;
    }
    if (!rule.kinds.empty() && std::find(rule.kinds.begin(), rule.kinds.end(), mail_kind(header)) == rule.kinds.end())
        return false;
    // A blank filter matches any text, so an unset sender or subject doesn't narrow the rule.
    return contains_ignoring_case(sender_name, rule.from) && contains_ignoring_case(header.subject, rule.subject);
}

std::string reply_subject(std::string_view subject) {
    const std::string_view s = trim_white_space(subject);
    if (unicode_lower(s).starts_with("re:")) return std::string(s);
    return "Re: " + std::string(s);
}

// Only forward marks are looked for, so "Re: Ore" becomes "Fw: Re: Ore" while "FWD: Ore" stays as
// it is.
std::string forward_subject(std::string_view subject) {
    const std::string_view s = trim_white_space(subject);
    const std::string lower = unicode_lower(s);
    if (lower.starts_with("fw:") || lower.starts_with("fwd:")) return std::string(s);
    return "Fw: " + std::string(s);
}

std::string quote_mail_body(std::string_view sender_name, std::string_view date, std::string_view body) {
    std::string out = fmt::format("\n\n{} wrote on {}:\n", sender_name, date);
    for_each_line(body, [&](std::string_view line) {
        out += "> ";
        out += line;
        out += '\n';
    });
    return out;
}

// For pilot 10, a mail from 20 to 10, 20 and 30 gives 20 and 30 with reply-all, else just 20.
// Recipients are compared by id alone, whatever their type. The result can be empty, for instance
// on a plain reply to a mail the pilot sent.
std::vector<MailRecipient> reply_recipients(const MailHeader& header, bool reply_all) {
    std::vector<MailRecipient> out{{header.from, RecipientKind::Character}};
    if (reply_all)
        for (const MailRecipient& r : header.recipients) {
            if (r.recipient_id == header.character_id) continue;
            const bool listed = std::any_of(out.begin(), out.end(),
                                            [&](const MailRecipient& o) { return o.recipient_id == r.recipient_id; });
            if (!listed) out.push_back(r);
        }
    // The sender went in unchecked, so this drops it when ESI named none (id 0) or when it is the
    // pilot.
    std::erase_if(out, [&](const MailRecipient& r) {
        return r.recipient_id < 1 || r.recipient_id == header.character_id;
    });
    return out;
}

}  // namespace vantrel::domain
