/*
 * Keeps a mailbox as a sorted vector plus a hash index from (pilot, mail id) to timestamp. A
 * lookup takes the timestamp from the index, forms the full sort key and binary-searches the
 * vector, so both must change together and the vector must be in order between calls. Pages come
 * in through the upsert, which replaces held headers in place and collects new ones to merge at
 * the end. The newest page first removes what it shows to be gone.
 */
#include "domain/mail/mail_list.hpp"

#include <unordered_set>
#include <utility>

namespace vantrel::domain {

namespace {

// Lets a lookup be compared with held headers without building a MailHeader. The timestamp is a
// view, so a key must not outlive the string it was made from.
struct OrderKey {
    std::string_view timestamp;
    int64_t mail_id;
    int64_t character_id;
};

bool key_before(const OrderKey& a, const OrderKey& b) {
    // std::string_view compares bytes as unsigned, as the order asks.
    if (int c = a.timestamp.compare(b.timestamp); c != 0) return c > 0;
    if (a.mail_id != b.mail_id) return a.mail_id > b.mail_id;
    return a.character_id < b.character_id;
}

OrderKey order_key(const MailHeader& h) { return {h.timestamp, h.mail_id, h.character_id}; }

}  // namespace

// The ids are cast to unsigned first because the multiplications are meant to wrap, which signed
// arithmetic may not do.
size_t MailKeyHash::operator()(const MailKey& key) const {
    // splitmix64's finaliser over both ids: mail ids run in steps of one, and
    // the two copies of a mail differ only in the pilot.
    uint64_t x = static_cast<uint64_t>(key.character_id) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(key.mail_id);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return static_cast<size_t>(x);
}

bool mail_header_before(const MailHeader& a, const MailHeader& b) { return key_before(order_key(a), order_key(b)); }

void sort_mail_headers(std::vector<MailHeader>& headers) {
    std::stable_sort(headers.begin(), headers.end(), mail_header_before);
}

// Works while items_ is sorted and `timestamp` is the one the held header carries; with another
// timestamp the search lands elsewhere and the id check gives nothing.
std::optional<size_t> MailList::position(const MailKey& key, const std::string& timestamp) const {
    const OrderKey probe{timestamp, key.mail_id, key.character_id};
    auto it = std::lower_bound(items_.begin(), items_.end(), probe,
                               [](const MailHeader& h, const OrderKey& k) { return key_before(order_key(h), k); });
    if (it == items_.end() || it->character_id != key.character_id || it->mail_id != key.mail_id) return std::nullopt;
    return static_cast<size_t>(it - items_.begin());
}

// The pointer goes into the vector, so adding or erasing headers can invalidate it.
const MailHeader* MailList::find(int64_t character_id, int64_t mail_id) const {
    const MailKey key{character_id, mail_id};
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    auto at = position(key, it->second);
    return at ? &items_[*at] : nullptr;
}

MailHeader* MailList::find_for_update(int64_t character_id, int64_t mail_id) {
    return const_cast<MailHeader*>(std::as_const(*this).find(character_id, mail_id));
}

bool MailList::erase(int64_t character_id, int64_t mail_id) {
    const MailKey key{character_id, mail_id};
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    // The vector goes first because the search still needs the timestamp stored in the index
    // entry.
    if (auto at = position(key, it->second)) items_.erase(items_.begin() + static_cast<ptrdiff_t>(*at));
    index_.erase(it);
    return true;
}

void upsert_mail_headers(MailList& list, std::vector<MailHeader> page) {
    std::vector<MailHeader> added;
    // A replaced header whose timestamp changed leaves the list out of order;
    // until it is sorted again, headers are looked for one by one.
    bool out_of_order = false;
    for (MailHeader& h : page) {
        const MailKey key{h.character_id, h.mail_id};
        // The index entry is made before the header is moved, while its timestamp can still be
        // copied.
        auto [slot, is_new] = list.index_.try_emplace(key, h.timestamp);
        if (is_new) {
            added.push_back(std::move(h));
            continue;
        }
        std::optional<size_t> at;
        if (out_of_order) {
            auto it = std::find_if(list.items_.begin(), list.items_.end(), [&](const MailHeader& x) {
                return x.character_id == key.character_id && x.mail_id == key.mail_id;
            });
            if (it != list.items_.end()) at = static_cast<size_t>(it - list.items_.begin());
        } else {
            at = list.position(key, slot->second);
        }
        // Must follow the search above, which needs the old timestamp to find the held header.
        slot->second = h.timestamp;
        if (!at) {
            // Added earlier from this same page: the later copy wins.
            auto it = std::find_if(added.rbegin(), added.rend(), [&](const MailHeader& x) {
                return x.character_id == key.character_id && x.mail_id == key.mail_id;
            });
            if (it != added.rend()) *it = std::move(h);
            else added.push_back(std::move(h));
            continue;
        }
        MailHeader& held = list.items_[*at];
        // One changed timestamp breaks the order that binary search relies on, so the rest of the
        // page is looked up linearly and the list is sorted whole at the end.
        if (held.timestamp != h.timestamp) out_of_order = true;
        held = std::move(h);
    }

    auto& items = list.items_;
    if (out_of_order) {
        items.insert(items.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        sort_mail_headers(items);
        return;
    }
    if (added.empty()) return;
    sort_mail_headers(added);
    // Older pages land wholly after what is held: no merge needed.
    const bool after_all = items.empty() || !mail_header_before(added.front(), items.back());
    // Kept as an offset, since the insert may reallocate and invalidate iterators. Both halves are
    // sorted by now, as inplace_merge requires.
    const auto middle = static_cast<ptrdiff_t>(items.size());
    items.insert(items.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    if (!after_all) std::inplace_merge(items.begin(), items.begin() + middle, items.end(), mail_header_before);
}

// With page ids 50, 48 and 45, the pilot's held 49 goes and 51 stays; 44 stays too unless the page
// was short.
void merge_mail_page(MailList& list, int64_t character_id, std::vector<MailHeader> page, bool page_was_short) {
    if (!page.empty()) {
        // Taken over the whole page, so its headers may come in any order. An empty page has no
        // such range, hence the check around this block.
        int64_t top = page.front().mail_id, bottom = page.front().mail_id;
        std::unordered_set<int64_t> in_page;
        in_page.reserve(page.size());
        for (const MailHeader& h : page) {
            top = std::max(top, h.mail_id);
            bottom = std::min(bottom, h.mail_id);
            in_page.insert(h.mail_id);
        }
        list.erase_if([&](const MailHeader& h) {
            return h.character_id == character_id && !in_page.contains(h.mail_id) && h.mail_id <= top &&
                   (h.mail_id >= bottom || page_was_short);
        });
    }
    upsert_mail_headers(list, std::move(page));
}

}  // namespace vantrel::domain
