/*
 * Computes a loss and its gradient by running a network forward on one sample, keeping the maps
 * between layers, then walking the same layers backwards with the functions of net_grads. The
 * result is added into a gradient network, so the caller makes that with zero_like first and may
 * sum several samples in it. layers_of flattens network and gradient into lists of the same order,
 * which Adam::step walks side by side, keeping its moments by position. Starting networks draw
 * from one seeded generator, so the order in which their layers are made shapes the result.
 */
#include "trainer/net_training.hpp"

#include "domain/localnet/net_kernels.hpp"
#include "synth/model_files.hpp"
#include "trainer/net_grads.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace vantrel::trainer {

using domain::localnet::ConvLayer;
using domain::localnet::IdLayer;
using domain::localnet::kIdAlphabet;
using domain::localnet::kIdGridRows;
using domain::localnet::NetBlock;
using domain::localnet::VectorBuild;

namespace {

// The qualified name is needed: inside the unnamed namespace this overload hides the one for
// single layers. The dilation is copied, so the result still describes the same block.
NetBlock zero_like(const NetBlock& b) { return {trainer::zero_like(b.depthwise), trainer::zero_like(b.pointwise), b.dilation}; }

void add_block_layers(std::vector<ConvLayer*>& out, NetBlock& b) {
    out.push_back(&b.depthwise);
    out.push_back(&b.pointwise);
}

// What one block kept of its forward pass for the reverse.
struct BlockTrace {
    // Both maps are kept after ReLU: relu_backward tells from an output of 0 that no gradient
    // passes there.
    std::vector<float> depthwise, pointwise;
};

// Answers x plus the pointwise output, with no activation on the sum, so a block with small
// pointwise weights passes x on almost unchanged. The sum needs as many channels out as in.
std::vector<float> block_forward(VectorBuild build, const NetBlock& block, const std::vector<float>& x, MapShape shape,
                                 BlockTrace& trace) {
    trace.depthwise.assign(value_count(shape), 0.0f);
    trace.pointwise.assign(value_count(shape), 0.0f);
    domain::localnet::convolve_depthwise(build, x.data(), shape, block.depthwise, block.dilation, trace.depthwise.data());
    domain::localnet::convolve(build, trace.depthwise.data(), shape, block.pointwise, 1, 0, true,
                               trace.pointwise.data(), shape);
    std::vector<float> out(trace.pointwise);
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] + x[i];
    return out;
}

// d_out is the gradient at the block's output; gives the gradient at its input.
std::vector<float> block_backward(const NetBlock& block, const std::vector<float>& x, MapShape shape,
                                  const BlockTrace& trace, std::vector<float> d_out, NetBlock& grad) {
    // Copied before relu_backward masks d_out in place, since the residual path carries the whole
    // gradient. depthwise_backward adds the other path's share to this copy at the end.
    std::vector<float> d_x(d_out);   // the residual path
    relu_backward(trace.pointwise.data(), d_out.data(), d_out.size());
    std::vector<float> d_depthwise(value_count(shape), 0.0f);
    convolve_backward(trace.depthwise.data(), shape, block.pointwise, 1, 0, d_out.data(), shape, d_depthwise.data(),
                      grad.pointwise);
    relu_backward(trace.depthwise.data(), d_depthwise.data(), d_depthwise.size());
    depthwise_backward(x.data(), shape, block.depthwise, block.dilation, d_depthwise.data(), d_x.data(), grad.depthwise);
    return d_x;
}

// Maps bytes 0 .. 255 to −1 .. 1 and leaves the padding on the right and at the bottom at −1, the
// same as a 0 byte. w8 must be at least the picture's width, or rows would run into each other.
std::vector<float> input_map(const Picture& picture, uint32_t w8, uint32_t h8) {
    std::vector<float> input(size_t{w8} * h8 * 3, -1.0f);
    const size_t row_bytes = size_t{picture.width} * 3;
    // Takes only the whole rows the pixel buffer holds, so a short buffer leaves padding and is
    // not read past its end. The inner max avoids dividing by 0 for a picture of width 0.
    const size_t rows = std::min<size_t>(h8, picture.pixels.size() / std::max<size_t>(row_bytes, 1));
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < row_bytes; ++i)
            input[r * w8 * 3 + i] = static_cast<float>(picture.pixels[r * row_bytes + i]) / 127.5f + -1.0f;
    return input;
}

