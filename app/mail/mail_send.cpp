/*
 * Turns one compose form into at most one mail posted to ESI. The checks that need no request come
 * first, so a form with a missing subject or an overlong body is refused without any network
 * traffic. Only then are names turned into ids, the mail posted, and the reply or error sorted
 * into a sent mail, a refusal or a charge to approve. It shares two things with the mail store: it
 * reads the pilot's mailing lists there, and it writes back the names it found and the request for
 * a refresh.
 */
#include "app/mail/mail_send.hpp"

#include "app/mail/mail_store.hpp"
#include "app/mail/mail_sync.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/mail/mail_compose.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::MailRecipient;
using domain::RecipientKind;

namespace {

std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// Returns a copy, so the mailbox lock is let go before send_eve_mail turns to ESI and later calls
// request_mail_refresh, which takes the same lock. A pilot without a mailbox yet has no lists, and
// every typed name then goes to the look-up.
std::vector<MailingList> pilot_lists(int64_t character_id) {
    auto boxes = lock_mailboxes();
    auto it = boxes->find(character_id);
    return it == boxes->end() ? std::vector<MailingList>{} : it->second.lists;
}

// The recipients that ESI's name look-up found, in the order of the names; a
// refusal's text when the look-up failed or left names unknown.
std::expected<std::vector<MailRecipient>, std::string> look_up_names(const std::vector<std::string>& names) {
    auto client = core::esi_client_public();
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    json::array asked;
    for (const std::string& n : names) asked.emplace_back(n);
    auto reply = core::esi_post_json(*client, "/universe/ids", json::value(std::move(asked)));
    if (!reply) return std::unexpected(lookup_failed_error(reply.error()));
    // A successful reply may still carry no JSON; null stands in for it, so the matching has a
    // value to work on.
    const json::value body = *reply ? std::move(**reply) : json::value(nullptr);

    domain::UniverseIdsMatch match = domain::match_universe_ids(body, names);
    // One unknown name refuses the whole send: nothing goes to only some of the recipients.
    if (!match.not_found.empty())
        return std::unexpected(fmt::format("No pilot, corporation or alliance is called {}. Check the spelling (the full name).",
                                           join_names(match.not_found)));
    std::unordered_map<int64_t, std::string> spelled;
    std::vector<MailRecipient> out;
    for (domain::ResolvedRecipient& r : match.resolved) {
        out.push_back({r.id, r.kind});
        spelled.insert_or_assign(r.id, std::move(r.name));
    }
    // Stored names are skipped by resolve_mail_names, so these ids need no second look-up when the
    // sent mail is shown.
    merge_mail_names(spelled);
    return out;
}

}  // namespace

std::string lookup_failed_error(const core::EsiError& error) {
    return "Couldn't look up the names: " + core::esi_error_text(error);
}

MailSendOutcome send_eve_mail(int64_t from, std::string_view to, std::string_view subject_in, std::string_view body_in,
                              double approved_cost) {
    // Read afresh for each send, so the sender's permission is the current one. `pilot` points
    // into this vector, which has to live until the last use of the name below.
    const std::vector<MailPilot> pilots = mail_pilots();
    auto pilot = std::find_if(pilots.begin(), pilots.end(), [&](const MailPilot& p) { return p.character_id == from; });
    if (pilot == pilots.end()) return MailSendOutcome::refused(std::string(kPickSenderText));
    if (!pilot->can_send) return MailSendOutcome::refused(pilot->name + std::string(kNeedsMailPermissionText));

    const std::string_view subject = trim_white_space(subject_in);
    if (subject.empty()) return MailSendOutcome::refused(std::string(kWriteSubjectText));
    if (char_count(subject) > domain::kMailSubjectLimit) return MailSendOutcome::refused(std::string(kSubjectTooLongText));

    // The limit applies to the escaped text, not to what was typed: two lines of 5 plain letters
    // with one break count 5 + 4 + 5 = 14. Only the end is trimmed; leading white space stays part
    // of the message.
    const std::string body = domain::escape_mail_body(trim_white_space_end(body_in));
    if (const size_t length = char_count(body); length > domain::kMailBodyLimit)
        return MailSendOutcome::refused(fmt::format(
            "The message is too long for EVE mail ({} of {} characters, line breaks count 4).", length,
            domain::kMailBodyLimit));

    const std::vector<std::string> names = domain::split_mail_recipients(to);
    if (names.empty()) return MailSendOutcome::refused(std::string(kAddRecipientText));

    const std::vector<MailingList> lists = pilot_lists(from);
    std::vector<MailRecipient> recipients;
    std::vector<std::string> to_look_up;
    // A list name matches without regard to ASCII case and wins over a pilot of the same name, as
    // it never reaches the look-up. Lists end up first: "Ann, My List, Bob" becomes My List, Ann,
    // Bob.
    for (const std::string& name : names) {
        auto list = std::find_if(lists.begin(), lists.end(),
                                 [&](const MailingList& l) { return ascii_iequals(l.name, name); });
        if (list != lists.end()) recipients.push_back({list->mailing_list_id, RecipientKind::MailingList});
        else to_look_up.push_back(name);
    }
    if (!to_look_up.empty()) {
        auto found = look_up_names(to_look_up);
        if (!found) return MailSendOutcome::refused(std::move(found.error()));
        recipients.insert(recipients.end(), found->begin(), found->end());
    }

    const json::value mail(domain::mail_send_body(recipients, subject, body, approved_cost));
    auto client = core::esi_client_for_character(from);
    if (!client) return MailSendOutcome::refused(core::esi_error_text(client.error()));
    // Once only: after a lost reply or a server error the mail may have gone out.
    auto sent = core::esi_post_json_once(*client, mail_route(from), mail);
    if (sent) {
        request_mail_refresh(from);   // the Sent folder shows it at the next view
        return MailSendOutcome::accepted("Sent from " + pilot->name + ".");
    }
    const core::EsiError& e = sent.error();
    // The mail may have arrived although no answer did, so the refresh is requested here too: the
    // user is told to look in Sent.
    if (core::esi_error_is_unreachable(e)) {
        request_mail_refresh(from);
        return MailSendOutcome::refused(std::string(kMailNotAnsweredText));
    }
    // Both conditions must hold: one of these statuses and a cost that can be read from the
    // detail. Without a readable cost the error falls through to the plain refusal.
    if (e.status == 400 || e.status == 520)
        if (auto cost = domain::parse_cspa_cost(e.detail)) return MailSendOutcome::needs_cost(*cost);
    return MailSendOutcome::refused("EVE didn't take the mail: " + core::esi_error_text(e));
}

}  // namespace vantrel::app
