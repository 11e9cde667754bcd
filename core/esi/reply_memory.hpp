// Names of stored ESI replies (pilot key | path ? sorted query), the routes kept
// on disk, and the process-wide ReplyMemory that answers repeated reads without
// a request. The reply store sits over it; esi_fetch and the paged readers reach
// it through the store's lookup.
#pragma once
#include "core/http/http_client.hpp"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::core {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct StoredReply {
    std::string body;                  // as it came
    HttpHeaders headers;               // only X-Pages for a reply read back from esi_cache.db
    std::optional<std::string> etag;
    uint64_t fingerprint = 0;          // sip_hash_str of the body
    double expires = 0;                // Unix seconds; 0 read back from disk, so it counts as expired
    double received_at = 0;            // when ESI gave or confirmed the body; 0 read back from disk
};

// The pilot key ("char:<id>" or "token:<16 hex>") followed by "|" when there is
// one, then the path, "?" and the query pairs sorted by name and then value,
// written "name=value" joined with "&". Only "%", "&" and "=" in names and values
// are percent-encoded (upper-case hex); every other byte is written as it is.
std::string esi_reply_key(std::string_view path, const QueryPairs& query,
                          const std::optional<std::string>& pilot_key);

// The fingerprint of a reply body: SipHash-1-3 (keys 0, 0) over its length as a
// little-endian 64-bit number followed by its bytes.
uint64_t sip_hash_str(std::string_view body);

// Routes whose replies are also kept in esi_cache.db between runs.
bool esi_route_is_kept(std::string_view path);

// A remembered reply is never changed once put: readers share it without a copy,
// and a newer reply of the key replaces it whole.
using SharedReply = std::shared_ptr<const StoredReply>;

// Remembered replies, first put first out, bounded by count and body bytes.
class ReplyMemory {
public:
    static constexpr size_t kMaxKeys = 4000;
    static constexpr uint64_t kMaxBytes = 201'326'592;   // 192 MiB

    explicit ReplyMemory(size_t max_keys = kMaxKeys, uint64_t max_bytes = kMaxBytes)
        : max_keys_(max_keys), max_bytes_(max_bytes) {}

    // The reply of a key, or null.
    SharedReply find(std::string_view key) const;
    // Putting a key again moves it to the back of the order and counts its body
    // once. Gives the reply as now shared.
    SharedReply put(std::string key, StoredReply reply);
    // Drops every reply whose key begins with the pilot key and "|".
    void forget_pilot(std::string_view pilot_key);
    void clear();

    size_t size() const;
    uint64_t bytes() const;
    // Changes with every put, forget and clear: what was worked out of the
    // replies held holds while it stays the same.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    std::vector<std::string> order() const;   // oldest first

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Slot {
        SharedReply reply;
        std::list<std::string>::iterator queued;
    };
    void drop_queued_keys_with_prefix(std::string_view prefix);

    mutable std::mutex mu_;
    size_t max_keys_;
    uint64_t max_bytes_;
    std::list<std::string> order_;
    std::unordered_map<std::string, Slot, Hash, std::equal_to<>> map_;
    uint64_t bytes_ = 0;
    std::atomic<uint64_t> generation_{0};
};

// The process's one ReplyMemory.
ReplyMemory& reply_memory();

SharedReply reply_memory_put(std::string key, StoredReply reply);
void reply_memory_forget_pilot(std::string_view pilot_key);

}  // namespace vantrel::core
