/*
 * Writes the trial score and the learned record to the settings, reads them back and turns them
 * into the two summary texts. The tests compare the raw stored JSON as well as the values, because
 * a record saved earlier has to stay readable. Reading is strict: a doubtful score gives no value
 * at all, and a doubtful learned record gives the empty one, with none of its good fields kept.
 * The summaries start from the same stored settings and fall back to fixed texts when there is
 * nothing usable.
 */
#include "app/localmodel/model_records.hpp"

#include "app/localmodel/model_summaries.hpp"
#include "base/json_text.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::app {
namespace {

class ModelRecords : public ::testing::Test {
protected:
    test::TempHome home;
};

// Keys come out in alphabetical order, not in the order of the fields. Times and milliseconds keep
// a decimal point even when whole, while counts are written as integers.
TEST_F(ModelRecords, BothRecordsInTheirStoredForm) {
    EXPECT_EQ(json_compact(score_json(Score{})),
              R"({"detail":0,"fewer":0,"looks":0,"more":0,"ms":0.0,"only_model":0,"only_today":0,"same":0,"since":0.0})");
    EXPECT_EQ(json_compact(learned_json(Learned{})),
              R"({"better":[],"fixes":0,"head":[],"model":"","refused":0,"tried":0.0})");

    // The largest values show the widths: looks is a 64-bit count and only_today a 32-bit one, and
    // both have to survive without passing through a double.
    const Score s{1700000000.25, UINT64_MAX, 987, 1, 2, 3, 4, UINT32_MAX, 12.4};
    // The head holds awkward floats: 0.1f, which isn't exactly 0.1 and shows its true value as a
    // double, 1e-45f, which is the smallest float above zero, and infinity, which JSON can't
    // express.
    const Learned l{"00ff00ff00ff00ff", {0.1f, -2.0f, 1e-45f, std::numeric_limits<float>::infinity()}, 1700000100.0, 3,
                    {{1700000100.0, 3, 5, 6}}, 7};
    store_local_model_records(s, l);
    EXPECT_EQ(test::raw_setting(kLocalModelTrialKey),
              R"({"detail":1,"fewer":2,"looks":18446744073709551615,"more":3,"ms":12.4,"only_model":4,)"
              R"("only_today":4294967295,"same":987,"since":1700000000.25})");
    EXPECT_EQ(test::raw_setting(kLocalModelLearnedKey),
              R"({"better":[[1700000100.0,3,5,6]],"fixes":3,"head":[0.10000000149011612,-2.0,1.401298464324817e-45,)"
              R"(null],"model":"00ff00ff00ff00ff","refused":7,"tried":1700000100.0})")
        << "head values as the doubles equal to the floats; non-finite as null";
    EXPECT_EQ(stored_score(), s) << "what is written reads back";

    // Infinity was stored as null and can't come back as infinity, so the round trip is checked
    // without that last value.
    Learned finite = l;
    finite.head.pop_back();
    store_local_model_records(s, finite);
    EXPECT_EQ(load_learned(), finite) << "every float read back bit for bit";
}

// Two forms are accepted: an object, where missing keys take their defaults and unknown ones are
// ignored, and a list in field order, which may be short but not longer than the nine fields. A
// repeated key, a count written as 5.0, a negative count and 4294967296, one more than 32 bits
// hold, each make the whole score unreadable.
TEST_F(ModelRecords, ReadingBackIsStrict) {
    struct Case {
        std::string stored;
        std::optional<Score> want;
    };
    const Case cases[] = {
        {R"({"looks":1000,"same":987,"since":1700000000.0,"ms":12.4})", Score{1700000000, 1000, 987, 0, 0, 0, 0, 0, 12.4}},
        {R"({"looks":5,"later":{"x":[1,2]}})", Score{0, 5}},
        {"[1700000000,10,9,1,2,3,4,5,0.5]", Score{1700000000, 10, 9, 1, 2, 3, 4, 5, 0.5}},
        {"[1,2]", Score{1, 2}},
        {"[1700000000,10,9,1,2,3,4,5,0.5,6]", std::nullopt},
        {R"({"looks":5,"looks":6})", std::nullopt},
        {R"({"looks":5.0})", std::nullopt},
        {R"({"looks":-1})", std::nullopt},
        {R"({"more":4294967296})", std::nullopt},
        {R"({"since":"today"})", std::nullopt},
        {R"({"ms":null})", std::nullopt},
        {"7", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kLocalModelTrialKey, c.stored);
        EXPECT_EQ(stored_score(), c.want) << c.stored;
    }
}

// One bad part discards the whole record: in the third case the model name is fine, yet it goes
// too. An improvement needs exactly four values, with integer counts and a time of at least
// 1700000000, so 1699999999.5 is half a second too early. The last list has seven values for six
// fields.
TEST_F(ModelRecords, LearnedRecordsWithAnyDoubtGiveTheEmptyOne) {
    struct Case {
        std::string stored;
        Learned want;
    };
    // Head values may be stored as whole numbers: the 2 in the stored text is read as 2.0f. Counts
    // don't get the same leniency the other way round.
    const Learned full{"abc", {1.5f, 2.0f}, 1700000500.5, 2, {{1700000000.0, 1, 2, 3}}, 1};
    const Case cases[] = {
        {R"({"model":"abc","head":[1.5,2],"tried":1700000500.5,"fixes":2,"better":[[1700000000,1,2,3]],"refused":1})",
         full},
        {R"(["abc",[1.5,2],1700000500.5,2,[[1700000000,1,2,3]],1])", full},
        {R"({"better":[[1699999999.5,1,2,3]],"model":"abc"})", Learned{}},
        {R"({"better":[[1700000000,1,2]]})", Learned{}},
        {R"({"better":[[1700000000,1,2,-3]]})", Learned{}},
        {R"({"better":[[1700000000,1.0,2,3]]})", Learned{}},
        {R"({"head":[1,"2"]})", Learned{}},
        {R"({"model":7})", Learned{}},
        {R"({"fixes":1,"fixes":1})", Learned{}},
        {R"(["abc",[],0,0,[],0,0])", Learned{}},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kLocalModelLearnedKey, c.stored);
        EXPECT_EQ(load_learned(), c.want) << c.stored;
    }
}

