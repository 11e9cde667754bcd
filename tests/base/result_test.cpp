#include "base/result.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

Result<int> half(int v) {
    if (v % 2) return fail("odd", v);
    return v / 2;
}

Result<int> quarter(int v) {
    int h = TRY(half(v));
    return TRY(half(h));
}

TEST(Result, TryPassesTheFirstErrorUp) {
    EXPECT_EQ(quarter(8).value(), 2);
    auto r = quarter(6);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "odd");
    EXPECT_EQ(r.error().code, 3);
}

TEST(Result, MustUnwrapsAndStopsTheProgramOnAnError) {
    EXPECT_EQ(MUST(half(8)), 4);
    MUST(Status{});   // a void result unwraps to nothing
    EXPECT_DEATH(MUST(half(3)), "half\\(3\\) failed: odd");
}

}  // namespace
}  // namespace vantrel