ConvLayer uniform_layer(std::mt19937& rng, uint32_t kernel, uint32_t in, uint32_t out, bool depthwise, float gain) {
    ConvLayer c;
    c.kernel = kernel;
    c.in_channels = in;
    c.out_channels = out;
    // A depthwise output reads one channel, others read them all. At gain 1 a 4 × 4 layer over 3
    // channels has fan-in 48 and limit 0.354; a 3 × 3 depthwise one has 9 and 0.816.
    const size_t fan_in = size_t{kernel} * kernel * (depthwise ? 1 : in);
    const float limit = gain * std::sqrt(6.0f / static_cast<float>(fan_in));
    std::uniform_real_distribution<float> w(-limit, limit);
    c.weights.resize(fan_in * out);
    for (auto& v : c.weights) v = w(rng);
    c.bias.assign(out, 0.0f);
    return c;
}

}  // namespace

LocalNet zero_like(const LocalNet& net) {
    LocalNet g;
    g.stem = zero_like(net.stem);
    g.fine_block = zero_like(net.fine_block);
    g.down = zero_like(net.down);
    for (const auto& b : net.coarse_blocks) g.coarse_blocks.push_back(zero_like(b));
    g.up = zero_like(net.up);
    g.merge_block = zero_like(net.merge_block);
    g.head = zero_like(net.head);
    return g;
}

IdNet zero_like(const IdNet& net) {
    IdNet g;
    for (const auto& l : net.layers) g.layers.push_back({zero_like(l.conv), l.stride, l.padding});
    return g;
}

// The pointers lead into net and hold only while it lives and coarse_blocks isn't resized. Adam
// matches its moments to parameters by this order, so it must not change between steps.
std::vector<ConvLayer*> layers_of(LocalNet& net) {
    std::vector<ConvLayer*> out{&net.stem};
    add_block_layers(out, net.fine_block);
    out.push_back(&net.down);
    for (auto& b : net.coarse_blocks) add_block_layers(out, b);
    out.push_back(&net.up);
    add_block_layers(out, net.merge_block);
    out.push_back(&net.head);
    return out;
}

std::vector<ConvLayer*> layers_of(IdNet& net) {
    std::vector<ConvLayer*> out;
    for (auto& l : net.layers) out.push_back(&l.conv);
    return out;
}

double local_net_gradient(const LocalNet& net, const Picture& picture, std::span<const uint8_t> labels,
                          std::span<const float> class_weight, LocalNet& grad) {
    const VectorBuild build = domain::localnet::chosen_build();
    const uint32_t C = net.stem.out_channels, D = net.down.out_channels, K = net.head.out_channels;
    // Rounding up to a multiple of 8 makes the fine map even in both directions, so each coarse
    // cell covers a full 2 × 2 square. A width of 100 becomes 104, then 26 fine and 25 / 2 + 1 =
    // 13 coarse cells.
    const uint32_t w8 = (picture.width + 7) / 8 * 8, h8 = (picture.height + 7) / 8 * 8;
    const MapShape in_shape{w8, h8, 3}, fine{w8 / 4, h8 / 4, C};
    const MapShape coarse{(fine.width - 1) / 2 + 1, (fine.height - 1) / 2 + 1, D};
    const MapShape up_shape{coarse.width, coarse.height, 4 * C}, out_shape{fine.width, fine.height, K};

    const std::vector<float> input = input_map(picture, w8, h8);
    std::vector<float> stem(value_count(fine));
    domain::localnet::convolve(build, input.data(), in_shape, net.stem, 4, 0, true, stem.data(), fine);
    BlockTrace fine_trace;
    const std::vector<float> fine_out = block_forward(build, net.fine_block, stem, fine, fine_trace);
    std::vector<float> down(value_count(coarse));
    domain::localnet::convolve(build, fine_out.data(), fine, net.down, 2, 1, true, down.data(), coarse);
    // Entry i is the input of coarse block i, and the last entry is what the up layer reads. The
    // reverse needs them all.
    std::vector<std::vector<float>> coarse_in{down};
    std::vector<BlockTrace> coarse_traces(net.coarse_blocks.size());
    for (size_t i = 0; i < net.coarse_blocks.size(); ++i)
        coarse_in.push_back(block_forward(build, net.coarse_blocks[i], coarse_in.back(), coarse, coarse_traces[i]));
    std::vector<float> up(value_count(up_shape));
    domain::localnet::convolve(build, coarse_in.back().data(), coarse, net.up, 1, 0, false, up.data(), up_shape);
    // A copy, because spread_up adds in place and the reverse of the down layer still needs
    // fine_out unchanged.
    std::vector<float> merged(fine_out);
    spread_up(up.data(), coarse, merged.data(), fine);
    BlockTrace merge_trace;
    const std::vector<float> features = block_forward(build, net.merge_block, merged, fine, merge_trace);
    std::vector<float> logits(value_count(out_shape));
    domain::localnet::convolve(build, features.data(), fine, net.head, 1, 0, false, logits.data(), out_shape);

    std::vector<float> d_logits(logits.size());
    const double loss = cell_softmax_loss(logits.data(), out_shape, labels, class_weight, d_logits.data());

    std::vector<float> d_features(features.size(), 0.0f);
    convolve_backward(features.data(), fine, net.head, 1, 0, d_logits.data(), out_shape, d_features.data(), grad.head);
    std::vector<float> d_merged = block_backward(net.merge_block, merged, fine, merge_trace, std::move(d_features),
                                                 grad.merge_block);
    std::vector<float> d_up(up.size(), 0.0f);
    spread_up_backward(d_merged.data(), fine, d_up.data(), coarse);
    std::vector<float> d_coarse(value_count(coarse), 0.0f);
    convolve_backward(coarse_in.back().data(), coarse, net.up, 1, 0, d_up.data(), up_shape, d_coarse.data(), grad.up);
    // Last block first: each call turns the gradient at a block's output into the one at its
    // input, which is the output of the block before.
    for (size_t i = net.coarse_blocks.size(); i-- > 0;)
        d_coarse = block_backward(net.coarse_blocks[i], coarse_in[i], coarse, coarse_traces[i], std::move(d_coarse),
                                  grad.coarse_blocks[i]);
    relu_backward(down.data(), d_coarse.data(), d_coarse.size());
    std::vector<float> d_fine_out(std::move(d_merged));   // the merge adds the fine block's output as it is
    // fine_out feeds both the merge and the down layer, so its gradient is the sum of two:
    // d_fine_out already holds the merge's part and this call adds the other.
    convolve_backward(fine_out.data(), fine, net.down, 2, 1, d_coarse.data(), coarse, d_fine_out.data(), grad.down);
    std::vector<float> d_stem = block_backward(net.fine_block, stem, fine, fine_trace, std::move(d_fine_out),
                                               grad.fine_block);
    relu_backward(stem.data(), d_stem.data(), d_stem.size());
    // Null for d_in, as nothing before the stem learns.
    convolve_backward(input.data(), in_shape, net.stem, 4, 0, d_stem.data(), fine, nullptr, grad.stem);
    return loss;
}

