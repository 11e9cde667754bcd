/*
 * Checks how a log line is laid out and how records reach the sink, the one callback that the
 * whole process shares. Each Logger test swaps in a sink that writes to its own locals and keeps
 * the one it got back, which has to be in place again before those locals go away. The later tests
 * pin down the swap itself: it waits for a call running on another thread, yet works from inside
 * the sink.
 */
#include "core/storage/logger.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vantrel::core {
namespace {

TEST(LogLine, FormatsUtcDateTimeLevelTargetAndMessage) {
    struct Case {
        double when;
        Level level;
        std::string want;
    };
    // Fractions are cut off, not rounded: 1709251199.999 stays at 23:59:59 on the leap day instead
    // of moving into March. A time before 1970 is shown as 1970-01-01 00:00:00, and a year past
    // 9999 simply takes five digits.
    const Case cases[] = {
        {1741338341.25, Level::Info, "2025-03-07 09:05:41Z INFO vantrel::timing: app started 0.7.23"},
        {1709251199.999, Level::Warn, "2024-02-29 23:59:59Z WARN vantrel::timing: app started 0.7.23"},
        {946684800.0, Level::Error, "2000-01-01 00:00:00Z ERROR vantrel::timing: app started 0.7.23"},
        {946643696.5, Level::Info, "1999-12-31 12:34:56Z INFO vantrel::timing: app started 0.7.23"},
        {0.0, Level::Info, "1970-01-01 00:00:00Z INFO vantrel::timing: app started 0.7.23"},
        {-5.0, Level::Info, "1970-01-01 00:00:00Z INFO vantrel::timing: app started 0.7.23"},
        {253402300800.0, Level::Info, "10000-01-01 00:00:00Z INFO vantrel::timing: app started 0.7.23"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_log_line(c.when, c.level, "vantrel::timing", "app started 0.7.23"), c.want) << c.when;
    }
}

TEST(Logger, RecordsGoToTheCurrentSink) {
    std::vector<std::string> seen;
    LogSink previous = set_log_sink([&](Level l, std::string_view t, std::string_view m) {
        seen.push_back(fmt::format("{} {} {}", level_name(l), t, m));
    });
    log_info("vantrel::server", "listening on {}", 8770);
    log_warn("vantrel_core::esi", "{} left", 3);
    log_error("vantrel::desktop", "failed: {}", "disk full");
    // The swap hands back the sink it removed, here the test's own, so the result must not be
    // empty.
    LogSink mine = set_log_sink(previous);
    EXPECT_TRUE(mine);
    EXPECT_EQ(seen, (std::vector<std::string>{"INFO vantrel::server listening on 8770", "WARN vantrel_core::esi 3 left",
                                              "ERROR vantrel::desktop failed: disk full"}));
}

// An argument that counts how often it is formatted, which shows whether a dropped record cost any
// work. The count lives outside because the formatter only gets a const reference.
struct Counted {
    int* formatted;
};

}  // namespace
}  // namespace vantrel::core

// A specialization can't be declared inside vantrel::core, so the namespaces are closed around it.
// It also has to come before the first log call that formats a Counted.
template <>
struct fmt::formatter<vantrel::core::Counted> : fmt::formatter<std::string_view> {
    auto format(const vantrel::core::Counted& c, format_context& ctx) const {
        ++*c.formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace vantrel::core {
namespace {

TEST(Logger, DebugRecordsAreNotEvenFormattedUnlessAsked) {
    int formatted = 0;
    std::vector<Level> seen;
    LogSink previous = set_log_sink([&](Level l, std::string_view, std::string_view) { seen.push_back(l); });
    EXPECT_FALSE(debug_enabled());
    // The level is checked before the arguments are formatted, so the count stays at 0.
    log_debug("vantrel::test", "{}", Counted{&formatted});
    log_record(Level::Trace, "vantrel::test", "trace");
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(seen.empty());

    set_debug_logging(true);
    log_debug("vantrel::test", "{}", Counted{&formatted});
    // The debug switch is shared by the process too, so it goes off again before the checks.
    set_debug_logging(false);
    set_log_sink(previous);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(seen, std::vector<Level>{Level::Debug});
}

// A background thread may be inside the old sink when a test puts its own back
// and frees what the old one wrote to: the swap waits for that call to end.
TEST(Logger, AReplacedSinkIsCalledNoMoreOnceTheSwapReturns) {
    // "entered" tells that the background thread is inside the sink, and "release" lets it out
    // again.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> swap_returned{false};
    std::atomic<bool> returned_inside{false};
    LogSink previous = set_log_sink([&](Level, std::string_view, std::string_view) {
        // A promise can be set only once, so this sink is good for a single record.
        entered.set_value();
        released.wait();
        // Read as the sink's last act: true here would mean the swap had returned while this call
        // was still running.
        returned_inside = swap_returned.load();
    });
    std::thread background([] { log_info("vantrel::test", "from the background"); });
    entered.get_future().wait();

    std::promise<void> swapping;
    std::thread swapper([&] {
        // This is signalled just before the swap, so it proves that the thread has started but not
        // that it is already waiting; hence the sleep below.
        swapping.set_value();
        (void)set_log_sink(previous);
        swap_returned = true;
    });
    swapping.get_future().wait();
    // Room for a swap that doesn't wait to return while the call still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    swapper.join();
    background.join();
    EXPECT_FALSE(returned_inside) << "the swap returned while the old sink still ran";
    EXPECT_TRUE(swap_returned);
}

// A swap that waited for every running call would wait for itself here and never return, so a call
// on the swapping thread itself must not be waited for.
TEST(Logger, ASinkMayReplaceItselfAndLogWhileItRuns) {
    std::vector<std::string> outer;
    std::vector<std::string> seen;
    LogSink previous = set_log_sink([&](Level, std::string_view, std::string_view m) {
        seen.push_back(std::string(m));
        if (m != "first") return;
        LogSink self = set_log_sink([&](Level, std::string_view, std::string_view m2) {
            outer.push_back("after " + std::string(m2));
        });
        EXPECT_TRUE(self);
        // The new sink is already in place, so this nested record goes there as "after from
        // inside" and doesn't enter the running sink again.
        log_info("vantrel::test", "from inside");
    });
    log_info("vantrel::test", "first");
    log_info("vantrel::test", "second");
    set_log_sink(previous);
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    EXPECT_EQ(outer, (std::vector<std::string>{"after from inside", "after second"}));
}

}  // namespace
}  // namespace vantrel::core
