/*
 * Scores a network head on lessons and labelled exam examples, trains a copy of its parameters,
 * and swaps the copy in when the scores favour it. learn_from_lessons drives this: it filters the
 * lessons, gathers the training examples, scores the current head, trains, installs the result,
 * scores again, then keeps it or puts the old one back. A head travels as one flat list, weights
 * input by input and then biases, and the softmax and the gradient both rely on that layout. The
 * model is changed in place, so the scores of the old head must be taken before the new one is
 * set.
 */
#include "domain/localnet/local_learn.hpp"

#include "domain/localnet/mark_columns.hpp"
#include "domain/localnet/net_kernels.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::localnet {

namespace {

constexpr uint32_t kSteps = 250;
constexpr float kPull = 0.004f;
// Adam divides out the gradient's size, so a weight moves by roughly this much per step, or about
// 1.0 over 250 steps when its gradient keeps one sign.
constexpr float kRate = 0.004f;
// The hostile channels together may give a cell not labelled hostile at
// most this much before the lesson is judged wrong.
constexpr float kHostileShare = 0.8f;

// Channels are mark kinds plus one, so this list must match the kinds 0, 4, 5 and 6 in
// hostile_count.
bool hostile_channel(uint32_t c) { return c == 1 || c == 5 || c == 6 || c == 7; }

// The examples a set's values and labels both hold.
size_t example_count(size_t values, size_t labels, uint32_t length) {
    // The division drops a vector cut short at the end: 25 values of length 8 with 4 labels give
    // min(3, 4) = 3 examples.
    return length == 0 ? 0 : std::min(values / length, labels);
}

// Judges the exam with the model's current head, adding to forgot and forgot_hostile.
void judge_exam(const std::vector<float>& head, const ExamSet& exam, Exam& score) {
    const uint32_t L = exam.feature_size;
    if (L == 0) return;
    // The head holds (L + 1) × K values, so 153 values with L = 16 give K = 9. When the division
    // leaves a remainder, head_probabilities returns an empty list and each example counts as
    // forgotten.
    const auto K = static_cast<uint32_t>(head.size() / (size_t{L} + 1));
    const size_t n = example_count(exam.features.size(), exam.labels.size(), L);
    for (size_t e = 0; e < n; ++e) {
        const uint8_t label = exam.labels[e];
        const auto p = head_probabilities(head, std::span(exam.features).subspan(e * L, L), L, K);
        bool right = false;
        if (!p.empty()) {
            // An empty cell needs more than half on channel 0. A mark may still leave up to 0.75
            // there, as long as its channel beats the other non-zero ones: label 3 with p[0] = 0.7
            // and p[3] = 0.2 is right.
            if (label == 0)
                right = p[0] > 0.5f;
            else
                right = p[0] < 0.75f && K > 1 && label == best_of(p.data(), 1, K);
        }
        if (right) continue;
        ++score.forgot;
        if (hostile_channel(label)) ++score.forgot_hostile;
    }
}

Exam trial(const LocalNet& model, std::span<const LessonSample* const> samples, const ExamSet& exam, bool held_out) {
    Exam score;
    for (size_t i = held_out ? 3 : 0; i < samples.size(); i += held_out ? 4 : 1) {
        const LessonSample& s = *samples[i];
        // Stays empty when the head refuses the features or no column is found; the lesson then
        // still counts as tried, and all its stored hostiles count as missed.
        std::vector<uint8_t> kinds;
        if (auto map = local_net_head(model, s.features)) {
            const auto readings = read_columns(*map);
            if (!readings.empty()) kinds = reading_labels(readings.front());
        }
        ++score.of;
        if (kinds == s.row_kinds) ++score.right;
        const uint32_t stored = hostile_count(s.row_kinds), read = hostile_count(kinds);
        // The guard keeps the unsigned subtraction from wrapping, and extra hostiles in one lesson
        // don't make up for another: stored 3, read 1 adds 2, while stored 1, read 3 adds 0.
        if (stored > read) score.missed += stored - read;
    }
    judge_exam(local_net_head_parameters(model), exam, score);
    return score;
}

// One set's share of a step's gradient: each example's softmax less its
// one-hot label, the marks and the empty cells each weighted to count as one.
void add_set_gradient(const std::vector<float>& w, std::span<const float> values, std::span<const uint8_t> labels,
                      uint32_t L, uint32_t K, std::vector<float>& g) {
    size_t marks = 0;
    for (uint8_t y : labels) marks += y != 0;
    // With 10 marks among 1000 labels a mark weighs 1/10 and an empty cell 1/990, so the many
    // empty cells don't drown the marks. The floors of 1 here and below keep the weights finite
    // when a group is empty.
    const float P = static_cast<float>(std::max<size_t>(marks, 1));
    const float N = std::max(static_cast<float>(labels.size()) - P, 1.0f);
    const size_t n = example_count(values.size(), labels.size(), L);
    const size_t bias_at = size_t{L} * K;
    for (size_t e = 0; e < n; ++e) {
        const uint8_t y = labels[e];
        if (y >= K) continue;   // a label the head has no channel for teaches nothing
        const std::span<const float> x = values.subspan(e * L, L);
        // Can't come back empty, because train_head has checked that w holds (L + 1) × K values;
        // the write to p[y] below depends on that.
        std::vector<float> p = head_probabilities(w, x, L, K);
        p[y] -= 1.0f;
        const float a = y != 0 ? 1.0f / P : 1.0f / N;
        // Adds to g rather than setting it, so the pull and both sets pile up in one gradient.
        for (size_t i = 0; i < L; ++i)
            for (size_t c = 0; c < K; ++c) g[i * K + c] += x[i] * a * p[c];
        for (size_t c = 0; c < K; ++c) g[bias_at + c] += p[c] * a;
    }
}

}  // namespace

