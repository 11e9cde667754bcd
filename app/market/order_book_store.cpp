#include "app/market/order_book_store.hpp"

#include "app/pagekit/kept_render.hpp"
#include "base/siphash.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/request_tracker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vantrel::app {
namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kFallbackLifeSeconds = 60;

}  // namespace

// The fingerprint changes with every read of a book. A book's address would not
// do: a freed book's address may come back for the next read of the same size.
void OrderBookStore::note(const Entry& e, double life_left) const {
    if (!core::track_is_active()) return;   // jobs read books too, with nobody to tell
    const double now = core::esi_now();
    const uint64_t size = e.book ? e.book->orders.size() : 0;
    core::track_note_reply(fmt::format("book:{}", e.key), siphash13_words(0, 0, e.serial, size), now + life_left, now);
}

OrderBookStore::OrderBookStore() : clock_(steady_seconds) {}
OrderBookStore::OrderBookStore(MonotonicClock clock) : clock_(std::move(clock)) {}

SharedOrderBook OrderBookStore::book_get(int64_t key) const { return read(key, false); }

SharedOrderBook OrderBookStore::book_at_any_age(int64_t key) const { return read(key, true); }

SharedOrderBook OrderBookStore::read(int64_t key, bool any_age) const {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(entries_, key, &Entry::key);
    if (it == entries_.end()) return nullptr;
    const double life_left = kOrderBookLifeSeconds - (clock_() - it->fetched_at);
    if (!(life_left > 0)) {
        if (any_age) return it->book;
        if (!core::track_allows_stale()) return nullptr;
    }
    note(*it, life_left);
    // A fresh book turns stale on this store's clock, which need not run with
    // the ESI clock the tracker counts in.
    if (life_left > 0 && this == &order_book_store())
        render_holds_while([this, until = it->fetched_at + kOrderBookLifeSeconds] { return now() < until; });
    return it->book;
}

SharedOrderBook OrderBookStore::book_fallback(int64_t key) const {
    if (!core::track_is_active()) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(entries_, key, &Entry::key);
    if (it == entries_.end()) return nullptr;
    // The life a kept ESI reply is given: the page asks again within the minute.
    note(*it, kFallbackLifeSeconds);
    core::track_note_fell_back();
    return it->book;
}

// Read for every kept page, so without the lock: a put counts once its book is in place.
uint64_t OrderBookStore::generation() const { return puts_.load(std::memory_order_acquire); }

SharedOrderBook OrderBookStore::book_put(int64_t key, SharedOrderBook book) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
    const uint64_t serial = puts_.load(std::memory_order_relaxed) + 1;
    entries_.push_back({clock_(), key, book, serial});
    note(entries_.back(), kOrderBookLifeSeconds);
    std::ranges::stable_sort(entries_, std::ranges::greater{}, &Entry::fetched_at);
    size_t total = 0;
    size_t keep = 0;
    for (; keep < entries_.size(); ++keep) {
        const size_t n = entries_[keep].book ? entries_[keep].book->orders.size() : 0;
        // The first book with orders is kept however large; after it, books fit or go.
        if (total > 0 && total + n > kOrderBookStoreOrders) break;
        total += n;
    }
    entries_.resize(keep);
    puts_.store(serial, std::memory_order_release);
    return book;
}

std::optional<double> OrderBookStore::fetched_at(int64_t key) const {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(entries_, key, &Entry::key);
    if (it == entries_.end()) return std::nullopt;
    return it->fetched_at;
}

bool OrderBookStore::expired(int64_t key) const {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(entries_, key, &Entry::key);
    return it != entries_.end() && !(kOrderBookLifeSeconds - (clock_() - it->fetched_at) > 0);
}

double OrderBookStore::now() const {
    std::lock_guard lock(mutex_);
    return clock_();
}

OrderBookStore::MonotonicClock OrderBookStore::replace_clock_for_tests(MonotonicClock clock) {
    std::lock_guard lock(mutex_);
    return std::exchange(clock_, std::move(clock));
}

std::vector<int64_t> OrderBookStore::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<int64_t> out;
    for (const auto& e : entries_) out.push_back(e.key);
    return out;
}

OrderBookStore& order_book_store() {
    static OrderBookStore store;
    return store;
}

}  // namespace vantrel::app
