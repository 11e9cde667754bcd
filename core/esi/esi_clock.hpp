// The clock, the sleeps and the deadline of the ESI engine. Every wait of the
// client (retries, limit pauses) and every "now" it compares expiries with go
// through here, so tests can swap in a fake clock and run retry schedules
// instantly. The page loader sets a deadline around a page's ESI work.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

namespace vantrel::core {

struct EsiClock {
    std::function<double()> now;            // Unix seconds with the fraction; 0 before 1970
    std::function<void(double)> sleep;      // blocks the calling thread for that many seconds
};

double esi_now();
// Sleeps through the clock, never past this thread's deadline. The real clock's
// sleep also ends once the program is asked to stop.
void esi_sleep(double seconds);

// Replaces the clock; an empty member keeps the real one for that member.
// Returns the clock in use before. Safe to call while other threads read it.
EsiClock set_esi_clock(EsiClock clock);

// ---------------------------------------------------------------- deadline
//
// Real (monotonic) time, since it bounds real transfers. Past it, esi_fetch fails
// before each attempt with status 0; before it, each attempt's time limit ends
// at it, a wait before a retry that would reach it ends the retries, and every
// other wait is cut short at it.

using EsiDeadline = std::chrono::steady_clock::time_point;

// This thread's deadline, if it has one.
std::optional<EsiDeadline> esi_deadline();

// Seconds left until this thread's deadline (0 once it has passed); nothing
// without a deadline.
std::optional<double> esi_time_left();

// Gives this thread a deadline for the life of the scope and puts the previous
// one back after. An earlier deadline already in force stays; nothing leaves
// the thread as it is (so workers can pass on whatever their caller had).
class EsiDeadlineScope {
public:
    explicit EsiDeadlineScope(std::optional<EsiDeadline> deadline);
    ~EsiDeadlineScope();
    EsiDeadlineScope(const EsiDeadlineScope&) = delete;
    EsiDeadlineScope& operator=(const EsiDeadlineScope&) = delete;

private:
    std::optional<EsiDeadline> previous_;
};

}  // namespace vantrel::core
