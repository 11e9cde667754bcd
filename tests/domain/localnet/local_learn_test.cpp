/*
 * Checks how lessons retrain the head of the local network and when the new head is kept.
 * learn_from_lessons leaves out unusable lessons, trains on the rest together with the exam, and
 * compares trials before and after. The model ends up with either the better head or the one it
 * came with. The tests build lessons on a head-only network, so what a cell shows and what it is
 * taught as can be set apart from each other.
 */
#include "domain/localnet/local_learn.hpp"

#include "tests/support/head_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain::localnet {
namespace {

using test::empty_features;
using test::head_only_net;
using test::kNever;
using test::mark_cell;

// A member list of three rows whose marks show on `shown` (a channel) in
// map column 2, labelled as rows of kind `kind`.
LessonSample column_lesson(uint32_t shown, uint8_t kind) {
    FeatureMap features = empty_features(6, 14);
    ColumnReading reading;
    // Pixel 10 falls in map column 10 / 4 = 2, where the marks are. A row at map row 6 gets pixel
    // 26, which leads back to 6, so every point lies exactly on its mark.
    reading.mark_x = 10;
    for (uint32_t y : {2u, 6u, 10u}) {
        mark_cell(features, 2, y, shown);
        reading.rows.push_back({(y * 4) + 2, kind});
    }
    // The points carry the taught kind, so the positives are labelled kind + 1 whatever channel
    // shows. column_lesson(2, 3) has marks on channel 2 with the label 4.
    const auto ex = *lesson_examples(head_only_net(), features, lesson_points(reading));
    return {features, reading_labels(reading), ex.values, ex.labels, ex.vector_length};
}

// Cells the identity head reads right: empty ones.
ExamSet easy_exam(uint32_t n = 4) {
    ExamSet exam;
    exam.feature_size = 9;
    for (uint32_t i = 0; i < n; ++i) {
        exam.labels.push_back(0);
        std::vector<float> x(9, 0.0f);
        x[0] = 8.0f, x[1] = 1.0f;
        exam.features.insert(exam.features.end(), x.begin(), x.end());
    }
    return exam;
}

TEST(LocalLearn, HeadProbabilitiesAreTheSoftmaxOfTheLinearHead) {
    // 2 inputs, 3 classes: weights [i][c], then the biases.
    const std::vector<float> params = {1, 0, -1, 0.5f, 2, 0, 0.1f, 0.2f, 0.3f};
    const std::vector<float> x = {2, -1};
    const double z[3] = {0.1 + 2 - 0.5, 0.2 - 2, 0.3 - 2};
    const double s = std::exp(z[0]) + std::exp(z[1]) + std::exp(z[2]);
    const auto p = head_probabilities(params, x, 2, 3);
    ASSERT_EQ(p.size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], std::exp(z[c]) / s, 1e-6);

    // Sizes that don't fit together give an empty result, so callers have to check before they
    // index it.
    EXPECT_TRUE(head_probabilities(std::span(params).first(8), x, 2, 3).empty()) << "a bias short";
    EXPECT_TRUE(head_probabilities(params, std::span(x).first(1), 2, 3).empty()) << "a feature short";
}

// A head of one input and nine classes whose p[0] is exactly `p0`, the rest
// going to `other`, found float by float.
std::vector<float> head_giving(float p0, uint32_t other) {
    // The nine weights come first and the biases start at index 9. The input used here is 0, so
    // the biases alone decide the result.
    std::vector<float> params(2 * 9, 0.0f);
    for (uint32_t c = 1; c < 9; ++c) params[9 + c] = c == other ? 0.0f : kNever;
    // p[0] falls as the other logit rises: halve the interval until it hits.
    const float guess = std::log((1 - p0) / p0);
    float lo = guess - 0.01f, hi = guess + 0.01f;
    for (int i = 0; i < 200; ++i) {
        const float mid = lo + (hi - lo) / 2;
        params[9 + other] = mid;
        const float p = head_probabilities(params, std::vector<float>{0.0f}, 1, 9)[0];
        // Only an exact match will do, because the exam cases lie one float apart around their
        // limits.
        if (p == p0) return params;
        (p > p0 ? lo : hi) = mid;
    }
    ADD_FAILURE() << "no logit gives p0 " << p0;
    return params;
}

