/*
 * The fit's modules and any extra sources become events, which a queue ordered by time plays
 * against the recharge curve. At each activation the level is first recharged to that moment, then
 * the cost or gain is applied, then held-back boosters are used if they fit. The run ends when a
 * cost can't be paid, when the low points stop falling, or at a limit. Time is kept in whole
 * microseconds so that equal moments compare equal.
 */
#include "domain/fitting/capacitor.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/module_cycles.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

namespace vantrel::domain {

namespace {

constexpr int64_t kCapacityAttr = 482;
constexpr int64_t kRechargeTimeAttr = 55;   // ms
constexpr int64_t kActivationCostAttr = 6;
constexpr int64_t kBoosterChargeGainAttr = 67;   // on the booster's charge
constexpr int64_t kSiphonAmountAttr = 90;
constexpr int64_t kCapBoosterEffect = 48;
constexpr int64_t kEnergySiphonEffect = 6197;

constexpr uint64_t kMaxActivations = 1'000'000;
constexpr uint64_t kWindowUs = 600'000'000;
constexpr uint64_t kLongestRunUs = 21'600'000'000;   // six hours
// Nothing cycles faster than this in the game; a shorter cycle would only
// crowd the time line.
constexpr double kShortestCycleS = 0.05;
constexpr double kStableTolerance = 0.0001;   // of the capacity, between two windows' low points

// Halves away from zero; a time that is not a number or below 0 adds nothing,
// one past the clock's range is its end.
uint64_t to_us(double seconds) { return round_to_u64(seconds * 1'000'000); }

uint64_t add_us(uint64_t t, uint64_t dt) {
    // Stops at the clock's end; wrapping round would put a far-off activation back at the start.
    return dt > std::numeric_limits<uint64_t>::max() - t ? std::numeric_limits<uint64_t>::max() : t + dt;
}

// Equal times pop costs before gains, then by event order.
struct Activation {
    uint64_t t = 0;
    bool gain = false;
    size_t index = 0;
    // Compares the fields in the order they are declared, so moving them would change which event
    // goes first.
    auto operator<=>(const Activation&) const = default;
};

// Each event that takes part has one entry, either in `queue_` or in `waiting_`; using it is what
// schedules the next. The capacity must be positive and finite, since levels are divided by it.
class CapTimeline {
public:
    CapTimeline(double capacity, double recharge_ms, std::span<const CapEvent> events)
        : events_(events), capacity_(capacity), tau_s_(recharge_ms / 1000), level_(capacity),
          tolerance_(kStableTolerance * capacity), counters_(events.size()) {
        for (size_t i = 0; i < events.size(); ++i) {
            const CapEvent& e = events[i];
            counters_[i] = e.has_charges ? e.cycles : 1;
            // Everything starts at time 0. Events without a cycle or an amount are left out, yet
            // keep their counter so that indices match `events_`.
            if (e.cycle_s > 0 && e.need != 0) queue_.push({0, e.need < 0, i});
        }
    }

