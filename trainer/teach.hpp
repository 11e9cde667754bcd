// The trainer's runs: the Local mark network and the id reader taught on
// synthetic pictures drawn from a seed, in batches spread over threads, and
// the Local model's exam made from the taught network's features. A run with
// the same seed and thread count on one machine gives the same bytes.
#pragma once
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::trainer {

// Seeds of the pictures a run draws: one stream per purpose, so the teaching
// and the exam never draw the same picture (the accuracy checks draw theirs
// from seeds of their own).
enum PictureStream : uint64_t { kTeachingPictures = 1, kTeachingRows = 2, kExamPictures = 3 };
inline uint64_t picture_seed(uint64_t run_seed, PictureStream stream, uint64_t index) {
    return (run_seed * 0x100000001B3ull + stream) * 0x9E3779B97F4A7C15ull + index;
}

struct TeachOptions {
    uint64_t seed = 1;
    uint32_t threads = 8;
    uint32_t steps = 100;
    uint32_t batch = 16;
    float rate = 0.002f;   // Adam's step at its peak
    // Said every so many steps, with the step and the batch's mean loss.
    uint32_t report_every = 50;
    std::function<void(uint32_t step, double loss)> report;
};

// The class weights of the Local mark network's per-cell loss: a mark or
// anchor cell counts as much as this many empty ones.
inline constexpr float kMarkCellWeight = 10.0f;

domain::localnet::LocalNet teach_local_net(const TeachOptions& options);
domain::localnet::IdNet teach_id_net(const TeachOptions& options);

// The exam's counts by class channel: 7000 empty cells, then the marks of
// each kind and the anchors.
inline constexpr uint32_t kExamCounts[9] = {7000, 192, 205, 93, 198, 97, 34, 50, 66};

// The exam file of a taught network: features of its own trunk on synthetic
// lists drawn from `seed`, the marks' and anchors' cells with their true
// channels and the empty cells a lesson would take as negatives, in drawing
// order until every count is met.
std::vector<uint8_t> make_exam(const domain::localnet::LocalNet& net, std::span<const uint8_t> model_file,
                               uint64_t seed);

}  // namespace vantrel::trainer
