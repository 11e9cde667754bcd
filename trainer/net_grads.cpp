/*
 * Computes losses and hand-written reverse passes for the trainer's networks. A loss returns its
 * value and overwrites the gradient by the logits; the layer passes then carry that gradient
 * backwards, from a layer's output to its weights, biases and input. Those passes add to their
 * targets, so buffers must start at zero, while the ReLU's pass changes its gradient in place.
 * Maps are stored row by row with a cell's channels side by side.
 */
#include "trainer/net_grads.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::trainer {

namespace {

// Takes a signed position because a kernel tap over the left or top padding comes out negative.
bool inside(int64_t v, uint32_t end) { return v >= 0 && v < int64_t{end}; }

// log(e^a + e^b) without leaving the log domain, where −infinity stands for probability 0. The
// early returns keep −infinity − −infinity, a NaN, out of the formula. For log 0.25 and log 0.5 it
// gives log 0.5 + log1p(0.5) = log 0.75.
double log_add(double a, double b) {
    if (a == -INFINITY) return b;
    if (b == -INFINITY) return a;
    const double m = std::max(a, b);
    return m + std::log1p(std::exp(-std::abs(a - b)));
}

}  // namespace

// Same sizes as the layer, so that one index addresses a weight and its gradient.
ConvLayer zero_like(const ConvLayer& layer) {
    ConvLayer g;
    g.kernel = layer.kernel;
    g.in_channels = layer.in_channels;
    g.out_channels = layer.out_channels;
    g.weights.assign(layer.weights.size(), 0.0f);
    g.bias.assign(layer.bias.size(), 0.0f);
    return g;
}

// d_in may be null when nobody needs the gradient by the input, as for a first layer; the weights
// and biases still get theirs.
void convolve_backward(const float* in, MapShape in_shape, const ConvLayer& layer, uint32_t stride,
                       uint32_t padding, const float* d_out, MapShape out_shape, float* d_in, ConvLayer& grad) {
    const uint32_t K = layer.kernel, I = layer.in_channels, O = layer.out_channels;
    // The weights with input channel fastest, so the input gradient adds
    // contiguous runs too.
    std::vector<float> turned;
    // With 2 input and 3 output channels, the weight from input 1 to output 0 of the first tap
    // moves from index 3 to index 1.
    if (d_in) {
        turned.resize(layer.weights.size());
        for (size_t t = 0; t < size_t{K} * K; ++t)
            for (size_t i = 0; i < I; ++i)
                for (size_t o = 0; o < O; ++o) turned[(t * O + o) * I + i] = layer.weights[(t * I + i) * O + o];
    }
    for (uint32_t y = 0; y < out_shape.height; ++y)
        for (uint32_t x = 0; x < out_shape.width; ++x) {
            const float* __restrict g = d_out + (size_t{y} * out_shape.width + x) * O;
            // A cell with no gradient would add only zeros, so skipping it just saves the kernel
            // loop.
            if (std::all_of(g, g + O, [](float v) { return v == 0.0f; })) continue;
            float* __restrict gb = grad.bias.data();
            for (uint32_t o = 0; o < O; ++o) gb[o] += g[o];
            for (uint32_t ky = 0; ky < K; ++ky) {
                // Widened to signed before the subtraction: with padding 1, row 0 and tap 0 give
                // −1, which unsigned arithmetic would wrap. Taps on the padding multiply zeros in
                // the forward pass, so they get no gradient.
                const int64_t iy = int64_t{y} * stride + ky - padding;
                if (!inside(iy, in_shape.height)) continue;
                for (uint32_t kx = 0; kx < K; ++kx) {
                    const int64_t ix = int64_t{x} * stride + kx - padding;
                    if (!inside(ix, in_shape.width)) continue;
                    const size_t cell = static_cast<size_t>(iy) * in_shape.width + static_cast<size_t>(ix);
                    const size_t tap = size_t{ky} * K + kx;
                    const float* __restrict a = in + cell * I;
                    float* __restrict gw = grad.weights.data() + tap * I * O;
                    for (uint32_t i = 0; i < I; ++i) {
                        const float ai = a[i];
                        // A zero input adds nothing to the weights' gradient, but its own gradient
                        // below can still be nonzero.
                        if (ai == 0.0f) continue;
                        float* __restrict row = gw + size_t{i} * O;
                        for (uint32_t o = 0; o < O; ++o) row[o] += ai * g[o];
                    }
                    if (!d_in) continue;
                    float* __restrict di = d_in + cell * I;
                    const float* wt = turned.data() + tap * O * I;
                    for (uint32_t o = 0; o < O; ++o) {
                        const float go = g[o];
                        if (go == 0.0f) continue;
                        const float* __restrict wo = wt + size_t{o} * I;
                        for (uint32_t i = 0; i < I; ++i) di[i] += go * wo[i];
                    }
                }
            }
        }
}

