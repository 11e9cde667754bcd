#include "domain/localnet/model_files.hpp"

#include "base/assets.hpp"

#include <bit>
#include <cstring>
#include <string>

namespace vantrel::domain::localnet {

namespace {

std::unexpected<Error> model_error(std::string_view text) { return fail(std::string(text)); }

bool has_magic(std::span<const uint8_t> bytes, std::string_view magic) {
    return std::memcmp(bytes.data(), magic.data(), 4) == 0;
}

uint32_t le_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct IdLayerHeader {
    uint32_t outputs = 0, kernel = 0, stride = 0, padding_plus_one = 0;
};

// One cursor over a model file's bytes. Every step takes from the front and
// fails with "model file too short" when fewer bytes remain than it needs,
// checked before anything is allocated for it.
class ModelCursor {
public:
    explicit ModelCursor(std::span<const uint8_t> bytes) : rest_(bytes) {}

    size_t remaining() const { return rest_.size(); }

    Result<uint32_t> read_word() {
        if (rest_.size() < 4) return model_error(kModelTooShort);
        const uint32_t w = le_u32(rest_.data());
        rest_ = rest_.subspan(4);
        return w;
    }

    Result<uint32_t> read_size() {
        const uint32_t w = TRY(read_word());
        return checked_size(w);
    }

    Result<std::vector<float>> read_floats(uint64_t count) {
        if (count > rest_.size() / 4) return model_error(kModelTooShort);
        std::vector<float> out(static_cast<size_t>(count));
        for (auto& f : out) f = std::bit_cast<float>(take_word());
        return out;
    }

    Result<std::vector<uint32_t>> read_sizes(uint64_t count) {
        if (count > rest_.size() / 4) return model_error(kModelTooShort);
        std::vector<uint32_t> out;
        out.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) out.push_back(TRY(checked_size(take_word())));
        return out;
    }

    // Weights in file order (output, input, kernel row, kernel column; a
    // depthwise layer has no input index), then the bias; reordered so the
    // output channel runs fastest.
    Result<ConvLayer> read_conv(uint32_t inputs, uint32_t outputs, uint32_t kernel, bool depthwise) {
        const uint64_t taps = uint64_t{kernel} * kernel;
        const uint64_t per_output = depthwise ? taps : taps * inputs;
        const auto file = TRY(read_floats(per_output * outputs));
        ConvLayer layer;
        layer.kernel = kernel;
        layer.in_channels = depthwise ? outputs : inputs;
        layer.out_channels = outputs;
        layer.weights.resize(file.size());
        const uint64_t I = depthwise ? 1 : inputs, O = outputs;
        size_t at = 0;
        for (uint64_t o = 0; o < O; ++o)
            for (uint64_t i = 0; i < I; ++i)
                for (uint64_t t = 0; t < taps; ++t) layer.weights[(t * I + i) * O + o] = file[at++];
        layer.bias = TRY(read_floats(outputs));
        return layer;
    }

    Result<NetBlock> read_net_block(uint32_t width, uint32_t dilation) {
        NetBlock block;
        block.depthwise = TRY(read_conv(width, width, 3, true));
        block.pointwise = TRY(read_conv(width, width, 1, false));
        block.dilation = dilation;
        return block;
    }

    Result<std::vector<NetBlock>> read_net_blocks(uint32_t width, std::span<const uint32_t> dilations) {
        std::vector<NetBlock> blocks;
        for (uint32_t d : dilations) blocks.push_back(TRY(read_net_block(width, d)));
        return blocks;
    }

    Result<std::vector<IdLayerHeader>> read_id_layer_headers(uint64_t count) {
        const auto words = TRY(read_sizes(count * 4));
        std::vector<IdLayerHeader> headers(static_cast<size_t>(count));
        for (size_t i = 0; i < headers.size(); ++i)
            headers[i] = {words[i * 4], words[i * 4 + 1], words[i * 4 + 2], words[i * 4 + 3]};
        return headers;
    }

private:
    static Result<uint32_t> checked_size(uint32_t w) {
        if (w < 1 || w > kModelSizeMax) return fail(std::string(kModelBadSize) + std::to_string(w));
        return w;
    }

