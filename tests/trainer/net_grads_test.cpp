#include "trainer/net_grads.hpp"

#include "synth/model_files.hpp"
#include "trainer/net_training.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace vantrel::trainer {
namespace {

using domain::localnet::IdLayer;
using domain::localnet::IdNet;
using domain::localnet::LocalNet;
using domain::localnet::VectorBuild;

std::vector<float> noise(size_t n, uint32_t seed, float lo = -1, float hi = 1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Central differences of `loss` as `value` moves, against the reverse pass.
void expect_gradient(const char* what, size_t index, float& value, float analytic, const std::function<double()>& loss,
                     float step = 1e-2f) {
    const float kept = value;
    value = kept + step;
    const double up = loss();
    value = kept - step;
    const double down = loss();
    value = kept;
    const double numeric = (up - down) / (2.0 * step);
    EXPECT_NEAR(analytic, numeric, 2e-3 + 2e-2 * std::max(std::abs(numeric), std::abs(double{analytic})))
        << what << " [" << index << "]";
}

ConvLayer random_layer(uint32_t kernel, uint32_t in, uint32_t out, uint32_t seed, bool depthwise = false) {
    ConvLayer l;
    l.kernel = kernel, l.in_channels = in, l.out_channels = out;
    l.weights = noise(size_t{kernel} * kernel * (depthwise ? 1 : in) * out, seed);
    l.bias = noise(out, seed + 1);
    return l;
}

TEST(ReversePasses, ConvolutionMatchesFiniteDifferencesForStridesAndPaddings) {
    struct Case { uint32_t kernel, stride, padding, width, height, in, out; };
    const Case cases[] = {
        {3, 2, 1, 7, 5, 3, 4},    // the down layer's kind
        {4, 4, 0, 8, 8, 3, 5},    // the stem's
        {1, 1, 0, 3, 2, 6, 9},    // pointwise, up and head
        {6, 1, 1, 9, 6, 2, 3},    // the id reader's tall kernel
        {3, 1, 2, 4, 3, 2, 2},    // padding wider than usual
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " stride " << c.stride << " padding " << c.padding);
        ConvLayer layer = random_layer(c.kernel, c.in, c.out, 7);
        const MapShape in_shape{c.width, c.height, c.in};
        const MapShape out_shape{(c.width + 2 * c.padding - c.kernel) / c.stride + 1,
                                 (c.height + 2 * c.padding - c.kernel) / c.stride + 1, c.out};
        std::vector<float> in = noise(value_count(in_shape), 11);
        const std::vector<float> r = noise(value_count(out_shape), 13);
        auto loss = [&] {
            std::vector<float> out(value_count(out_shape));
            domain::localnet::convolve(VectorBuild::baseline, in.data(), in_shape, layer, c.stride, c.padding, false,
                                       out.data(), out_shape);
            double s = 0;
            for (size_t i = 0; i < out.size(); ++i) s += double{r[i]} * out[i];
            return s;
        };
        ConvLayer grad = zero_like(layer);
        std::vector<float> d_in(in.size(), 0.0f);
        convolve_backward(in.data(), in_shape, layer, c.stride, c.padding, r.data(), out_shape, d_in.data(), grad);
        for (size_t i = 0; i < layer.weights.size(); ++i) expect_gradient("weight", i, layer.weights[i], grad.weights[i], loss);
        for (size_t i = 0; i < layer.bias.size(); ++i) expect_gradient("bias", i, layer.bias[i], grad.bias[i], loss);
        for (size_t i = 0; i < in.size(); ++i) expect_gradient("input", i, in[i], d_in[i], loss);
    }
}

TEST(ReversePasses, DilatedDepthwiseWithReluMatchesFiniteDifferences) {
    for (uint32_t dilation : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "dilation " << dilation);
        const MapShape shape{6, 5, 4};
        ConvLayer layer = random_layer(3, 4, 4, 21, true);
        std::vector<float> in = noise(value_count(shape), 23);
        const std::vector<float> r = noise(value_count(shape), 25);
        // Half the outputs are cut by the ReLU; the biases keep every value
        // well away from 0, where the slope jumps.
        for (size_t c = 0; c < 4; ++c) layer.bias[c] = c % 2 ? 4.0f : -4.0f;
        auto forward = [&] {
            std::vector<float> out(value_count(shape));
            domain::localnet::convolve_depthwise(VectorBuild::baseline, in.data(), shape, layer, dilation, out.data());
            return out;
        };
        auto loss = [&] {
            const auto out = forward();
            double s = 0;
            for (size_t i = 0; i < out.size(); ++i) s += double{r[i]} * out[i];
            return s;
        };
        std::vector<float> d = r;
        relu_backward(forward().data(), d.data(), d.size());
        ConvLayer grad = zero_like(layer);
        std::vector<float> d_in(in.size(), 0.0f);
        depthwise_backward(in.data(), shape, layer, dilation, d.data(), d_in.data(), grad);
        for (size_t i = 0; i < layer.weights.size(); ++i) expect_gradient("weight", i, layer.weights[i], grad.weights[i], loss);
        for (size_t i = 0; i < layer.bias.size(); ++i) expect_gradient("bias", i, layer.bias[i], grad.bias[i], loss);
        for (size_t i = 0; i < in.size(); ++i) expect_gradient("input", i, in[i], d_in[i], loss);
        EXPECT_EQ(grad.bias[0], 0.0f) << "a channel the ReLU cut everywhere learns nothing";
    }
}

