/*
 * Pins the exact text the fit editor's panel helpers give for numbers, durations, capacitor
 * states, icons and suggestion cards. The number and duration checks walk tables of inputs and
 * print the input on failure, so a failing row can be found. The card check also fixes how text
 * and operation data are escaped inside markup.
 */
#include "app/fit_editor/panel_text.hpp"

#include <boost/json/object.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

TEST(PanelText, NumberForms) {
    struct Case {
        double value;
        std::string plain0, plain1, short_form;
    };
    // The short form is chosen by the value before rounding: 99999 is below 100000, so it keeps
    // one decimal and 99.999 comes out as "100.0k", while 100000 itself gives "100k".
    const Case cases[] = {
        {12345, "12345", "12345.0", "12.3k"},
        {123456, "123456", "123456.0", "123k"},
        {9999, "9999", "9999.0", "9,999"},
        {10000, "10000", "10000.0", "10.0k"},
        {99999, "99999", "99999.0", "100.0k"},
        {100000, "100000", "100000.0", "100k"},
        {0.25, "0", "0.2", "0"},
        {-1234.56, "-1235", "-1234.6", "-1,235"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain_number(c.value, 0), c.plain0) << c.value;
        EXPECT_EQ(plain_number(c.value, 1), c.plain1) << c.value;
        EXPECT_EQ(short_number(c.value), c.short_form) << c.value;
    }
    EXPECT_EQ(plain_number(2.5, 2), "2.50");
}

TEST(PanelText, DurationsAndCapacitorStates) {
    struct Case {
        double seconds;
        std::string clock, minutes;
    };
    // Seconds are rounded to a whole number before they are split into minutes: 59.7 becomes 60
    // and gives "1m 00s", not "0m 60s". Minutes don't roll over into hours, so 3725 is 62 * 60 +
    // 5.
    const Case cases[] = {
        {0, "0s", "0m 0s"},
        {45, "45s", "0m 45s"},
        {59.4, "59s", "0m 59s"},
        {59.7, "1m 00s", "1m 0s"},
        {60, "1m 00s", "1m 0s"},
        {125, "2m 05s", "2m 5s"},
        {119.6, "2m 00s", "2m 0s"},
        {3725, "62m 05s", "62m 5s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clock_duration(c.seconds), c.clock) << c.seconds;
        EXPECT_EQ(minutes_seconds(c.seconds), c.minutes) << c.seconds;
    }
    EXPECT_EQ(cap_state_text({.cap_stable_pct = 49.6}), "stable 50%");
    EXPECT_EQ(cap_state_text({.cap_lasts_s = 185}), "lasts 3m 5s");
    EXPECT_EQ(cap_state_text({}), "");
}

TEST(PanelText, IconAndSuggestionCard) {
    EXPECT_EQ(type_icon(3101),
              R"(<img src="https://images.evetech.net/types/3101/icon?size=64" width="26" height="26" alt="" loading="lazy">)");

    // The keys are put in out of order on purpose: the expected attribute has them sorted. The
    // title is escaped, but the second argument goes in as ready markup.
    const boost::json::object op{{"to", 2}, {"do", "swap"}, {"from", 1}, {"count", 3}};
    EXPECT_EQ(render_tip("Gun's <II> & more", R"(<span class="good">DPS +1.0%</span>)", op),
              R"(<div class="fe-tip"><div>Gun&#39;s &lt;II&gt; &amp; more<div class="muted small">)"
              R"(<span class="good">DPS +1.0%</span></div></div><button class="btn sm" )"
              R"(data-op='{&quot;count&quot;:3,&quot;do&quot;:&quot;swap&quot;,&quot;from&quot;:1,&quot;to&quot;:2}'>)"
              R"(Try it</button></div>)");
    // A text in the operation can't close the single-quoted attribute.
    const boost::json::object quoted{{"do", "put"}, {"name", "it's"}};
    EXPECT_NE(render_tip("t", "", quoted).find(R"(data-op='{&quot;do&quot;:&quot;put&quot;,&quot;name&quot;:&quot;it&#39;s&quot;}')"),
              std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
