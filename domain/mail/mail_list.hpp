// The order of a mail list and the cached list a pilot's mailbox keeps: newest
// first, found by (pilot, mail id) through a hash index kept beside it, with the
// two merges that bring ESI's pages in (a page of older mail, and the newest
// page, which also drops what ESI no longer has). The mail store keeps one per
// pilot; the mail pages sort their copies with sort_mail_headers.
#pragma once
#include "domain/mail/mail_records.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// One copy of a mail: the pilot whose mailbox holds it and the mail's id.
struct MailKey {
    int64_t character_id = 0;
    int64_t mail_id = 0;
    bool operator==(const MailKey&) const = default;
};
struct MailKeyHash {
    size_t operator()(const MailKey& key) const;
};

// The mail list's order: timestamp descending (byte by byte, so a text that is
// a prefix of another comes after it), then mail id descending, then pilot id
// ascending. True when `a` goes before `b`.
bool mail_header_before(const MailHeader& a, const MailHeader& b);
// A stable sort in that order.
void sort_mail_headers(std::vector<MailHeader>& headers);

// Headers in the mail list's order, each (pilot, mail id) at most once.
class MailList {
public:
    const std::vector<MailHeader>& headers() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    const MailHeader* find(int64_t character_id, int64_t mail_id) const;
    // For changing what the order doesn't rest on (read flag, labels): the
    // timestamp and both ids must stay as they are.
    MailHeader* find_for_update(int64_t character_id, int64_t mail_id);

    // False when the list doesn't hold it.
    bool erase(int64_t character_id, int64_t mail_id);
    // Removes every header the predicate holds for; the rest keep their order.
    template <class Pred>
    size_t erase_if(Pred pred) {
        const size_t before = items_.size();
        std::erase_if(items_, [&](const MailHeader& h) {
            if (!pred(h)) return false;
            index_.erase(MailKey{h.character_id, h.mail_id});
            return true;
        });
        return before - items_.size();
    }

    // Each header of the page replaces the list's header of the same pilot and
    // mail id as a whole, or is added; the list is then back in order.
    friend void upsert_mail_headers(MailList& list, std::vector<MailHeader> page);

private:
    std::optional<size_t> position(const MailKey& key, const std::string& timestamp) const;

    std::vector<MailHeader> items_;
    // The timestamp of every header held: with it a header's place in the
    // sorted list is a binary search away.
    std::unordered_map<MailKey, std::string, MailKeyHash> index_;
};

void upsert_mail_headers(MailList& list, std::vector<MailHeader> page);

// Merges the newest page of one pilot's mail (read without a starting id). With
// top and bottom the page's largest and smallest mail id, every header of that
// pilot that the page lacks and whose id is not above top goes, when its id is
// not below bottom or the page was short (a short page reaches the oldest mail,
// so whatever is missing below it has gone). Other pilots' headers and those
// above top stay; an empty page removes nothing. Then upsert_mail_headers.
void merge_mail_page(MailList& list, int64_t character_id, std::vector<MailHeader> page, bool page_was_short);

}  // namespace vantrel::domain
