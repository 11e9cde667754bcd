/*
 * Checks read_id in two ways: bit for bit against a slow reference that repeats its steps, and
 * against hand-made networks whose answer can be worked out on paper. Both cut a band of rows out
 * of the picture, scale it, normalise the grey values, run the layers and decode one character
 * class per column. The reference follows the same order of float operations as the reader has to,
 * so a change to the arithmetic of read_id needs the same change in ref_read_id.
 */
#include "domain/localnet/id_reader.hpp"

#include "domain/localnet/scale_picture.hpp"
#include "synth/glyphs.hpp"
#include "synth/model_files.hpp"
#include "tests/support/net_reference.hpp"
#include "tests/support/picture_paint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantrel::domain::localnet {
namespace {

using test::RefMap;

// Negative values become 0, so a band that starts above the picture begins at row 0. At scale 1
// and centre −1 the top is −7.67, which rounds to −8 and is clamped to 0.
int64_t round_clamped(double v) { return static_cast<int64_t>(std::clamp(std::round(v), 0.0, 4294967295.0)); }

// read_id written plainly from the rules.
IdReading ref_read_id(const IdNet& net, const Picture& pic, uint32_t x_from, uint32_t x_to, double centre_y,
                      double scale) {
    const double h = 13.333333333333332 * scale * 0.5;
    const int64_t top = round_clamped(centre_y - h), height = round_clamped(2 * h);
    // The height is rounded apart from the top, so a top clamped to 0 doesn't shorten the band:
    // centre −1 at scale 1 still gives rows 0 to 12. Only the picture's bottom edge cuts it.
    const int64_t bottom = std::min<int64_t>(top + height, pic.height), right = std::min<int64_t>(x_to, pic.width);
    // The sums are signed 64-bit, so an x_from beyond the right edge compares as too narrow
    // instead of wrapping round to a huge width.
    if (right < int64_t{x_from} + 8 || bottom < top + 6) return {};
    Picture crop{{}, static_cast<uint32_t>(right - x_from), static_cast<uint32_t>(bottom - top)};
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = x_from; x < right; ++x)
            for (int c = 0; c < 3; ++c) crop.pixels.push_back(pic.pixels[(y * pic.width + x) * 3 + c]);
    const Picture s = scale_picture(crop, 1.8 / scale);

