/*
 * Builds model and exam files byte by byte and checks what the readers make of them. The helpers
 * write a magic, little-endian header words and a body of counting floats, so a loaded weight
 * tells which file position it came from. From these come the refusal texts, the answers to
 * oversized claims, and the change from file order to memory order. The seeded nets then go
 * through the synth writers and back, and the exam tests tie an exam to its model's fingerprint.
 */
#include "domain/localnet/model_files.hpp"

#include "synth/model_files.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace vantrel::domain::localnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Shifting out the low byte first fixes the order as little-endian, whatever machine runs the
// test.
void put_u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes header(const char* magic, std::initializer_list<uint32_t> words) {
    // Exactly four characters are taken from the magic, without the closing zero of the literal.
    Bytes b(magic, magic + 4);
    for (uint32_t w : words) put_u32(b, w);
    return b;
}

// `count` floats after the header, each holding its own place in the body, so a
// weight read back names the file position it came from.
Bytes with_counting_body(Bytes b, size_t count) {
    // The position is stored as the bits of a float. Whole numbers up to 2^24 are exact in a
    // float, far above the 5670 values of the larger body here.
    for (size_t i = 0; i < count; ++i) put_u32(b, std::bit_cast<uint32_t>(static_cast<float>(i)));
    return b;
}

// Floats of a 3 × 3-kernel INET stack 1 → 16 → 38 and of an LNET with C 4, D 4,
// K 9 and two coarse blocks.
constexpr size_t kIdFloats = (16 * 9 + 16) + (38 * 16 * 9 + 38);
// One block of 4 channels is a depthwise part of 4 kernels with 9 weights and 4 biases, and a
// pointwise part of 4 × 4 weights and 4 biases: 60 floats.
constexpr size_t kBlock4 = (4 * 9 + 4) + (4 * 4 + 4);
constexpr size_t kLocalFloats = (4 * 3 * 16 + 4) + kBlock4 + (4 * 4 * 9 + 4) + 2 * kBlock4 + (16 * 4 + 16) + kBlock4 +
                                (9 * 4 + 9);

// After the layer count come four words per layer: outputs, kernel, stride, and the padding plus
// one. The words 2 and 1 in the padding place are read back as 1 and 0.
Bytes id_file() { return with_counting_body(header("INET", {2, 16, 3, 1, 2, 38, 3, 2, 1}), kIdFloats); }
// The words are C, D, K, the number of coarse blocks, and then one dilation per block.
Bytes local_file() { return with_counting_body(header("LNET", {4, 4, 9, 2, 1, 3}), kLocalFloats); }

// The sign of the change alone counts: above 0 adds one zero byte, anything else removes the last
// byte.
Bytes with_last_byte(Bytes b, int change) {
    if (change > 0) b.push_back(0);
    else b.pop_back();
    return b;
}

// Some headers are wrong in more than one way and so fix the order of the checks: with C 30 and D
// 0 the zero is reported, not the shape.
TEST(ModelFiles, RefuseWithTheirFiveTexts) {
    // This text is a prefix, and the offending number is appended to it.
    const std::string bad = std::string(kModelBadSize);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string id_text, local_text;   // empty: that reader isn't asked
    };
    // The limit of 4096 is tested from just above with 4097. Sizes of exactly 4096 get past this
    // check in the next test. A padding word of 0 is refused because the word holds the padding
    // plus one.
    const Case cases[] = {
        {"3 bytes", {'I', 'N', 'E'}, "model file too short", "model file too short"},
        {"ABCD", {'A', 'B', 'C', 'D'}, "not a model file", "not a model file"},
        {"magic alone", header("INET", {}), "model file too short", ""},
        {"0 layers", header("INET", {0}), bad + "0", ""},
        {"a kernel of 4097", header("INET", {1, 38, 4097, 1, 1}), bad + "4097", ""},
        {"a padding word of 0", header("INET", {1, 38, 1, 1, 0}), bad + "0", ""},
        {"37 last outputs", header("INET", {2, 16, 3, 1, 2, 37, 3, 2, 1}), "model file: wrong shape", ""},
        {"INET one byte extra", with_last_byte(id_file(), +1), "model file too long", ""},
        {"INET one byte missing", with_last_byte(id_file(), -1), "model file too short", ""},
        {"C 30", header("LNET", {30, 4, 9, 2, 1, 1}), "", "model file: wrong shape"},
        {"K 7", header("LNET", {4, 4, 7, 2, 1, 1}), "", "model file: wrong shape"},
        {"D 0 before the shape", header("LNET", {30, 0, 9, 2}), "", bad + "0"},
        {"a dilation of 5000", header("LNET", {4, 4, 9, 2, 1, 5000}), "", bad + "5000"},
        {"LNET one byte extra", with_last_byte(local_file(), +1), "", "model file too long"},
        {"LNET one byte missing", with_last_byte(local_file(), -1), "", "model file too short"},
    };
    for (const auto& c : cases) {
        if (!c.id_text.empty()) {
            const auto got = parse_id_model(c.bytes);
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().text, c.id_text) << c.name;
        }
        if (!c.local_text.empty()) {
            const auto got = parse_local_model(c.bytes);
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().text, c.local_text) << c.name;
        }
    }
}