    CapRun run() {
        uint64_t activations = 0;
        while (!queue_.empty()) {
            const Activation a = queue_.top();
            queue_.pop();
            if (++activations > kMaxActivations) return stable_at(std::min(window_min_, level_));
            if (a.t >= window_end_) {
                // The first window has nothing to compare with, so at least two are needed. At a
                // capacity of 1000 the tolerance is 0.1: lows of 400 and then 399.95 end the run
                // as stable at 39.995 percent.
                if (previous_min_ && window_min_ >= *previous_min_ - tolerance_) return stable_at(window_min_);
                if (a.t > kLongestRunUs) return stable_at(window_min_);
                window_end_ += kWindowUs;
                previous_min_ = window_min_;
                window_min_ = std::numeric_limits<double>::max();
            }
            recharge_until(a.t);
            const CapEvent& e = events_[a.index];
            if (e.on_demand) {
                // Only held back here; its gain comes when a cost falls short or when there is
                // room for all of it.
                waiting_.push_back(a.index);
            } else {
                // Boosters held back are used last-in first when this can't be paid.
                while (!e.forced && e.need > level_) {
                    // The cost is more than the level and no booster is left, so the capacitor
                    // runs dry at this moment.
                    if (waiting_.empty()) return CapRun{true, static_cast<double>(a.t) / 1'000'000};
                    const size_t booster = waiting_.back();
                    waiting_.pop_back();
                    schedule(booster, a.t);
                    // The need of a booster is negative, so subtracting it raises the level; what
                    // exceeds the capacity is lost.
                    level_ = std::fmin(level_ - events_[booster].need, capacity_);
                }
                schedule(a.index, a.t);
                // The floor at 0 matters for forced events, which may take more than is left.
                level_ = std::fmin(std::fmax(level_ - e.need, 0.0), capacity_);
            }
            if (!std::isnan(level_)) window_min_ = std::min(window_min_, level_);
            top_up(a.t);
            now_ = a.t;
        }
        // Reached when no event is scheduled any more, because all that take part are held back or
        // none did.
        return CapRun{false, 100};
    }

private:
    CapRun stable_at(double low) const { return CapRun{false, std::clamp(low / capacity_ * 100, 0.0, 100.0)}; }

    // The closed form of the game's recharge curve over the time since the last
    // activation.
    void recharge_until(uint64_t t) {
        if (!(tau_s_ > 0)) return;
        // Times are unsigned, so `t` must not be before `now_`; the queue's order and `schedule`,
        // which never goes back in time, see to that.
        const double dt = static_cast<double>(t - now_) / 1'000'000;
        const double root = std::sqrt(std::clamp(level_ / capacity_, 0.0, 1.0));
        // From 25 percent the root is 0.5; after a fifth of the recharge time f is 1 − 0.5 × 0.368
        // = 0.816, which gives about 66.6 percent.
        const double f = 1 + (root - 1) * std::exp(-5 * dt / tau_s_);
        level_ = capacity_ * f * f;
    }

    void schedule(size_t i, uint64_t t) {
        const CapEvent& e = events_[i];
        uint64_t next = add_us(t, to_us(std::max(e.cycle_s, kShortestCycleS)));
        if (e.has_charges) {
            const uint32_t before = counters_[i];
            counters_[i] = before > 0 ? before - 1 : 0;
            // This was the load's last activation, so the reload is added to the cycle. With 3
            // cycles the counter goes 3, 2, 1, and the third use refills it and delays the fourth.
            if (before <= 1) {
                counters_[i] = e.cycles;
                next = add_us(next, to_us(e.reload_s));
            }
        }
        queue_.push({next, e.need < 0, i});
    }

    // A booster waiting for room is used as soon as its whole gain fits.
    void top_up(uint64_t t) {
        for (size_t k = 0; k < waiting_.size();) {
            const size_t booster = waiting_[k];
            // At a capacity of 1000, a gain of 400 waits until the level is 600 or lower.
            if (!(capacity_ >= level_ - events_[booster].need)) {
                ++k;
                continue;
            }
            waiting_[k] = waiting_.back();
            waiting_.pop_back();
            schedule(booster, t);
            level_ -= events_[booster].need;
            // The last booster was moved into the gap and the level has risen, so the scan starts
            // over.
            k = 0;
        }
    }

