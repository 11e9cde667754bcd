/*
 * Builds the names of ESI replies and holds the replies themselves in memory behind one mutex. The
 * map finds a reply by key and the list keeps the same keys in the order they were put, so a
 * change to the keys of one must be made to the other under the same lock. Putting a reply drops
 * the oldest ones until both bounds are met.
 */
#include "core/esi/reply_memory.hpp"

#include "base/encoding.hpp"
#include "base/siphash.hpp"

#include <algorithm>

namespace vantrel::core {

namespace {

// Only the bytes that frame a pair are encoded: a value holding "&b=2" must not
// read as a pair of its own, and every key without them stays the key already
// stored in esi_cache.db.
bool key_byte_ok(unsigned char c) { return c != '%' && c != '&' && c != '='; }

}  // namespace

std::string esi_reply_key(std::string_view path, const QueryPairs& query,
                          const std::optional<std::string>& pilot_key) {
    // Pointers are sorted, so no text is copied and the caller's query keeps its order: pilot
    // "char:7", path "/x" and b=2, a=9, a=1 give "char:7|/x?a=1&a=9&b=2".
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(query.size());
    for (const auto& p : query) sorted.push_back(&p);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return *a < *b; });

    std::string key;
    if (pilot_key) {
        key += *pilot_key;
        key += '|';
    }
    key += path;
    key += '?';
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i) key += '&';
        append_percent_encoded(key, sorted[i]->first, key_byte_ok);
        key += '=';
        append_percent_encoded(key, sorted[i]->second, key_byte_ok);
    }
    return key;
}

uint64_t sip_hash_str(std::string_view body) {
    std::string framed;
    framed.reserve(8 + body.size());
    for (int i = 0; i < 8; ++i) framed += char(uint8_t(uint64_t(body.size()) >> (8 * i)));
    framed += body;
    return siphash13(0, 0, framed);
}

bool esi_route_is_kept(std::string_view path) {
    return path.starts_with("/characters/") || path.starts_with("/corporations/") ||
           path.starts_with("/alliances/") || path == "/markets/prices";
}

SharedReply ReplyMemory::find(std::string_view key) const {
    std::lock_guard lock(mu_);
    auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    // Reading doesn't move the key in the order, so a much-read reply is dropped as early as an
    // unread one.
    return it->second.reply;
}

SharedReply ReplyMemory::put(std::string key, StoredReply reply) {
    // Made before the lock is taken, and a replaced or dropped reply is released
    // after it: freeing a large body must not hold up every other reader.
    SharedReply shared = std::make_shared<const StoredReply>(std::move(reply));
    // Declared before the lock guard, so it is destroyed after the guard has unlocked.
    std::vector<SharedReply> released;
    std::lock_guard lock(mu_);
    // Raised before the map changes but under the lock: whoever sees the new number and then calls
    // find waits for the new contents.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    bytes_ += shared->body.size();
    auto it = map_.find(key);
    if (it != map_.end()) {
        bytes_ -= it->second.reply->body.size();
        // Splicing moves the list node itself, so the slot's iterator stays valid.
        order_.splice(order_.end(), order_, it->second.queued);
        released.push_back(std::exchange(it->second.reply, shared));
    } else {
        order_.push_back(key);
        map_.emplace(std::move(key), Slot{shared, std::prev(order_.end())});
    }
    // The new reply is last in line but not exempt: with a 100-byte bound and 60 and 30 held,
    // putting 120 takes the total through 210, 150 and 120 to 0, and the caller still gets the
    // reply.
    while (!order_.empty() && (order_.size() > max_keys_ || bytes_ > max_bytes_)) {
        auto old = map_.find(order_.front());
        bytes_ -= old->second.reply->body.size();
        released.push_back(std::move(old->second.reply));
        map_.erase(old);
        order_.pop_front();
    }
    return shared;
}

void ReplyMemory::drop_queued_keys_with_prefix(std::string_view prefix) {
    order_.remove_if([&](const std::string& k) { return k.starts_with(prefix); });
}

void ReplyMemory::forget_pilot(std::string_view pilot_key) {
    const std::string prefix = std::string(pilot_key) + "|";
    std::lock_guard lock(mu_);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    // Both containers must lose the same keys, since put looks up the front of the list in the map
    // and relies on finding it.
    drop_queued_keys_with_prefix(prefix);
    std::erase_if(map_, [&](const auto& kv) { return kv.first.starts_with(prefix); });
    bytes_ = 0;
    for (const auto& [k, slot] : map_) bytes_ += slot.reply->body.size();
}

void ReplyMemory::clear() {
    std::lock_guard lock(mu_);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    map_.clear();
    order_.clear();
    bytes_ = 0;
}

size_t ReplyMemory::size() const {
    std::lock_guard lock(mu_);
    return map_.size();
}

uint64_t ReplyMemory::bytes() const {
    std::lock_guard lock(mu_);
    return bytes_;
}

std::vector<std::string> ReplyMemory::order() const {
    std::lock_guard lock(mu_);
    return {order_.begin(), order_.end()};
}

ReplyMemory& reply_memory() {
    static ReplyMemory memory;
    return memory;
}

SharedReply reply_memory_put(std::string key, StoredReply reply) {
    return reply_memory().put(std::move(key), std::move(reply));
}

void reply_memory_forget_pilot(std::string_view pilot_key) { reply_memory().forget_pilot(pilot_key); }

}  // namespace vantrel::core
