/*
 * Writes networks and exam data as bytes, and makes networks with seeded random weights in the
 * same structures the writers take. Each file starts with a four-letter tag and a header of
 * little-endian words, followed by the bulk data without padding or separators. A reader therefore
 * has to work out every length from the header, and the order of the writes is the format itself.
 * In the seeded makers the order of calls matters just as much, because all layers draw from one
 * generator.
 */
#include "synth/model_files.hpp"

#include <bit>
#include <cmath>
#include <random>

namespace vantrel::synth {

using domain::localnet::ConvLayer;
using domain::localnet::IdLayer;
using domain::localnet::NetBlock;

namespace {

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> starting_with(const char* magic) { return std::vector<uint8_t>(magic, magic + 4); }

// Back to file order: output slowest, then input, kernel row, kernel column.
void put_conv(std::vector<uint8_t>& out, const ConvLayer& layer, bool depthwise) {
    const size_t taps = size_t{layer.kernel} * layer.kernel, O = layer.out_channels;
    const size_t I = depthwise ? 1 : layer.in_channels;
    // In memory the output channel runs fastest and the kernel tap slowest, so the file's
    // neighbours lie far apart. With 2 inputs and 4 outputs, the file's second weight (output 0,
    // input 0, tap 1) is weights[8]. A depthwise layer has one input per output, hence I = 1.
    for (size_t o = 0; o < O; ++o)
        for (size_t i = 0; i < I; ++i)
            for (size_t t = 0; t < taps; ++t) put_u32(out, std::bit_cast<uint32_t>(layer.weights[(t * I + i) * O + o]));
    for (float b : layer.bias) put_u32(out, std::bit_cast<uint32_t>(b));
}

void put_block(std::vector<uint8_t>& out, const NetBlock& block) {
    put_conv(out, block.depthwise, true);
    put_conv(out, block.pointwise, false);
}

ConvLayer seeded_conv(std::mt19937& rng, uint32_t kernel, uint32_t in, uint32_t out, bool depthwise) {
    ConvLayer c;
    c.kernel = kernel;
    c.in_channels = in;
    c.out_channels = out;
    const size_t fan_in = size_t{kernel} * kernel * (depthwise ? 1 : in);
    std::uniform_real_distribution<float> w(-1.0f, 1.0f), b(-0.1f, 0.1f);
    // A uniform range of ± sqrt(6 / fan_in) has variance 2 / fan_in, the usual start for ReLU
    // layers. A 3 × 3 depthwise layer has fan_in 9 and a limit of about 0.82.
    const float limit = std::sqrt(6.0f / static_cast<float>(fan_in));
    c.weights.resize(fan_in * out);
    for (auto& v : c.weights) v = w(rng) * limit;
    c.bias.resize(out);
    for (auto& v : c.bias) v = b(rng);
    return c;
}

NetBlock seeded_block(std::mt19937& rng, uint32_t width, uint32_t dilation) {
    // Braces evaluate left to right, so the depthwise layer always takes its random numbers first.
    return {seeded_conv(rng, 3, width, width, true), seeded_conv(rng, 1, width, width, false), dilation};
}

}  // namespace

// Of the layer sizes, only three channel counts and the coarse dilations are written. Kernel sizes
// and the other blocks' dilations are not, so the reader must already know them. The layers follow
// in the order seeded_local_net makes them.
std::vector<uint8_t> local_model_file(const LocalNet& net) {
    std::vector<uint8_t> out = starting_with("LNET");
    put_u32(out, net.stem.out_channels);
    put_u32(out, net.down.out_channels);
    put_u32(out, net.head.out_channels);
    put_u32(out, static_cast<uint32_t>(net.coarse_blocks.size()));
    for (const auto& b : net.coarse_blocks) put_u32(out, b.dilation);
    put_conv(out, net.stem, false);
    put_block(out, net.fine_block);
    put_conv(out, net.down, false);
    for (const auto& b : net.coarse_blocks) put_block(out, b);
    put_conv(out, net.up, false);
    put_block(out, net.merge_block);
    put_conv(out, net.head, false);
    return out;
}

std::vector<uint8_t> id_model_file(const IdNet& net) {
    std::vector<uint8_t> out = starting_with("INET");
    put_u32(out, static_cast<uint32_t>(net.layers.size()));
    for (const auto& l : net.layers) {
        put_u32(out, l.conv.out_channels);
        put_u32(out, l.conv.kernel);
        put_u32(out, l.stride);
        // Stored one higher, so a padding of 0 is written as 1.
        put_u32(out, l.padding + 1);
    }
    for (const auto& l : net.layers) put_conv(out, l.conv, false);
    return out;
}

// The header takes 24 bytes, then come one byte per label and two per value. Nothing aligns the
// values: after 3 labels they start at byte 27. Their number isn't stored.
std::vector<uint8_t> exam_file(uint64_t fingerprint, uint32_t feature_size, float scale,
                               std::span<const uint8_t> labels, std::span<const int16_t> values) {
    std::vector<uint8_t> out = starting_with("LCEL");
    put_u32(out, static_cast<uint32_t>(fingerprint));
    put_u32(out, static_cast<uint32_t>(fingerprint >> 32));
    put_u32(out, feature_size);
    put_u32(out, static_cast<uint32_t>(labels.size()));
    put_u32(out, std::bit_cast<uint32_t>(scale));
    out.insert(out.end(), labels.begin(), labels.end());
    for (int16_t v : values) {
        const auto u = static_cast<uint16_t>(v);
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

LocalShape builtin_local_shape() { return {28, 56, 9, {1, 2, 4, 8, 1}}; }

std::vector<IdLayerShape> builtin_id_shape() {
    return {{16, 3, 1, 1}, {32, 3, 2, 1}, {48, 3, 1, 1}, {64, 3, 2, 1}, {96, 6, 1, 0}, {64, 1, 1, 0}, {38, 1, 1, 0}};
}

// Moving one of these calls changes the weights of every layer made after it, even with the same
// seed.
LocalNet seeded_local_net(const LocalShape& s, uint32_t seed) {
    std::mt19937 rng(seed);
    LocalNet net;
    net.stem = seeded_conv(rng, 4, 3, s.narrow, false);
    net.fine_block = seeded_block(rng, s.narrow, 1);
    net.down = seeded_conv(rng, 3, s.narrow, s.wide, false);
    for (uint32_t d : s.dilations) net.coarse_blocks.push_back(seeded_block(rng, s.wide, d));
    // Four times the channels the merge block takes: 112 against 28 when narrow is 28.
    net.up = seeded_conv(rng, 1, s.wide, 4 * s.narrow, false);
    net.merge_block = seeded_block(rng, s.narrow, 1);
    net.head = seeded_conv(rng, 1, s.narrow, s.classes, false);
    return net;
}

IdNet seeded_id_net(std::span<const IdLayerShape> layers, uint32_t seed) {
    std::mt19937 rng(seed);
    IdNet net;
    // The first layer reads a single channel; each later one takes as many as the layer before it
    // puts out.
    uint32_t inputs = 1;
    for (const auto& l : layers) {
        net.layers.push_back(IdLayer{seeded_conv(rng, l.kernel, inputs, l.outputs, false), l.stride, l.padding});
        inputs = l.outputs;
    }
    return net;
}

}  // namespace vantrel::synth
