// The reverse passes of the layer kinds the two small networks are made of:
// a convolution with stride and padding, the dilated 3 × 3 depthwise layer,
// ReLU, the `up` spread over 2 × 2 squares, the per-cell softmax with its
// cross-entropy, and the CTC loss the id reader learns from. The forward
// passes are the networks' own (domain/localnet); these give their gradients.
// Maps keep a cell's channels next to each other, as the forward passes do.
#pragma once
#include "domain/localnet/model_files.hpp"
#include "domain/localnet/net_kernels.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::trainer {

using domain::localnet::ConvLayer;
using domain::localnet::MapShape;

inline size_t value_count(MapShape s) { return size_t{s.width} * s.height * s.channels; }

// A layer's gradient: weights and bias in the layer's memory order. Zeroed
// with the layer's sizes.
ConvLayer zero_like(const ConvLayer& layer);

// d_out is the gradient at the layer's output (before its activation: mask it
// with relu_backward first). Adds into d_in (when not null) and into grad.
void convolve_backward(const float* in, MapShape in_shape, const ConvLayer& layer, uint32_t stride,
                       uint32_t padding, const float* d_out, MapShape out_shape, float* d_in, ConvLayer& grad);

// The same for the depthwise layer: the map keeps its size.
void depthwise_backward(const float* in, MapShape shape, const ConvLayer& layer, uint32_t dilation,
                        const float* d_out, float* d_in, ConvLayer& grad);

// d becomes 0 wherever the activation's output is not above 0.
void relu_backward(const float* out, float* d, size_t n);

// Adds the up layer's 4C channels over the 2 × 2 squares of the fine map (C
// channels): channel 4c + 2 (y mod 2) + (x mod 2) of coarse cell (x / 2, y / 2)
// to channel c of fine cell (x, y). The reverse gathers them back.
void spread_up(const float* up, MapShape coarse, float* fine, MapShape fine_shape);
void spread_up_backward(const float* d_fine, MapShape fine_shape, float* d_up, MapShape coarse);

// Softmax per cell over the map's channels, then cross-entropy against each
// cell's class, weighted by class_weight[label]; cells whose label lies past
// the weights take no part. Writes the gradient of the weighted sum into
// d_logits and answers the sum.
double cell_softmax_loss(const float* logits, MapShape shape, std::span<const uint8_t> labels,
                         std::span<const float> class_weight, float* d_logits);

// −log of the probability of `target` (classes 1 .. K − 1, no blanks) over
// every path through `columns` steps of K-class softmaxes with blank 0, and
// its gradient by the logits. Infinite, with a zero gradient, when the target
// can't fit in the columns.
double ctc_loss(const float* logits, uint32_t columns, uint32_t classes, std::span<const uint8_t> target,
                float* d_logits);

}  // namespace vantrel::trainer
