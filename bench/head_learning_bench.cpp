// Retraining the Local mark network's head: train_head over the examples of
// 180 lessons (3 marked rows and 40 negatives each) and an exam of the
// built-in size (7935 examples of 28 features), against the floor of the same
// 250 passes doing only the head's 28 × 9 matrix-vector product and softmax
// over the same examples.
#include "domain/localnet/local_learn.hpp"
#include "domain/localnet/net_kernels.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace vantrel {
namespace {

using namespace domain::localnet;

// kPasses has to equal the number of passes train_head makes, and kClasses the number of entries
// in the exam's counts, or the floor stops matching the work it is compared with.
constexpr uint32_t kFeatures = 28, kClasses = 9, kLessons = 180, kPasses = 250;

struct Inputs {
    TrainingSet training;
    ExamSet exam;
    std::vector<float> head;
};

const Inputs& inputs() {
    static const Inputs in = [] {
        std::mt19937 rng(97);
        std::uniform_real_distribution<float> value(0.0f, 3.0f), weight(-0.3f, 0.3f);
        Inputs out;
        // Adds one label and its 28 values together, which keeps example n's values at n × 28 in
        // the flat vector.
        auto add = [&](std::vector<float>& values, std::vector<uint8_t>& labels, uint8_t label) {
            labels.push_back(label);
            for (uint32_t i = 0; i < kFeatures; ++i) values.push_back(value(rng));
        };
        out.training.feature_length = kFeatures;
        for (uint32_t l = 0; l < kLessons; ++l) {
            // Each lesson adds 3 marked rows and 40 rows of label 0, so 180 lessons make 7,740
            // examples.
            for (uint8_t kind : {1, 5, 7}) add(out.training.values, out.training.labels, kind);
            for (int n = 0; n < 40; ++n) add(out.training.values, out.training.labels, 0);
        }
        out.exam.feature_size = kFeatures;
        // Examples per label, 7,935 in total, with label 0 far ahead of the rest.
        const uint32_t counts[kClasses] = {7000, 192, 205, 93, 198, 97, 34, 50, 66};
        for (uint8_t c = 0; c < kClasses; ++c)
            for (uint32_t n = 0; n < counts[c]; ++n) add(out.exam.features, out.exam.labels, c);
        // 29 rows of 9: one row of weights per feature, then the biases, which start at 28 × 9 =
        // 252.
        out.head.resize((kFeatures + 1) * kClasses);
        for (auto& w : out.head) w = weight(rng);
        return out;
    }();
    return in;
}

void BM_TrainHead(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        // The inputs are const and the result is dropped, so each iteration trains from the same
        // starting head.
        auto w = train_head(in.head, in.head, in.training, in.exam);
        benchmark::DoNotOptimize(w.data());
    }
}

// The head alone, pass after pass: z = bias + xᵀW, then the softmax.
void BM_HeadPassFloor(benchmark::State& state) {
    const Inputs& in = inputs();
    const std::vector<float>* sets[] = {&in.training.values, &in.exam.features};
    float z[kClasses];
    for (auto _ : state) {
        float sum = 0;
        // 250 passes over 7,740 + 7,935 examples make 3,918,750 products of 252 multiply-adds
        // each.
        for (uint32_t pass = 0; pass < kPasses; ++pass)
            for (const auto* values : sets)
                for (size_t at = 0; at + kFeatures <= values->size(); at += kFeatures) {
                    std::copy_n(in.head.data() + kFeatures * kClasses, kClasses, z);
                    for (uint32_t i = 0; i < kFeatures; ++i) {
                        const float x = (*values)[at + i];
                        const float* row = in.head.data() + i * kClasses;
                        // The weights lie feature by feature, so the inner loop reads nine
                        // neighbouring floats: feature 3, class 2 is at 3 × 9 + 2 = 29.
                        for (uint32_t c = 0; c < kClasses; ++c) z[c] = z[c] + x * row[c];
                    }
                    softmax(z, kClasses);
                    // Using one output of each softmax keeps the compiler from dropping the work.
                    sum += z[0];
                }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_TrainHead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadPassFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "train_head over 180 lessons and the exam", "BM_TrainHead",
                               "BM_HeadPassFloor");
    benchmark::Shutdown();
    return 0;
}
