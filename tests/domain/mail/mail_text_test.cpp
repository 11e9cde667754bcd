/*
 * Checks that a mail body in markup becomes plain text and that the age of a mail is worded as
 * expected. The cases fix an order inside mail_body_to_text: tags go before references are
 * decoded, so a decoded "<" stays as text, and blank lines are folded after tags have become line
 * breaks. Most tests run a table of inputs through one call and print the input on a mismatch.
 * Another feeds in very long input, to show that the cost grows with length alone.
 */
#include "domain/mail/mail_text.hpp"

#include "domain/trade/dates.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

// A break comes from br and from a closing p or div, while an opening p or div just vanishes. The
// tag name ends at the first byte that cannot belong to it: "<br-x>" still breaks, "<brx>" does
// not. A "<" with no ">" after it is plain text and stays.
TEST(MailBodyText, TagsGoAndLineTagsBreak) {
    const std::pair<std::string, std::string> cases[] = {
        {"a<br/>b</p>c<p>d<div>e", "a\nb\ncd\ne"},
        {"<font size=\"12\" color=\"#bfffffff\">Hi</font>", "Hi"},
        {"<a href=\"showinfo:1377//90000001\">Ann Pilot</a> says hi", "Ann Pilot says hi"},
        {"one<BR>two< br >three</DIV>four<br-x>five", "one\ntwo\nthree\nfour\nfive"},
        {"x<brx>y< /p >z", "xy\nz"},
        {"<script>alert(1)</script>", "alert(1)"},
        {"a < b", "a < b"},
        {"a > b <c", "a > b <c"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(mail_body_to_text(in), want) << in;
}

// "&lt;script&gt;" must come out as "<script>", which fails if tags are removed after decoding.
// Numbers that are no Unicode character stay as written: the surrogate D800, and 1114112, one past
// the last code point. One plus sign before the digits is accepted, a minus is not.
TEST(MailBodyText, ReferencesDecodeOnceAndOnlyTheKnownOnes) {
    const std::pair<std::string, std::string> cases[] = {
        {"&lt;&gt;&amp;&#65;&#x42;&#X43;", "<>&ABC"},
        {"&quot;&apos;a&nbsp;b", "\"'a b"},
        {"&amp;amp;", "&amp;"},
        {"&lt;script&gt;", "<script>"},
        {"&copy; &LT; &;", "&copy; &LT; &;"},
        {"fish & chips", "fish & chips"},
        {"&#65", "&#65"},
        {"&#xD800; &#1114112; &#x110000;", "&#xD800; &#1114112; &#x110000;"},
        {"&#+65;&#x+41;&#-65;&#x;&#;&#6a;", "AA&#-65;&#x;&#;&#6a;"},
        {"&#0000065;", "A"},                 // a reference of 8 bytes
        {"&#00000065;", "&#00000065;"},      // 9 bytes: never a reference
        {"&a &lt;", "&a <"},                 // not a reference, and the next "&" starts one
        {"&#x1F680;", "\xF0\x9F\x9A\x80"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(mail_body_to_text(in), want) << in;
}

// Leading blank lines are dropped, but the indent of the first line with text is kept: "  x  "
// gives "  x". A no-break space (C2 A0) counts as trailing space.
TEST(MailBodyText, LinesLoseTrailingSpaceAndBlankRunsFold) {
    const std::pair<std::string, std::string> cases[] = {
        {"p1<br><br><br><br>p2", "p1\n\np2"},
        {"\n\n  x  \n\n\n", "  x"},
        {"a\r\nb\r\n\r\nc", "a\nb\n\nc"},
        {"a \t\nb\xC2\xA0", "a\nb"},
        {" \n \n ", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(mail_body_to_text(in), want) << testing::PrintToString(in);
    EXPECT_EQ(mail_body_to_text("a\r\nb"), mail_body_to_text("a\nb"));
}

TEST(MailBodyText, LongRunsOfMarkupStayLinear) {
    // Every pass scans each byte a bounded number of times: these would take
    // minutes if a pass looked for its ";" or ">" from every "&" or "<" anew.
    const std::string amps(200'000, '&');
    // The only ";" is the last byte, so a search for it from each "&" would read about 200,000 ×
    // 200,000 / 2 = 20 billion bytes.
    EXPECT_EQ(mail_body_to_text(amps + ";"), amps + ";");
    const std::string opens(200'000, '<');
    EXPECT_EQ(mail_body_to_text(opens), opens);
    std::string tags;
    for (int i = 0; i < 50'000; ++i) tags += "<b>x";
    EXPECT_EQ(mail_body_to_text(tags), std::string(50'000, 'x'));
}

TEST(MailAge, EachBoundaryGivesTheNextText) {
    const std::string ts = "2024-05-01T18:04:00Z";
    const double sent = *parse_esi_datetime(ts);
    const std::pair<double, std::string> cases[] = {
        {-500, "0 min"},        {0, "0 min"},          {59, "0 min"},         {3'599, "59 min"},
        {3'600, "1 h"},         {86'399, "23 h"},      {86'400, "yesterday"}, {172'799, "yesterday"},
        {172'800, "2 days"},    {5'183'999, "59 days"}, {5'184'000, "2024-05-01"},
    };
    // Units are cut, not rounded: 3,599 s is 59 min. "yesterday" covers 24 to 48 hours whatever
    // the calendar says, from 60 days (5,184,000 s) the date is shown, and a mail sent in the
    // future counts as 0 min.
    for (const auto& [age, want] : cases) EXPECT_EQ(mail_age_text(ts, sent + age), want) << age;
    EXPECT_EQ(mail_age_text("", sent), "");
    EXPECT_EQ(mail_age_text("not a time", sent), "");
}

}  // namespace
}  // namespace vantrel::domain