// The kernel is fixed at 3 × 3 and the output has the input's shape. Each channel sees only
// itself, so a tap holds C weights rather than C × C.
void depthwise_backward(const float* in, MapShape shape, const ConvLayer& layer, uint32_t dilation,
                        const float* d_out, float* d_in, ConvLayer& grad) {
    const uint32_t C = shape.channels;
    for (uint32_t y = 0; y < shape.height; ++y)
        for (uint32_t x = 0; x < shape.width; ++x) {
            const float* __restrict g = d_out + (size_t{y} * shape.width + x) * C;
            float* __restrict gb = grad.bias.data();
            for (uint32_t c = 0; c < C; ++c) gb[c] += g[c];
            for (uint32_t ky = 0; ky < 3; ++ky) {
                // Taps lie around the centre: with dilation 2 they read rows y − 2, y and y + 2.
                const int64_t iy = int64_t{y} + (int64_t{ky} - 1) * dilation;
                if (!inside(iy, shape.height)) continue;
                for (uint32_t kx = 0; kx < 3; ++kx) {
                    const int64_t ix = int64_t{x} + (int64_t{kx} - 1) * dilation;
                    if (!inside(ix, shape.width)) continue;
                    const size_t cell = static_cast<size_t>(iy) * shape.width + static_cast<size_t>(ix);
                    const size_t tap = size_t{ky} * 3 + kx;
                    const float* __restrict a = in + cell * C;
                    const float* __restrict w = layer.weights.data() + tap * C;
                    float* __restrict gw = grad.weights.data() + tap * C;
                    for (uint32_t c = 0; c < C; ++c) gw[c] += a[c] * g[c];
                    if (!d_in) continue;
                    float* __restrict di = d_in + cell * C;
                    for (uint32_t c = 0; c < C; ++c) di[c] += w[c] * g[c];
                }
            }
        }
}

// Works from the values after the ReLU: they are above 0 exactly where the input was, and the
// slope at 0 counts as 0. Has to run before d is handed to the pass of the layer beneath.
void relu_backward(const float* out, float* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = out[i] > 0.0f ? d[i] : 0.0f;
}

// Adds to what fine already holds. A coarse cell's 4C channels cover a 2 × 2 block: fine cell (3,
// 1), channel 2, takes coarse cell (1, 0), channel 4 · 2 + 2 + 1 = 11. An odd fine size needs the
// coarse one rounded up, 5 to 3.
void spread_up(const float* up, MapShape coarse, float* fine, MapShape fine_shape) {
    const uint32_t C = fine_shape.channels;
    for (uint32_t y = 0; y < fine_shape.height; ++y)
        for (uint32_t x = 0; x < fine_shape.width; ++x) {
            float* cell = fine + (size_t{y} * fine_shape.width + x) * C;
            const float* from = up + (size_t{y / 2} * coarse.width + x / 2) * 4 * C + 2 * (y % 2) + (x % 2);
            for (uint32_t c = 0; c < C; ++c) cell[c] = cell[c] + from[4 * c];
        }
}

// A fine value reads a single coarse value with factor 1, so its gradient goes back there
// unscaled. Coarse channels that would land outside an odd-sized map receive nothing.
void spread_up_backward(const float* d_fine, MapShape fine_shape, float* d_up, MapShape coarse) {
    const uint32_t C = fine_shape.channels;
    for (uint32_t y = 0; y < fine_shape.height; ++y)
        for (uint32_t x = 0; x < fine_shape.width; ++x) {
            const float* cell = d_fine + (size_t{y} * fine_shape.width + x) * C;
            float* to = d_up + (size_t{y / 2} * coarse.width + x / 2) * 4 * C + 2 * (y % 2) + (x % 2);
            for (uint32_t c = 0; c < C; ++c) to[4 * c] += cell[c];
        }
}

// The loss is a sum over the cells, not a mean, so it grows with the map.
double cell_softmax_loss(const float* logits, MapShape shape, std::span<const uint8_t> labels,
                         std::span<const float> class_weight, float* d_logits) {
    const uint32_t K = shape.channels;
    const size_t cells = size_t{shape.width} * shape.height;
    double loss = 0;
    std::vector<double> p(K);
    for (size_t cell = 0; cell < cells; ++cell) {
        const float* z = logits + cell * K;
        float* d = d_logits + cell * K;
        const uint8_t label = labels[cell];
        // The size test comes first, as it guards the lookup in class_weight. Skipped cells still
        // need their zeros written, since d_logits may hold anything on entry.
        if (label >= class_weight.size() || label >= K || class_weight[label] == 0.0f) {
            std::fill(d, d + K, 0.0f);
            continue;
        }
        // With the maximum subtracted, no exponent is above 0 and one is exactly 0, so exp can't
        // overflow and the sum is at least 1.
        const double m = *std::max_element(z, z + K);
        double sum = 0;
        for (uint32_t c = 0; c < K; ++c) sum += p[c] = std::exp(double{z[c]} - m);
        const double w = class_weight[label];
        loss -= w * (double{z[label]} - m - std::log(sum));
        for (uint32_t c = 0; c < K; ++c) d[c] = static_cast<float>(w * (p[c] / sum - (c == label ? 1.0 : 0.0)));
    }
    return loss;
}