    // Rows past the 24th are dropped. At scale 0.5 the crop has 7 rows and is enlarged 3.6 times
    // to about 25, so the last one goes unread.
    const uint32_t R = std::min(s.height, 24u), W = s.width;
    std::vector<float> grey;
    for (uint32_t y = 0; y < R; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint8_t* p = s.pixels.data() + s.offset(x, y);
            grey.push_back((0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f);
        }
    std::vector<float> sorted = grey;
    std::sort(sorted.begin(), sorted.end());
    // The median stands for the background and the 99th percentile for the text. With an even
    // count the median is the upper of the two middle values.
    const float m = sorted[sorted.size() / 2], u = sorted[sorted.size() * 99 / 100];
    // The floor of 0.08 keeps a flat picture from dividing by zero: there u equals m and every
    // normalised value is 0.
    const float r = std::max(u - m, 0.08f);
    // The picture is written from column 8 on, which leaves 8 columns free at each side. Rows from
    // R down stay unwritten when the scaled crop has fewer than 24.
    RefMap x(W + 16, 24, 1);
    for (uint32_t y = 0; y < R; ++y)
        for (uint32_t c = 0; c < W; ++c) x.at(c + 8, y, 0) = std::clamp((grey[y * W + c] - m) / r, -0.5f, 1.5f);

    for (size_t i = 0; i < net.layers.size(); ++i) {
        const auto& l = net.layers[i];
        // This has to be asked before each layer, as earlier layers shrink the map. A kernel
        // larger than the padded map has no position to stand in, so the reading is empty.
        if (x.w + 2 * l.padding < l.conv.kernel || x.h + 2 * l.padding < l.conv.kernel) return {};
        x = test::ref_conv(x, l.conv, l.stride, l.padding, i + 1 < net.layers.size());
    }

    IdReading out;
    std::vector<float> conf;
    uint32_t previous = 0;
    for (uint32_t col = 0; col < x.w; ++col) {
        // Only row 0 of the last map is decoded, however many rows the layers leave. Taking the
        // largest logit off first keeps exp from overflowing, since the largest term becomes
        // exp(0) = 1.
        float p[38], top_value = x.at(col, 0, 0), sum = 0;
        for (uint32_t k = 1; k < 38; ++k) top_value = std::max(top_value, x.at(col, 0, k));
        for (uint32_t k = 0; k < 38; ++k) sum += (p[k] = std::exp(x.at(col, 0, k) - top_value));
        uint32_t best = 0;
        for (uint32_t k = 0; k < 38; ++k) {
            p[k] /= sum;
            // With >= the later of two equal classes wins. p[best] is already divided by the sum
            // here, because best is never ahead of k.
            if (p[k] >= p[best]) best = k;
        }
        if (best != 0) {
            if (best == previous && !conf.empty()) conf.back() = std::max(conf.back(), p[best]);
            else {
                out.text += kIdAlphabet[best - 1];
                conf.push_back(p[best]);
            }
        }
        // Blanks are remembered too, and that is what lets a letter repeat: A, blank, A gives
        // "AA", while A, A gives "A".
        previous = best;
    }
    if (!conf.empty()) out.confidence = *std::min_element(conf.begin(), conf.end());
    return out;
}


// A Probe Scanner row: light text on a dark band.
Picture id_row(const char* text, uint32_t w, uint32_t h, uint32_t pixel_size) {
    Picture p = test::filled_picture(w, h, {22, 24, 28});
    synth::draw_text(p, synth::Face::dejavu_sans, pixel_size, 6, static_cast<int32_t>(h / 2 + pixel_size / 3), text,
                     {200, 200, 190});
    return p;
}

TEST(IdReader, EqualsAPlainReferenceBitForBit) {
    // The second layer halves the 24 rows and the last leaves 10, so this network also checks that
    // rows below the first are ignored.
    const synth::IdLayerShape three[] = {{8, 3, 1, 1}, {16, 3, 2, 1}, {38, 3, 1, 0}};
    const IdNet small = synth::seeded_id_net(three, 5);
    const auto builtin_shape = synth::builtin_id_shape();
    const IdNet builtin = synth::seeded_id_net(builtin_shape, 5);
    struct Case {
        const char* name;
        const IdNet* net;
        Picture picture;
        uint32_t x_from, x_to;
        double centre_y, scale;
    };
    const Case cases[] = {
        {"noise at scale 1", &small, test::noise_picture(60, 40, 1), 5, 50, 20.0, 1.0},
        {"noise at 1.37", &small, test::noise_picture(80, 50, 2), 3, 77, 24.6, 1.37},
        {"taller than 24 rows once scaled", &small, test::noise_picture(60, 40, 3), 5, 50, 20.0, 0.5},
        {"one flat colour", &small, test::filled_picture(60, 40, {90, 90, 90}), 5, 50, 20.0, 1.0},
        {"a drawn id", &small, id_row("ABC-123", 90, 24, 12), 2, 88, 12.0, 1.0},
        {"a drawn id, built-in shape", &builtin, id_row("XK7-QZ9", 90, 24, 12), 2, 88, 12.0, 1.0},
        {"built-in shape at 1.5", &builtin, id_row("DEF-456", 130, 36, 18), 2, 128, 18.0, 1.5},
    };
    // Two empty readings are equal as well, so the count makes sure the comparison covers real
    // text in at least four cases.
    size_t with_text = 0;
    for (const auto& c : cases) {
        const IdReading want = ref_read_id(*c.net, c.picture, c.x_from, c.x_to, c.centre_y, c.scale);
        const IdReading got = read_id(*c.net, c.picture, c.x_from, c.x_to, c.centre_y, c.scale);
        EXPECT_EQ(got.text, want.text) << c.name;
        // Comparing the bits allows no rounding difference at all, and tells 0 from −0.
        EXPECT_EQ(std::bit_cast<uint32_t>(got.confidence), std::bit_cast<uint32_t>(want.confidence)) << c.name;
        with_text += !want.text.empty();
    }
    EXPECT_GE(with_text, 4u) << "the seeded nets should read something from most rows";
}

// One 1 × 1 layer: a grid value v gives the blank a logit of 1, "A" 2v and "B"
// −4v, the rest −10. So 0 is blank, 1.5 is "A" and −0.5 is "B".
IdNet letter_net() {
    // At a grid value of 1.5 the blank has logit 1, "A" 3 and "B" −6. At −0.5 they are 1, −1 and
    // 2.
    IdLayer l;
    l.conv = {std::vector<float>(38, 0.0f), std::vector<float>(38, -10.0f), 1, 1, 38};
    l.conv.bias[0] = 1;
    l.conv.bias[1] = l.conv.bias[2] = 0;
    l.conv.weights[1] = 2;
    l.conv.weights[2] = -4;
    return IdNet{{l}};
}

// A row of grey 100 whose first picture row holds the given greys from column
// 6 on: 200 normalises to 1.5, 0 to −0.5, 100 to 0, and 100 + 4k to about k / 2
// (fewer than 1 % of the pixels differ, so the range stays 0.08). At scale 1.8
// the crop is not resized.
Picture letters(std::initializer_list<uint8_t> greys, uint32_t height = 30) {
    Picture p = test::filled_picture(40, height, {100, 100, 100});
    uint32_t x = 6;
    for (uint8_t g : greys) test::paint(p, x++, 0, 1, 1, {g, g, g});
    return p;
}

IdReading read_letters(std::initializer_list<uint8_t> greys) {
    // At scale 1.8 the band is 24 rows high, so centre 12 takes rows 0 to 23. The painted row is
    // thus row 0 of the grid, the one that is decoded.
    return read_id(letter_net(), letters(greys), 4, 36, 12.0, 1.8);
}

TEST(IdReader, DecodesColumnsMergingRepeatsAndSplittingAtBlanks) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> greys;
        const char* text;
    };
    const Case cases[] = {
        {"A, A, blank, A", {200, 200, 100, 200}, "AA"},
        {"A, A", {200, 200}, "A"},
        {"A, B, A", {200, 0, 200}, "ABA"},
        {"B, blank, B", {0, 100, 0}, "BB"},
        {"all blank", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read_letters(c.greys).text, c.text) << c.name;
    EXPECT_EQ(read_letters({}).confidence, 0.0f);

    // A, A, A of rising certainty read as one "A" as sure as the surest.
    const IdReading three = read_letters({112, 116, 120});
    const IdReading surest = read_letters({120});
    const IdReading least = read_letters({112});
    EXPECT_EQ(three.text, "A");
    EXPECT_EQ(least.text, "A");
    EXPECT_EQ(three.confidence, surest.confidence);
    EXPECT_LT(least.confidence, surest.confidence);
    EXPECT_EQ(read_letters({120, 116, 112}).confidence, surest.confidence) << "whichever column is surest";
    // Two characters: the text is only as sure as its least sure one.
    EXPECT_EQ(read_letters({112, 0}).confidence, std::min(least.confidence, read_letters({0}).confidence));
}