TEST(LocalLearn, TheExamJudgesEveryExample) {
    struct Case {
        const char* what;
        std::vector<float> head;
        uint8_t label;
        bool right;
    };
    std::vector<float> tie = head_giving(0.5f, 2);
    tie[9 + 3] = tie[9 + 2];   // channels 2 and 3 alike: the higher wins
    // An example labelled 0 is right only with p[0] above 0.5. Any other label needs p[0] below
    // 0.75 and its own channel as the best mark. Between the two limits a cell can pass under
    // either kind of label.
    const Case cases[] = {
        {"label 0 at p[0] = 0.5", head_giving(0.5f, 2), 0, false},
        {"label 0 just above 0.5", head_giving(std::nextafter(0.5f, 1.0f), 2), 0, true},
        {"label 3 at p[0] = 0.75, channel 3 the best mark", head_giving(0.75f, 3), 3, false},
        {"label 3 just below 0.75", head_giving(std::nextafter(0.75f, 0.0f), 3), 3, true},
        {"label 3 on a tie of 2 and 3", tie, 3, true},
        {"label 2 on the same tie", tie, 2, false},
        {"label 5, a hostile channel, read as 2", head_giving(0.2f, 2), 5, false},
    };
    for (const auto& c : cases) {
        LocalNet model = head_only_net(1, 9);
        ASSERT_TRUE(local_net_set_head_parameters(model, c.head)) << c.what;
        ExamSet exam{1, {0.0f}, {c.label}};
        const Exam score = trial_all(model, {}, exam);
        EXPECT_EQ(score.forgot, c.right ? 0u : 1u) << c.what;
        // A missed hostile example counts in both forgot and forgot_hostile, so the second is part
        // of the first.
        EXPECT_EQ(score.forgot_hostile, !c.right && c.label == 5 ? 1u : 0u) << c.what;
        EXPECT_EQ(score.of, 0u);
    }
}

TEST(LocalLearn, ALessonNotLabelledHostileWhereTheReferenceSeesHostilesIsNotUsed) {
    // The reference head gives 0.9 to the hostile channels together.
    std::vector<float> reference(2 * 9, kNever);
    // The shares 0.1 and 0.9 already sum to 1, so their logarithms as biases come out of the
    // softmax unchanged.
    reference[9 + 0] = std::log(0.1f), reference[9 + 6] = std::log(0.9f);
    LessonSample sample;
    sample.vector_length = 1;
    sample.example_values = {0.0f};
    struct Case { uint8_t label; bool usable; };
    // Label 1 is accepted although the reference puts its 0.9 on channel 6: the check compares
    // hostile with not hostile, not the exact channel.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{8, false}, Case{6, true}, Case{1, true}}) {
        sample.example_labels = {c.label};
        EXPECT_EQ(lesson_usable(sample, reference), c.usable) << "label " << int{c.label};
    }
    sample.example_values.clear();
    sample.example_labels.clear();
    sample.vector_length = 0;
    EXPECT_TRUE(lesson_usable(sample, reference)) << "a lesson without examples";

    // Unusable, it takes no part in the training or the trials.
    LessonSample wrong = column_lesson(2, 1);
    wrong.example_values = {0, 0, 0, 0, 0, 0, 8, 0, 0};   // the reference sees red
    wrong.example_labels = {0};
    LocalNet model = head_only_net();
    const auto reference9 = local_net_head_parameters(model);
    const auto before = reference9;
    const auto result = learn_from_lessons(model, reference9, std::vector<LessonSample>{wrong}, easy_exam());
    EXPECT_FALSE(result.head);
    // The second count, the lessons tried, is 0 as well, so the lesson was left out of the trials
    // and not merely read wrong.
    EXPECT_EQ(result.before, (Exam{0, 0, 0, 0, 0}));
    EXPECT_EQ(local_net_head_parameters(model), before);
}

TEST(LocalLearn, WithoutUsableLessonsNothingIsKeptAndTheOldHeadIsBack) {
    LocalNet model = head_only_net();
    const auto reference = local_net_head_parameters(model);
    // An exam the head gets half wrong: training moves the head, then it goes back.
    ExamSet exam = easy_exam(2);
    // These features are the empty cells of easy_exam under mark labels, so the untrained head
    // misses both.
    for (uint8_t label : {3, 4}) {
        exam.labels.push_back(label);
        exam.features.insert(exam.features.end(), {8, 1, 0, 0, 0, 0, 0, 0, 0});
    }
    const auto result = learn_from_lessons(model, reference, {}, exam);
    EXPECT_FALSE(result.head);
    EXPECT_EQ(result.before.right, 0u);
    EXPECT_EQ(result.after.right, 0u);
    EXPECT_EQ(result.before.forgot, 2u);
    // Training on this exam does change the head. The equal parameters below therefore show that
    // it was put back, and not that nothing happened.
    EXPECT_NE(train_head(reference, reference, TrainingSet{}, exam), reference) << "the exam alone trains the head";
    EXPECT_EQ(local_net_head_parameters(model), reference);
}

