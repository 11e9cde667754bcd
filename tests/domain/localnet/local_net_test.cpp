/*
 * Checks the network's forward pass against a second one written as plain loops. A picture is
 * padded and scaled, goes through ref_features for the trunk and ref_head for the class
 * probabilities, and the results must match the baseline and AVX2 builds bit for bit. The later
 * tests set nearly all weights to zero, so that the few left give feature values that can be
 * worked out by hand. The rest cover how one cell is judged, how the head's parameters are
 * swapped, and which records and pictures are refused with which text.
 */
#include "domain/localnet/local_net.hpp"

#include "synth/model_files.hpp"
#include "tests/support/net_reference.hpp"
#include "tests/support/picture_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vantrel::domain::localnet {
namespace {

using test::ref_conv;
using test::RefMap;
using test::same_bits;

// The trunk and head written plainly on the reference convolution.
RefMap ref_block(const RefMap& x, const NetBlock& b) {
    // The block is residual: a dilated 3 × 3 filter on each channel by itself, then ref_relu, then
    // a 1 × 1 convolution that mixes the channels, then the input added back. Width, height and
    // channel count stay as they were in x.
    RefMap dw(x.w, x.h, x.c);
    const int64_t d = b.dilation;
    for (uint32_t y = 0; y < x.h; ++y)
        for (uint32_t xx = 0; xx < x.w; ++xx)
            for (uint32_t c = 0; c < x.c; ++c) {
                // The sum starts at the bias and takes the kernel row by row. Float addition
                // depends on order, so another order could change the last bits and fail the bit
                // comparison.
                float acc = b.depthwise.bias[c];
                for (int64_t ky = 0; ky < 3; ++ky)
                    for (int64_t kx = 0; kx < 3; ++kx) {
                        // Signed 64-bit positions let the kernel reach past the left and top
                        // edges: at y 0, kernel row 0 and dilation 3 give iy = -3. Such places are
                        // skipped, which is the same as padding with zeros.
                        const int64_t iy = y + (ky - 1) * d, ix = xx + (kx - 1) * d;
                        if (iy < 0 || ix < 0 || iy >= x.h || ix >= x.w) continue;
                        // Depthwise weights keep the channel fastest: kernel row 1, column 2 of
                        // channel 3 in a 4-channel layer sits at (1 × 3 + 2) × 4 + 3 = 23.
                        acc = acc + b.depthwise.weights[static_cast<size_t>(ky * 3 + kx) * x.c + c] *
                                        x.at(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), c);
                    }
                dw.at(xx, y, c) = test::ref_relu(acc);
            }
    RefMap out = ref_conv(dw, b.pointwise, 1, 0, true);
    // The element-by-element sum needs the pointwise layer to give as many channels as x has.
    for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = out.v[i] + x.v[i];
    return out;
}

