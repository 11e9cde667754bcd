// One picture's loss and gradient for each of the two networks, and the Adam
// steps that teach them: the Local mark network on per-cell classes, the id
// reader on the characters of a row through the CTC loss. The forward passes
// are the networks' own kernels, so what is taught is what the program runs.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/id_reader.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::trainer {

using domain::localnet::IdNet;
using domain::localnet::LocalNet;

// A network of the same shape with every weight and bias 0: a gradient.
LocalNet zero_like(const LocalNet& net);
IdNet zero_like(const IdNet& net);

// Every convolution of a network, in file order.
std::vector<domain::localnet::ConvLayer*> layers_of(LocalNet& net);
std::vector<domain::localnet::ConvLayer*> layers_of(IdNet& net);

// The summed, class-weighted cross-entropy of the head's softmax against a
// class per map cell (see cell_softmax_loss), added into grad.
double local_net_gradient(const LocalNet& net, const Picture& picture, std::span<const uint8_t> labels,
                          std::span<const float> class_weight, LocalNet& grad);

// The CTC loss of the row's characters (classes 1 .. 37) on the last layer's
// first row, added into grad. Infinite, adding nothing, when the row is too
// short for the characters.
double id_net_gradient(const IdNet& net, const domain::localnet::IdGrid& grid, std::span<const uint8_t> target,
                       IdNet& grad);

// The classes of an id's characters.
std::vector<uint8_t> id_classes(std::string_view text);

// Adam with the usual moments (0.9, 0.999, 1e-8), one state per parameter.
class Adam {
public:
    void step(std::span<domain::localnet::ConvLayer* const> params,
              std::span<const domain::localnet::ConvLayer* const> grads, float rate);

private:
    std::vector<float> m_, v_;
    uint32_t t_ = 0;
};

// Weights uniform in ±√(6 / fan-in), the blocks' pointwise layers and the up
// layer smaller so the residual sums start near their inputs, biases 0 but
// the head's, which starts at the classes' log shares.
LocalNet starting_local_net(uint32_t seed, std::span<const float> class_shares);
IdNet starting_id_net(uint32_t seed);

}  // namespace vantrel::trainer
