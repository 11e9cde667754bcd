#include "base/probe_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// What a caller is answered, and whether the thing was looked at for it.
TEST(ProbeCache, LooksAgainOnlyWhenTheOwnCountTheKeyOrThePeriodSays) {
    ProbeCache cache(1h);
    uint64_t truth = 10;
    int looks = 0;
    auto get = [&](uint64_t key, uint64_t changes) {
        return cache.get(key, changes, [&] {
            ++looks;
            return truth;
        });
    };
    struct Step { std::string what; uint64_t key, changes, truth; uint64_t want; int looks; };
    const Step steps[] = {
        {"the first ask looks", 1, 0, 10, 10, 1},
        {"within the period, a change elsewhere is not seen", 1, 0, 11, 10, 1},
        {"an own change is seen at once", 1, 1, 12, 12, 2},
        {"another key is looked at", 2, 1, 0, 0, 3},
        {"a 0 is kept like any number", 2, 1, 5, 0, 3},
        {"back to the first key looks again", 1, 1, 13, 13, 4},
    };
    for (const auto& s : steps) {
        truth = s.truth;
        EXPECT_EQ(get(s.key, s.changes), s.want) << s.what;
        EXPECT_EQ(looks, s.looks) << s.what;
    }
    cache.forget();
    truth = 14;
    EXPECT_EQ(get(1, 1), 14u) << "forgotten";
}

TEST(ProbeCache, AnotherProgramsChangeShowsOnceThePeriodIsOver) {
    ProbeCache cache(20ms);
    uint64_t truth = 1;
    auto get = [&] { return cache.get(7, 0, [&] { return truth; }); };
    EXPECT_EQ(get(), 1u);
    truth = 2;
    EXPECT_EQ(get(), 1u);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(get(), 2u);
}

// Many readers and one thread whose own changes move the count: no reader ever
// gets a number that was never the answer for the count it asked with.
TEST(ProbeCache, ReadersAtOnceGetANumberFoundForTheirCount) {
    ProbeCache cache(1h);
    std::atomic<uint64_t> changes{0};
    std::atomic<bool> running{true};
    std::atomic<int> wrong{0};
    auto reader = [&] {
        while (running) {
            const uint64_t c = changes.load();
            // The number found is always three times the count it was found for.
            if (cache.get(1, c, [c] { return c * 3; }) != c * 3) ++wrong;
        }
    };
    std::thread a(reader), b(reader), d(reader);
    for (int i = 0; i < 20000; ++i) changes.fetch_add(1);
    running = false;
    a.join();
    b.join();
    d.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vantrel
