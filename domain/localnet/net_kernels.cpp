#include "domain/localnet/net_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <vector>

// Built with -ffp-contract=off: inside the AVX2 functions g++ would otherwise
// fuse a multiplication and the addition after it, and the two builds would
// part in the last bit.

namespace vantrel::domain::localnet {

namespace {

// g++'s vector types: the same source gives SSE code in the baseline functions
// and AVX code once inlined into a target("avx2,fma") function. Unaligned, and
// allowed to alias the floats they are read from. One lane is a plain float,
// for the channels left over.
template <int L>
struct Lanes;
template <>
struct Lanes<1> {
    typedef float V;
};
template <>
struct Lanes<4> {
    typedef float V __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct Lanes<8> {
    typedef float V __attribute__((vector_size(32), aligned(4), may_alias));
};

template <int L>
using Vec = typename Lanes<L>::V;

template <int L>
[[gnu::always_inline]] inline Vec<L>& at(float* p) {
    return *reinterpret_cast<Vec<L>*>(p);
}
template <int L>
[[gnu::always_inline]] inline const Vec<L>& at(const float* p) {
    return *reinterpret_cast<const Vec<L>*>(p);
}

// A value above 0 stays; 0, negatives and NaN become 0.
template <int L>
[[gnu::always_inline]] inline void relu(Vec<L>& v) {
    const Vec<L> zero{};
    v = v > zero ? v : zero;
}

bool inside(int64_t v, uint32_t end) { return v >= 0 && v < int64_t{end}; }

// The weights and biases of a layer, their output channels padded with zeros
// to a whole number of vectors so every pass loads whole vectors; the padded
// lanes compute zeros nobody reads.
struct PaddedLayer {
    const float* weights = nullptr;
    const float* bias = nullptr;
    uint32_t stride = 0;   // output channels, padded
    std::vector<float> own_weights, own_bias;

