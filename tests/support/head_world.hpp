// For the lesson and learning tests: a Local mark network that is only its
// head, so features are the head's inputs and the probability maps follow
// from them by hand, and a feature map of a member list's mark column.
#pragma once
#include "domain/localnet/local_net.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vantrel::test {

// Far enough below every other logit that its share vanishes.
inline constexpr float kNever = -100.0f;

// A head of `inputs` × `classes` weights: the identity where both are equal,
// so each feature is its channel's logit.
inline domain::localnet::LocalNet head_only_net(uint32_t inputs = 9, uint32_t classes = 9) {
    domain::localnet::LocalNet net;
    auto& h = net.head;
    h.kernel = 1, h.in_channels = inputs, h.out_channels = classes;
    h.weights.assign(size_t{inputs} * classes, 0.0f);
    for (uint32_t i = 0; i < inputs && i < classes; ++i) h.weights[size_t{i} * classes + i] = 1.0f;
    h.bias.assign(classes, 0.0f);
    return net;
}

// Every cell empty: channel 0's logit 8, channel 1's 1 (else channels 1 to 8
// would tie and the anchor's would be the cell's best), the rest 0.
inline domain::localnet::FeatureMap empty_features(uint32_t width, uint32_t height, uint32_t channels = 9) {
    domain::localnet::FeatureMap f{width, height, channels, std::vector<float>(size_t{width} * height * channels, 0.0f)};
    for (size_t cell = 0; cell < size_t{width} * height; ++cell) {
        f.values[cell * channels] = 8.0f;
        if (channels > 1) f.values[cell * channels + 1] = 1.0f;
    }
    return f;
}

inline float* cell_of(domain::localnet::FeatureMap& f, uint32_t x, uint32_t y) {
    return f.values.data() + (size_t{y} * f.width + x) * f.channels;
}

// Logit 8 on one channel, 0 elsewhere.
inline void mark_cell(domain::localnet::FeatureMap& f, uint32_t x, uint32_t y, uint32_t channel) {
    float* c = cell_of(f, x, y);
    for (uint32_t k = 0; k < f.channels; ++k) c[k] = k == channel ? 8.0f : 0.0f;
}

// Channel 0 against one other channel at logit d, the rest never: p0 = 1 / (1 + e^d).
inline void two_channel_cell(domain::localnet::FeatureMap& f, uint32_t x, uint32_t y, uint32_t channel, float d) {
    float* c = cell_of(f, x, y);
    for (uint32_t k = 0; k < f.channels; ++k) c[k] = k == 0 ? 0.0f : k == channel ? d : kNever;
}

}  // namespace vantrel::test
