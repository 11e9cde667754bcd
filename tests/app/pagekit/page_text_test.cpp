// The markers a render leaves in its HTML, found wherever they stand.
#include "app/pagekit/page_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

// A near miss such as "!--loading-->" or a marker cut off at the end must not count, and neither
// may stray "!" characters or a run of 100,000 "<" hide a real one.
TEST(PageMarker, IsFoundWhereverItStandsAndOnlyWhole) {
    struct Case {
        std::string html;
        bool found;
    };
    const Case cases[] = {
        {"<!--loading-->", true},
        {"<p>x</p><!--loading-->", true},
        {"<!--loading--><p>x</p>", true},
        {"<p>Buy!</p><a>!</a>!<!--loading--><p>x</p>", true},
        {"<!--loading-", false},
        {"<!--waiting-->", false},
        {"!--loading-->", false},
        {"< !--loading-->", false},
        {"", false},
        {"!", false},
        {std::string(100'000, '<') + "!<!--loading-->", true},
    };
    // Only the first 40 characters are printed on failure, because one case is over 100,000 long.
    for (const auto& c : cases) EXPECT_EQ(has_page_marker(c.html, kLoadingMarker), c.found) << c.html.substr(0, 40);
    EXPECT_TRUE(has_page_marker("a<b>c", "<b>")) << "any other text too";
}

}  // namespace
}  // namespace vantrel::app
