#include "core/db/sqlite.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::core {
namespace {

using test::TempHome;

// Each test runs in a process of its own, so these are the process's first
// opens: SQLite sets itself up on the first one, and under the thread
// sanitizer a set-up that several threads enter at once shows as a race.
TEST(DbConn, FirstOpensOnManyThreadsAtOnce) {
    TempHome home;
    constexpr int kThreads = 8;
    std::vector<std::string> errors(kThreads);
    std::latch start(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                auto db = DbConn::open(i % 2 ? fs::path(":memory:") : home.root() / fmt::format("t{}.db", i));
                auto r = db ? db->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);") : Status(std::unexpected(db.error()));
                if (!r) errors[static_cast<size_t>(i)] = r.error().text;
            });
        }
    }
    EXPECT_EQ(errors, std::vector<std::string>(kThreads));
}

TEST(Stmt, ColumnsReadOnlyAsTheKindTheyHold) {
    auto db = DbConn::open(":memory:");
    ASSERT_TRUE(db);
    struct Case {
        std::string value;
        std::optional<int64_t> as_int;
        std::optional<double> as_real;
        std::optional<std::string> as_text;
    };
    const Case cases[] = {
        {"7", 7, 7.0, std::nullopt},
        {"-2.5", std::nullopt, -2.5, std::nullopt},
        {"'7'", std::nullopt, std::nullopt, "7"},
        {"''", std::nullopt, std::nullopt, ""},
        {"NULL", std::nullopt, std::nullopt, std::nullopt},
        {"X'41'", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto st = db->prepare("SELECT " + c.value);
        ASSERT_TRUE(st) << c.value;
        ASSERT_TRUE(st->step().value_or(false)) << c.value;
        EXPECT_EQ(st->int_at(0), c.as_int) << c.value;
        EXPECT_EQ(st->real_at(0), c.as_real) << c.value;
        EXPECT_EQ(st->text_at(0), c.as_text) << c.value;
    }
}

}  // namespace
}  // namespace vantrel::core