    // Not owned: the caller's events must outlive the run.
    std::span<const CapEvent> events_;
    double capacity_;
    double tau_s_;
    double level_;
    double tolerance_;
    // Activations left before the next reload, by event index.
    std::vector<uint32_t> counters_;
    std::priority_queue<Activation, std::vector<Activation>, std::greater<>> queue_;
    std::vector<size_t> waiting_;
    uint64_t now_ = 0;
    uint64_t window_end_ = kWindowUs;
    // The largest double means that no level has been recorded in this window yet.
    double window_min_ = std::numeric_limits<double>::max();
    std::optional<double> previous_min_;
};

double attr(const DogmaModel& model, size_t item, int64_t attribute_id) {
    return dogma_attribute_value(model, item, attribute_id);
}

// One module can add two events, its activation cost and its gain, each with its own count of
// charges.
void append_module_events(const FittingData& data, const DogmaModel& model, size_t item, double cycle_s,
                          std::vector<CapEvent>& out) {
    CapEvent base{.cycle_s = cycle_s};
    if (auto capacity = charge_capacity(data, model, item)) {
        base.has_charges = true;
        base.cycles = capacity->cycles;
        base.reload_s = capacity->reload_s;
    }
    if (double cost = attr(model, item, kActivationCostAttr); cost > 0) {
        CapEvent e = base;
        e.need = cost;
        out.push_back(e);
    }
    const int64_t type = model.items[item].type_id;
    if (type_has_effect(data, type, kCapBoosterEffect)) {
        // Without a loaded charge a booster has no gain to offer and adds no such event.
        if (auto charge = loaded_charge(model, item)) {
            CapEvent e = base;
            e.need = -attr(model, *charge, kBoosterChargeGainAttr);
            e.on_demand = true;
            out.push_back(e);
        }
    } else if (type_has_effect(data, type, kEnergySiphonEffect)) {
        out.push_back(CapEvent{.need = -attr(model, item, kSiphonAmountAttr), .cycle_s = cycle_s});
    }
}

double use_rate(std::span<const CapEvent> events) {
    double rate = 0;
    for (const CapEvent& e : events) {
        if (!(e.cycle_s > 0)) continue;
        double r = e.need / e.cycle_s;
        // Scales by the share of time spent cycling: 30 GJ every 5 s is 6 GJ/s, but 10 cycles and
        // a 10 s reload make it 6 × 50 / 60 = 5.
        if (e.has_charges) r *= e.cycles * e.cycle_s / (e.reload_s + e.cycles * e.cycle_s);
        // Gains are negative and do not offset the drain.
        if (r > 0) rate += r;
    }
    return rate;
}

}  // namespace

CapSummary cap_stability_compute(const FittingData& data, const DogmaModel& model, std::span<const CapEvent> extra) {
    std::vector<CapEvent> events;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!is_active_module(model, i)) continue;
        if (auto cycle = module_cycle_time(model, i)) append_module_events(data, model, i, *cycle, events);
    }
    events.insert(events.end(), extra.begin(), extra.end());

    CapSummary s;
    s.capacity = attr(model, kShipItem, kCapacityAttr);
    const double recharge_ms = attr(model, kShipItem, kRechargeTimeAttr);
    s.recharge_s = recharge_ms / 1000;
    const CapRun run = simulate_capacitor(s.capacity, recharge_ms, events);
    (run.runs_dry ? s.lasts_s : s.stable_pct) = run.value;
    s.use_rate = use_rate(events);
    // The curve's slope is 10 × capacity / time × (f − f²), greatest at f = 0.5, a quarter full. A
    // capacity of 5000 and 500 s give 25 GJ/s.
    s.peak_recharge = s.recharge_s > 0 ? s.capacity * 10 / s.recharge_s * 0.25 : 0;
    return s;
}

CapRun simulate_capacitor(double capacity, double recharge_ms, std::span<const CapEvent> events) {
    // Comes before the capacity check, so a fit that uses nothing is stable at 100 percent even
    // with no capacitor.
    if (std::ranges::none_of(events, [](const CapEvent& e) { return e.need > 0 && e.cycle_s > 0; }))
        return CapRun{false, 100};
    if (!(capacity > 0) || !std::isfinite(capacity) || !std::isfinite(recharge_ms)) return CapRun{true, 0};
    return CapTimeline(capacity, recharge_ms, events).run();
}

}  // namespace vantrel::domain