RefMap ref_features(const LocalNet& net, const Picture& p) {
    // Both sides are rounded up to a multiple of 8, the stem's stride of 4 times the down layer's
    // 2, so that doubling the coarse map gives exactly the fine map. A 37 × 29 picture becomes 40
    // × 32, then 10 × 8 fine cells and 5 × 4 coarse ones.
    const uint32_t w8 = (p.width + 7) / 8 * 8, h8 = (p.height + 7) / 8 * 8;
    // The fill is what a byte of 0 scales to: 0 / 127.5 - 1 = -1. Padding therefore looks black to
    // the stem, not mid-grey.
    RefMap input(w8, h8, 3, -1.0f);
    // Rows are counted from the bytes present, not from the height. A 20-wide picture with 600
    // bytes has 600 / 60 = 10 rows, and what lies below keeps the fill. The division needs a width
    // above 0.
    const size_t rows = std::min<size_t>(h8, p.pixels.size() / (size_t{p.width} * 3));
    for (size_t r = 0; r < rows; ++r)
        for (uint32_t x = 0; x < p.width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                input.at(x, static_cast<uint32_t>(r), c) =
                    static_cast<float>(p.pixels[(r * p.width + x) * 3 + c]) / 127.5f + -1.0f;
    RefMap fine = ref_block(ref_conv(input, net.stem, 4, 0, true), net.fine_block);
    RefMap x = ref_conv(fine, net.down, 2, 1, true);
    for (const auto& b : net.coarse_blocks) x = ref_block(x, b);
    const RefMap up = ref_conv(x, net.up, 1, 0, false);
    // Four up channels fill a 2 × 2 square of fine cells for each fine channel. Fine cell (3, 2)
    // of channel 1 takes channel 4 × 1 + 2 × 0 + 1 = 5 of coarse cell (1, 1).
    for (uint32_t y = 0; y < fine.h; ++y)
        for (uint32_t xx = 0; xx < fine.w; ++xx)
            for (uint32_t c = 0; c < fine.c; ++c)
                fine.at(xx, y, c) = fine.at(xx, y, c) + up.at(xx / 2, y / 2, 4 * c + 2 * (y % 2) + xx % 2);
    return ref_block(fine, net.merge_block);
}

RefMap ref_head(const LocalNet& net, const RefMap& features) {
    RefMap m = ref_conv(features, net.head, 1, 0, false);
    // Each step of m.c values is one cell, turned into probabilities by a softmax. Taking off the
    // highest value first makes the largest exponent 0, so exp can't overflow for finite values.
    for (size_t at = 0; at < m.v.size(); at += m.c) {
        // This is the lowest finite float. A NaN never compares greater, so a cell of NaNs leaves
        // it in place and the NaNs still reach the result through exp.
        float top = -3.4028235e38f;
        for (uint32_t k = 0; k < m.c; ++k)
            if (m.v[at + k] > top) top = m.v[at + k];
        // Negative zero is the start that leaves the first addend unchanged whatever its sign.
        float sum = -0.0f;
        for (uint32_t k = 0; k < m.c; ++k) sum += (m.v[at + k] = std::exp(m.v[at + k] - top));
        for (uint32_t k = 0; k < m.c; ++k) m.v[at + k] /= sum;
    }
    return m;
}


Picture white(uint32_t w, uint32_t h) { return test::filled_picture(w, h, {255, 255, 255}); }

// Four fine channels, four coarse ones, nine classes, and two coarse blocks with dilations 1 and
// 3.
const synth::LocalShape kSmall{4, 4, 9, {1, 3}};

// For each shape and picture the chain is checked in order: baseline features, AVX2 features where
// they can run, the head on the baseline features, then classify. A mismatch therefore shows up
// first at the stage that caused it.
TEST(LocalNet, BothTrunkBuildsEqualAPlainReferenceBitForBit) {
    Picture short_bytes = test::noise_picture(20, 16, 5);
    // The picture still claims 16 rows while its bytes end after 10, so the padding rule for
    // missing rows is exercised as well.
    short_bytes.pixels.resize(20 * 10 * 3);
    struct Case {
        const char* name;
        synth::LocalShape shape;
        Picture picture;
    };
    // Sizes off the multiple of 8 exercise the padding, and unusual channel counts exercise
    // whatever is left over beside full vectors. In the 24 × 24 case the coarse map is 3 × 3, so
    // at dilation 8 the kernel's centre alone falls inside it.
    const Case cases[] = {
        {"37 x 29", kSmall, test::noise_picture(37, 29, 1)},
        {"1 x 1", kSmall, test::noise_picture(1, 1, 2)},
        {"17 x 5", kSmall, test::noise_picture(17, 5, 3)},
        {"only 10 of 16 rows", kSmall, short_bytes},
        {"dilations wider than the map", {4, 4, 9, {8, 2}}, test::noise_picture(24, 24, 4)},
        {"built-in shape, 41 x 33", synth::builtin_local_shape(), test::noise_picture(41, 33, 6)},
        {"wider channels, 12 / 20 / 11", {12, 20, 11, {1, 2}}, test::noise_picture(30, 18, 7)},
    };
    for (const auto& c : cases) {
        const LocalNet net = synth::seeded_local_net(c.shape, 11);
        const RefMap want = ref_features(net, c.picture);
        const auto base = local_net_features(net, c.picture, VectorBuild::baseline);
        ASSERT_TRUE(base) << c.name << ": " << base.error().text;
        EXPECT_EQ(base->width, want.w) << c.name;
        EXPECT_EQ(base->height, want.h) << c.name;
        EXPECT_EQ(base->channels, want.c) << c.name;
        EXPECT_TRUE(same_bits(base->values, want.v)) << c.name << ", baseline";
        if (avx2_build_available()) {
            const auto avx = local_net_features(net, c.picture, VectorBuild::avx2);
            ASSERT_TRUE(avx) << c.name;
            EXPECT_TRUE(same_bits(avx->values, want.v)) << c.name << ", AVX2";
        }

        // The head gets the baseline features while ref_head gets the reference's own. Both are
        // the same bits if the checks above held.
        const auto map = local_net_head(net, *base);
        ASSERT_TRUE(map) << c.name;
        EXPECT_EQ(map->channels, c.shape.classes) << c.name;
        EXPECT_TRUE(same_bits(map->values, ref_head(net, want).v)) << c.name << ", head";
        for (size_t at = 0; at < map->values.size(); at += map->channels) {
            float sum = 0;
            for (uint32_t k = 0; k < map->channels; ++k) {
                EXPECT_GE(map->values[at + k], 0.0f) << c.name;
                sum += map->values[at + k];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-5) << c.name << " cell " << at / map->channels;
        }
        const auto classified = local_net_classify(net, c.picture);
        ASSERT_TRUE(classified) << c.name;
        EXPECT_TRUE(same_bits(classified->values, map->values)) << c.name << ", classify";
    }
    // GTEST_SKIP returns from the test at once, so it has to stay behind the loop. Placed earlier
    // it would drop the baseline checks too.
    if (!avx2_build_available()) GTEST_SKIP() << "no AVX2 and FMA here: the baseline build alone was checked";
}

// A net of the small shape whose every weight and bias is 0: the features are
// then whatever the stem and the up layer's biases put there.
LocalNet zero_net() {
    // One coarse block is asked for because the list below clears coarse_blocks[0] alone. With its
    // layers at 0 a block adds nothing to its input, so stem values reach the features unchanged.
    LocalNet net = synth::seeded_local_net({4, 4, 9, {1}}, 1);
    auto clear = [](ConvLayer& l) {
        std::fill(l.weights.begin(), l.weights.end(), 0.0f);
        std::fill(l.bias.begin(), l.bias.end(), 0.0f);
    };
    for (ConvLayer* l : {&net.stem, &net.fine_block.depthwise, &net.fine_block.pointwise, &net.down,
                         &net.coarse_blocks[0].depthwise, &net.coarse_blocks[0].pointwise, &net.up,
                         &net.merge_block.depthwise, &net.merge_block.pointwise, &net.head})
        clear(*l);
    return net;
}

// Stem weight of output co for the red channel at kernel row ky, column kx.
float& stem_red(LocalNet& net, uint32_t ky, uint32_t kx, uint32_t co) { return net.stem.weights[((ky * 4 + kx) * 3) * 4 + co]; }

// Picks one channel out of the interleaved values, cell by cell along each row and then down the
// rows. The expected lists below are in that order.
std::vector<float> channel(const FeatureMap& f, uint32_t c) {
    std::vector<float> out;
    for (size_t at = c; at < f.values.size(); at += f.channels) out.push_back(f.values[at]);
    return out;
}

// White pixels scale to 1 and padding to -1, so the sign of a stem weight decides which of the two
// gives a positive sum. Negative sums come out as 0.
TEST(LocalNet, PadsRightAndBelowWithTheValueOfAZeroByte) {
    {   // 17 wide: six cells; cell 4 takes column 16 from the picture and 17..19 from the padding.
        // Channel 0 has -1 on kernel columns 1 to 3, twelve places: twelve padded pixels give 12,
        // twelve white ones give -12 and so 0. Channel 1 has 1 on column 0, so cell 4 still gives
        // 4 from picture column 16.
        LocalNet net = zero_net();
        for (uint32_t ky = 0; ky < 4; ++ky) {
            for (uint32_t kx = 1; kx < 4; ++kx) stem_red(net, ky, kx, 0) = -1.0f;
            stem_red(net, ky, 0, 1) = 1.0f;
        }
        const auto f = local_net_features(net, white(17, 4));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, 6u);
        EXPECT_EQ(f->height, 2u);
        EXPECT_EQ(channel(*f, 0), (std::vector<float>{0, 0, 0, 0, 12, 12, 12, 12, 12, 12, 12, 12}));
        EXPECT_EQ(channel(*f, 1), (std::vector<float>{4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0}));
    }
    {   // 16 rows promised, 10 there: cell row 2 has rows 8 and 9, padding in 10 and 11.
        // The same idea turned to rows: channel 0 watches kernel rows 2 and 3, channel 1 rows 0
        // and 1. Cell row 2 is half picture and half padding, so both channels give 8 there.
        LocalNet net = zero_net();
        for (uint32_t kx = 0; kx < 4; ++kx) {
            for (uint32_t ky : {2u, 3u}) stem_red(net, ky, kx, 0) = -1.0f;
            for (uint32_t ky : {0u, 1u}) stem_red(net, ky, kx, 1) = 1.0f;
        }
        Picture p = white(8, 16);
        p.pixels.resize(8 * 10 * 3);
        const auto f = local_net_features(net, p);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->height, 4u);
        EXPECT_EQ(channel(*f, 0), (std::vector<float>{0, 0, 0, 0, 8, 8, 8, 8}));
        EXPECT_EQ(channel(*f, 1), (std::vector<float>{8, 8, 8, 8, 8, 8, 0, 0}));
    }
    {   // 1 x 1 becomes 8 x 8: 2 x 2 cells, the up layer's one cell spread over them.
        LocalNet net = zero_net();
        // Each bias names its place: k = 6 gives 10 × 1 + 2 + 1 = 13, which belongs to channel 1
        // in the lower left cell. A swapped row and column or a wrong channel order would show in
        // the lists.
        for (uint32_t k = 0; k < 16; ++k) net.up.bias[k] = static_cast<float>(10 * (k / 4) + k % 4 + 1);
        const auto f = local_net_features(net, white(1, 1));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, 2u);
        EXPECT_EQ(f->height, 2u);
        for (uint32_t c = 0; c < 4; ++c) {
            const float b = 10.0f * c;
            EXPECT_EQ(channel(*f, c), (std::vector<float>{b + 1, b + 2, b + 3, b + 4})) << "channel " << c;
        }
        const auto map = local_net_head(net, *f);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->width, 2u);
        EXPECT_EQ(map->height, 2u);
        EXPECT_EQ(map->values, std::vector<float>(36, 1.0f / 9.0f)) << "a zero head gives every channel the same";
    }
}

