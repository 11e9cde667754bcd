/*
 * Runs a picture through a small convolutional network to give per-cell class probabilities, and
 * reads or replaces the parameters of its last layer. The trunk shrinks the picture to a fine map,
 * halves that to a coarse one for more blocks, then spreads the coarse result back over the fine
 * map and adds the two. The head turns those features into channel scores and a softmax makes them
 * probabilities. The trunk and the head each check sizes before calling the kernels, which work on
 * raw pointers. Keeping them apart lets the head be rerun on stored features without the trunk.
 */
#include "domain/localnet/local_net.hpp"

#include <array>
#include <cmath>
#include <string>

namespace vantrel::domain::localnet {

namespace {

constexpr std::string_view kEmptyPicture = "the Local mark network can't read a picture with no pixels";
constexpr std::string_view kLayersDontFit = "the Local mark network's layers don't fit together";
constexpr std::string_view kNoAvx2 = "this processor can't run the AVX2 build of the Local mark network";
constexpr std::string_view kFeaturesDontFit = "the features don't fit the Local mark network's head";

bool is_size(uint64_t v) { return v >= 1 && v <= kModelSizeMax; }

// The product is formed in 64 bits, so large sizes can't wrap round to match a short weight list.
// A 4 × 4 stem from 3 to 16 channels needs 768 weights.
bool layer_fits(const ConvLayer& l, uint32_t kernel, uint32_t in, uint32_t out) {
    return l.kernel == kernel && l.in_channels == in && l.out_channels == out &&
           l.weights.size() == uint64_t{kernel} * kernel * in * out && l.bias.size() == out;
}

// A depthwise layer has one 3 × 3 kernel per channel, so width 16 needs 144 weights, not the 2304
// layer_fits would ask for.
bool block_fits(const NetBlock& b, uint32_t width) {
    const ConvLayer& dw = b.depthwise;
    return dw.kernel == 3 && dw.in_channels == width && dw.out_channels == width &&
           dw.weights.size() == uint64_t{9} * width && dw.bias.size() == width && layer_fits(b.pointwise, 1, width, width) &&
           is_size(b.dilation);
}

// The record as the model reader builds it: the forward pass indexes by
// these sizes and trusts them.
bool shape_fits(const LocalNet& m) {
    const uint32_t C = m.stem.out_channels, D = m.down.out_channels, K = m.head.out_channels;
    // At least 8 channels leaves room for channel 0 and the seven mark kinds; an anchor channel is
    // not required.
    if (!is_size(C) || C % 4 != 0 || !is_size(D) || !is_size(K) || K < 8 || !is_size(m.coarse_blocks.size())) return false;
    if (!layer_fits(m.stem, 4, 3, C) || !block_fits(m.fine_block, C) || !layer_fits(m.down, 3, C, D)) return false;
    for (const auto& b : m.coarse_blocks)
        if (!block_fits(b, D)) return false;
    // The up layer gives 4 × C channels because each coarse cell fills four fine cells of C
    // channels.
    return layer_fits(m.up, 1, D, 4 * C) && block_fits(m.merge_block, C) && layer_fits(m.head, 1, C, K);
}

size_t value_count(MapShape s) { return size_t{s.width} * s.height * s.channels; }

// Depthwise with ReLU, pointwise with ReLU, then the block's input added.
std::vector<float> run_block(VectorBuild build, const NetBlock& block, const std::vector<float>& x, MapShape shape) {
    std::vector<float> out(value_count(shape));
    {
        // Scoped so that this buffer is freed before the sum.
        std::vector<float> depthwise(value_count(shape));
        convolve_depthwise(build, x.data(), shape, block.depthwise, block.dilation, depthwise.data());
        convolve(build, depthwise.data(), shape, block.pointwise, 1, 0, true, out.data(), shape);
    }
    // The input is added after the second ReLU, which needs a block to keep its map's shape;
    // block_fits ensures that by demanding equal widths.
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] + x[i];
    return out;
}

// The picture as 3 channels of b / 127.5 − 1 on a W8 × H8 map of −1.0 (the
// value of a zero byte): only rows the bytes hold whole are written.
std::vector<float> input_map(const Picture& picture, uint64_t w8, uint64_t h8) {
    // Built once, on the first call: byte 0 gives −1.0 and byte 255 gives 1.0.
    static const auto level = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = static_cast<float>(b) / 127.5f + -1.0f;
        return t;
    }();
    std::vector<float> input(static_cast<size_t>(w8 * h8 * 3), -1.0f);
    const uint64_t row_bytes = uint64_t{picture.width} * 3;
    // Callers must have refused a width of 0, or this divides by zero. With width 10, 95 bytes
    // hold 3 whole rows of 30, and the other 5 bytes are ignored. The limit h8 keeps the writes
    // inside the map.
    const uint64_t rows = std::min<uint64_t>(h8, picture.pixels.size() / row_bytes);
    for (uint64_t r = 0; r < rows; ++r) {
        const uint8_t* src = picture.pixels.data() + r * row_bytes;
        // Target rows are w8 pixels long and may be wider than the source, so the rest of each row
        // keeps its −1.0.
        float* dst = input.data() + r * w8 * 3;
        for (uint64_t i = 0; i < row_bytes; ++i) dst[i] = level[src[i]];
    }
    return input;
}

}  // namespace

Result<FeatureMap> local_net_features(const LocalNet& model, const Picture& picture) {
    return local_net_features(model, picture, chosen_build());
}

