/*
 * Checks two small readers. normalize_wormhole_code brings typed text to the form of one capital
 * and three digits or gives nothing, and latest_full_paste finds the newest time stamp that at
 * least two rows share, or 0.
 */
#include "domain/wormhole/signature_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

TEST(WormholeCode, ReadsWhatAPilotTypes) {
    struct Case {
        std::string_view text;
        std::optional<std::string> want;
    };
    // Blanks at the ends, lower case and a leading "wormhole" are accepted: "Wormhole  b274 "
    // gives B274. What remains must be the code and nothing more, so "k1620" and "KK62" fail.
    const Case cases[] = {
        {"K162", "K162"},
        {"wormhole k162", "K162"},
        {"  K162\t", "K162"},
        {"WORMHOLEK162", "K162"},
        {"Wormhole  b274 ", "B274"},
        {"\u00a0K162\u2003", "K162"},   // Unicode blanks too
        {"K16", std::nullopt},
        {"k1620", std::nullopt},
        {"162K", std::nullopt},
        {"KK62", std::nullopt},
        {"K162 extra", std::nullopt},   // 8 bytes or more must begin WORMHOLE
        {"WORMHOLE", std::nullopt},
        {"WORMHOLE K16", std::nullopt},
        {"\u00c9162", std::nullopt},    // only A to Z is a letter
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_wormhole_code(c.text), c.want) << "'" << c.text << "'";
}

// Two rows with one stamp mark a paste, while a single row may be a lone edit. In {200, 200, 300}
// the newest stamp is 300 and stands alone, so the answer is 0 and not 200.
TEST(LatestFullPaste, NeedsTwoRowsSharingTheNewestStamp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> stamps;
        double want;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, "no rows"},
        {{100, 200, 300}, 0, "all different"},
        {{200, 100, 200}, 200, "two share the newest"},
        {{200, 200, 300}, 0, "a later single row hides the older paste"},
        {{nan, 200, 200}, 200, "NaN passed over"},
    };
    for (const Case& c : cases) EXPECT_EQ(latest_full_paste(c.stamps), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain::wormhole