// The infinite weights sit on input channel 0, which holds 0, -0 and NaN in the three cells.
// Channel 1 holds 1 throughout and makes the outputs 0 to 8.
TEST(LocalNet, HeadSkipsZeroInputsButNotNaN) {
    LocalNet net = zero_net();
    for (uint32_t k = 0; k < 9; ++k) {
        net.head.weights[0 * 9 + k] = std::numeric_limits<float>::infinity();   // input channel 0
        net.head.weights[1 * 9 + k] = static_cast<float>(k);                     // input channel 1
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FeatureMap features{3, 1, 4, {0.0f, 1, 0, 0, -0.0f, 1, 0, 0, nan, 1, 0, 0}};
    const auto map = local_net_head(net, features);
    ASSERT_TRUE(map);
    for (uint32_t cell : {0u, 1u}) {
        // 0 × ∞ would be NaN: the zero (of either sign) adds nothing.
        EXPECT_EQ(local_net_cell(*map, cell, 0).channel, 8u) << cell;
        // With outputs 0 to 8 the softmax takes off 8, so the last channel is exp(0) over the sum
        // of exp(-8) to exp(0).
        EXPECT_FLOAT_EQ(map->values[cell * 9 + 8], std::exp(0.0f) / [] {
            float s = 0;
            for (int k = 0; k < 9; ++k) s += std::exp(static_cast<float>(k - 8));
            return s;
        }()) << cell;
    }
    for (uint32_t k = 0; k < 9; ++k) EXPECT_TRUE(std::isnan(map->values[2 * 9 + k])) << "NaN is multiplied in, channel " << k;
}

TEST(LocalNetCell, PicksTheHighestMarkChannelWithTiesToTheHigherOne) {
    struct Case {
        const char* name;
        std::vector<float> p;
        uint32_t channel;
    };
    // Eight times 0.1125 is the 0.9 that channel 0 leaves over.
    const float e = 0.1125f;
    const Case cases[] = {
        {"channels 1 to 8 equal", {0.1f, e, e, e, e, e, e, e, e}, 8},
        {"nothing at all", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {"channel 3 ahead", {0.5f, 0.1f, 0.1f, 0.2f, 0.05f, 0.05f, 0, 0, 0}, 3},
        {"2 and 5 tied", {0.2f, 0, 0.3f, 0, 0, 0.3f, 0.1f, 0.1f, 0}, 5},
        {"K 2, channel 0 far ahead", {0.99f, 0.01f}, 1},
        {"K 1", {1.0f}, 0},
    };
    for (const auto& c : cases) {
        const FeatureMap map{1, 1, static_cast<uint32_t>(c.p.size()), c.p};
        const CellVerdict v = local_net_cell(map, 0, 0);
        EXPECT_EQ(v.channel, c.channel) << c.name;
        // The comparison is exact, so the score has to be 1 minus channel 0. Adding up the other
        // channels could round differently.
        EXPECT_EQ(v.score, 1.0f - c.p[0]) << c.name << ": everything but channel 0";
    }
    EXPECT_EQ(local_net_cell(FeatureMap{1, 1, 9, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, 0, 0).score, 0.0f);
    // The cell asked about, not its neighbour.
    const FeatureMap two{2, 1, 3, {0.2f, 0.7f, 0.1f, 0.2f, 0.1f, 0.7f}};
    EXPECT_EQ(local_net_cell(two, 0, 0).channel, 1u);
    EXPECT_EQ(local_net_cell(two, 1, 0).channel, 2u);
}

// The parameters form one flat list, the weights first and the biases after them: 252 weights for
// 9 outputs, then 9 biases, 261 in all.
TEST(LocalNetHead, ParametersAreReadAndReplacedWholeAndFinite) {
    LocalNet net = synth::seeded_local_net(synth::builtin_local_shape(), 3);
    const std::vector<float> before = local_net_head_parameters(net);
    ASSERT_EQ(before.size(), 261u);
    EXPECT_EQ(std::vector<float>(before.begin(), before.begin() + 252), net.head.weights);
    EXPECT_EQ(std::vector<float>(before.begin() + 252, before.end()), net.head.bias);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A position outside the list, such as 999, leaves all values at 0.5, so the length is then
    // the sole thing wrong.
    auto with = [](size_t n, size_t at, float v) {
        std::vector<float> out(n, 0.5f);
        if (at < n) out[at] = v;
        return out;
    };
    const struct {
        const char* name;
        std::vector<float> values;
    } refused[] = {
        {"260 values", with(260, 999, 0)},
        {"262 values", with(262, 999, 0)},
        {"a NaN", with(261, 17, nan)},
        {"an infinity", with(261, 260, -inf)},
    };
    // The infinity is in the very last bias. A setter that copied values while checking them would
    // have changed 260 of them by then, which the second check would catch.
    for (const auto& c : refused) {
        EXPECT_FALSE(local_net_set_head_parameters(net, c.values)) << c.name;
        EXPECT_EQ(local_net_head_parameters(net), before) << c.name << ": the head is unchanged";
    }

    std::vector<float> fresh(261);
    for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<float>(i) / 7.0f - 10.0f;
    // These values are easily lost: -0 equals 0 under ==, and subnormals vanish where they are
    // flushed to zero. That is why the bytes are compared at the end.
    fresh[0] = 0.0f;
    fresh[1] = -0.0f;
    fresh[2] = std::numeric_limits<float>::denorm_min();
    fresh[260] = -1e-40f;   // a subnormal bias
    ASSERT_TRUE(local_net_set_head_parameters(net, fresh));
    const auto after = local_net_head_parameters(net);
    ASSERT_EQ(after.size(), fresh.size());
    EXPECT_EQ(std::memcmp(after.data(), fresh.data(), fresh.size() * sizeof(float)), 0) << "read back bit for bit";
}

TEST(LocalNet, RefusesEmptyPicturesAndRecordsThatDontFit) {
    const LocalNet good = synth::seeded_local_net(kSmall, 2);
    const Picture picture = test::noise_picture(16, 16, 1);
    ASSERT_TRUE(local_net_features(good, picture));
    // Takes a fresh copy of the good net for each change, so every case has its own single defect.
    auto broken = [&](auto change) {
        LocalNet n = good;
        change(n);
        return n;
    };
    const std::string layers = "the Local mark network's layers don't fit together";
    const struct {
        const char* name;
        LocalNet net;
        Picture picture;
        std::string text;
    } cases[] = {
        {"no width", good, Picture{{}, 0, 5}, "the Local mark network can't read a picture with no pixels"},
        {"no height", good, Picture{{}, 5, 0}, "the Local mark network can't read a picture with no pixels"},
        {"a weight short", broken([](LocalNet& n) { n.stem.weights.pop_back(); }), picture, layers},
        {"an up layer of 4C - 1", broken([](LocalNet& n) {
             // Weights and biases are resized along with the count, so the layer agrees with
             // itself and breaks nothing but the rule of four up channels per fine channel.
             n.up.out_channels = 15;
             n.up.weights.resize(15 * 4);
             n.up.bias.resize(15);
         }), picture, layers},
        {"no coarse block", broken([](LocalNet& n) { n.coarse_blocks.clear(); }), picture, layers},
        {"a dilation of 0", broken([](LocalNet& n) { n.coarse_blocks[1].dilation = 0; }), picture, layers},
        {"a block wider than the down layer", broken([](LocalNet& n) {
             // The block comes from a net with 8 coarse channels, while the down layer here gives
             // 4.
             n.coarse_blocks[0] = synth::seeded_local_net({4, 8, 9, {1}}, 1).coarse_blocks[0];
         }), picture, layers},
        {"K 7", broken([](LocalNet& n) {
             n.head.out_channels = 7;
             n.head.weights.resize(4 * 7);
             n.head.bias.resize(7);
         }), picture, layers},
    };
    for (const auto& c : cases) {
        // Classify must hand on the text of the trunk's refusal unchanged, so both calls are held
        // to the same one.
        for (const auto& got : {local_net_features(c.net, c.picture), local_net_classify(c.net, c.picture)}) {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().text, c.text) << c.name;
        }
    }

    const auto features = local_net_features(good, picture);
    FeatureMap narrow = *features;
    // This map is consistent in itself but has 3 channels where the head reads 4. The other one
    // keeps its 4 channels and has 63 values instead of 4 × 4 × 4 = 64.
    narrow.channels = 3;
    narrow.values.resize(size_t{narrow.width} * narrow.height * 3);
    FeatureMap cut = *features;
    cut.values.pop_back();
    for (const auto& f : {narrow, cut}) {
        const auto got = local_net_head(good, f);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text, "the features don't fit the Local mark network's head");
    }
}

}  // namespace
}  // namespace vantrel::domain::localnet
