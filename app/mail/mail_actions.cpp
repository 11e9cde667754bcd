/*
 * Turns posted mail forms into one bulk change. The clean-up form and the ticked-mail form both
 * settle on a change and a list of pilot-and-mail keys, then hand them to start_mail_change, which
 * refuses them or records the job and starts the worker. The clean-up path reads its rule first,
 * then picks pilots, checks that their mailboxes are fully loaded and filters the cached headers.
 * Mailboxes and the job record are shared state, reached through lock objects held for short
 * scopes. Refusals travel back as failure outcomes with a text to show.
 */
#include "app/mail/mail_actions.hpp"

#include "app/mail/mail_inbox.hpp"
#include "app/mail/mail_send.hpp"
#include "app/mail/mail_sync.hpp"
#include "app/pagekit/screens.hpp"
#include "base/utf8.hpp"
#include "domain/mail/mail_rules.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace vantrel::app {

namespace {

// Browsers leave an unticked checkbox out of the form, so absence means no; a field posted with an
// empty value counts as unticked too.
bool ticked(const QueryMap& fields, std::string_view name) {
    auto it = fields.find(name);
    return it != fields.end() && !it->second.empty();
}

// The first field of that name as posted, untrimmed.
std::optional<std::string> first_field(const FormPairs& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return std::nullopt;
}

// Later values overwrite earlier ones, so "a=1&a=2" gives 2 here but 1 from first_field. Repeated
// fields such as `m` collapse to one and must be read from the FormPairs instead.
QueryMap last_of_each(const FormPairs& fields) {
    QueryMap map;
    for (const auto& [n, v] : fields) map.insert_or_assign(n, v);
    return map;
}

std::optional<uint32_t> whole_days(std::string_view text) {
    auto n = parse_form_uint(trim_white_space(text));
    // The upper bound is tested before the cast, which would otherwise turn 4,294,967,296 into 0
    // days.
    if (!n || *n == 0 || *n > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

}  // namespace

std::vector<MailPilot> selected_mail_readers(std::span<const MailPilot> pilots, const QueryMap& fields) {
    auto asked = parse_form_int(query_text(fields, "pilot"));
    const int64_t id = asked ? *asked : 0;
    std::vector<MailPilot> out;
    for (const MailPilot& p : pilots)
        if (p.can_read && (id == 0 || p.character_id == id)) out.push_back(p);
    return out;
}

std::expected<MailCleanupRule, std::string> read_cleanup_rules(const QueryMap& fields) {
    MailCleanupRule rule;
    // Unticked boxes are not posted, so without this marker a first visit would look the same as a
    // form with all conditions cleared.
    if (!fields.contains("set")) {
        rule.older = 30;
        rule.only_read = rule.keep_labelled = rule.keep_own = true;
        return rule;
    }
    using domain::MailKind;
    const std::pair<std::string_view, MailKind> kinds[] = {
        {"k_personal", MailKind::Personal}, {"k_corp", MailKind::Corp}, {"k_alliance", MailKind::Alliance},
        {"k_list", MailKind::List}};
    for (const auto& [name, kind] : kinds)
        if (ticked(fields, name)) rule.kinds.push_back(kind);
    if (ticked(fields, "use_older")) {
        // The number is read only under its tick, so leftover text in an unticked field causes no
        // refusal.
        rule.older = whole_days(query_text(fields, "older"));
        if (!rule.older) return std::unexpected(std::string(kOlderDaysText));
    }
    rule.only_read = ticked(fields, "only_read");
    rule.keep_labelled = ticked(fields, "keep_labelled");
    rule.keep_own = ticked(fields, "keep_own");
    rule.from = query_text(fields, "from");
    rule.subject = query_text(fields, "subject");
    return rule;
}

std::vector<MailHeader> collect_cleanup_matches(std::span<const MailPilot> own, std::span<const MailPilot> chosen,
                                                const MailCleanupRule& rule) {
    // Built from all the pilots rather than the chosen ones: narrowing the clean-up to one pilot
    // must not make another pilot's mail look like a stranger's.
    std::vector<int64_t> own_ids;
    own_ids.reserve(own.size());
    for (const MailPilot& p : own) own_ids.push_back(p.character_id);
    // Read once, so that all headers are aged against the same moment.
    const double now = mail_now();
    std::vector<MailHeader> headers = collect_pilot_mail(chosen);
    MailNames names;
    std::erase_if(headers, [&](const MailHeader& h) {
        return !domain::cleanup_rule_matches(h, names(h.from), now, own_ids, rule);
    });
    return headers;
}

std::vector<MailKey> parse_mail_keys(const FormPairs& fields) {
    std::vector<MailKey> out;
    for (const auto& [name, value] : fields) {
        if (name != "m") continue;
        // One field can carry several keys, because a list row stands for all its copies:
        // "1:9,2:9" adds mail 9 of pilot 1 and of pilot 2.
        std::vector<MailKey> keys = parse_mail_key_list(value);
        out.insert(out.end(), keys.begin(), keys.end());
    }
    return out;
}

ActionOutcome mail_cleanup_action(const FormPairs& posted) {
    const QueryMap fields = last_of_each(posted);
    auto rule = read_cleanup_rules(fields);
    if (!rule) return ActionOutcome::failure(std::move(rule.error()));
    if (domain::cleanup_rule_is_empty(*rule)) return ActionOutcome::failure(std::string(kEmptyCleanupText));

    const std::vector<MailPilot> pilots = mail_pilots();
    const std::vector<MailPilot> chosen = selected_mail_readers(pilots, fields);
    // Whatever the rule: a clean-up over part of a mailbox would leave what
    // matched below the loaded mail behind without saying so.
    for (const MailPilot& p : chosen) {
        // Taken anew for each pilot and released at the end of the pass, before
        // collect_cleanup_matches goes on to lock the mailboxes itself. A pilot with no mailbox
        // yet counts as still loading.
        auto boxes = lock_mailboxes();
        auto it = boxes->find(p.character_id);
        if (it == boxes->end() || !it->second.older_done)
            return ActionOutcome::failure(std::string(kOlderMailLoadingText));
    }

    std::vector<MailKey> pairs;
    for (const MailHeader& h : collect_cleanup_matches(pilots, chosen, *rule)) pairs.push_back({h.character_id, h.mail_id});
    const std::string action = query_text(fields, "action");
    if (action == "read") return start_mail_change({MailChange::SetRead{true}}, keep_unread_pairs(std::move(pairs)));
    if (action == "delete") return start_mail_change({MailChange::Delete{}}, std::move(pairs));
    return ActionOutcome::failure(std::string(kUnknownMailActionText));
}

ActionOutcome mail_action_from_form(const FormPairs& fields) {
    // An absent action compares unequal to all the texts below and ends in the unknown-action
    // refusal.
    const std::optional<std::string> action = first_field(fields, "action");
    std::optional<MailChange> change;
    if (action == "read") {
        change = MailChange{MailChange::SetRead{true}};
    } else if (action == "unread") {
        change = MailChange{MailChange::SetRead{false}};
    } else if (action == "delete") {
        change = MailChange{MailChange::Delete{}};
    } else if (action == "label") {
        // The list's "Label…" choice posts an empty value, which is refused here like a missing
        // field.
        std::optional<std::string> label = first_field(fields, "label");
        if (!label || label->empty()) return ActionOutcome::failure(std::string(kPickLabelText));
        change = MailChange{MailChange::AddLabel{std::move(*label)}};
    } else {
        return ActionOutcome::failure(std::string(kUnknownMailActionText));
    }
    std::vector<MailKey> pairs = parse_mail_keys(fields);
    // ESI needn't hear of mail that is read already, nor count it as changed.
    // Ticked mail that is all read is answered as such: "No mail selected."
    // stays for a form with no mail in it.
    if (action == "read" && !pairs.empty()) {
        pairs = keep_unread_pairs(std::move(pairs));
        if (pairs.empty()) return ActionOutcome::success(std::string(kAllReadAlreadyText));
    }
    return start_mail_change(std::move(*change), std::move(pairs));
}

ActionOutcome start_mail_change(MailChange change, std::vector<MailKey> pairs) {
    if (pairs.empty()) return ActionOutcome::failure(std::string(kNoMailSelectedText));
    std::unordered_map<int64_t, MailPilot> by_id;
    for (MailPilot& p : mail_pilots()) by_id.emplace(p.character_id, std::move(p));
    // One pilot without the permission refuses the whole change, including the mail of pilots who
    // have it, so no part of it is applied.
    for (const MailKey& pair : pairs)
        if (auto it = by_id.find(pair.character_id); it != by_id.end() && !it->second.can_organize)
            return ActionOutcome::failure(it->second.name + std::string(kNeedsMailPermissionText));

    const size_t total = pairs.size();
    {
        // The running test and the new record share one lock; split in two, a pair of posts could
        // both find no job running and both start.
        auto job = lock_mail_change_job();
        if (*job && (*job)->running) return ActionOutcome::failure(std::string(kMailChangeRunningText));
        *job = MailChangeJob{change, total, 0, 0, {}, true, 0};
    }
    // Composed before the next statement moves the change away; for the same reason the total was
    // taken while the keys were still here.
    const std::string started = fmt::format("{} {} mails.", mail_change_description(change), total);
    if (!start_apply_mail_change(std::move(pairs), std::move(change)))
        return ActionOutcome::failure(std::string(kMailChangeFailedText));
    return ActionOutcome::success(started);
}

}  // namespace vantrel::app
