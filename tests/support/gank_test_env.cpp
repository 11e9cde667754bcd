/*
 * Swaps the gank watch's process-wide clock, addresses and attempt time limit for test ones, and
 * puts the clock and limit back on destruction. The configuration is reset after the addresses are
 * set, so values read earlier don't linger.
 */
#include "tests/support/gank_test_env.hpp"

#include "app/gankwatch/zkill_client.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

namespace vantrel::test {

FakeGankClock::FakeGankClock(double start) : FakeTime(start) {
    // Both hooks capture this, so they must not be called once the object is gone.
    previous_ = app::set_gank_clock({[this] { return now(); }, [this](double s) { sleep(s); }});
}

FakeGankClock::~FakeGankClock() { app::set_gank_clock(previous_); }

GankTestEnv::GankTestEnv(TempHome::Sealing sealing) : home(sealing) {
    home.set_env(std::string(app::kZkillSiteBaseVar), zkill.base_url() + "/zkb");
    home.set_env(std::string(app::kR2z2FeedBaseVar), zkill.base_url() + "/r2z2/ephemeral");
    core::reset_config_for_tests();
    app::reset_zkill_backoff_for_tests();
    previous_limit_ = app::set_zkill_attempt_timeout_for_tests(kAttemptLimit);
    core::set_debug_logging(true);
}

GankTestEnv::~GankTestEnv() {
    core::set_debug_logging(false);
    (void)app::set_zkill_attempt_timeout_for_tests(previous_limit_);
    app::reset_zkill_backoff_for_tests();
    zkill.stop();
}

}  // namespace vantrel::test