TEST(LocalLearn, AHeadThatReadsTheLessonsRightIsKept) {
    // Read as blue (channel 2), taught as fleet (kind 3, channel 4).
    LocalNet model = head_only_net();
    const auto reference = local_net_head_parameters(model);
    // A single lesson is used for training, as only each fourth one is held out.
    const std::vector<LessonSample> lessons = {column_lesson(2, 3)};
    const auto result = learn_from_lessons(model, reference, lessons, easy_exam());
    ASSERT_TRUE(result.head);
    EXPECT_EQ(result.before, (Exam{0, 1, 0, 0, 0}));
    EXPECT_EQ(result.after, (Exam{1, 1, 0, 0, 0}));
    // The new head is returned and also left in the model, so the caller has nothing to install.
    EXPECT_EQ(local_net_head_parameters(model), *result.head);
    const std::vector<const LessonSample*> usable = {&lessons[0]};
    EXPECT_EQ(trial_all(model, usable, easy_exam()).right, 1u);
}

TEST(LocalLearn, EveryFourthLessonIsHeldOutOfTheTraining) {
    LocalNet model = head_only_net();
    const auto reference = local_net_head_parameters(model);
    std::vector<LessonSample> lessons(4, column_lesson(2, 3));
    // Index 3 is the fourth lesson. It shows channel 4 and is taught kind 3, so it is right from
    // the start, while the other three show channel 2 and are wrong.
    lessons[3] = column_lesson(4, 3);   // the held-out one is read right already
    std::vector<const LessonSample*> usable;
    for (const auto& l : lessons) usable.push_back(&l);
    EXPECT_EQ(trial_held_out(model, usable, easy_exam()), (Exam{1, 1, 0, 0, 0}));
    EXPECT_EQ(trial_all(model, usable, easy_exam()), (Exam{1, 4, 0, 0, 0}));

    // An example no head can learn from: trained on, every weight turns NaN.
    const float inf = std::numeric_limits<float>::infinity();
    auto poisoned = [&](size_t at) {
        std::vector<LessonSample> out = lessons;
        // Only the training values are changed. The feature map of the lesson stays finite.
        out[at].example_values[0] = inf;
        return out;
    };
    // learn_from_lessons changes the model it is given, so each run gets its own copy and starts
    // from the same head.
    LocalNet held = model;
    const auto kept = learn_from_lessons(held, reference, poisoned(3), easy_exam());
    ASSERT_TRUE(kept.head) << "the poisoned lesson was held out";
    EXPECT_EQ(kept.after.right, 4u);

    LocalNet trained = model;
    const auto refused = learn_from_lessons(trained, reference, poisoned(1), easy_exam());
    EXPECT_FALSE(refused.head) << "a head that isn't finite is never kept";
    // A refused head isn't reported: the result repeats the counts from before.
    EXPECT_EQ(refused.after, refused.before);
    EXPECT_EQ(local_net_head_parameters(trained), reference);
}

TEST(LocalLearn, TheKeepRuleWantsMoreRightAndNothingWorse) {
    // The counts are lessons right, lessons tried, hostiles missed, exam mistakes, and exam
    // mistakes on hostile examples.
    const Exam before{2, 5, 1, 3, 1}, held{0, 1, 1, 0, 0};
    struct Case {
        const char* what;
        Exam after, after_held;
        bool keep;
    };
    // More lessons right is required, and a rise in any of the three mistake counts refuses the
    // head. The held-out trial need not improve, but it may not get worse: in the last case its
    // missed hostiles go from 1 to 2.
    const Case cases[] = {
        {"one more right, all else equal", {3, 5, 1, 3, 1}, held, true},
        {"one more right, one more exam mistake", {3, 5, 1, 4, 1}, held, false},
        {"equal in every count", before, held, false},
        {"one more right, one more hostile missed", {3, 5, 2, 3, 1}, held, false},
        {"one more right, one more hostile forgotten", {3, 5, 1, 3, 2}, held, false},
        {"one more right, fewer mistakes", {3, 5, 0, 1, 0}, {1, 1, 0, 0, 0}, true},
        {"one more right, held-out lesson now missing a hostile", {3, 5, 1, 3, 1}, {0, 1, 2, 0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(head_is_better(before, c.after, held, c.after_held), c.keep) << c.what;
    const Exam held_right{1, 1, 0, 0, 0};
    // The trial over all lessons improves here from 2 right to 3, yet losing the held-out one is
    // enough to refuse.
    EXPECT_FALSE(head_is_better(before, {3, 5, 1, 3, 1}, held_right, {0, 1, 0, 0, 0})) << "held-out right lost";
}

TEST(LocalLearn, TrainingLeavesAHeadOfOtherSizesAlone) {
    // Nine inputs need (9 + 1) numbers for each class, so 21 would leave one over. The head then
    // comes back unchanged instead of being read past its end.
    const std::vector<float> start(21, 0.5f);   // not a multiple of 9 + 1
    TrainingSet training{{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0}, 9};
    EXPECT_EQ(train_head(start, start, training, ExamSet{}), start);
    EXPECT_EQ(train_head(start, start, TrainingSet{}, ExamSet{}), start) << "no feature length at all";
}

}  // namespace
}  // namespace vantrel::domain::localnet
