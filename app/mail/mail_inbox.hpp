// The inbox tab of the mail page: the folder column with its counts, the mail
// list with its bulk bar, the older-mail line and the reader of one opened mail.
// Also what the other mail screens share: open keys, reading one mail in full
// (open_mail, used for replies and forwards too), the listed pilots' cached
// mail (collect_pilot_mail, used by the clean-up), copies grouped by mail id,
// and every link to the mail page (mail_href). The mail page calls
// render_mail_list_and_reader; only its reader asks ESI.
#pragma once
#include "app/mail/mail_store.hpp"
#include "app/pagekit/forms.hpp"
#include "domain/mail/mail_records.hpp"
#include "domain/mail/mail_rules.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

using domain::MailFolder;

inline constexpr size_t kMailRowLimit = 200;

// One copy as the open keys, checkboxes and forms name it: two signed 64-bit
// decimals (an optional sign, digits only) around the first ":"; nothing else reads.
std::optional<MailKey> parse_mail_key(std::string_view piece);
// The pieces of a text cut at every "," that read as keys, in order.
std::vector<MailKey> parse_mail_key_list(std::string_view text);

// One mail read in full for the reader or the compose form.
struct OpenedMail {
    int64_t character_id = 0;
    int64_t mail_id = 0;
    int64_t from = 0;        // 0 when ESI gave none
    std::string subject;
    std::string when;        // "YYYY-MM-DD HH:MM EVE"
    std::string body_text;   // plain text
    std::vector<domain::MailRecipient> recipients;
    std::vector<int64_t> labels;
};

// The stored reply when there is one (the read-ahead fills it), else ESI; the
// sender and recipients get names. Blocks on ESI. Marks nothing read.
std::expected<OpenedMail, std::string> open_mail(int64_t character_id, int64_t mail_id);

// Copies of every cached header of the pilots, in the mail list's order.
std::vector<MailHeader> collect_pilot_mail(std::span<const MailPilot> pilots);

// The copies of one mail, in the order of the headers they came from.
using MailGroup = std::vector<const MailHeader*>;
struct MailGroups {
    std::vector<MailGroup> groups;   // the first `keep` mails, the newest first
    size_t total = 0;                // every distinct mail id met
};
// Groups by mail id in the order each mail's first copy comes; groups past
// `keep` are only counted.
MailGroups group_mail_copies(std::span<const MailHeader* const> headers, size_t keep);

// The group's open key: every copy's key, joined with "," (as mail_keys_text).
std::string mail_group_keys(const MailGroup& copies);

// mail_sender_name with each id looked up once per render.
class MailNames {
public:
    const std::string& operator()(int64_t id);

private:
    std::unordered_map<int64_t, std::string> known_;
};

using MailHrefPairs = std::vector<std::pair<std::string, std::string>>;
// "/mail", or "/mail?" and the pairs with a value, percent-encoded, in order.
std::string mail_href(const MailHrefPairs& pairs);
// The compose tab answering (`name` "reply") or forwarding ("fwd") the key.
std::string mail_compose_link(std::string_view pilot, std::string_view name, std::string_view key);

// For each header the number of its mail (0, 1, ... in the order each mail id
// is first met), and how many mails there are: the folder counts group by it.
struct MailIdGroups {
    std::vector<uint32_t> of;
    size_t count = 0;
};
MailIdGroups number_mail_ids(std::span<const MailHeader> headers);

// What every folder link of one render shares.
struct MailFolderContext {
    std::span<const MailHeader> headers;   // all collected, whatever the search
    const MailIdGroups* groups = nullptr;  // number_mail_ids of the headers
    const domain::PilotLabels* labels = nullptr;
    MailFolder current;
    std::string pilot;                     // the page's `pilot` value
};
// One link of the folder column, counted over every collected header: how many
// mails the folder holds, with the unread ones beside that while there are any.
std::string render_mail_folder_link(const MailFolder& folder, std::string_view label, const MailFolderContext& context);

// Names of the players' own labels (id above 8) of every pilot, byte order, no repeats.
std::vector<std::string> custom_label_names(const domain::PilotLabels& labels);
// The bulk bar's label select and "Add label" button; nothing without custom labels.
std::string render_label_options(std::span<const std::string> names);

struct MailRowsContext {
    std::string folder;   // the raw `folder` value
    std::string search;   // `q`
    std::string pilot;
    std::string open;     // the `open` value, compared whole
    bool pilot_column = false;
};
std::string render_mail_rows(std::span<const MailGroup> rows, const MailRowsContext& context, MailNames& names);

// The tab for the listed pilots and the page's query; blocks on ESI for the reader.
std::string render_mail_list_and_reader(std::span<const MailPilot> pilots, const QueryMap& query);

}  // namespace vantrel::app
