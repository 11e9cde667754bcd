// Model files written by code, for the tests, the benchmarks and the trainer:
// the id reader's "INET", the Local mark network's "LNET" and its exam "LCEL",
// in the byte layout the readers take, from records kept in memory order; and
// networks of a given shape with seeded weights until trained ones exist.
#pragma once
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::synth {

using domain::localnet::IdNet;
using domain::localnet::LocalNet;

// The fine and merge blocks' dilations are not stored: the file has them at 1.
std::vector<uint8_t> local_model_file(const LocalNet& net);
std::vector<uint8_t> id_model_file(const IdNet& net);

// values holds labels.size() × feature_size numbers; each is read back as its
// value times `scale`.
std::vector<uint8_t> exam_file(uint64_t fingerprint, uint32_t feature_size, float scale,
                               std::span<const uint8_t> labels, std::span<const int16_t> values);

struct LocalShape {
    uint32_t narrow = 0;                // C
    uint32_t wide = 0;                  // D
    uint32_t classes = 0;               // K
    std::vector<uint32_t> dilations;    // one per coarse block
};

struct IdLayerShape {
    uint32_t outputs = 0, kernel = 0, stride = 1, padding = 0;
};

// The built-in models' shapes.
LocalShape builtin_local_shape();
std::vector<IdLayerShape> builtin_id_shape();

// Weights uniform in ±√(6 / fan-in), biases in ±0.1, from the seed.
LocalNet seeded_local_net(const LocalShape& shape, uint32_t seed);
IdNet seeded_id_net(std::span<const IdLayerShape> layers, uint32_t seed);

}  // namespace vantrel::synth