TEST(ReversePasses, UpSpreadGathersWhatItSpread) {
    // An odd-sized fine map: its last column and row take the coarse map's
    // left and top halves only.
    const MapShape fine{5, 3, 2}, coarse{3, 2, 8};
    std::vector<float> up = noise(value_count(coarse), 31);
    const std::vector<float> r = noise(value_count(fine), 33);
    auto loss = [&] {
        std::vector<float> merged(value_count(fine), 0.0f);
        spread_up(up.data(), coarse, merged.data(), fine);
        double s = 0;
        for (size_t i = 0; i < merged.size(); ++i) s += double{r[i]} * merged[i];
        return s;
    };
    std::vector<float> d_up(up.size(), 0.0f);
    spread_up_backward(r.data(), fine, d_up.data(), coarse);
    for (size_t i = 0; i < up.size(); ++i) expect_gradient("up", i, up[i], d_up[i], loss);
    // Channel 4c + 3 of coarse cell (2, 1) would land on fine cell (5, 3): outside.
    EXPECT_EQ(d_up[(1 * 3 + 2) * 8 + 3], 0.0f);
}

TEST(ReversePasses, CellSoftmaxLossWeighsAndSkipsCells) {
    const MapShape shape{3, 2, 4};
    std::vector<float> logits = noise(value_count(shape), 41, -3, 3);
    const std::vector<uint8_t> labels = {0, 3, 255, 1, 2, 0};   // 255: no loss
    const std::vector<float> weights = {1.0f, 5.0f, 2.0f, 0.5f};
    auto loss = [&] {
        std::vector<float> d(logits.size());
        return cell_softmax_loss(logits.data(), shape, labels, weights, d.data());
    };
    std::vector<float> d(logits.size());
    EXPECT_GT(cell_softmax_loss(logits.data(), shape, labels, weights, d.data()), 0.0);
    for (size_t i = 0; i < logits.size(); ++i) expect_gradient("logit", i, logits[i], d[i], loss, 1e-3f);
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(d[2 * 4 + c], 0.0f);

    // The loss itself: −w log p of the one labelled cell of a 1-cell map.
    const float one[2] = {0.0f, std::log(3.0f)};   // p = 1/4, 3/4
    float d_one[2];
    const uint8_t label[1] = {1};
    const float w[2] = {1.0f, 2.0f};
    EXPECT_NEAR(cell_softmax_loss(one, {1, 1, 2}, label, w, d_one), -2.0 * std::log(0.75), 1e-6);
    EXPECT_NEAR(d_one[0], 2.0 * 0.25, 1e-6);
    EXPECT_NEAR(d_one[1], 2.0 * (0.75 - 1), 1e-6);
}

// −log of the summed probability of every path of T steps that collapses to
// the target: repeats merged, then blanks dropped.
double brute_force_ctc(const std::vector<float>& logits, uint32_t T, uint32_t K, const std::vector<uint8_t>& target) {
    std::vector<double> logp(logits.size());
    for (uint32_t t = 0; t < T; ++t) {
        double s = 0;
        for (uint32_t k = 0; k < K; ++k) s += std::exp(double{logits[t * K + k]});
        for (uint32_t k = 0; k < K; ++k) logp[t * K + k] = logits[t * K + k] - std::log(s);
    }
    double total = 0;
    std::vector<uint32_t> path(T, 0);
    for (;;) {
        std::vector<uint8_t> collapsed;
        uint32_t previous = 0;
        double lp = 0;
        for (uint32_t t = 0; t < T; ++t) {
            if (path[t] != 0 && path[t] != previous) collapsed.push_back(static_cast<uint8_t>(path[t]));
            previous = path[t];
            lp += logp[t * K + path[t]];
        }
        if (collapsed == target) total += std::exp(lp);
        uint32_t t = 0;
        while (t < T && ++path[t] == K) path[t++] = 0;
        if (t == T) break;
    }
    return -std::log(total);
}