    uint32_t take_word() {
        const uint32_t w = le_u32(rest_.data());
        rest_ = rest_.subspan(4);
        return w;
    }

    std::span<const uint8_t> rest_;
};

// The magic and the first word's presence, in the order both readers check them.
Status check_magic(std::span<const uint8_t> bytes, std::string_view magic) {
    if (bytes.size() < 4) return model_error(kModelTooShort);
    if (!has_magic(bytes, magic)) return model_error(kNotAModelFile);
    if (bytes.size() < 8) return model_error(kModelTooShort);
    return {};
}

}  // namespace

Result<IdNet> parse_id_model(std::span<const uint8_t> bytes) {
    TRY_VOID(check_magic(bytes, "INET"));
    ModelCursor cur(bytes.subspan(4));
    const uint32_t count = TRY(cur.read_size());
    const auto headers = TRY(cur.read_id_layer_headers(count));
    if (headers.back().outputs != kIdClasses) return model_error(kModelWrongShape);
    IdNet net;
    uint32_t inputs = 1;
    for (const auto& h : headers) {
        net.layers.push_back({TRY(cur.read_conv(inputs, h.outputs, h.kernel, false)), h.stride, h.padding_plus_one - 1});
        inputs = h.outputs;
    }
    if (cur.remaining() != 0) return model_error(kModelTooLong);
    return net;
}

Result<LocalNet> parse_local_model(std::span<const uint8_t> bytes) {
    TRY_VOID(check_magic(bytes, "LNET"));
    ModelCursor cur(bytes.subspan(4));
    const uint32_t C = TRY(cur.read_size());
    const uint32_t D = TRY(cur.read_size());
    const uint32_t K = TRY(cur.read_size());
    const uint32_t B = TRY(cur.read_size());
    if (C % 4 != 0 || K < 8) return model_error(kModelWrongShape);
    const auto dilations = TRY(cur.read_sizes(B));
    LocalNet net;
    net.stem = TRY(cur.read_conv(3, C, 4, false));
    net.fine_block = TRY(cur.read_net_block(C, 1));
    net.down = TRY(cur.read_conv(C, D, 3, false));
    net.coarse_blocks = TRY(cur.read_net_blocks(D, dilations));
    net.up = TRY(cur.read_conv(D, 4 * C, 1, false));
    net.merge_block = TRY(cur.read_net_block(C, 1));
    net.head = TRY(cur.read_conv(C, K, 1, false));
    if (cur.remaining() != 0) return model_error(kModelTooLong);
    return net;
}

std::optional<ExamSet> parse_exam(std::span<const uint8_t> bytes, uint64_t fingerprint) {
    if (bytes.size() < 12 || !has_magic(bytes, "LCEL")) return std::nullopt;
    const uint64_t stored = uint64_t{le_u32(bytes.data() + 4)} | uint64_t{le_u32(bytes.data() + 8)} << 32;
    if (stored != fingerprint || bytes.size() < 24) return std::nullopt;
    const uint32_t F = le_u32(bytes.data() + 12);
    const uint32_t N = le_u32(bytes.data() + 16);
    const float scale = std::bit_cast<float>(le_u32(bytes.data() + 20));
    if (bytes.size() < 24 + uint64_t{N}) return std::nullopt;
    const uint64_t values = (bytes.size() - 24 - N) / 2;
    if (values != uint64_t{F} * N) return std::nullopt;

    ExamSet exam;
    exam.feature_size = F;
    exam.labels.assign(bytes.begin() + 24, bytes.begin() + 24 + N);
    exam.features.resize(static_cast<size_t>(values));
    const uint8_t* p = bytes.data() + 24 + N;
    for (size_t i = 0; i < exam.features.size(); ++i, p += 2) {
        const auto v = static_cast<int16_t>(uint16_t{p[0]} | uint16_t{p[1]} << 8);
        exam.features[i] = static_cast<float>(v) * scale;
    }
    return exam;
}

uint64_t model_fingerprint(std::span<const uint8_t> bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::span<const uint8_t> builtin_model_bytes(std::string_view name) {
    const auto bytes = assets::find(name);
    if (!bytes) return {};
    return {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()};
}

}  // namespace vantrel::domain::localnet