std::vector<uint8_t> id_classes(std::string_view text) {
    std::vector<uint8_t> out;
    // Classes are positions in the alphabet plus 1, because 0 is the CTC blank: the alphabet's
    // first character gives 1. Characters outside the alphabet are dropped.
    for (char ch : text)
        if (auto at = kIdAlphabet.find(ch); at != std::string_view::npos) out.push_back(static_cast<uint8_t>(at + 1));
    return out;
}

double id_net_gradient(const IdNet& net, const domain::localnet::IdGrid& grid, std::span<const uint8_t> target,
                       IdNet& grad) {
    const VectorBuild build = domain::localnet::chosen_build();
    // values[i] and shapes[i] are the input of layer i, and entry i + 1 is its output; the reverse
    // relies on this offset.
    std::vector<std::vector<float>> values{grid.values};
    std::vector<MapShape> shapes{{grid.width, kIdGridRows, 1}};
    for (size_t i = 0; i < net.layers.size(); ++i) {
        const IdLayer& layer = net.layers[i];
        const MapShape& s = shapes.back();
        const uint64_t k = layer.conv.kernel, pad2 = uint64_t{layer.padding} * 2;
        // The kernel must fit in the padded map, or the unsigned subtractions below would wrap.
        // With width 20, padding 1, kernel 3 and stride 2 the next width is 19 / 2 + 1 = 10.
        if (s.width + pad2 < k || s.height + pad2 < k) return INFINITY;
        const MapShape next{static_cast<uint32_t>((s.width + pad2 - k) / layer.stride + 1),
                            static_cast<uint32_t>((s.height + pad2 - k) / layer.stride + 1), layer.conv.out_channels};
        std::vector<float> out(value_count(next));
        domain::localnet::convolve(build, values.back().data(), s, layer.conv, layer.stride, layer.padding,
                                   i + 1 < net.layers.size(), out.data(), next);
        values.push_back(std::move(out));
        shapes.push_back(next);
    }
    // The first row of the last layer's output, column by column.
    const MapShape last = shapes.back();
    // Covers the whole map though ctc_loss fills only the first row, so any rows below pass back a
    // gradient of 0.
    std::vector<float> d(value_count(last), 0.0f);
    const double loss = ctc_loss(values.back().data(), last.width, last.channels, target, d.data());
    // Leaves before the reverse pass, so grad stays as it was for a target that can't fit.
    if (!std::isfinite(loss)) return loss;
    for (size_t i = net.layers.size(); i-- > 0;) {
        const IdLayer& layer = net.layers[i];
        // The last layer ran without activation, so its gradient isn't masked.
        if (i + 1 < net.layers.size()) relu_backward(values[i + 1].data(), d.data(), d.size());
        std::vector<float> d_in(i > 0 ? value_count(shapes[i]) : 0, 0.0f);
        convolve_backward(values[i].data(), shapes[i], layer.conv, layer.stride, layer.padding, d.data(), shapes[i + 1],
                          i > 0 ? d_in.data() : nullptr, grad.layers[i].conv);
        d = std::move(d_in);
    }
    return loss;
}

