#include "trainer/teach.hpp"

#include "domain/localnet/local_net.hpp"
#include "synth/model_files.hpp"
#include "synth/training_sets.hpp"
#include "trainer/net_training.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace vantrel::trainer {

using domain::localnet::ConvLayer;
using domain::localnet::IdNet;
using domain::localnet::LocalNet;

namespace {

// Warm up over the first 5 % of the steps, then a cosine down to 5 % of the peak.
float rate_at(const TeachOptions& o, uint32_t step) {
    const float warm = std::max(1.0f, 0.05f * static_cast<float>(o.steps));
    if (static_cast<float>(step) < warm) return o.rate * (static_cast<float>(step) + 1) / warm;
    const float t = (static_cast<float>(step) - warm) / std::max(1.0f, static_cast<float>(o.steps) - warm);
    return o.rate * (0.05f + 0.95f * 0.5f * (1.0f + std::cos(3.14159265f * t)));
}

// One batch: sample i goes to thread i mod n, each thread adds into a gradient
// of its own, and the gradients are summed in thread order, so the sum is the
// same however the threads are scheduled.
template <class Net, class One>
double batch_gradient(const Net& net, const TeachOptions& o, uint32_t step, One one, Net& sum) {
    const uint32_t n = std::max(1u, std::min(o.threads, o.batch));
    std::vector<Net> grads(n, zero_like(net));
    std::vector<double> losses(n, 0.0);
    {
        std::vector<std::jthread> workers;
        for (uint32_t t = 0; t < n; ++t)
            workers.emplace_back([&, t] {
                for (uint32_t i = t; i < o.batch; i += n) losses[t] += one(uint64_t{step} * o.batch + i, grads[t]);
            });
    }
    sum = zero_like(net);
    auto into = layers_of(sum);
    for (auto& g : grads) {
        auto from = layers_of(g);
        for (size_t l = 0; l < into.size(); ++l) {
            for (size_t i = 0; i < into[l]->weights.size(); ++i) into[l]->weights[i] += from[l]->weights[i] / o.batch;
            for (size_t i = 0; i < into[l]->bias.size(); ++i) into[l]->bias[i] += from[l]->bias[i] / o.batch;
        }
    }
    double loss = 0;
    for (double l : losses) loss += l;
    return loss / o.batch;
}

template <class Net, class One>
void teach(Net& net, const TeachOptions& o, One one) {
    Adam adam;
    Net grad;
    double reported = 0;
    for (uint32_t step = 0; step < o.steps; ++step) {
        reported += batch_gradient(net, o, step, one, grad);
        auto params = layers_of(net);
        auto grads = layers_of(grad);
        std::vector<const ConvLayer*> cgrads(grads.begin(), grads.end());
        adam.step(params, cgrads, rate_at(o, step));
        if (o.report && o.report_every && (step + 1) % o.report_every == 0) {
            o.report(step + 1, reported / o.report_every);
            reported = 0;
        }
    }
}

}  // namespace

LocalNet teach_local_net(const TeachOptions& o) {
    // Roughly how often each class falls on a cell, for the head's starting biases.
    const float shares[9] = {0.97f, 0.004f, 0.004f, 0.004f, 0.004f, 0.004f, 0.004f, 0.004f, 0.002f};
    LocalNet net = starting_local_net(static_cast<uint32_t>(o.seed), shares);
    std::vector<float> weights(9, kMarkCellWeight);
    weights[0] = 1.0f;
    const synth::MarkSampleSpec spec{1, 20, true};
    teach(net, o, [&](uint64_t index, LocalNet& grad) {
        const auto sample = synth::draw_mark_sample(picture_seed(o.seed, kTeachingPictures, index), spec);
        // Per cell, so a tall list weighs no more than a short one.
        std::vector<float> per_cell(weights);
        for (auto& w : per_cell) w /= static_cast<float>(sample.labels.size());
        return local_net_gradient(net, sample.picture, sample.labels, per_cell, grad);
    });
    return net;
}

IdNet teach_id_net(const TeachOptions& o) {
    IdNet net = starting_id_net(static_cast<uint32_t>(o.seed));
    teach(net, o, [&](uint64_t index, IdNet& grad) {
        const auto sample = synth::draw_id_sample(picture_seed(o.seed, kTeachingRows, index));
        const auto grid = domain::localnet::id_reader_input(sample.picture, sample.x_from, sample.x_to, sample.centre_y,
                                                            sample.scale);
        if (!grid) return 0.0;
        const double loss = id_net_gradient(net, *grid, id_classes(sample.text), grad);
        return std::isfinite(loss) ? loss : 0.0;
    });
    return net;
}

}  // namespace vantrel::trainer
