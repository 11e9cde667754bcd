#include "domain/localnet/scale_picture.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::localnet {

std::vector<Tap> position_taps(double centre, double support, uint32_t source_size) {
    std::vector<Tap> taps;
    if (source_size == 0) return taps;
    const double first = std::ceil(centre - support), last = std::floor(centre + support);
    for (double j = first; j <= last; ++j) {
        const double raw = std::max(0.0, 1.0 - std::abs(j - centre) / support);
        const double clamped = std::clamp(j, 0.0, static_cast<double>(source_size - 1));
        taps.push_back({static_cast<uint32_t>(clamped), static_cast<float>(raw)});
    }
    float sum = 0;
    for (const auto& t : taps) sum += t.weight;
    const float divisor = std::max(sum, 0.000001f);
    for (auto& t : taps) t.weight /= divisor;
    return taps;
}

std::vector<std::vector<Tap>> axis_taps(uint32_t source_size, uint32_t output_size) {
    std::vector<std::vector<Tap>> out;
    if (output_size == 0) return out;
    const double s = static_cast<double>(source_size) / static_cast<double>(output_size);
    const double support = std::max(s, 1.0);
    out.reserve(output_size);
    for (uint32_t i = 0; i < output_size; ++i) out.push_back(position_taps((i + 0.5) * s - 0.5, support, source_size));
    return out;
}

Picture scale_picture(const Picture& picture, double factor) {
    const uint32_t W = picture.width, H = picture.height;
    if (W == 0 || H == 0) return {};
    const uint32_t out_w = std::max(1u, localwatch::round_u32(factor * W));
    const uint32_t out_h = std::max(1u, localwatch::round_u32(factor * H));
    const auto columns = axis_taps(W, out_w);
    const auto rows = axis_taps(H, out_h);

    const size_t inter_row = static_cast<size_t>(out_w) * 3;
    std::vector<float> inter(static_cast<size_t>(H) * inter_row, 0.0f);
    const size_t source_row = static_cast<size_t>(W) * 3;
    const size_t whole_rows = std::min<size_t>(H, picture.pixels.size() / source_row);
    for (size_t y = 0; y < whole_rows; ++y) {
        const uint8_t* src = picture.pixels.data() + y * source_row;
        float* dst = inter.data() + y * inter_row;
        for (uint32_t x = 0; x < out_w; ++x)
            for (const Tap& t : columns[x]) {
                const uint8_t* p = src + static_cast<size_t>(t.position) * 3;
                for (int c = 0; c < 3; ++c) dst[x * 3 + c] += static_cast<float>(p[c]) * t.weight;
            }
    }

    Picture out;
    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<size_t>(out_h) * inter_row);
    std::vector<float> acc(inter_row);
    for (uint32_t y = 0; y < out_h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const Tap& t : rows[y]) {
            const float* src = inter.data() + static_cast<size_t>(t.position) * inter_row;
            const float w = t.weight;
            for (size_t k = 0; k < inter_row; ++k) acc[k] += src[k] * w;
        }
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * inter_row;
        for (size_t k = 0; k < inter_row; ++k) dst[k] = static_cast<uint8_t>(std::clamp(std::round(acc[k]), 0.0f, 255.0f));
    }
    return out;
}

}  // namespace vantrel::domain::localnet
