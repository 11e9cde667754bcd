// The Local mark network: a small fully convolutional network that gives every
// 4 × 4 pixel cell of a picture of the Local member list a probability for
// each of its K class channels (0 nothing, 1 to 7 the mark kinds 0 to 6, 8 the
// anchor). The Local model's worker classifies pictures with it; the learning
// code keeps a picture's features once and runs or retrains the head on them.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/localnet/net_kernels.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::domain::localnet {

// Every map of the network: the value of channel c at cell (x, y) lies at
// (y × width + x) × channels + c.
struct FeatureMap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<float> values;

    bool operator==(const FeatureMap&) const = default;
};

// The trunk: W8 / 4 × H8 / 4 cells of C features, W8 and H8 being the
// picture's sides rounded up to a multiple of 8. Padding right and below, and
// rows missing from a short byte list, read as a zero byte would. Refused
// before any layer runs for a picture with no pixels or a record whose layers
// don't fit together as the model reader builds them.
Result<FeatureMap> local_net_features(const LocalNet& model, const Picture& picture);
// The same in one named build; refused when the processor lacks it.
Result<FeatureMap> local_net_features(const LocalNet& model, const Picture& picture, VectorBuild build);

// The head and a softmax per cell: the features' size, K channels adding up
// to 1. Refused when the features don't have the head's input channels.
Result<FeatureMap> local_net_head(const LocalNet& model, const FeatureMap& features);

// The trunk, then the head: the probability map.
Result<FeatureMap> local_net_classify(const LocalNet& model, const Picture& picture);

struct CellVerdict {
    uint32_t channel = 0;   // the best mark or anchor channel (1 .. K − 1)
    float score = 0;        // 1 − p[0]: how much the cell holds anything
};

// A cell inside a map of at least one channel. The best channel is 0 when K is
// 1 and 1 when K is 2; otherwise the most probable of channels 1 .. K − 1 by
// the IEEE total order, a tie going to the higher channel. Channel 0 is never
// the best channel: callers look at the score for that.
CellVerdict local_net_cell(const FeatureMap& map, uint32_t x, uint32_t y);

// The head's weights in memory order (input channel slowest), then its biases.
std::vector<float> local_net_head_parameters(const LocalNet& model);

// Replaces the head from such a list. False, the head unchanged, when the
// length differs or any value is infinite or NaN.
bool local_net_set_head_parameters(LocalNet& model, std::span<const float> values);

}  // namespace vantrel::domain::localnet