// The answer has to come from comparing the claimed size with the bytes present, before any memory
// is reserved.
TEST(ModelFiles, HugeClaimsOnASmallFileEndShortWithoutAllocatingThem) {
    // 4096 layers of 4096 channels: the headers alone want 64 KiB of 100 bytes.
    Bytes layers = header("INET", {4096});
    for (int i = 0; i < 4; ++i) put_u32(layers, 4096);
    // The filler reads as sizes of 0x10101010, far over the limit. The answer is still "too
    // short", so the room for all layer headers is checked before the later ones are looked at.
    layers.resize(100, 0x10);
    // Whole headers claiming 4096² × 4096 weights per layer: allocated up front
    // they would throw instead of answering.
    Bytes weights = header("INET", {3, 4096, 4096, 1, 1, 4096, 4096, 1, 1, 38, 4096, 1, 1});
    weights.resize(100, 0);
    // 4096 coarse blocks would need 16384 bytes of dilations, and 80 bytes follow.
    Bytes local = header("LNET", {4096, 4096, 4096, 4096});
    local.resize(100, 1);
    for (const auto& [name, bytes] :
         {std::pair{"layers", layers}, std::pair{"weights", weights}, std::pair{"local", local}}) {
        const auto text = [](const auto& got) { return got ? std::string("read") : got.error().text; };
        EXPECT_EQ(bytes[0] == 'I' ? text(parse_id_model(bytes)) : text(parse_local_model(bytes)), "model file too short")
            << name;
    }
}

// Weight (o, i, r, c) of a kernel-S layer with I inputs sits at body position
// base + ((o × I + i) × S + r) × S + c in the file, and must land at
// ((r × S + c) × I + i) × O + o in memory.
void expect_reordered(const ConvLayer& l, size_t base, bool depthwise, const char* name) {
    const size_t S = l.kernel, O = l.out_channels, I = depthwise ? 1 : l.in_channels;
    ASSERT_EQ(l.weights.size(), S * S * I * O) << name;
    for (size_t o = 0; o < O; ++o)
        for (size_t i = 0; i < I; ++i)
            for (size_t r = 0; r < S; ++r)
                for (size_t c = 0; c < S; ++c)
                    ASSERT_EQ(l.weights[((r * S + c) * I + i) * O + o], static_cast<float>(base + ((o * I + i) * S + r) * S + c))
                        << name << " o" << o << " i" << i << " r" << r << " c" << c;
    // Biases follow their layer's weights in the file and keep their order.
    for (size_t o = 0; o < O; ++o) ASSERT_EQ(l.bias[o], static_cast<float>(base + S * S * I * O + o)) << name;
}

TEST(ModelFiles, ReorderWeightsOutputChannelFastest) {
    const auto id = parse_id_model(id_file());
    ASSERT_TRUE(id) << id.error().text;
    ASSERT_EQ(id->layers.size(), 2u);
    EXPECT_EQ(id->layers[0].stride, 1u);
    EXPECT_EQ(id->layers[0].padding, 1u);
    EXPECT_EQ(id->layers[1].stride, 2u);
    EXPECT_EQ(id->layers[1].padding, 0u);
    EXPECT_EQ(id->layers[1].conv.in_channels, 16u);
    expect_reordered(id->layers[0].conv, 0, false, "id layer 1");
    // The second layer's values begin after the 160 floats of the first.
    expect_reordered(id->layers[1].conv, 16 * 9 + 16, false, "id layer 2");

    const auto net = parse_local_model(local_file());
    ASSERT_TRUE(net) << net.error().text;
    // Running position in the body. The calls to next must follow the order of the layers in the
    // file, since each one starts where the last ended.
    size_t at = 0;
    auto next = [&](const ConvLayer& l, bool depthwise, const char* name) {
        expect_reordered(l, at, depthwise, name);
        at += l.weights.size() + l.bias.size();
    };
    next(net->stem, false, "stem");
    next(net->fine_block.depthwise, true, "fine depthwise");
    EXPECT_EQ(net->fine_block.depthwise.in_channels, 4u);
    next(net->fine_block.pointwise, false, "fine pointwise");
    next(net->down, false, "down");
    for (const auto& b : net->coarse_blocks) {
        next(b.depthwise, true, "coarse depthwise");
        next(b.pointwise, false, "coarse pointwise");
    }
    next(net->up, false, "up");
    next(net->merge_block.depthwise, true, "merge depthwise");
    next(net->merge_block.pointwise, false, "merge pointwise");
    next(net->head, false, "head");
    // The layers visited must use up the body exactly, so none was left out of the walk above.
    EXPECT_EQ(at, kLocalFloats);
    ASSERT_EQ(net->coarse_blocks.size(), 2u);
    EXPECT_EQ(net->coarse_blocks[0].dilation, 1u);
    EXPECT_EQ(net->coarse_blocks[1].dilation, 3u);
    // The header carries dilations for the coarse blocks alone; the fine and merge blocks get 1
    // from the reader.
    EXPECT_EQ(net->fine_block.dilation, 1u);
    EXPECT_EQ(net->merge_block.dilation, 1u);
    EXPECT_EQ(net->up.out_channels, 16u);
    EXPECT_EQ(net->head.out_channels, 9u);
}