std::vector<float> head_probabilities(std::span<const float> params, std::span<const float> x, uint32_t length,
                                      uint32_t classes) {
    // This check keeps the bias copy and the row indexing below inside the two spans.
    if (classes == 0 || params.size() != (size_t{length} + 1) * classes || x.size() < length) return {};
    std::vector<float> z(params.begin() + static_cast<ptrdiff_t>(size_t{length} * classes), params.end());
    for (size_t i = 0; i < length; ++i) {
        const float xi = x[i];
        const float* row = params.data() + i * classes;
        for (size_t c = 0; c < classes; ++c) z[c] = z[c] + xi * row[c];
    }
    softmax(z.data(), classes);
    return z;
}

bool lesson_usable(const LessonSample& sample, std::span<const float> reference) {
    // The floor of 1 covers a lesson that states no vector length.
    const uint32_t L = std::max(sample.vector_length, 1u);
    const auto K = static_cast<uint32_t>(reference.size() / (size_t{L} + 1));
    const size_t n = example_count(sample.example_values.size(), sample.example_labels.size(), L);
    for (size_t e = 0; e < n; ++e) {
        const uint8_t label = sample.example_labels[e];
        // A hostile label is expected to score high on these channels, so it says nothing against
        // the lesson.
        if (hostile_channel(label)) continue;
        const auto p = head_probabilities(reference, std::span(sample.example_values).subspan(e * L, L), L, K);
        if (p.size() < 8) continue;   // a head of other sizes than the lesson's can't judge it
        // One such example rejects the whole lesson: 0.5 + 0.1 + 0.15 + 0.1 = 0.85 is too much. A
        // lesson without examples passes.
        if (p[1] + p[5] + p[6] + p[7] > kHostileShare) return false;
    }
    return true;
}

std::vector<const LessonSample*> usable_lessons(std::span<const LessonSample> samples,
                                                std::span<const float> reference) {
    // The pointers refer into the caller's samples, which must outlive them. Order is kept,
    // because a lesson's position here decides whether it is held out.
    std::vector<const LessonSample*> out;
    for (const auto& s : samples)
        if (lesson_usable(s, reference)) out.push_back(&s);
    return out;
}

Exam trial_all(const LocalNet& model, std::span<const LessonSample* const> samples, const ExamSet& exam) {
    return trial(model, samples, exam, false);
}

Exam trial_held_out(const LocalNet& model, std::span<const LessonSample* const> samples, const ExamSet& exam) {
    return trial(model, samples, exam, true);
}

