/*
 * Builds the exam, a quota-filled set of labelled feature vectors that a Local network computes on
 * synthetic lists. Each drawn list goes through the network's features and then its head; the
 * anchor and the marks give cells with their own channels, and the best-scoring background cells
 * stand in as channel 0. Once the quotas are met, the values are quantised to 16 bits under one
 * scale and packed with the model file's fingerprint.
 */
#include "domain/localnet/lesson_samples.hpp"
#include "domain/localnet/local_net.hpp"
#include "synth/model_files.hpp"
#include "synth/training_sets.hpp"
#include "trainer/teach.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <stdexcept>

namespace vantrel::trainer {

using namespace domain::localnet;

// The features come from net but the fingerprint from model_file, so both must be the same model.
std::vector<uint8_t> make_exam(const LocalNet& net, std::span<const uint8_t> model_file, uint64_t seed) {
    uint32_t wanted[9];
    std::copy(std::begin(kExamCounts), std::end(kExamCounts), wanted);
    auto done = [&] { return std::all_of(std::begin(wanted), std::end(wanted), [](uint32_t n) { return n == 0; }); };
    std::vector<uint8_t> labels;
    std::vector<float> values;
    const uint32_t C = net.head.in_channels;
    // A cell whose quota is full is dropped whole, which keeps labels[i] paired with the C values
    // from i * C on.
    auto take = [&](const FeatureMap& features, uint32_t x, uint32_t y, uint8_t channel) {
        if (wanted[channel] == 0) return;
        --wanted[channel];
        labels.push_back(channel);
        const float* at = features.values.data() + (size_t{y} * features.width + x) * C;
        values.insert(values.end(), at, at + C);
    };
    // Lists of their own seed stream, which the teaching never draws from.
    for (uint64_t index = 0; !done(); ++index) {
        if (index > 100000) throw std::runtime_error("the exam's lists never met its counts");
        const auto sample = synth::draw_mark_sample(picture_seed(seed, kExamPictures, index), {1, 30, false});
        auto features = local_net_features(net, sample.picture);
        if (!features) throw std::runtime_error(features.error().text);
        auto map = local_net_head(net, *features);
        if (!map) throw std::runtime_error(map.error().text);
        // Drawing order: the title band with the divider's top, then the rows.
        if (sample.anchor) take(*features, sample.anchor->x, sample.anchor->y, sample.anchor->channel);
        std::vector<LessonPoint> points;
        for (const auto& m : sample.marks) {
            take(*features, m.x, m.y, m.channel);
            points.push_back({m.x, m.y, m.channel});
        }
        auto negatives = background_cells(*map, points);
        std::stable_sort(negatives.begin(), negatives.end(), [](const ScoredCell& a, const ScoredCell& b) {
            return std::strong_order(a.score, b.score) > 0;
        });
        // The anchor isn't among points, so its cell can turn up as background and has to be
        // skipped here.
        size_t taken = 0;
        for (const auto& n : negatives) {
            if (taken == kLessonNegatives) break;
            if (sample.anchor && n.cell == MapCell{sample.anchor->x, sample.anchor->y}) continue;
            ++taken;
            take(*features, n.cell.x, n.cell.y, 0);
        }
    }
    // The largest magnitude maps to 32767: at 3.2767 the scale is 0.0001 and 1.0 is stored as
    // 10000. With nothing but zeros the scale is 1, which avoids dividing by 0.
    float largest = 0;
    for (float v : values) largest = std::max(largest, std::abs(v));
    const float scale = largest > 0 ? largest / 32767.0f : 1.0f;
    std::vector<int16_t> stored(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        stored[i] = static_cast<int16_t>(std::clamp(std::lround(values[i] / scale), -32767l, 32767l));
    return synth::exam_file(model_fingerprint(model_file), C, scale, labels, stored);
}

}  // namespace vantrel::trainer