TEST_F(ModelRecords, TheTwoSummariesSayWhatTheRecordsHold) {
    EXPECT_EQ(local_model_trial_text(), kNoTrialResultsText) << "nothing stored";
    EXPECT_EQ(local_model_learning_text(), kNothingLearnedText);

    // 987 of 1000 looks gives 98.7%, and counts that aren't stored read as 0. The time of 12.4 ms
    // is rounded to 12.
    test::put_raw_setting(kLocalModelTrialKey, R"({"looks":1000,"same":987,"since":1700000000.0,"ms":12.4})");
    EXPECT_EQ(local_model_trial_text(),
              "1000 looks since 2023-11-14: 98.7% the same. Differences that lasted: model saw more hostiles 0, fewer 0, "
              "only the model could read Local 0, only today's reader could 0, another icon colour 0. One look takes "
              "12 ms.");
    // The time is a tenth of a second before midnight UTC, so the date has to be cut down to its
    // day and not rounded up to 2 January. 1 of 3 looks gives 33.3%.
    test::put_raw_setting(kLocalModelTrialKey,
                          R"({"looks":3,"same":1,"since":86399.9,"ms":2.5,"more":4,"fewer":5,"only_model":6,)"
                          R"("only_today":7,"detail":8})");
    EXPECT_EQ(local_model_trial_text(),
              "3 looks since 1970-01-01: 33.3% the same. Differences that lasted: model saw more hostiles 4, fewer 5, "
              "only the model could read Local 6, only today's reader could 7, another icon colour 8. One look takes "
              "3 ms.")
        << "2.5 ms rounds away from zero";
    // A record with no looks reads well but has no share to work out, so it gets the same text as
    // a missing one.
    test::put_raw_setting(kLocalModelTrialKey, R"({"looks":0,"same":0,"since":1700000000.0})");
    EXPECT_EQ(local_model_trial_text(), kNoTrialResultsText);
    test::put_raw_setting(kLocalModelTrialKey, R"({"looks":10,"looks":10})");
    EXPECT_EQ(local_model_trial_text(), kNoTrialResultsText) << "unreadable";

    test::put_raw_setting(kLocalModelLearnedKey, R"({"better":[[1700000100.0,3,5,6]]})");
    EXPECT_EQ(local_model_learning_text(),
              "Got better 1 time on this PC, last on 2023-11-14: from 3 to 5 of 6 lessons right. ");
    // The numbers come from the last entry, while the count covers both. The second time is 89900
    // s after the first, which takes it into the next day in UTC.
    test::put_raw_setting(kLocalModelLearnedKey,
                          R"({"better":[[1700000100.0,3,5,6],[1700090000.0,5,6,9]],"refused":2})");
    EXPECT_EQ(local_model_learning_text(),
              "Got better 2 times on this PC, last on 2023-11-15: from 5 to 6 of 9 lessons right. 2 tries that didn't "
              "pass its exam were thrown away.");
    test::put_raw_setting(kLocalModelLearnedKey, R"({"better":[[1699999999.5,3,5,6]]})");
    EXPECT_EQ(local_model_learning_text(), kNothingLearnedText) << "an entry from before our time";
}

}  // namespace
}  // namespace vantrel::app
