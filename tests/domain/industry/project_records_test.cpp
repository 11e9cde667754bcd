#include "domain/industry/project_records.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(ProjectRecords, PurposeWordsReadBackExactlyAndNothingElseDoes) {
    EXPECT_EQ(purpose_word(Purpose::keep), "Keep");
    EXPECT_EQ(purpose_word(Purpose::sell), "Sell");
    EXPECT_EQ(purpose_from_word("Keep"), Purpose::keep);
    EXPECT_EQ(purpose_from_word("Sell"), Purpose::sell);
    for (std::string_view w : {"", "keep", "SELL", "Buy", "Keep "})
        EXPECT_FALSE(purpose_from_word(w).has_value()) << '"' << w << '"';
}

// The defaults are what an absent member reads as; a job's per_run of 1 in
// particular keeps an old job from yielding nothing.
TEST(ProjectRecords, DefaultsAreThoseOfAnAbsentMember) {
    const Job j;
    EXPECT_EQ(j.per_run, 1);
    EXPECT_EQ(j.status, ProjectStatus::planned);
    EXPECT_FALSE(j.esi_job.has_value());
    EXPECT_EQ(j.pilot, 0);
    EXPECT_FALSE(j.manual);
    EXPECT_EQ(Target{}.purpose, Purpose::keep);
    const Project p;
    EXPECT_FALSE(p.archived);
    EXPECT_EQ(p.build_at, 0);
    EXPECT_EQ(Book{}.next_id, 0u);
}

}  // namespace
}  // namespace vantrel::domain
