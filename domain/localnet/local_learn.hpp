// Learning from lessons: the Local mark network's head retrained on the
// player's own lessons (their samples' examples) and the built-in exam, and
// kept only when a trial says it reads more lessons right while missing no
// more hostiles and forgetting no more of the exam, also on the lessons held
// out of the training; otherwise the old head goes back. The Local model's
// worker calls learn_from_lessons; the rest is exposed for its tests.
#pragma once
#include "domain/localnet/lesson_samples.hpp"
#include "domain/localnet/local_net.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain::localnet {

// The score of one trial.
struct Exam {
    uint32_t right = 0;            // lessons whose best reading has exactly the stored kinds
    uint32_t of = 0;               // lessons tried
    uint32_t missed = 0;           // hostile rows stored but not read, summed where positive
    uint32_t forgot = 0;           // exam examples judged wrong
    uint32_t forgot_hostile = 0;   // of those, the ones of a hostile channel

    bool operator==(const Exam&) const = default;
};

// Labelled feature vectors to train the head on.
struct TrainingSet {
    std::vector<float> values;     // feature_length values per example
    std::vector<uint8_t> labels;
    uint32_t feature_length = 0;
};

struct LearnResult {
    std::optional<std::vector<float>> head;   // the new head when kept
    Exam before, after;                       // on all usable lessons
};

// Softmax of bias[c] + Σ x[i] × weight[i][c], in 32-bit floats. Empty when
// the parameters are not length × classes weights and classes biases, or x
// holds fewer than `length` values.
std::vector<float> head_probabilities(std::span<const float> params, std::span<const float> x, uint32_t length,
                                      uint32_t classes);

// False when some example not labelled hostile gets more than 0.8 on the
// hostile channels (1, 5, 6, 7) from the reference head: never learned from.
bool lesson_usable(const LessonSample& sample, std::span<const float> reference);
std::vector<const LessonSample*> usable_lessons(std::span<const LessonSample> samples,
                                                std::span<const float> reference);

// Every lesson read through the model's head and the map reading, then the
// exam judged with the same head. The held-out trial takes only the lessons
// at positions 3, 7, 11, ... .
Exam trial_all(const LocalNet& model, std::span<const LessonSample* const> samples, const ExamSet& exam);
Exam trial_held_out(const LocalNet& model, std::span<const LessonSample* const> samples, const ExamSet& exam);

// 250 Adam steps from `start` over every training and exam example, each
// class group (marks, empty cells) of each set weighted to count as one, with
// a pull of 0.004 towards the reference head. `start` unchanged when the
// sizes don't fit a head of L inputs (or the reference is of another length).
std::vector<float> train_head(std::span<const float> reference, std::span<const float> start,
                              const TrainingSet& training, const ExamSet& exam);

// The keep rule: strictly more lessons right, no more hostiles missed, no more
// of the exam forgotten (hostile or not), and on the held-out lessons no more
// missed and no fewer right.
bool head_is_better(const Exam& before, const Exam& after, const Exam& before_held, const Exam& after_held);

// Trains on the usable lessons but every fourth, keeps the new head only when
// the trials say it is better, and leaves the model with the kept head.
LearnResult learn_from_lessons(LocalNet& model, std::span<const float> reference,
                               std::span<const LessonSample> samples, const ExamSet& exam);

}  // namespace vantrel::domain::localnet
