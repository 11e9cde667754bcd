/*
 * Pins the exact word for each ProjectStatus, the way back from word to status, and which statuses
 * count as finished.
 */
#include "domain/industry/project_status.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

// Finished begins at Done and stays true through Selling and Sold, so it isn't a test for Done
// alone.
TEST(ProjectStatus, WordsReadBackAndOnlyTheLastThreeAreFinished) {
    struct Case { ProjectStatus s; std::string_view word; bool finished; };
    const Case cases[] = {
        {ProjectStatus::planned, "Planned", false}, {ProjectStatus::buying, "Buying", false},
        {ProjectStatus::building, "Building", false}, {ProjectStatus::done, "Done", true},
        {ProjectStatus::selling, "Selling", true},  {ProjectStatus::sold, "Sold", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(project_status_word(c.s), c.word);
        EXPECT_EQ(project_status_from_word(c.word), c.s) << c.word;
        EXPECT_EQ(project_status_finished(c.s), c.finished) << c.word;
    }
}

TEST(ProjectStatus, OtherTextsAreNoStatus) {
    // Matching is exact here: different case, a trailing space or a line break gives no status.
    for (std::string_view w : {"", "planned", "DONE", "Done ", "Sold\n", "Cancelled"})
        EXPECT_FALSE(project_status_from_word(w).has_value()) << '"' << w << '"';
}

}  // namespace
}  // namespace vantrel::domain