Result<FeatureMap> local_net_features(const LocalNet& model, const Picture& picture, VectorBuild build) {
    if (picture.width == 0 || picture.height == 0) return fail(std::string(kEmptyPicture));
    if (!shape_fits(model)) return fail(std::string(kLayersDontFit));
    // Checked up front, since AVX2 instructions fault on a processor without them.
    if (build == VectorBuild::avx2 && !avx2_build_available()) return fail(std::string(kNoAvx2));
    const uint32_t C = model.stem.out_channels, D = model.down.out_channels;
    // Widened to 64 bits first so that adding 7 can't wrap. A side of 30 becomes 37 / 8 × 8 = 32.
    const uint64_t w8 = (uint64_t{picture.width} + 7) / 8 * 8, h8 = (uint64_t{picture.height} + 7) / 8 * 8;
    const MapShape fine{static_cast<uint32_t>(w8 / 4), static_cast<uint32_t>(h8 / 4), C};
    // Multiples of 8 make the fine sides even, so this is exactly half: side 32 gives 8 fine cells
    // and (8 − 1) / 2 + 1 = 4 coarse ones. The spreading loop below relies on it.
    const MapShape coarse{(fine.width - 1) / 2 + 1, (fine.height - 1) / 2 + 1, D};

    // Outlives the coarse stage because the upsampled values are added to it later.
    std::vector<float> fine_out;
    {
        const std::vector<float> input = input_map(picture, w8, h8);
        std::vector<float> stem(value_count(fine));
        convolve(build, input.data(), {static_cast<uint32_t>(w8), static_cast<uint32_t>(h8), 3}, model.stem, 4, 0,
                 true, stem.data(), fine);
        fine_out = run_block(build, model.fine_block, stem, fine);
    }

    std::vector<float> up(value_count({coarse.width, coarse.height, 4 * C}));
    {
        std::vector<float> x(value_count(coarse));
        convolve(build, fine_out.data(), fine, model.down, 2, 1, true, x.data(), coarse);
        for (const auto& block : model.coarse_blocks) x = run_block(build, block, x, coarse);
        convolve(build, x.data(), coarse, model.up, 1, 0, false, up.data(), {coarse.width, coarse.height, 4 * C});
    }

    // Each up cell's four values of channel c go to the 2 × 2 square under it:
    // top-left, top-right, bottom-left, bottom-right.
    for (uint32_t y = 0; y < fine.height; ++y)
        for (uint32_t x = 0; x < fine.width; ++x) {
            float* cell = fine_out.data() + (size_t{y} * fine.width + x) * C;
            // Fine cell (5, 2) reads coarse cell (2, 1) at offset 2 × 0 + 1 = 1, its top-right
            // value; the step of 4 below moves on to the next channel.
            const float* from = up.data() + (size_t{y / 2} * coarse.width + x / 2) * 4 * C + 2 * (y % 2) + (x % 2);
            for (uint32_t c = 0; c < C; ++c) cell[c] = cell[c] + from[4 * c];
        }
    up = {};

    FeatureMap features{fine.width, fine.height, C, run_block(build, model.merge_block, fine_out, fine)};
    return features;
}

Result<FeatureMap> local_net_head(const LocalNet& model, const FeatureMap& features) {
    const ConvLayer& head = model.head;
    const uint32_t K = head.out_channels;
    // A K of 0 must be refused here, as the softmax loop advances by K and would not end.
    if (K == 0 || !layer_fits(head, 1, features.channels, K) ||
        features.values.size() != value_count({features.width, features.height, features.channels}))
        return fail(std::string(kFeaturesDontFit));
    FeatureMap map{features.width, features.height, K, std::vector<float>(value_count({features.width, features.height, K}))};
    const MapShape cells{features.width, features.height, features.channels};
    // The baseline build needs no processor check, so the head has no such failure to report.
    convolve(VectorBuild::baseline, features.values.data(), cells, head, 1, 0, false, map.values.data(),
             {features.width, features.height, K});
    for (size_t at = 0; at < map.values.size(); at += K) softmax(map.values.data() + at, K);
    return map;
}

Result<FeatureMap> local_net_classify(const LocalNet& model, const Picture& picture) {
    const FeatureMap features = TRY(local_net_features(model, picture));
    return local_net_head(model, features);
}

// The coordinates are not checked against the map, so the caller must keep them inside it.
CellVerdict local_net_cell(const FeatureMap& map, uint32_t x, uint32_t y) {
    const uint32_t K = map.channels;
    const float* p = map.values.data() + (size_t{y} * map.width + x) * K;
    const uint32_t best = K == 1 ? 0 : K == 2 ? 1 : best_of(p, 1, K);
    // With p[0] = 0.3 the score is 0.7, even if the best channel itself holds just 0.25.
    return {best, 1.0f - p[0]};
}

// head_probabilities reads this same order, so the two must change together.
std::vector<float> local_net_head_parameters(const LocalNet& model) {
    std::vector<float> out(model.head.weights);
    out.insert(out.end(), model.head.bias.begin(), model.head.bias.end());
    return out;
}

bool local_net_set_head_parameters(LocalNet& model, std::span<const float> values) {
    auto& w = model.head.weights;
    auto& b = model.head.bias;
    // Both refusals come before the first write, so the head is never left half replaced.
    if (values.size() != w.size() + b.size()) return false;
    for (float v : values)
        if (!std::isfinite(v)) return false;
    std::copy(values.begin(), values.begin() + static_cast<ptrdiff_t>(w.size()), w.begin());
    std::copy(values.begin() + static_cast<ptrdiff_t>(w.size()), values.end(), b.begin());
    return true;
}

}  // namespace vantrel::domain::localnet
