/*
 * Pins the model and exam bytes built into the program: their sizes, the shapes they parse to, and
 * how well the two networks read synthetic pictures. Bytes come from builtin_model_bytes, go
 * through the matching parser, and the result is compared with fixed numbers. Replacing a built-in
 * model therefore means updating the numbers here. The exam has to change along with the local
 * model, because parse_exam accepts it only with that model's fingerprint.
 */
#include "domain/localnet/model_files.hpp"

#include "synth/reading_checks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace vantrel::domain::localnet {
namespace {

TEST(BuiltinModels, FilesHaveTheirShapesAndSizes) {
    const auto id_bytes = builtin_model_bytes(kBuiltinIdModel);
    const auto local_bytes = builtin_model_bytes(kBuiltinLocalModel);
    const auto exam_bytes = builtin_model_bytes(kBuiltinExam);
    EXPECT_EQ(id_bytes.size(), 1105488u);
    EXPECT_EQ(local_bytes.size(), 172556u);
    EXPECT_EQ(exam_bytes.size(), 452319u);

    const auto id = parse_id_model(id_bytes);
    ASSERT_TRUE(id) << id.error().text;
    // Each entry is output channels, kernel, stride and padding. On a 24-row input the first four
    // layers leave 24, 12, 12 and 6 rows, and the unpadded kernel of 6 then brings them down to
    // the single row that is decoded.
    const std::array<std::array<uint32_t, 4>, 7> headers = {
        {{16, 3, 1, 1}, {32, 3, 2, 1}, {48, 3, 1, 1}, {64, 3, 2, 1}, {96, 6, 1, 0}, {64, 1, 1, 0}, {38, 1, 1, 0}}};
    ASSERT_EQ(id->layers.size(), headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        const auto& l = id->layers[i];
        EXPECT_EQ((std::array<uint32_t, 4>{l.conv.out_channels, l.conv.kernel, l.stride, l.padding}), headers[i])
            << "layer " << i;
    }

    const auto local = parse_local_model(local_bytes);
    ASSERT_TRUE(local) << local.error().text;
    EXPECT_EQ(local->stem.out_channels, 28u);
    EXPECT_EQ(local->down.out_channels, 56u);
    EXPECT_EQ(local->head.out_channels, 9u);
    std::vector<uint32_t> dilations;
    for (const auto& b : local->coarse_blocks) dilations.push_back(b.dilation);
    EXPECT_EQ(dilations, (std::vector<uint32_t>{1, 2, 4, 8, 1}));
}

TEST(BuiltinModels, TheExamBelongsToTheBuiltInLocalModelAlone) {
    const auto local_bytes = builtin_model_bytes(kBuiltinLocalModel);
    const auto exam = parse_exam(builtin_model_bytes(kBuiltinExam), model_fingerprint(local_bytes));
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->feature_size, 28u);
    EXPECT_EQ(exam->features.size(), size_t{28} * 7935);
    std::array<uint32_t, 9> counts{};
    for (uint8_t l : exam->labels) {
        // The label indexes counts, so the test has to stop here on 9 or more, before the
        // increment writes outside the array.
        ASSERT_LT(l, 9);
        ++counts[l];
    }
    // The nine counts sum to 7935, the number of examples in the feature size check above.
    EXPECT_EQ(counts, (std::array<uint32_t, 9>{7000, 192, 205, 93, 198, 97, 34, 50, 66}));

    // One changed byte anywhere in the model, here in the head's last bias.
    std::vector<uint8_t> changed(local_bytes.begin(), local_bytes.end());
    changed.back() ^= 1;
    EXPECT_FALSE(parse_exam(builtin_model_bytes(kBuiltinExam), model_fingerprint(changed)));
}

// Inference only, on pictures the trainer never drew (a seed of their own).
TEST(BuiltinModels, ReadHeldOutSyntheticWindowsAndRows) {
    const auto local = parse_local_model(builtin_model_bytes(kBuiltinLocalModel));
    const auto id = parse_id_model(builtin_model_bytes(kBuiltinIdModel));
    ASSERT_TRUE(local && id);
    const auto lists = synth::list_reading_figures(*local, 97, 150);
    const auto rows = synth::id_reading_figures(*id, 97, 600);
    std::printf("Local lists read right: network %u of %u (%.1f %%), today's reader %u (%.1f %%)\n",
                lists.network_right, lists.lists, 100.0 * lists.network_right / lists.lists, lists.today_right,
                100.0 * lists.today_right / lists.lists);
    std::printf("ids read exactly with confidence >= 0.6: %u of %u (%.1f %%)\n", rows.right, rows.rows,
                100.0 * rows.right / rows.rows);
    EXPECT_GE(lists.network_right * 100, lists.lists * 98u);
    // Multiplying both sides keeps the 98 % limit in whole numbers: of 600 rows, 588 right pass
    // and 587 fail.
    EXPECT_GE(rows.right * 100, rows.rows * 98u);
}

}  // namespace
}  // namespace vantrel::domain::localnet
