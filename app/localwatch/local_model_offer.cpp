#include "app/localwatch/local_model_offer.hpp"

#include "app/localwatch/watch_desk.hpp"

#include <condition_variable>
#include <map>
#include <mutex>

namespace vantrel::app {

namespace {

// Its own lock, apart from the channel's: the rate is the watch thread's business.
struct OfferTimes {
    std::mutex mutex;
    std::map<uint64_t, double> last;   // monotonic seconds
};

struct Channel {
    std::mutex mutex;
    std::condition_variable arrived;
    std::function<bool()> start;
    bool started = false;
    bool closed = false;
    std::optional<LocalModelOffer> waiting;
};

OfferTimes& offer_times() {
    static auto* t = new OfferTimes;
    return *t;
}

Channel& channel() {
    static auto* c = new Channel;
    return *c;
}

// True when the pilot's last offer is a second old or more; then now counts as its last.
bool offer_due(uint64_t pilot_id) {
    const double now = watch_mono();
    OfferTimes& t = offer_times();
    std::lock_guard lock(t.mutex);
    auto [it, fresh] = t.last.try_emplace(pilot_id, now);
    if (fresh) return true;
    if (now - it->second < kOfferGap) return false;
    it->second = now;
    return true;
}

void send(LocalModelOffer offer) {
    Channel& c = channel();
    std::function<bool()> start;
    {
        std::lock_guard lock(c.mutex);
        if (!c.start || c.closed) return;
        if (!c.started) {
            c.started = true;
            start = c.start;
        }
        if (!start) {
            if (c.waiting) return;   // full: this one is dropped
            c.waiting = std::move(offer);
            c.arrived.notify_one();
            return;
        }
    }
    // Started outside the lock: the new thread's first wait takes it.
    bool running = false;
    try {
        running = start();
    } catch (...) {
        running = false;
    }
    std::lock_guard lock(c.mutex);
    if (!running) {
        c.closed = true;
        return;
    }
    if (!c.waiting && !c.closed) {
        c.waiting = std::move(offer);
        c.arrived.notify_one();
    }
}

}  // namespace

void offer_to_local_model(uint64_t pilot_id, const Picture& picture, double scale, const std::vector<MarkKind>* marks,
                          uint8_t own_mark, const Hostile& hostile) {
    if (picture.width < kMinOfferSide || picture.height < kMinOfferSide || !picture.whole()) return;
    if (!offer_due(pilot_id)) return;
    LocalModelOffer offer{pilot_id, picture, scale, std::nullopt, own_mark, hostile};
    if (marks) offer.marks = *marks;
    send(std::move(offer));
}

void register_local_model_receiver(std::function<bool()> start) {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    c.start = std::move(start);
    c.started = false;
    c.closed = false;
}

std::optional<LocalModelOffer> wait_local_model_offer(std::chrono::milliseconds limit) {
    Channel& c = channel();
    std::unique_lock lock(c.mutex);
    if (!c.arrived.wait_for(lock, limit, [&] { return c.waiting.has_value(); })) return std::nullopt;
    std::optional<LocalModelOffer> out = std::move(c.waiting);
    c.waiting.reset();
    return out;
}

void close_local_model_channel() {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    c.closed = true;
    c.waiting.reset();
}

void reset_local_model_offers_for_tests() {
    {
        Channel& c = channel();
        std::lock_guard lock(c.mutex);
        c.start = nullptr;
        c.started = false;
        c.closed = false;
        c.waiting.reset();
    }
    OfferTimes& t = offer_times();
    std::lock_guard lock(t.mutex);
    t.last.clear();
}

}  // namespace vantrel::app
