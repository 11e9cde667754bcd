// EVE mail as ESI delivers it: the records every mail feature shares (headers,
// recipients, labels, mailing lists, kinds, folders, clean-up rules), the
// readers of ESI's mail replies, the recipients array of a mail sent to ESI and
// the text of mail keys. The mail store, the mail sync, sending and the mail
// pages build on these; nothing here touches files, the network or shared state.
#pragma once
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::domain {

// The game's built-in labels; every other id is a label the player made.
inline constexpr int64_t kLabelInbox = 1;
inline constexpr int64_t kLabelSent = 2;
inline constexpr int64_t kLabelCorp = 4;
inline constexpr int64_t kLabelAlliance = 8;

// Numbered as ESI's kinds are listed; the texts below are ESI's own.
enum class RecipientKind : uint8_t { Character = 0, Corporation = 1, Alliance = 2, MailingList = 3 };

// "character", "corporation", "alliance", "mailing_list".
std::string_view recipient_kind_text(RecipientKind kind);
// The kind of one of those four texts, compared exactly (case counts).
std::optional<RecipientKind> recipient_kind_from_text(std::string_view text);

struct MailRecipient {
    int64_t recipient_id = 0;
    RecipientKind recipient_type = RecipientKind::Character;
    bool operator==(const MailRecipient&) const = default;
};

// One mail as one pilot's mailbox holds it: the same mail in two of the user's
// pilots' mailboxes is two headers.
struct MailHeader {
    int64_t character_id = 0;   // the pilot whose mailbox holds it (set by the reader's caller)
    int64_t mail_id = 0;
    int64_t from = 0;           // 0 when ESI named no sender
    std::string subject;
    std::string timestamp;      // as ESI sent it (ISO 8601, UTC); orders and ages come from it
    bool is_read = false;
    std::vector<int64_t> labels;            // in ESI's order
    std::vector<MailRecipient> recipients;  // in ESI's order
    bool operator==(const MailHeader&) const = default;
};

struct MailLabel {
    int64_t label_id = 0;
    std::string name;
    int64_t unread_count = 0;
    bool operator==(const MailLabel&) const = default;
};

struct MailingList {
    int64_t mailing_list_id = 0;
    std::string name;
    bool operator==(const MailingList&) const = default;
};

// The numbers are those of the clean-up form's kind boxes.
enum class MailKind : uint8_t { Personal = 0, Corp = 1, Alliance = 2, List = 3 };

// The folder the mail list shows; Inbox is the default.
struct MailFolder {
    struct Inbox {
        bool operator==(const Inbox&) const = default;
    };
    struct Sent {
        bool operator==(const Sent&) const = default;
    };
    struct Corp {
        bool operator==(const Corp&) const = default;
    };
    struct Alliance {
        bool operator==(const Alliance&) const = default;
    };
    struct Label {
        std::string name;
        bool operator==(const Label&) const = default;
    };
    struct List {
        int64_t id = 0;
        bool operator==(const List&) const = default;
    };
    std::variant<Inbox, Sent, Corp, Alliance, Label, List> which;
    bool operator==(const MailFolder&) const = default;
};

// What the mail clean-up looks for; the clean-up form's fields have these names.
struct MailCleanupRule {
    std::vector<MailKind> kinds;        // empty: any kind
    std::string from;                   // the sender's name contains it; blank: anyone
    std::string subject;                // the subject contains it; blank: any subject
    std::optional<uint32_t> older;      // at least this many days old
    bool only_read = false;
    bool keep_labelled = false;         // leave out mail with a label the player made
    bool keep_own = false;              // leave out mail sent by one of the user's pilots
    bool operator==(const MailCleanupRule&) const = default;
};

// ---------------------------------------------------------------- readers
//
// A JSON integer "fits" when it is written without fraction or exponent and lies
// in the signed 64-bit range (so 2.0, 1e3 and 2^63 do not).

// One element of "/characters/{id}/mail": nothing when its mail_id is not an
// integer that fits; every other member falls back to its empty value.
std::optional<MailHeader> read_mail_header(int64_t character_id, const boost::json::value& element);
// The route's whole reply, in ESI's order, skipping the elements that don't read;
// a reply that is not an array gives none.
std::vector<MailHeader> read_mail_headers(int64_t character_id, const boost::json::value& reply);
// The recipients whose id fits and whose type is one of the four texts; nothing
// (or anything but an array) gives none.
std::vector<MailRecipient> read_mail_recipients(const boost::json::value* recipients);
// The integer elements that fit, in order, others skipped; nothing for a non-array.
std::vector<int64_t> read_mail_label_ids(const boost::json::value* labels);
// One record per element of the "labels" array of "/characters/{id}/mail/labels":
// members that are missing, of another kind or don't fit give "" and 0.
std::vector<MailLabel> read_mail_labels(const boost::json::array& labels);
// One record per element of "/characters/{id}/mail/lists", by the same rules.
std::vector<MailingList> read_mailing_lists(const boost::json::array& lists);

// The "recipients" array of a mail sent to ESI: per recipient an object of
// "recipient_id" (an integer) and then "recipient_type" (its kind's text).
boost::json::array mail_recipient_objects(std::span<const MailRecipient> recipients);

// ---------------------------------------------------------------- keys

// "{character_id}:{mail_id}" per header, joined with ","; the mail pages name
// each copy of a mail this way in their links and forms.
std::string mail_keys_text(std::span<const MailHeader> headers);

}  // namespace vantrel::domain
