/*
 * Pins down the texts of a pilot row: a word and a one-decimal figure for a security value, and
 * the cell that tells how long a queue still runs.
 */
#include "domain/notices/pilot_row_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

TEST(PilotRowRules, SecurityWordAndShownValue) {
    struct Case {
        double security;
        std::string_view word;
        std::string text;
    };
    // Word and figure agree at the border: 0.45 is hi and reads 0.5, 0.449 is lo and reads 0.4.
    // Small positive values are lifted, so 0.0001 reads 0.1 and cannot be taken for 0.0.
    const Case cases[] = {
        {1.0, "hi", "1.0"},    {0.45, "hi", "0.5"},    {0.449, "lo", "0.4"}, {0.04, "lo", "0.1"},
        {0.0001, "lo", "0.1"}, {0.0, "null", "0.0"},   {-0.35, "null", "-0.4"}, {-1.0, "null", "-1.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(security_word(c.security), c.word) << c.security;
        EXPECT_EQ(security_text(c.security), c.text) << c.security;
    }
}

TEST(PilotRowRules, QueueCellText) {
    struct Case {
        bool paused;
        double minutes;
        std::string want;
    };
    // Minutes are cut, so 61.5 reads 1h 01m. Paused wins over the length, and 0 or less is Empty,
    // but NaN ends as 0m.
    const Case cases[] = {
        {false, 59.9, "59m"},
        {false, 60, "1h 00m"},
        {false, 61.5, "1h 01m"},
        {false, 1439, "23h 59m"},
        {false, 1440, "1d 00h"},
        {false, 3 * 1440 + 5 * 60, "3d 05h"},
        {false, 0.5, "0m"},
        {true, 500, "Paused"},
        {true, 0, "Paused"},
        {false, 0, "Empty"},
        {false, -3, "Empty"},
        {false, std::nan(""), "0m"},
        {false, 1e300, "6405119470038038d 18h"},   // the 64-bit range's last minute
    };
    for (const Case& c : cases) EXPECT_EQ(queue_cell_text(c.paused, c.minutes), c.want) << c.minutes;
}

}  // namespace
}  // namespace vantrel::domain
