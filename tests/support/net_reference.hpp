// For the networks' tests: a plain convolution written from the rules, one
// output value at a time with every sum in the stated order, that the vector
// builds must equal bit for bit; and the comparison that says where they part.
// Include it only from sources built without fused multiply-adds.
#pragma once
#include "domain/localnet/model_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantrel::test {

struct RefMap {
    uint32_t w = 0, h = 0, c = 0;
    std::vector<float> v;

    RefMap(uint32_t w_, uint32_t h_, uint32_t c_, float fill = 0.0f)
        : w(w_), h(h_), c(c_), v(size_t{w_} * h_ * c_, fill) {}
    float& at(uint32_t x, uint32_t y, uint32_t ch) { return v[(size_t{y} * w + x) * c + ch]; }
    float at(uint32_t x, uint32_t y, uint32_t ch) const { return v[(size_t{y} * w + x) * c + ch]; }
};

inline float ref_relu(float v) { return v > 0 ? v : 0.0f; }

// Bias, then the taps by kernel row, kernel column and input channel; zero
// inputs and taps outside the input add nothing.
inline RefMap ref_conv(const RefMap& in, const domain::localnet::ConvLayer& l, uint32_t stride, uint32_t pad,
                       bool with_relu) {
    const uint32_t k = l.kernel, I = l.in_channels, O = l.out_channels;
    RefMap out((in.w + 2 * pad - k) / stride + 1, (in.h + 2 * pad - k) / stride + 1, O);
    for (uint32_t oy = 0; oy < out.h; ++oy)
        for (uint32_t ox = 0; ox < out.w; ++ox)
            for (uint32_t co = 0; co < O; ++co) {
                float acc = l.bias[co];
                for (uint32_t ky = 0; ky < k; ++ky)
                    for (uint32_t kx = 0; kx < k; ++kx)
                        for (uint32_t ci = 0; ci < I; ++ci) {
                            const int64_t iy = int64_t{oy} * stride + ky - pad, ix = int64_t{ox} * stride + kx - pad;
                            if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
                            const float x = in.at(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), ci);
                            if (x == 0.0f) continue;
                            acc = acc + x * l.weights[((size_t{ky} * k + kx) * I + ci) * O + co];
                        }
                out.at(ox, oy, co) = with_relu ? ref_relu(acc) : acc;
            }
    return out;
}

// Equal bit for bit (any NaN equals any NaN); else the first difference.
inline ::testing::AssertionResult same_bits(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " values, want " << want.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0 && !(std::isnan(got[i]) && std::isnan(want[i])))
            return ::testing::AssertionFailure() << "value " << i << ": " << got[i] << ", want " << want[i];
    return ::testing::AssertionSuccess();
}

}  // namespace vantrel::test