// Sums the probability of the alignments that collapse to target by a forward and a backward sweep
// over the blank-separated symbols. Class 0 is the blank, so target holds classes from 1 to
// classes − 1.
double ctc_loss(const float* logits, uint32_t columns, uint32_t classes, std::span<const uint8_t> target,
                float* d_logits) {
    const size_t T = columns, K = classes, S = 2 * target.size() + 1;
    // Done before the early returns, so an impossible target leaves a zero gradient beside its
    // infinite loss.
    std::fill(d_logits, d_logits + T * K, 0.0f);
    // The blank-separated target: blank, t0, blank, t1, ..., blank.
    auto symbol = [&](size_t s) -> size_t { return s % 2 == 0 ? 0 : target[s / 2]; };
    // Equal neighbours need a blank between them or they would merge: {2, 2, 1} takes 4 steps, not
    // 3.
    size_t needed = target.size();
    for (size_t i = 1; i < target.size(); ++i) needed += target[i] == target[i - 1];
    if (T == 0 || needed > T) return std::numeric_limits<double>::infinity();

    std::vector<double> logp(T * K);
    for (size_t t = 0; t < T; ++t) {
        const float* z = logits + t * K;
        const double m = *std::max_element(z, z + K);
        double sum = 0;
        for (size_t k = 0; k < K; ++k) sum += std::exp(double{z[k]} - m);
        const double lse = m + std::log(sum);
        for (size_t k = 0; k < K; ++k) logp[t * K + k] = double{z[k]} - lse;
    }
    // alpha: the paths up to t ending in s, emission at t included; beta: the
    // rest of the path after t, given s at t.
    std::vector<double> alpha(T * S, -INFINITY), beta(T * S, -INFINITY);
    // A path starts on the leading blank or on the first character; the other states stay
    // impossible.
    alpha[0] = logp[0];
    if (S > 1) alpha[1] = logp[symbol(1)];
    for (size_t t = 1; t < T; ++t)
        for (size_t s = 0; s < S; ++s) {
            double a = alpha[(t - 1) * S + s];
            if (s >= 1) a = log_add(a, alpha[(t - 1) * S + s - 1]);
            // Skipping the blank is allowed only between different characters.
            if (s >= 2 && symbol(s) != 0 && symbol(s) != symbol(s - 2)) a = log_add(a, alpha[(t - 1) * S + s - 2]);
            alpha[t * S + s] = a == -INFINITY ? a : a + logp[t * K + symbol(s)];
        }
    // 0 is log 1: a path may end on the last character or on the blank after it.
    beta[(T - 1) * S + S - 1] = 0;
    if (S > 1) beta[(T - 1) * S + S - 2] = 0;
    for (size_t t = T - 1; t-- > 0;)
        for (size_t s = 0; s < S; ++s) {
            // Counts the emission at t + 1, never the one at t, which alpha already holds; their
            // sum thus has each step once.
            auto next = [&](size_t to) { return beta[(t + 1) * S + to] + logp[(t + 1) * K + symbol(to)]; };
            double b = next(s);
            if (s + 1 < S) b = log_add(b, next(s + 1));
            if (s + 2 < S && symbol(s + 2) != 0 && symbol(s + 2) != symbol(s)) b = log_add(b, next(s + 2));
            beta[t * S + s] = b;
        }
    double total = alpha[(T - 1) * S + S - 1];
    if (S > 1) total = log_add(total, alpha[(T - 1) * S + S - 2]);
    if (total == -INFINITY) return std::numeric_limits<double>::infinity();

    std::vector<double> occupied(K);
    for (size_t t = 0; t < T; ++t) {
        std::fill(occupied.begin(), occupied.end(), -INFINITY);
        for (size_t s = 0; s < S; ++s)
            occupied[symbol(s)] = log_add(occupied[symbol(s)], alpha[t * S + s] + beta[t * S + s]);
        // Softmax probability minus the share of valid paths that emit k at step t. A class absent
        // from the target has share exp(−infinity) = 0, so its logit is simply pushed down.
        for (size_t k = 0; k < K; ++k)
            d_logits[t * K + k] = static_cast<float>(std::exp(logp[t * K + k]) - std::exp(occupied[k] - total));
    }
    return -total;
}

}  // namespace vantrel::trainer
