#include "core/storage/logger.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace vantrel::core {

namespace {

// A sink with the number of its calls still running: whoever replaces it waits
// for them, so a sink may reach what its owner frees once it is taken out.
struct Installed {
    explicit Installed(LogSink f) : fn(std::move(f)) {}
    const LogSink fn;
    std::atomic<int> calls{0};
    std::atomic<bool> replaced{false};   // someone waits for the calls to end
};

struct SinkSlot {
    std::shared_mutex mutex;
    std::shared_ptr<Installed> sink;
    std::mutex idle_mutex;
    std::condition_variable idle;
};

SinkSlot& sink_slot() {
    static SinkSlot* slot = new SinkSlot;   // threads still running at exit may log
    return *slot;
}

// The sinks this thread is calling now, innermost last: a sink that replaces
// itself (or logs through a sink that does) must not wait for its own call.
// Fixed and trivially destroyed, so a record logged while the thread ends still
// finds it; sinks nest far less deep than this.
struct Calling {
    static constexpr int kDeepest = 16;
    std::array<const Installed*, kDeepest> sinks{};
    int depth = 0;
    int count(const Installed* sink) const {
        return static_cast<int>(std::count(sinks.begin(), sinks.begin() + std::min(depth, kDeepest), sink));
    }
};
thread_local Calling t_calling;

std::atomic<bool> g_debug{false};

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar (H. Hinnant's civil_from_days).
CivilDate civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (month <= 2), month, day};
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "INFO";
}

LogSink set_log_sink(LogSink sink) {
    auto fresh = sink ? std::make_shared<Installed>(std::move(sink)) : nullptr;
    auto& slot = sink_slot();
    std::shared_ptr<Installed> previous;
    {
        std::unique_lock lock(slot.mutex);
        previous = std::exchange(slot.sink, std::move(fresh));
    }
    if (!previous) return LogSink{};
    // No call of it starts any more; the calls other threads are making through it
    // end first, so that once this returns the caller may free what it reaches.
    const int own = t_calling.count(previous.get());
    previous->replaced.store(true);
    std::unique_lock idle(slot.idle_mutex);
    slot.idle.wait(idle, [&] { return previous->calls.load() <= own; });
    return previous->fn;
}

bool debug_enabled() { return g_debug.load(std::memory_order_relaxed); }

void set_debug_logging(bool on) { g_debug = on; }

void log_record(Level level, std::string_view target, std::string_view message) {
    if ((level == Level::Debug || level == Level::Trace) && !debug_enabled()) return;
    auto& slot = sink_slot();
    std::shared_ptr<Installed> sink;
    {
        std::shared_lock lock(slot.mutex);
        sink = slot.sink;
        if (!sink) return;
        sink->calls.fetch_add(1);   // under the lock: a swap either waits for this call or it sees the new sink
    }
    struct CallEnd {
        SinkSlot& slot;
        Installed& sink;
        ~CallEnd() {
            --t_calling.depth;
            sink.calls.fetch_sub(1);
            if (!sink.replaced.load()) return;
            std::scoped_lock idle(slot.idle_mutex);   // a replacer between its check and its wait sees this
            slot.idle.notify_all();
        }
    };
    if (t_calling.depth < Calling::kDeepest) t_calling.sinks[static_cast<size_t>(t_calling.depth)] = sink.get();
    ++t_calling.depth;
    const CallEnd end{slot, *sink};
    // Called outside the lock: a sink may log (or swap sinks) itself.
    sink->fn(level, target, message);
}

std::string format_log_line(double unix_seconds, Level level, std::string_view target, std::string_view message) {
    // Truncated, never rounded: 23:59:59.999 is still 23:59:59.
    int64_t secs = 0;
    if (std::isfinite(unix_seconds) && unix_seconds > 0) {
        secs = unix_seconds >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(std::floor(unix_seconds));
    }
    const CivilDate date = civil_from_days(secs / 86400);
    const int64_t of_day = secs % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}Z {} {}: {}", date.year, date.month, date.day,
                       of_day / 3600, of_day / 60 % 60, of_day % 60, level_name(level), target, message);
}

}  // namespace vantrel::core