TEST(ModelFiles, WrittenFilesOfTheBuiltInShapesReadBackAsWritten) {
    // The picture maker's writer is what the other tests and the trainer make
    // files with: it must be the readers' inverse.
    const LocalNet local = synth::seeded_local_net(synth::builtin_local_shape(), 7);
    const Bytes local_bytes = synth::local_model_file(local);
    // The fixed byte count catches a change made to writer and reader together, which the round
    // trip alone would let through.
    EXPECT_EQ(local_bytes.size(), 172556u);
    EXPECT_EQ(parse_local_model(local_bytes), local);

    const auto shape = synth::builtin_id_shape();
    const IdNet id = synth::seeded_id_net(shape, 7);
    const Bytes id_bytes = synth::id_model_file(id);
    EXPECT_EQ(id_bytes.size(), 1105488u);
    const auto read = parse_id_model(id_bytes);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, id);
    EXPECT_EQ(read->layers.size(), 7u);
    EXPECT_EQ(read->layers.back().conv.out_channels, 38u);
}

TEST(ModelFingerprint, IsFnv1a64OfEveryByte) {
    // The view's length leaves out the closing zero of the literal, so just the letters are
    // hashed.
    const auto of = [](std::string_view s) {
        return model_fingerprint({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    };
    EXPECT_EQ(of(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(of("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(of("foobar"), 0x85944171f73967e8ull);
}

// Here F is 2 and N is 3, so six values must follow the three labels.
TEST(Exam, BelongsToOneModelAndHoldsExactlyFTimesNValues) {
    const Bytes model = local_file();
    const uint64_t print = model_fingerprint(model);
    const uint8_t labels[] = {0, 8, 3};
    const int16_t values[] = {1, -2, 32767, -32768, 0, 5};
    const Bytes exam = synth::exam_file(print, 2, 0.5f, labels, values);

    const auto read = parse_exam(exam, print);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->feature_size, 2u);
    EXPECT_EQ(read->labels, (std::vector<uint8_t>{0, 8, 3}));
    // Each stored 16-bit value is multiplied by the scale of 0.5: 32767 becomes 16383.5. Halves of
    // this size are exact in a float, so plain equality will do.
    EXPECT_EQ(read->features, (std::vector<float>{0.5f, -1.0f, 16383.5f, -16384.0f, 0.0f, 2.5f}));

    Bytes odd = exam;
    odd.push_back(0x7f);
    EXPECT_EQ(parse_exam(odd, print), read) << "an odd trailing byte is ignored";

    Bytes changed_model = model;
    // Flipping one bit in the model's body is enough to give another fingerprint, and the
    // unchanged exam is then refused.
    changed_model[40] ^= 1;
    Bytes even = exam;
    // Two extra bytes make a whole further value and are refused, unlike the single trailing byte
    // above.
    even.insert(even.end(), {0, 0});
    Bytes other_magic = exam;
    other_magic[0] = 'X';
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t fingerprint;
    } refused[] = {
        {"one changed model byte", exam, model_fingerprint(changed_model)},
        {"one value more", even, print},
        {"one value short", Bytes(exam.begin(), exam.end() - 2), print},
        {"labels cut short", Bytes(exam.begin(), exam.begin() + 26), print},
        {"the header cut short", Bytes(exam.begin(), exam.begin() + 23), print},
        {"11 bytes", Bytes(exam.begin(), exam.begin() + 11), print},
        {"another magic", other_magic, print},
    };
    for (const auto& c : refused) EXPECT_FALSE(parse_exam(c.bytes, c.fingerprint)) << c.name;
}

}  // namespace
}  // namespace vantrel::domain::localnet
