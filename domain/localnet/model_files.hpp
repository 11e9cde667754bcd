// The two small networks' model files and the Local model's exam, read from
// the bytes built into the desktop program: the id reader ("INET"), the Local
// mark network ("LNET") and its exam ("LCEL"), with the fingerprint that binds
// an exam to its model. The scan watch and the Local model's worker call them;
// the forward passes take the records they build.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain::localnet {

inline constexpr std::string_view kModelTooShort = "model file too short";
inline constexpr std::string_view kNotAModelFile = "not a model file";
inline constexpr std::string_view kModelBadSize = "model file: bad size ";   // followed by the value in decimal
inline constexpr std::string_view kModelWrongShape = "model file: wrong shape";
inline constexpr std::string_view kModelTooLong = "model file too long";

// Every count a model file gives lies in 1 .. kModelSizeMax.
inline constexpr uint32_t kModelSizeMax = 4096;

// The id reader's last layer: the blank and the 37 characters of an id.
inline constexpr uint32_t kIdClasses = 38;

// One convolution in memory. Weights are kept output channel fastest, so the
// forward passes add one input value times a contiguous run of weights: the
// weight of output co, input ci, kernel row ky and column kx lies at
// ((ky × kernel + kx) × in_channels + ci) × out_channels + co. A depthwise
// layer has in_channels = out_channels = C and one 3 × 3 kernel per channel:
// the weight of channel c at (ky, kx) lies at (ky × 3 + kx) × C + c.
struct ConvLayer {
    std::vector<float> weights;
    std::vector<float> bias;   // one per output channel
    uint32_t kernel = 0;
    uint32_t in_channels = 0;
    uint32_t out_channels = 0;

    bool operator==(const ConvLayer&) const = default;
};

// A residual block: a dilated 3 × 3 depthwise layer, then a 1 × 1 layer.
struct NetBlock {
    ConvLayer depthwise;
    ConvLayer pointwise;
    uint32_t dilation = 1;

    bool operator==(const NetBlock&) const = default;
};

// The Local mark network, its sections in the order the forward pass takes
// them. C is the stem's outputs, D the down layer's, K the head's.
struct LocalNet {
    ConvLayer stem;                     // kernel 4, 3 → C
    NetBlock fine_block;                // C
    ConvLayer down;                     // kernel 3, C → D
    std::vector<NetBlock> coarse_blocks;   // D each
    ConvLayer up;                       // kernel 1, D → 4C
    NetBlock merge_block;               // C
    ConvLayer head;                     // kernel 1, C → K

    bool operator==(const LocalNet&) const = default;
};

struct IdLayer {
    ConvLayer conv;
    uint32_t stride = 1;
    uint32_t padding = 0;

    bool operator==(const IdLayer&) const = default;
};

struct IdNet {
    std::vector<IdLayer> layers;

    bool operator==(const IdNet&) const = default;
};

// The Local model's fixed test set: N labelled feature vectors of F values.
struct ExamSet {
    uint32_t feature_size = 0;
    std::vector<float> features;   // N × F, example after example
    std::vector<uint8_t> labels;   // a class channel per example

    bool operator==(const ExamSet&) const = default;
};

// The built-in files, compiled in from assets/models/ as read-only data.
inline constexpr std::string_view kBuiltinIdModel = "models/id_reader.inet";
inline constexpr std::string_view kBuiltinLocalModel = "models/local_marks.lnet";
inline constexpr std::string_view kBuiltinExam = "models/local_exam.lcel";

// The bytes of one of them; empty when the build has no such file.
std::span<const uint8_t> builtin_model_bytes(std::string_view name);

// Each fails with one of the five texts above. The bytes are outside input:
// lists are only allocated once the bytes they need are known to be there, so
// a header that claims millions of weights ends in "model file too short".
Result<IdNet> parse_id_model(std::span<const uint8_t> bytes);
Result<LocalNet> parse_local_model(std::span<const uint8_t> bytes);

// Nothing when the bytes are not an exam of the model with this fingerprint,
// or hold another number of values than F × N. An odd trailing byte is ignored.
std::optional<ExamSet> parse_exam(std::span<const uint8_t> bytes, uint64_t fingerprint);

// 64-bit FNV-1a over every byte of a model file.
uint64_t model_fingerprint(std::span<const uint8_t> bytes);

}  // namespace vantrel::domain::localnet
