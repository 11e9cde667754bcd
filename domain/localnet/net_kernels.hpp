// The arithmetic both networks are made of: convolutions over maps whose cells
// keep their channels next to each other, in two builds (4-wide vectors that
// every x86-64 processor has, and 8-wide AVX2 for the processors that have it;
// both add in the same order with no fused multiply-add, so they answer bit for
// bit alike), the softmax of one cell and the pick of its best class. The Local
// mark network and the id reader run on them.
#pragma once
#include "domain/localnet/model_files.hpp"

#include <cstdint>

namespace vantrel::domain::localnet {

enum class VectorBuild : uint8_t { baseline, avx2 };

// Whether this processor (and its system) runs the AVX2 build: asked once.
bool avx2_build_available();

// The build every forward pass takes: AVX2 where available. Chosen once.
VectorBuild chosen_build();

// A map of width × height cells, `channels` values per cell, cell-major.
struct MapShape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
};

// A full convolution. Each output starts as its bias; the taps are added in
// kernel row, kernel column, input channel order, each as a multiplication and
// then an addition. Inputs that are exactly zero are skipped, NaN is not, and
// taps outside the input add nothing. Output cell (x, y) reads input cell
// (x × stride + kx − padding, y × stride + ky − padding). With `relu` every
// value not above 0 (NaN too) becomes 0. `out` holds out.width × out.height ×
// layer.out_channels values; `in` holds its shape's, with
// layer.in_channels channels.
void convolve(VectorBuild build, const float* in, MapShape in_shape, const ConvLayer& layer, uint32_t stride,
              uint32_t padding, bool relu, float* out, MapShape out_shape);

// A 3 × 3 depthwise layer whose taps lie `dilation` cells apart, the map's
// size kept (taps outside add nothing), followed by ReLU. Every tap inside the
// map is added, zero or not.
void convolve_depthwise(VectorBuild build, const float* in, MapShape shape, const ConvLayer& layer, uint32_t dilation,
                        float* out);

// In place over n values: m = the largest, starting from the lowest finite
// float and passing over NaN; each value becomes exp(v − m), divided by their
// sum in channel order.
void softmax(float* values, uint32_t n);

// The index in [first, end) of the largest value by the IEEE total order, a
// tie going to the later index; `first` when the range is empty.
uint32_t best_of(const float* values, uint32_t first, uint32_t end);

}  // namespace vantrel::domain::localnet