    PaddedLayer(const ConvLayer& layer, uint32_t lanes) {
        const uint32_t O = layer.out_channels;
        stride = (O + lanes - 1) / lanes * lanes;
        if (stride == O) {
            weights = layer.weights.data();
            bias = layer.bias.data();
            return;
        }
        const size_t rows = layer.weights.size() / O;
        own_weights.assign(rows * stride, 0.0f);
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(own_weights.data() + r * stride, layer.weights.data() + r * O, size_t{O} * sizeof(float));
        own_bias.assign(stride, 0.0f);
        std::memcpy(own_bias.data(), layer.bias.data(), size_t{O} * sizeof(float));
        weights = own_weights.data();
        bias = own_bias.data();
    }
};

struct ConvPlace {
    const float* in;
    MapShape is;
    uint32_t kernel, in_channels, stride, padding;
};

// Output channels co .. co + B × L of one output cell, kept in B registers
// while every tap adds into them in kernel row, kernel column, input channel
// order; `count` of them are stored.
template <int L, int B>
[[gnu::always_inline]] inline void conv_pass(const ConvPlace& g, const PaddedLayer& w, uint32_t ox, uint32_t oy,
                                             uint32_t co, uint32_t count, bool with_relu, float* dst) {
    const uint32_t K = g.kernel, I = g.in_channels, OP = w.stride;
    Vec<L> acc[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) acc[b] = at<L>(w.bias + co + b * L);
    for (uint32_t ky = 0; ky < K; ++ky) {
        const int64_t iy = int64_t{oy} * g.stride + ky - g.padding;
        if (!inside(iy, g.is.height)) continue;
        for (uint32_t kx = 0; kx < K; ++kx) {
            const int64_t ix = int64_t{ox} * g.stride + kx - g.padding;
            if (!inside(ix, g.is.width)) continue;
            const float* x = g.in + (static_cast<size_t>(iy) * g.is.width + static_cast<size_t>(ix)) * I;
            const float* wt = w.weights + (size_t{ky} * K + kx) * I * OP + co;
            for (uint32_t ci = 0; ci < I; ++ci) {
                const float v = x[ci];
                if (v == 0.0f) continue;   // after ReLU most inputs are; NaN is not
                const float* wr = wt + size_t{ci} * OP;
#pragma GCC unroll 8
                for (int b = 0; b < B; ++b) acc[b] = acc[b] + at<L>(wr + b * L) * v;
            }
        }
    }
    if (with_relu) {
#pragma GCC unroll 8
        for (int b = 0; b < B; ++b) relu<L>(acc[b]);
    }
    if (count == uint32_t{B * L}) {
#pragma GCC unroll 8
        for (int b = 0; b < B; ++b) at<L>(dst + b * L) = acc[b];
    } else {
        float kept[B * L];
#pragma GCC unroll 8
        for (int b = 0; b < B; ++b) at<L>(kept + b * L) = acc[b];
        std::memcpy(dst, kept, size_t{count} * sizeof(float));
    }
}

template <int L>
[[gnu::always_inline]] inline void convolve_body(const float* in, MapShape is, const ConvLayer& layer, uint32_t stride,
                                                 uint32_t padding, bool with_relu, float* out, MapShape os) {
    const uint32_t O = layer.out_channels;
    const PaddedLayer w(layer, L);
    const ConvPlace g{in, is, layer.kernel, layer.in_channels, stride, padding};
    constexpr uint32_t kMost = 8;   // accumulators a pass keeps in registers
    for (uint32_t oy = 0; oy < os.height; ++oy)
        for (uint32_t ox = 0; ox < os.width; ++ox) {
            float* cell = out + (size_t{oy} * os.width + ox) * O;
            for (uint32_t co = 0; co < O; co += kMost * L) {
                const uint32_t vectors = std::min(kMost, (w.stride - co) / L);
                const uint32_t count = std::min(O - co, vectors * L);
                switch (vectors) {
                    case 8: conv_pass<L, 8>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 7: conv_pass<L, 7>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 6: conv_pass<L, 6>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 5: conv_pass<L, 5>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 4: conv_pass<L, 4>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 3: conv_pass<L, 3>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    case 2: conv_pass<L, 2>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                    default: conv_pass<L, 1>(g, w, ox, oy, co, count, with_relu, cell + co); break;
                }
            }
        }
}

// Channels c .. c + L of one cell: the bias, then the nine taps in kernel row,
// kernel column order, then ReLU.
template <int L>
[[gnu::always_inline]] inline void depthwise_lanes(const float* in, MapShape s, const ConvLayer& layer,
                                                   uint32_t dilation, uint32_t x, uint32_t y, uint32_t c, float* dst) {
    const uint32_t C = layer.out_channels;
    Vec<L> acc = at<L>(layer.bias.data() + c);
    for (int64_t ky = 0; ky < 3; ++ky) {
        const int64_t iy = int64_t{y} + (ky - 1) * dilation;
        if (!inside(iy, s.height)) continue;
        for (int64_t kx = 0; kx < 3; ++kx) {
            const int64_t ix = int64_t{x} + (kx - 1) * dilation;
            if (!inside(ix, s.width)) continue;
            const float* w = layer.weights.data() + static_cast<size_t>(ky * 3 + kx) * C + c;
            const float* v = in + (static_cast<size_t>(iy) * s.width + static_cast<size_t>(ix)) * C + c;
            acc = acc + at<L>(w) * at<L>(v);
        }
    }
    relu<L>(acc);
    at<L>(dst + c) = acc;
}

template <int L>
[[gnu::always_inline]] inline void depthwise_body(const float* in, MapShape s, const ConvLayer& layer,
                                                  uint32_t dilation, float* out) {
    const uint32_t C = layer.out_channels;
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            float* cell = out + (size_t{y} * s.width + x) * C;
            uint32_t c = 0;
            for (; c + L <= C; c += L) depthwise_lanes<L>(in, s, layer, dilation, x, y, c, cell);
            if constexpr (L == 8)
                for (; c + 4 <= C; c += 4) depthwise_lanes<4>(in, s, layer, dilation, x, y, c, cell);
            for (; c < C; ++c) depthwise_lanes<1>(in, s, layer, dilation, x, y, c, cell);
        }
}

void convolve_baseline(const float* in, MapShape is, const ConvLayer& layer, uint32_t stride, uint32_t padding,
                       bool with_relu, float* out, MapShape os) {
    convolve_body<4>(in, is, layer, stride, padding, with_relu, out, os);
}

[[gnu::target("avx2,fma")]] void convolve_avx2(const float* in, MapShape is, const ConvLayer& layer, uint32_t stride,
                                                uint32_t padding, bool with_relu, float* out, MapShape os) {
    convolve_body<8>(in, is, layer, stride, padding, with_relu, out, os);
}

void depthwise_baseline(const float* in, MapShape s, const ConvLayer& layer, uint32_t dilation, float* out) {
    depthwise_body<4>(in, s, layer, dilation, out);
}

[[gnu::target("avx2,fma")]] void depthwise_avx2(const float* in, MapShape s, const ConvLayer& layer,
                                                 uint32_t dilation, float* out) {
    depthwise_body<8>(in, s, layer, dilation, out);
}

// A caller that asks for AVX2 on a processor without it gets the baseline
// build rather than an illegal instruction.
bool use_avx2(VectorBuild build) { return build == VectorBuild::avx2 && avx2_build_available(); }

}  // namespace

bool avx2_build_available() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return available;
}

VectorBuild chosen_build() {
    static const VectorBuild build = avx2_build_available() ? VectorBuild::avx2 : VectorBuild::baseline;
    return build;
}

void convolve(VectorBuild build, const float* in, MapShape in_shape, const ConvLayer& layer, uint32_t stride,
              uint32_t padding, bool with_relu, float* out, MapShape out_shape) {
    if (use_avx2(build)) convolve_avx2(in, in_shape, layer, stride, padding, with_relu, out, out_shape);
    else convolve_baseline(in, in_shape, layer, stride, padding, with_relu, out, out_shape);
}

void convolve_depthwise(VectorBuild build, const float* in, MapShape shape, const ConvLayer& layer, uint32_t dilation,
                        float* out) {
    if (use_avx2(build)) depthwise_avx2(in, shape, layer, dilation, out);
    else depthwise_baseline(in, shape, layer, dilation, out);
}

void softmax(float* values, uint32_t n) {
    float m = -3.4028235e38f;
    for (uint32_t c = 0; c < n; ++c)
        if (values[c] > m) m = values[c];
    float sum = -0.0f;
    for (uint32_t c = 0; c < n; ++c) {
        values[c] = std::exp(values[c] - m);
        sum += values[c];
    }
    for (uint32_t c = 0; c < n; ++c) values[c] /= sum;
}

uint32_t best_of(const float* values, uint32_t first, uint32_t end) {
    uint32_t best = first;
    for (uint32_t c = first + 1; c < end; ++c)
        if (std::strong_order(values[c], values[best]) >= 0) best = c;
    return best;
}

}  // namespace vantrel::domain::localnet
