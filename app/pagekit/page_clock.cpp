/*
 * Sends every time reading and sleep through one replaceable process-wide clock, built from the
 * real clocks on first use; the lock guards only the pointer to it, never a running clock
 * function.
 */
#include "app/pagekit/page_clock.hpp"

#include "base/shutdown.hpp"
#include "core/storage/config.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace vantrel::app {
namespace {

std::mutex g_lock;
std::shared_ptr<const PageClock> g_clock;

PageClock real_clock() {
    return PageClock{
        [] { return core::unix_now_f64(); },
        [] {
            auto d = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration<double>(d).count();
        },
        [](double s) {
            // A stopping program ends the wait at once.
            if (s > 0)
                (void)sleep_unless_shutdown(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s)));
        },
    };
}

// The returned reference keeps a clock alive while its function runs, even if set_page_clock
// replaces it meanwhile, so a long sleep blocks neither readers nor a replacement.
std::shared_ptr<const PageClock> current() {
    std::lock_guard g(g_lock);
    if (!g_clock) g_clock = std::make_shared<const PageClock>(real_clock());
    return g_clock;
}

}  // namespace

PageClock set_page_clock(PageClock clock) {
    PageClock real = real_clock();
    if (!clock.unix_now) clock.unix_now = real.unix_now;
    if (!clock.monotonic) clock.monotonic = real.monotonic;
    if (!clock.sleep) clock.sleep = real.sleep;
    // Fetched before locking, since current() takes g_lock itself and a std::mutex is not
    // recursive.
    auto previous = current();
    std::lock_guard g(g_lock);
    g_clock = std::make_shared<const PageClock>(std::move(clock));
    return *previous;
}

double page_now() { return current()->unix_now(); }
double page_monotonic() { return current()->monotonic(); }
void page_sleep(double seconds) { current()->sleep(seconds); }

unsigned long long page_now_ms() {
    double ms = std::floor(page_now() * 1000.0);
    // The negated test also turns NaN into 0.
    if (!(ms > 0)) return 0;
    // The literal rounds to 2^64 as a double, the first value whose cast would be undefined.
    if (ms >= 18446744073709551615.0) return ~0ULL;
    return static_cast<unsigned long long>(ms);
}

}  // namespace vantrel::app