TEST(IdReader, ReadsNothingFromCropsTooSmallForTheNetwork) {
    // A bright run in a picture row, read at scale 1 (the crop is 13 rows, made 23).
    const auto marked = [](uint32_t row, uint32_t height = 30) {
        Picture p = test::filled_picture(40, height, {100, 100, 100});
        test::paint(p, 10, row, 3, 1, {200, 200, 200});
        return p;
    };
    // With this bias "A" wins at every grid value from −0.5 to 1.5. The nets built from it below
    // use zero weights before that bias, so "A" or no text shows only whether the network was run.
    IdNet always_a = letter_net();
    always_a.layers[0].conv.bias[1] = 5;
    IdNet kernel_25 = always_a;
    kernel_25.layers[0].conv = {std::vector<float>(25 * 25 * 38, 0.0f), always_a.layers[0].conv.bias, 25, 1, 38};
    IdNet kernel_25_padded = kernel_25;
    kernel_25_padded.layers[0].padding = 1;
    // This one is limited by width. At scale 4 the crop shrinks by 0.45: 8 columns become 4, or 20
    // with the margins, and 16 become 7, or 23.
    IdNet kernel_22 = kernel_25;
    kernel_22.layers[0].conv = {std::vector<float>(22 * 22 * 38, 0.0f), always_a.layers[0].conv.bias, 22, 1, 38};
    IdNet shrinking = always_a;   // 24 rows to 11 with a stride of 2, then a kernel of 12
    shrinking.layers = {{{std::vector<float>(9 * 4, 0.1f), std::vector<float>(4, 0.1f), 3, 1, 4}, 2, 0},
                        {{std::vector<float>(144 * 4 * 38, 0.0f), always_a.layers[0].conv.bias, 12, 4, 38}, 1, 0}};
    IdNet shrinking_padded = shrinking;
    // The first layer leaves 11 rows, and padding of 1 on both sides makes them 13, enough for the
    // kernel of 12.
    shrinking_padded.layers[1].padding = 1;
    IdNet thirty_seven = always_a;
    thirty_seven.layers[0].conv = {std::vector<float>(37, 0.0f), std::vector<float>(37, 0.0f), 1, 1, 37};
    IdNet no_stride = always_a;
    no_stride.layers[0].stride = 0;
    Picture short_bytes = marked(20);
    // The picture still claims 30 rows but has bytes for 25. The crop at centre 20 covers rows 13
    // to 25, one more than the bytes hold.
    short_bytes.pixels.resize(40 * 25 * 3);

    const IdNet letters_net = letter_net();
    const IdNet empty;
    struct Case {
        const char* name;
        // A reference, so the networks are named locals that outlive the table.
        const IdNet& net;
        Picture picture;
        uint32_t x_from, x_to;
        double centre_y, scale;
        const char* text;
    };
    const Case cases[] = {
        {"7 columns", letters_net, marked(0), 8, 15, 6.0, 1.0, ""},
        {"8 columns", letters_net, marked(0), 8, 16, 6.0, 1.0, "A"},
        {"x_to past the picture: cut to it", letters_net, marked(0), 8, 4000, 6.0, 1.0, "A"},
        {"x_from past the picture", letters_net, marked(0), 40, 60, 6.0, 1.0, ""},
        {"near the top: from row 0, all 13 rows", letters_net, marked(0), 4, 36, -1.0, 1.0, "A"},
        {"near the bottom: 6 rows left", letters_net, marked(24), 4, 36, 30.8, 1.0, "A"},
        {"near the bottom: 5 rows left", letters_net, marked(25), 4, 36, 31.8, 1.0, ""},
        {"bytes short of the crop's rows", letters_net, short_bytes, 4, 36, 20.0, 1.0, ""},
        {"a kernel of 25 on 24 rows", kernel_25, marked(0), 4, 36, 6.0, 1.0, ""},
        {"the same padded by 1", kernel_25_padded, marked(0), 4, 36, 6.0, 1.0, "A"},
        {"a kernel of 22 on 20 columns", kernel_22, marked(0, 60), 4, 12, 30.0, 4.0, ""},
        {"a kernel of 22 on 23 columns", kernel_22, marked(0, 60), 4, 20, 30.0, 4.0, "A"},
        {"a kernel of 12 on 11 rows", shrinking, marked(0), 4, 36, 6.0, 1.0, ""},
        {"the same padded by 1", shrinking_padded, marked(0), 4, 36, 6.0, 1.0, "A"},
        {"37 classes", thirty_seven, marked(0), 4, 36, 6.0, 1.0, ""},
        {"a stride of 0", no_stride, marked(0), 4, 36, 6.0, 1.0, ""},
        {"no layers", empty, marked(0), 4, 36, 6.0, 1.0, ""},
    };
    for (const auto& c : cases) {
        const IdReading got = read_id(c.net, c.picture, c.x_from, c.x_to, c.centre_y, c.scale);
        EXPECT_EQ(got.text, c.text) << c.name;
        if (got.text.empty()) EXPECT_EQ(got.confidence, 0.0f) << c.name;
        else EXPECT_GT(got.confidence, 0.0f) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::domain::localnet
