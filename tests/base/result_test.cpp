/*
 * Checks how a Result carries a value or an Error through TRY and MUST, and how an Error is
 * recognised. Two small functions that fail on odd numbers feed the macro tests. The Error tests
 * ask about each error through all five kind checks, so a code that passed for another kind would
 * show.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Fails with the odd number itself as the code, so a test can tell from the code which step of a
// longer calculation gave up.
Result<int> half(int v) {
    if (v % 2) return fail_ours("odd", v);
    return v / 2;
}

// TRY either yields the value or returns from quarter with half's error. For 8 the steps are 4 and
// 2; for 6 the first step gives 3 and the second fails with code 3.
Result<int> quarter(int v) {
    int h = TRY(half(v));
    return TRY(half(h));
}

TEST(Result, TryPassesTheFirstErrorUp) {
    EXPECT_EQ(quarter(8).value(), 2);
    auto r = quarter(6);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "odd");
    EXPECT_TRUE(r.error().is_ours(3));
}

// A code means nothing without its kind: the same number from two sources
// must never pass for each other, and a reader needs both to match.
TEST(Error, ReadersMatchKindAndCodeTogether) {
    struct Case {
        const char* what;
        Error error;
        int asked;
        bool os, sqlite, http, curl, ours;
    };
    // An error made without a code matches nothing, not even when asked for 0. 517 is 2 * 256 + 5,
    // so its low byte is the primary code 5; that reduction applies to SQLite codes only, and
    // errno 517 is not read as 5.
    const Case cases[] = {
        {"errno 23", fail_os("", 23).error(), 23, true, false, false, false, false},
        {"SQLite 23", fail_sqlite("", 23).error(), 23, false, true, false, false, false},
        {"status 23", fail_http("", 23).error(), 23, false, false, true, false, false},
        {"curl 23", fail_curl("", 23).error(), 23, false, false, false, true, false},
        {"our 23", fail_ours("", 23).error(), 23, false, false, false, false, true},
        {"errno 23 asked as 24", fail_os("", 23).error(), 24, false, false, false, false, false},
        {"no code", fail("").error(), 0, false, false, false, false, false},
        // 517 is SQLite's extended busy code: it reads as its primary, 5.
        {"SQLite 517 asked as 5", fail_sqlite("", 517).error(), 5, false, true, false, false, false},
        {"errno 517 asked as 5", fail_os("", 517).error(), 5, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const Error& e = c.error;
        EXPECT_EQ(e.is_os(c.asked), c.os) << c.what;
        EXPECT_EQ(e.is_sqlite(c.asked), c.sqlite) << c.what;
        EXPECT_EQ(e.is_http(c.asked), c.http) << c.what;
        EXPECT_EQ(e.is_curl(c.asked), c.curl) << c.what;
        EXPECT_EQ(e.is_ours(c.asked), c.ours) << c.what;
    }
}

TEST(Error, RetoldKeepsKindAndCode) {
    const Error e = Error::sqlite("database is locked", 5).retold("Saving the page: database is locked");
    EXPECT_EQ(e.text, "Saving the page: database is locked");
    EXPECT_TRUE(e.is_sqlite(5));
    EXPECT_FALSE(e.is_os(5));
}

TEST(Result, MustUnwrapsAndStopsTheProgramOnAnError) {
    EXPECT_EQ(MUST(half(8)), 4);
    MUST(Status{});   // a void result unwraps to nothing
    // The message quotes the expression given to MUST, and the parentheses are escaped because the
    // expected text is a regular expression.
    EXPECT_DEATH(MUST(half(3)), "half\\(3\\) failed: odd");
}

}  // namespace
}  // namespace vantrel