std::vector<float> train_head(std::span<const float> reference, std::span<const float> start,
                              const TrainingSet& training, const ExamSet& exam) {
    std::vector<float> w(start.begin(), start.end());
    // Taking the larger length lets an empty set, whose length is 0, follow the other one.
    const uint32_t L = std::max(training.feature_length, exam.feature_size);
    if (L == 0 || w.size() % (size_t{L} + 1) != 0 || reference.size() != w.size()) return w;
    const auto K = static_cast<uint32_t>(w.size() / (size_t{L} + 1));
    std::vector<float> m(w.size(), 0.0f), v(w.size(), 0.0f), g(w.size());
    for (uint32_t t = 1; t <= kSteps; ++t) {
        // Overwrites the last step's gradient, so it has to run before the two sets add theirs.
        for (size_t i = 0; i < w.size(); ++i) g[i] = kPull * (w[i] - reference[i]);
        add_set_gradient(w, training.values, training.labels, L, K, g);
        add_set_gradient(w, exam.features, exam.labels, L, K, g);
        // Corrects for the averages starting at zero: at t = 1, c1 is 0.1 and m is 0.1 × g, so m /
        // c1 gives back g.
        const float c1 = 1.0f - std::pow(0.9f, static_cast<float>(t));
        const float c2 = 1.0f - std::pow(0.999f, static_cast<float>(t));
        for (size_t i = 0; i < w.size(); ++i) {
            m[i] = 0.9f * m[i] + 0.1f * g[i];
            v[i] = 0.999f * v[i] + 0.001f * g[i] * g[i];
            // The small constant avoids 0 / 0 for a weight whose gradient has been zero so far.
            w[i] += -kRate * (m[i] / c1) / (std::sqrt(v[i] / c2) + 0.00000001f);
        }
    }
    return w;
}

// Here b is the score before training and a the one after. With fewer than four usable lessons the
// held-out scores are all zero for lessons, and their two conditions pass.
bool head_is_better(const Exam& b, const Exam& a, const Exam& before_held, const Exam& after_held) {
    return a.right > b.right && a.missed <= b.missed && a.forgot <= b.forgot && after_held.missed <= before_held.missed &&
           after_held.right >= before_held.right && a.forgot_hostile <= b.forgot_hostile;
}

LearnResult learn_from_lessons(LocalNet& model, std::span<const float> reference,
                               std::span<const LessonSample> samples, const ExamSet& exam) {
    const auto usable = usable_lessons(samples, reference);
    TrainingSet training;
    for (size_t i = 0; i < usable.size(); ++i) {
        // Must pick the same positions as the held-out trial, counted among the usable lessons;
        // otherwise that trial would test lessons the head was trained on.
        if (i % 4 == 3) continue;
        const LessonSample& s = *usable[i];
        training.values.insert(training.values.end(), s.example_values.begin(), s.example_values.end());
        training.labels.insert(training.labels.end(), s.example_labels.begin(), s.example_labels.end());
        training.feature_length = std::max(training.feature_length, s.vector_length);
    }
    // Copied before the model is touched, as both the starting point for training and the head to
    // restore.
    const std::vector<float> old = local_net_head_parameters(model);
    LearnResult result;
    result.before = trial_all(model, usable, exam);
    const Exam before_held = trial_held_out(model, usable, exam);

    const std::vector<float> fresh = train_head(reference, old, training, exam);
    const bool finite = std::all_of(fresh.begin(), fresh.end(), [](float v) { return std::isfinite(v); });
    // When train_head hands back its start unchanged, this passes too, but the equal scores then
    // fail the keep rule.
    if (fresh.size() != old.size() || !finite || !local_net_set_head_parameters(model, fresh)) {
        result.after = result.before;
        return result;
    }
    result.after = trial_all(model, usable, exam);
    const Exam after_held = trial_held_out(model, usable, exam);
    // When the new head loses, result.after still holds its scores although the model has the old
    // head again.
    if (head_is_better(result.before, result.after, before_held, after_held))
        result.head = fresh;
    else
        local_net_set_head_parameters(model, old);
    return result;
}

}  // namespace vantrel::domain::localnet