// params and grads must pair up layer by layer with equal sizes, and come in the same order at
// each call.
void Adam::step(std::span<ConvLayer* const> params, std::span<const ConvLayer* const> grads, float rate) {
    size_t n = 0;
    for (const auto* p : params) n += p->weights.size() + p->bias.size();
    // Starts afresh on the first call or when the parameter count changes; a different network
    // with the same count would inherit the old moments.
    if (m_.size() != n) m_.assign(n, 0.0f), v_.assign(n, 0.0f), t_ = 0;
    // Counted before the corrections, which would be 0 and divide by 0 at t_ = 0. At step 1, c1 is
    // 0.1 and c2 is 0.001, so m / c1 = g and √(v / c2) = |g|: a weight moves by about rate,
    // however large its gradient.
    ++t_;
    const float c1 = 1.0f - std::pow(0.9f, static_cast<float>(t_)), c2 = 1.0f - std::pow(0.999f, static_cast<float>(t_));
    size_t at = 0;
    auto update = [&](std::vector<float>& w, const std::vector<float>& g) {
        for (size_t i = 0; i < w.size(); ++i, ++at) {
            m_[at] = 0.9f * m_[at] + 0.1f * g[i];
            v_[at] = 0.999f * v_[at] + 0.001f * g[i] * g[i];
            w[i] -= rate * (m_[at] / c1) / (std::sqrt(v_[at] / c2) + 1e-8f);
        }
    };
    for (size_t l = 0; l < params.size(); ++l) {
        update(params[l]->weights, grads[l]->weights);
        update(params[l]->bias, grads[l]->bias);
    }
}

LocalNet starting_local_net(uint32_t seed, std::span<const float> class_shares) {
    const synth::LocalShape shape = synth::builtin_local_shape();
    const uint32_t C = shape.narrow, D = shape.wide, K = shape.classes;
    std::mt19937 rng(seed);
    auto block = [&](uint32_t width, uint32_t dilation) {
        // Braces evaluate left to right, so the depthwise weights are drawn before the pointwise
        // ones and a seed gives the same block.
        return NetBlock{uniform_layer(rng, 3, width, width, true, 1.0f), uniform_layer(rng, 1, width, width, false, 0.5f),
                        dilation};
    };
    LocalNet net;
    net.stem = uniform_layer(rng, 4, 3, C, false, 1.0f);
    net.fine_block = block(C, 1);
    net.down = uniform_layer(rng, 3, C, D, false, 1.0f);
    for (uint32_t d : shape.dilations) net.coarse_blocks.push_back(block(D, d));
    net.up = uniform_layer(rng, 1, D, 4 * C, false, 0.5f);
    net.merge_block = block(C, 1);
    net.head = uniform_layer(rng, 1, C, K, false, 0.3f);
    // With small head weights the first softmax then comes out near the shares: 0.97 gives a bias
    // of −0.03 and 0.002 gives −6.2. The floor of 1e-6 keeps a share of 0 from giving −∞; channels
    // past the shares keep bias 0.
    for (uint32_t k = 0; k < K && k < class_shares.size(); ++k)
        net.head.bias[k] = std::log(std::max(class_shares[k], 1e-6f));
    return net;
}

IdNet starting_id_net(uint32_t seed) {
    std::mt19937 rng(seed);
    IdNet net;
    uint32_t inputs = 1;
    const auto shape = synth::builtin_id_shape();
    for (size_t i = 0; i < shape.size(); ++i) {
        const auto& l = shape[i];
        // The smaller gain keeps the first logits near 0, so the reader starts with no strong
        // preference for a class.
        const bool last = i + 1 == shape.size();
        net.layers.push_back({uniform_layer(rng, l.kernel, inputs, l.outputs, false, last ? 0.3f : 1.0f), l.stride,
                              l.padding});
        inputs = l.outputs;
    }
    return net;
}

}  // namespace vantrel::trainer
