/*
 * Converts between ESI's mail JSON and the mail records. Readers take loosely shaped input: wrong
 * containers give empty lists, and a mail, recipient or label id that can't be used is left out
 * without rejecting the rest. Label and mailing list definitions are treated differently, with
 * each element giving a record. In the other direction, recipients become JSON objects, and
 * headers become a compact text of their keys.
 */
#include "domain/mail/mail_records.hpp"

#include "base/json_util.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <array>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

// Indexed by the numeric value of RecipientKind in both directions, so the texts must stand in the
// order of its enumerators; a new kind needs its text at the matching place.
constexpr std::array<std::string_view, 4> kKindTexts = {"character", "corporation", "alliance", "mailing_list"};

}  // namespace

std::string_view recipient_kind_text(RecipientKind kind) { return kKindTexts[static_cast<size_t>(kind)]; }

std::optional<RecipientKind> recipient_kind_from_text(std::string_view text) {
    for (size_t i = 0; i < kKindTexts.size(); ++i)
        if (kKindTexts[i] == text) return static_cast<RecipientKind>(i);
    return std::nullopt;
}

// The mail id is the one required field, as a header can't be keyed without it. Other fields fall
// back, so an element with just an id still gives an unread header.
std::optional<MailHeader> read_mail_header(int64_t character_id, const json::value& element) {
    auto mail_id = json_member_i64(element, "mail_id");
    if (!mail_id) return std::nullopt;
    MailHeader h;
    h.character_id = character_id;
    h.mail_id = *mail_id;
    h.from = json_i64_or_zero(element, "from");
    h.subject = json_string_or_empty(element, "subject");
    h.timestamp = json_string_or_empty(element, "timestamp");
    h.is_read = json_bool_or(element, "is_read", false);
    h.labels = read_mail_label_ids(json_member(element, "labels"));
    h.recipients = read_mail_recipients(json_member(element, "recipients"));
    return h;
}

// Elements without a mail id are skipped, so the result can be shorter than the reply; the rest
// keep the reply's order.
std::vector<MailHeader> read_mail_headers(int64_t character_id, const json::value& reply) {
    std::vector<MailHeader> out;
    const json::array* items = reply.if_array();
    if (!items) return out;
    out.reserve(items->size());
    for (const json::value& element : *items)
        if (auto h = read_mail_header(character_id, element)) out.push_back(std::move(*h));
    return out;
}

// Accepts null, so a missing member reads as no recipients. An entry of an unknown kind is
// dropped, since RecipientKind has no value to hold it; repeated entries stay.
std::vector<MailRecipient> read_mail_recipients(const json::value* recipients) {
    std::vector<MailRecipient> out;
    const json::array* items = recipients ? recipients->if_array() : nullptr;
    if (!items) return out;
    for (const json::value& element : *items) {
        auto id = json_member_i64(element, "recipient_id");
        const json::value* type = json_member(element, "recipient_type");
        if (!id || !type || !type->is_string()) continue;
        auto kind = recipient_kind_from_text(type->get_string());
        if (kind) out.push_back({*id, *kind});
    }
    return out;
}

std::vector<int64_t> read_mail_label_ids(const json::value* labels) {
    std::vector<int64_t> out;
    const json::array* items = labels ? labels->if_array() : nullptr;
    if (!items) return out;
    for (const json::value& element : *items)
        if (auto id = json_opt_i64(element)) out.push_back(*id);
    return out;
}

// No element is skipped, so the result lines up with the array index by index.
std::vector<MailLabel> read_mail_labels(const json::array& labels) {
    std::vector<MailLabel> out;
    out.reserve(labels.size());
    for (const json::value& element : labels)
        out.push_back({json_i64_or_zero(element, "label_id"), json_string_or_empty(element, "name"),
                       json_i64_or_zero(element, "unread_count")});
    return out;
}

std::vector<MailingList> read_mailing_lists(const json::array& lists) {
    std::vector<MailingList> out;
    out.reserve(lists.size());
    for (const json::value& element : lists)
        out.push_back({json_i64_or_zero(element, "mailing_list_id"), json_string_or_empty(element, "name")});
    return out;
}

// Writes the member names and kind texts that read_mail_recipients reads, so a list written here
// reads back the same.
json::array mail_recipient_objects(std::span<const MailRecipient> recipients) {
    json::array out;
    out.reserve(recipients.size());
    for (const MailRecipient& r : recipients) {
        json::object o;
        o["recipient_id"] = r.recipient_id;
        o["recipient_type"] = recipient_kind_text(r.recipient_type);
        out.push_back(std::move(o));
    }
    return out;
}

// Pilot 1's mails 20 and 19 give "1:20,1:19", and no headers give an empty text. The order of the
// headers shows in the text, so the same mails sorted differently give another one.
std::string mail_keys_text(std::span<const MailHeader> headers) {
    std::string out;
    for (const MailHeader& h : headers) {
        if (!out.empty()) out += ',';
        out += fmt::format("{}:{}", h.character_id, h.mail_id);
    }
    return out;
}

}  // namespace vantrel::domain
