/*
 * Looks for thin bright vertical lines in a picture and checks found rows against the sizes
 * expected at a scale. The divider tests count on how many pixel rows a column stands out from its
 * neighbours, so a few covered rows do no harm; the scrollbar test wants an unbroken run instead.
 * The wide divider search first ranks columns by their average brightness and then puts the best
 * through the stricter test. No state is kept, and a picture that isn't whole has neither divider
 * nor scrollbar.
 */
#include "domain/localwatch/local_frame.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

namespace vantrel::domain::localwatch {

namespace {

// Rows y .. end - 1: at least 21 rows, and down to the bottom for rows near the top.
uint32_t band_end(const Picture& picture, uint32_t y) {
    // With a height of 400, y = 10 ends the band at 395, while y = 300 gives max(321, 250) = 321.
    // The band stays inside the picture only if y + 20 is below the height, which the callers
    // check first.
    const uint32_t half = y / 2;
    const uint64_t to_bottom = half > picture.height ? 0 : picture.height - half;
    return static_cast<uint32_t>(std::max<uint64_t>(uint64_t{y} + 21, to_bottom));
}

// The share of the band's rows on which column x stands `lift` levels above
// both columns `reach` away.
double standing_share(const Picture& picture, uint32_t y, uint32_t x, uint32_t reach, uint32_t lift) {
    const uint32_t end = band_end(picture, y);
    uint32_t count = 0;
    for (uint32_t r = y; r < end; ++r) {
        // The brighter neighbour is the one to beat, so the edge of a bright area doesn't count as
        // a line. The caller must keep x at least `reach` from both sides, or the unsigned column
        // would wrap.
        const uint32_t side = std::max(brightness_at(picture, x - reach, r), brightness_at(picture, x + reach, r));
        count += brightness_at(picture, x, r) >= side + lift;
    }
    return static_cast<double>(count) / static_cast<double>(end - y);
}

}  // namespace

bool divider_line_test(const Picture& picture, uint32_t y, uint32_t x) {
    if (!picture.whole() || x < 2 || uint64_t{x} + 2 >= picture.width || uint64_t{y} + 20 >= picture.height)
        return false;
    return standing_share(picture, y, x, 2, 4) >= 0.7;
}

std::optional<uint32_t> find_divider_line(const Picture& picture, uint32_t y, uint32_t expected_x) {
    if (!picture.whole()) return std::nullopt;
    const uint32_t W = picture.width, H = picture.height;
    const uint32_t y0 = std::min(y, H);
    const uint32_t half = y / 2;
    const uint32_t y1 = std::max(half > H ? 0 : H - half, y0);
    // A width of at least 40 also keeps W - 25 below from wrapping.
    if (W < 40 || uint64_t{y0} + 20 >= y1) return std::nullopt;

    std::vector<double> profile(W, 0.0);
    for (uint32_t r = y0; r < y1; ++r) {
        const uint8_t* p = picture.pixels.data() + picture.offset(0, r);
        for (uint32_t x = 0; x < W; ++x, p += 3) profile[x] += (p[0] + p[1] + p[2]) / 3.0;
    }
    const double rows = static_cast<double>(y1 - y0);
    for (double& v : profile) v /= rows;

    struct Candidate {
        uint32_t x;
        double score;
    };
    std::vector<Candidate> candidates;
    for (uint32_t x = 4; x <= W - 25; ++x) {
        // Averages hide where along the column the brightness lies, so this contrast only picks
        // candidates; divider_line_test then looks at the single rows.
        const double contrast = profile[x] - (profile[x - 2] + profile[x + 2]) * 0.5;
        // A contrast of 20 at 30 pixels from the expected column scores 20 - 9 = 11 and loses to a
        // contrast of 12 right on it.
        if (contrast >= 4)
            candidates.push_back({x, contrast - 0.3 * std::abs(static_cast<double>(x) - static_cast<double>(expected_x))});
    }
    // The stable sort leaves equal scores in column order, so the leftmost is tried first.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::strong_order(a.score, b.score) == std::strong_ordering::greater;
    });
    for (const auto& c : candidates)
        if (divider_line_test(picture, y, c.x)) return c.x;
    return std::nullopt;
}

uint32_t find_vertical_divider(const Picture& picture, uint32_t y, double scale) {
    if (!picture.whole()) return 0;
    const uint32_t n = round_u32(scale * 8.88888888888889);
    // These checks keep x + 1 inside the row and 21 rows inside the picture for standing_share;
    // with n at 1 or less there is no column to try.
    if (uint64_t{n} + 1 >= picture.width || uint64_t{y} + 20 >= picture.height || n <= 1) return 0;
    for (uint32_t x = 2; x <= n; ++x)
        if (standing_share(picture, y, x, 1, 4) >= 0.7) return x;
    return 0;
}

bool has_scrollbar(const Picture& picture, uint32_t y, double scale) {
    if (!picture.whole()) return false;
    const double s = scale / 0.9;
    const uint32_t need = round_u32(18 * s), far = round_u32(17 * s), near = round_u32(9 * s);
    const uint32_t W = picture.width;
    if (uint64_t{far} + 2 >= W) return false;
    if (W - near < W - far) return false;
    if (uint64_t{y} + 1 >= picture.height) return false;
    // At scale 0.9 and a width of 200 these are columns 183 to 191.
    for (uint32_t x = W - far; x <= W - near; ++x) {
        // Both neighbours must lie inside the row; at very small scales the last
        // columns tried would reach past it.
        if (x < 2 || uint64_t{x} + 2 >= W) continue;
        uint32_t run = 0;
        for (uint32_t r = y; r < picture.height; ++r) {
            const uint32_t side = std::max(brightness_at(picture, x - 2, r), brightness_at(picture, x + 2, r));
            if (brightness_at(picture, x, r) >= side + 15) {
                if (++run >= need) return true;
            } else {
                // One row that fails starts the count again, so scattered bright text doesn't add
                // up to a scrollbar.
                run = 0;
            }
        }
    }
    return false;
}

bool local_rows_fit_scale(std::span<const LocalRow> rows, double scale) {
    const double x = scale / 0.9;
    for (const auto& row : rows) {
        const double h = static_cast<double>(row.bottom - row.top);
        // Written as a negated range so that a scale that isn't a number fails too. An empty list
        // passes, so callers must test for that themselves.
        if (!(7 * x - 0.5 <= h && h <= 16 * x)) return false;
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        const uint32_t dt = rows[i].top - rows[i - 1].top;   // wraps: a smaller next top is a huge step
        const uint32_t db = rows[i].bottom > rows[i - 1].bottom ? rows[i].bottom - rows[i - 1].bottom : 0;
        const double lo = std::min(dt, db), hi = std::max(dt, db);
        // Tops and bottoms shift with the letters in a name, so the smaller step must keep the
        // upper limit and the larger one the lower limit. At scale 0.9, steps of 10 and 12 pass
        // because 12 reaches 11.
        if (!(lo <= 34 * x && hi >= 11 * x)) return false;
    }
    return true;
}

}  // namespace vantrel::domain::localwatch