TEST(ReversePasses, CtcLossIsThePathSumAndItsGradient) {
    struct Case { uint32_t T, K; std::vector<uint8_t> target; };
    const Case cases[] = {
        {4, 3, {1}},
        {4, 3, {1, 1}},      // a repeat needs a blank between
        {5, 3, {1, 2}},
        {6, 4, {2, 2, 1}},
        {3, 3, {1, 2, 1}},   // exactly as many steps as characters
        {1, 2, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.T << ", " << c.target.size() << " characters");
        std::vector<float> logits = noise(size_t{c.T} * c.K, 51 + c.T, -2, 2);
        std::vector<float> d(logits.size());
        const double loss = ctc_loss(logits.data(), c.T, c.K, c.target, d.data());
        EXPECT_NEAR(loss, brute_force_ctc(logits, c.T, c.K, c.target), 1e-9);
        auto again = [&] {
            std::vector<float> scratch(logits.size());
            return ctc_loss(logits.data(), c.T, c.K, c.target, scratch.data());
        };
        for (size_t i = 0; i < logits.size(); ++i) expect_gradient("logit", i, logits[i], d[i], again, 1e-3f);
    }

    std::vector<float> logits = noise(2 * 3, 5);
    std::vector<float> d(logits.size(), 1.0f);
    const std::vector<uint8_t> repeat = {1, 1};   // needs three steps
    EXPECT_TRUE(std::isinf(ctc_loss(logits.data(), 2, 3, repeat, d.data())));
    for (float v : d) EXPECT_EQ(v, 0.0f);
}

// A few parameters of every layer of a whole network, moved one at a time.
template <class Net>
void expect_network_gradient(Net& net, const Net& grad, const std::function<double()>& loss) {
    auto params = layers_of(net);
    auto grads = layers_of(const_cast<Net&>(grad));
    for (size_t l = 0; l < params.size(); ++l) {
        SCOPED_TRACE(testing::Message() << "layer " << l);
        auto& w = params[l]->weights;
        for (size_t i = 0; i < w.size(); i += std::max<size_t>(1, w.size() / 5))
            expect_gradient("weight", i, w[i], grads[l]->weights[i], loss, 2e-3f);
        auto& b = params[l]->bias;
        for (size_t i = 0; i < b.size(); i += std::max<size_t>(1, b.size() / 3))
            expect_gradient("bias", i, b[i], grads[l]->bias[i], loss, 2e-3f);
    }
}

// Small weights and positive biases keep nearly every value before a ReLU
// well above 0: a difference step that carries one across the corner measures
// another slope than the one the reverse pass gives at the point. The ReLU's
// own reverse is shown on the depthwise layer, half its channels cut.
template <class Net>
void keep_clear_of_relu_corners(Net& net) {
    auto layers = layers_of(net);
    for (size_t l = 0; l + 1 < layers.size(); ++l) {
        for (auto& w : layers[l]->weights) w *= 0.3f;
        for (auto& b : layers[l]->bias) b = 1.0f;
    }
}

TEST(ReversePasses, WholeLocalNetworkMatchesFiniteDifferences) {
    // Residual blocks, the down and up layers and the spread, on a picture
    // whose padding to a multiple of 8 shows.
    LocalNet net = synth::seeded_local_net({4, 8, 9, {2, 1}}, 61);
    keep_clear_of_relu_corners(net);
    Picture picture;
    picture.width = 13, picture.height = 10;
    std::mt19937 rng(63);
    for (size_t i = 0; i < size_t{13} * 10 * 3; ++i) picture.pixels.push_back(static_cast<uint8_t>(rng()));
    const uint32_t cells = 4 * 4;   // 16 × 16 pixels over 4
    std::vector<uint8_t> labels(cells);
    for (uint32_t i = 0; i < cells; ++i) labels[i] = static_cast<uint8_t>(i % 3 == 0 ? i % 9 : 0);
    labels[5] = 255;
    const std::vector<float> weights = {1, 3, 3, 3, 3, 3, 3, 3, 3};
    auto loss = [&] {
        LocalNet scratch = zero_like(net);
        return local_net_gradient(net, picture, labels, weights, scratch);
    };
    LocalNet grad = zero_like(net);
    local_net_gradient(net, picture, labels, weights, grad);
    expect_network_gradient(net, grad, loss);
}

TEST(ReversePasses, WholeIdNetworkThroughCtcMatchesFiniteDifferences) {
    // Stride, padding and ReLU between layers; the last layer is read as
    // the first row's columns, as the id reader decodes it.
    const synth::IdLayerShape shape[] = {{4, 3, 1, 1}, {6, 3, 2, 1}, {5, 6, 1, 0}, {38, 1, 1, 0}};
    IdNet net = synth::seeded_id_net(shape, 71);
    keep_clear_of_relu_corners(net);
    domain::localnet::IdGrid grid{noise(size_t{24} * 30, 73, -0.5f, 1.5f), 30};
    const auto target = id_classes("AB-1");
    auto loss = [&] {
        IdNet scratch = zero_like(net);
        return id_net_gradient(net, grid, target, scratch);
    };
    IdNet grad = zero_like(net);
    ASSERT_TRUE(std::isfinite(id_net_gradient(net, grid, target, grad)));
    expect_network_gradient(net, grad, loss);
    EXPECT_EQ(id_classes("Z9-"), (std::vector<uint8_t>{26, 36, 37}));
}

}  // namespace
}  // namespace vantrel::trainer
