// The process-wide store of recently read order books (regions and player
// structures), each shared read-only and reused for five minutes; an expired
// book is served only to a render that may show stale data. The region books,
// the structure markets and the Market page's book age read and fill it.
#pragma once
#include "domain/trade/order_book.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantrel::app {

using SharedOrderBook = std::shared_ptr<const domain::OrderBook>;

// How long a book is served as fresh.
inline constexpr double kOrderBookLifeSeconds = 300;
// Older books are dropped past this many orders in all; the newest always stays.
inline constexpr size_t kOrderBookStoreOrders = 700'000;

class OrderBookStore {
public:
    using MonotonicClock = std::function<double()>;   // seconds, only ever forward

    OrderBookStore();   // on the steady clock
    explicit OrderBookStore(MonotonicClock clock);

    // The book of the key (a region or a structure id) while it is fresh, or
    // past its life when this thread's tracker allows stale data; the tracker
    // notes it as "book:{key}" with the life it has left.
    SharedOrderBook book_get(int64_t key) const;

    // As book_get while the book is fresh; past its life, the book still, noted
    // nowhere, whatever the tracker allows: for a figure shown from whatever book
    // is held. No render reads such a book again (only a new download replaces
    // it), so noting it would mark every page that shows the figure stale, and
    // a render with fresh data that left the figure out would differ from each
    // one that showed it.
    SharedOrderBook book_at_any_age(int64_t key) const;

    // The key's book however old, for a tracked render whose fresh read of it
    // got no answer: noted as a fallback, the way a kept ESI reply is. Null
    // when there is none or no tracker listens.
    SharedOrderBook book_fallback(int64_t key) const;

    // Replaces the key's book, newest first, then trims the oldest books.
    SharedOrderBook book_put(int64_t key, SharedOrderBook book);

    // Whether the key's book is held past its life.
    bool expired(int64_t key) const;

    // When the key's book was read, on the store's clock.
    std::optional<double> fetched_at(int64_t key) const;
    double now() const;

    // For tests: puts another clock in place of the store's own and gives that
    // one back, so that the store every page shares can hold an expired book.
    MonotonicClock replace_clock_for_tests(MonotonicClock clock);

    // The keys held, newest first.
    std::vector<int64_t> keys() const;

    // Changes with every put: what was worked out of the books held holds while
    // it stays the same (and while each book is fresh, which book_get tells a
    // kept render of the process's own store).
    uint64_t generation() const;

private:
    struct Entry {
        double fetched_at = 0;
        int64_t key = 0;
        SharedOrderBook book;
        uint64_t serial = 0;   // which put this was: the book's identity for the tracker
    };
    SharedOrderBook read(int64_t key, bool any_age) const;
    void note(const Entry& e, double life_left) const;

    MonotonicClock clock_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::atomic<uint64_t> puts_{0};   // written under the mutex
};

// The store every page and job shares.
OrderBookStore& order_book_store();


}  // namespace vantrel::app
