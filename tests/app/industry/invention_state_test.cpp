/*
 * Checks when an invention costing starts, what it publishes, and what remains after a failure, a
 * refused start or a shutdown. The fixture swaps the costing for one that waits at a gate, so a
 * test can look at the running state and set the outcome before it lets the costing end. Most
 * tests start the worker directly; the last one goes through the industry scan, whose success
 * starts the costing. The state is read through fields(), which takes one copy of it at a time.
 */
#include "app/industry/invention_state.hpp"

#include "app/industry/industry_state.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "tests/support/work_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Outcome = Result<domain::InventionReport>;

// Copies the state inside the accessor, so the checks work on one snapshot that the worker can't
// change under them.
InventionStateFields fields() {
    InventionStateFields copy;
    with_invention_state([&](const InventionStateFields& s) { copy = s; });
    return copy;
}

domain::InventionReport report_of(std::string hub) {
    domain::InventionReport r;
    r.trade_hub = std::move(hub);
    return r;
}

// A costing that waits until the test lets it finish with the outcome it was given.
class InventionWorker : public ::testing::Test {
protected:
    test::WorkGate gate;
    // The costing's thread calls it once the gate is open, so a test may still replace it after
    // the start, as long as it does so before finish().
    std::function<Outcome()> outcome = [] { return Outcome{report_of("Jita")}; };
    std::atomic<int> costings = 0;

    InventionWorker() {
        reset_invention_state_for_tests();
        reset_industry_state_for_tests();
        set_invention_work_for_tests([this] {
            // Counted before the wait, so a test can see that a costing has started while it is
            // still held.
            ++costings;
            gate.wait();
            return outcome();
        });
    }
    ~InventionWorker() override {
        // Has to come first: the costing uses the gate, the counter and the outcome of this
        // fixture, and must be done with them before they go away.
        finish();
        set_invention_work_for_tests({});
        set_invention_thread_starter_for_tests({});
        set_invention_worker_hook({});
        set_industry_scan_work({});
        reset_invention_state_for_tests();
        reset_industry_state_for_tests();
        reset_shutdown_for_tests();
    }
    void finish() { gate.let_through(); }
    void run_costing(std::function<Outcome()> next) {
        outcome = std::move(next);
        // Reports nothing back here, so a refused start shows only in the state's error.
        ensure_invention_worker();
        finish();
    }
};

TEST_F(InventionWorker, AStartEmptiesTheErrorAndASecondStartWhileRunningStartsNothing) {
    run_costing([] { return Outcome{fail("first")}; });
    EXPECT_EQ(fields().error, "first");
    ensure_invention_worker();
    EXPECT_TRUE(fields().running);
    EXPECT_EQ(fields().error, "");
    ensure_invention_worker();
    // Replaces the failing outcome while the second costing waits at the gate, so that costing
    // ends with a report.
    outcome = [] { return Outcome{report_of("Amarr")}; };
    finish();
    EXPECT_EQ(costings, 2) << "the start while running started no second costing";
    const auto s = fields();
    EXPECT_FALSE(s.running);
    ASSERT_TRUE(s.report.has_value());
    EXPECT_EQ(s.report->trade_hub, "Amarr");
}

TEST_F(InventionWorker, FailuresKeepTheLastReportUnderTheirText) {
    run_costing([] { return Outcome{report_of("Jita")}; });
    struct Case {
        const char* what;
        std::function<Outcome()> costing;
        std::string error;
    };
    const Case cases[] = {
        {"error text", [] { return Outcome{fail("Run the Industry scan first.")}; }, "Run the Industry scan first."},
        {"throws", []() -> Outcome { throw std::runtime_error("boom"); }, std::string(kInventionStoppedText)},
        {"throws a non-exception", []() -> Outcome { throw 7; }, std::string(kInventionStoppedText)},
    };
    // The cases run one after another without a reset, so the Jita report has to outlast all three
    // failures.
    for (const auto& c : cases) {
        run_costing(c.costing);
        const auto s = fields();
        EXPECT_EQ(s.error, c.error) << c.what;
        EXPECT_FALSE(s.running) << c.what;
        ASSERT_TRUE(s.report.has_value()) << c.what;
        EXPECT_EQ(s.report->trade_hub, "Jita") << c.what;
    }
}

TEST_F(InventionWorker, ARefusedStartLeavesTheNextStartFree) {
    set_invention_thread_starter_for_tests([](std::function<void()>) { return false; });
    ensure_invention_worker();
    auto s = fields();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.error, kInventionStoppedText);

    // A starter that throws is handled like one that returns false: the exception does not reach
    // the caller, and running is cleared again.
    set_invention_thread_starter_for_tests([](std::function<void()>) -> bool { throw std::runtime_error("no"); });
    ensure_invention_worker();
    EXPECT_FALSE(fields().running);

    set_invention_thread_starter_for_tests({});
    run_costing([] { return Outcome{report_of("Rens")}; });
    s = fields();
    // The errors of the two refused starts are gone once a costing succeeds.
    EXPECT_EQ(s.error, "");
    ASSERT_TRUE(s.report.has_value());
    EXPECT_EQ(s.report->trade_hub, "Rens");
}

TEST_F(InventionWorker, ACostingEndingAfterTheShutdownPublishesNothing) {
    // Publishes a report first, so the check at the end can tell a kept report from one that was
    // overwritten or emptied.
    run_costing([] { return Outcome{report_of("Jita")}; });
    ensure_invention_worker();
    outcome = [] { return Outcome{report_of("Hek")}; };
    // Asked for while the costing waits at the gate, so its Hek report is ready only after the
    // shutdown and is dropped.
    request_shutdown();
    finish();
    const auto s = fields();
    EXPECT_FALSE(s.running);
    ASSERT_TRUE(s.report.has_value());
    EXPECT_EQ(s.report->trade_hub, "Jita");
}

TEST_F(InventionWorker, OnlyASuccessfulIndustryScanStartsOneCosting) {
    // Connects the two workers; the scans below reach the costing through this.
    install_invention_worker();
    std::atomic<bool> scan_ok = false;
    set_industry_scan_work([&]() -> std::expected<IndustryScan, std::string> {
        if (!scan_ok) return std::unexpected(std::string("Couldn't read hub prices."));
        return IndustryScan{};
    });
    ASSERT_TRUE(ensure_industry_worker().has_value());
    // Every thread can be joined here because a failed scan starts no costing that would wait at
    // the gate.
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(costings, 0);
    EXPECT_FALSE(fields().running);

    scan_ok = true;
    ASSERT_TRUE(ensure_industry_worker().has_value());
    // The scan's thread ends once it has started the costing; the costing waits for the test.
    for (int i = 0; i < 1000 && costings == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(costings, 1);
    EXPECT_TRUE(fields().running);
    finish();
    EXPECT_TRUE(fields().report.has_value());
}

}  // namespace
}  // namespace vantrel::app
