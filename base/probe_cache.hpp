// A number that is costly to find out (a file's state, a database's version)
// and changes rarely, asked for by many threads for every page: the number last
// found is answered with no lock while it is younger than the period, names the
// same thing (`key`) and the caller's count of this process's own changes has
// not moved since; otherwise one caller finds it out again. The stamps of kept
// pages and the shell read their inputs through it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace vantrel {

class ProbeCache {
public:
    explicit ProbeCache(std::chrono::nanoseconds period) : period_(period.count()) {}
    ProbeCache(const ProbeCache&) = delete;
    ProbeCache& operator=(const ProbeCache&) = delete;

    // `probe()` gives the number for `key`. A change this process made (its
    // `changes` count moved) is always looked at before the answer; one made
    // by another program shows within the period. While the period has run out
    // but nothing of this process changed, a caller that finds another already
    // looking answers the number found before instead of waiting in line.
    template <class Probe>
    uint64_t get(uint64_t key, uint64_t changes, Probe&& probe) {
        const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        const Seen seen = read();
        const bool same = seen.whole && seen.found && seen.key == key && seen.changes == changes;
        if (same && now < seen.until) return seen.value;
        std::unique_lock hold(mu_, std::defer_lock);
        if (same) {
            if (!hold.try_lock()) return seen.value;
        } else {
            hold.lock();
        }
        // Someone else may have looked while this caller waited.
        if (found_.load(std::memory_order_relaxed) && key_.load(std::memory_order_relaxed) == key &&
            changes_.load(std::memory_order_relaxed) == changes && now < until_.load(std::memory_order_relaxed))
            return value_.load(std::memory_order_relaxed);
        const uint64_t v = probe();
        const uint64_t s = seq_.load(std::memory_order_relaxed);
        seq_.store(s + 1, std::memory_order_relaxed);   // odd: being written
        std::atomic_thread_fence(std::memory_order_release);
        value_.store(v, std::memory_order_relaxed);
        key_.store(key, std::memory_order_relaxed);
        changes_.store(changes, std::memory_order_relaxed);
        until_.store(std::chrono::steady_clock::now().time_since_epoch().count() + period_, std::memory_order_relaxed);
        found_.store(true, std::memory_order_relaxed);
        seq_.store(s + 2, std::memory_order_release);
        return v;
    }

    // The next get looks again, whatever the period says.
    void forget() {
        std::scoped_lock hold(mu_);
        const uint64_t s = seq_.load(std::memory_order_relaxed);
        seq_.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        found_.store(false, std::memory_order_relaxed);
        seq_.store(s + 2, std::memory_order_release);
    }

private:
    struct Seen {
        bool whole = false;   // no write ran while it was read
        bool found = false;
        uint64_t value = 0, key = 0, changes = 0;
        int64_t until = 0;
    };
    // All fields as one write left them, or `whole` false.
    Seen read() const {
        Seen r;
        const uint64_t before = seq_.load(std::memory_order_acquire);
        if (before & 1) return r;
        r.found = found_.load(std::memory_order_relaxed);
        r.value = value_.load(std::memory_order_relaxed);
        r.key = key_.load(std::memory_order_relaxed);
        r.changes = changes_.load(std::memory_order_relaxed);
        r.until = until_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        r.whole = seq_.load(std::memory_order_relaxed) == before;
        return r;
    }

    const int64_t period_;
    std::atomic<uint64_t> seq_{0};   // odd while a write runs
    std::atomic<uint64_t> value_{0};
    std::atomic<uint64_t> key_{0};
    std::atomic<uint64_t> changes_{0};
    std::atomic<int64_t> until_{0};
    std::atomic<bool> found_{false};
    std::mutex mu_;
};

}  // namespace vantrel
