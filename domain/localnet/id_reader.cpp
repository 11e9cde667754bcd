#include "domain/localnet/id_reader.hpp"

#include "domain/localnet/net_kernels.hpp"
#include "domain/localnet/scale_picture.hpp"
#include "domain/localwatch/pictures.hpp"
#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <vector>

namespace vantrel::domain::localnet {

namespace {

constexpr uint32_t kSideColumns = 8;

// The layers as the model reader builds them: the passes index by these sizes.
bool net_fits(const IdNet& net) {
    if (net.layers.empty() || net.layers.back().conv.out_channels != kIdClasses) return false;
    uint32_t inputs = 1;
    for (const auto& l : net.layers) {
        const ConvLayer& c = l.conv;
        if (c.kernel == 0 || l.stride == 0 || c.in_channels != inputs || c.bias.size() != c.out_channels ||
            c.weights.size() != uint64_t{c.kernel} * c.kernel * c.in_channels * c.out_channels)
            return false;
        inputs = c.out_channels;
    }
    return true;
}

// The grid the network reads: the crop's grey values normalised by their
// median and 99th percentile, eight empty columns either side, rows below the
// scaled crop empty.
std::vector<float> input_grid(const Picture& scaled, uint32_t grid_width) {
    const uint32_t W = scaled.width, R = std::min(scaled.height, kIdGridRows);
    std::vector<float> grey(size_t{R} * W);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = scaled.pixels.data() + i * 3;
        grey[i] = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
    }
    std::vector<float> sorted = grey;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const float median = sorted[n / 2], upper = sorted[n * 99 / 100];
    const float range = std::max(upper - median, 0.08f);

    std::vector<float> grid(size_t{kIdGridRows} * grid_width, 0.0f);
    for (uint32_t y = 0; y < R; ++y)
        for (uint32_t x = 0; x < W; ++x)
            grid[size_t{y} * grid_width + x + kSideColumns] =
                std::clamp((grey[size_t{y} * W + x] - median) / range, -0.5f, 1.5f);
    return grid;
}

// Column by column of the first row: the most probable class (a tie to the
// higher one); a repeat of the last class only raises the last character's
// confidence, and a blank between two equal characters keeps both.
IdReading decode(const std::vector<float>& logits, uint32_t columns) {
    IdReading out;
    std::vector<float> confidences;
    uint32_t previous = 0;
    float p[kIdClasses];
    for (uint32_t col = 0; col < columns; ++col) {
        std::copy_n(logits.data() + size_t{col} * kIdClasses, kIdClasses, p);
        softmax(p, kIdClasses);
        const uint32_t best = best_of(p, 0, kIdClasses);
        if (best != 0) {
            if (best == previous && !confidences.empty()) {
                confidences.back() = std::max(confidences.back(), p[best]);
            } else {
                out.text.push_back(kIdAlphabet[best - 1]);
                confidences.push_back(p[best]);
            }
        }
        previous = best;
    }
    if (!confidences.empty()) out.confidence = *std::min_element(confidences.begin(), confidences.end());
    return out;
}

}  // namespace

std::optional<IdGrid> id_reader_input(const Picture& picture, uint32_t x_from, uint32_t x_to, double centre_y,
                                     double scale) {
    const double half = 13.333333333333332 * scale * 0.5;
    const uint64_t top = localwatch::round_u32(centre_y - half);
    const uint64_t crop_height = localwatch::round_u32(2 * half);
    const uint64_t bottom = std::min<uint64_t>(top + crop_height, picture.height);
    const uint64_t right = std::min<uint64_t>(x_to, picture.width);
    if (right < uint64_t{x_from} + 8 || bottom < top + 6) return std::nullopt;
    const Picture crop = localwatch::capture_crop(picture, x_from, static_cast<uint32_t>(top),
                                                  static_cast<uint32_t>(right - x_from),
                                                  static_cast<uint32_t>(bottom - top));
    if (crop.pixels.empty()) return std::nullopt;   // the bytes don't hold those rows
    const Picture scaled = scale_picture(crop, 1.8 / scale);
    const uint32_t width = scaled.width + 2 * kSideColumns;
    return IdGrid{input_grid(scaled, width), width};
}

IdReading read_id(const IdNet& net, const Picture& picture, uint32_t x_from, uint32_t x_to, double centre_y,
                  double scale) {
    if (!net_fits(net)) return {};
    auto grid = id_reader_input(picture, x_from, x_to, centre_y, scale);
    if (!grid) return {};
    MapShape shape{grid->width, kIdGridRows, 1};
    std::vector<float> values = std::move(grid->values);
    const VectorBuild build = chosen_build();
    for (size_t i = 0; i < net.layers.size(); ++i) {
        const IdLayer& layer = net.layers[i];
        const uint64_t k = layer.conv.kernel, pad2 = uint64_t{layer.padding} * 2;
        // A kernel wider than its padded input leaves no output to speak of.
        if (shape.width + pad2 < k || shape.height + pad2 < k) return {};
        const MapShape next{static_cast<uint32_t>((shape.width + pad2 - k) / layer.stride + 1),
                            static_cast<uint32_t>((shape.height + pad2 - k) / layer.stride + 1),
                            layer.conv.out_channels};
        std::vector<float> out(size_t{next.width} * next.height * next.channels);
        convolve(build, values.data(), shape, layer.conv, layer.stride, layer.padding, i + 1 < net.layers.size(),
                 out.data(), next);
        values = std::move(out);
        shape = next;
    }
    return decode(values, shape.width);
}

}  // namespace vantrel::domain::localnet
