/*
 * Checks the round trip of the preview settings between JSON and the Settings struct. Writing
 * gives one fixed text with sorted keys; reading takes any JSON value and repairs it field by
 * field, so damaged input ends in defaults or clamped numbers, not in an error. Which stored
 * fields are believed also depends on the stored v.
 */
#include "domain/previews/preview_settings.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace vantrel::domain::previews {
namespace {

Settings read(std::string_view text) { return settings_from_value(boost::json::parse(text)); }

TEST(PreviewSettings, DefaultsAreStoredWithEveryKeyInByteOrder) {
    // Nothing stored at all gives the same result as a default-built Settings.
    EXPECT_EQ(settings_from_value(std::nullopt), Settings{});
    EXPECT_EQ(settings_json_text(Settings{}),
              R"({"active_client":"stay","active_colour":"blue","enabled":true,"focus_on_open":true,"hidden":[],)"
              R"("keys":{},"layout":"strip","lookout_pct":40,"next_key":"Ctrl+Alt+F5","only_with_eve":false,)"
              R"("opacity":100,"order":[],"pos":{},"prev_key":"Ctrl+Alt+F6","strip_dir":"down","strip_pos":null,)"
              R"("v":4,"width":300})");
    Settings full;
    full.strip_pos = ScreenPoint{-5, 7};
    // Bob is put in before Ann here, yet the text lists Ann first: maps are written sorted, while
    // order below is a list and keeps its own sequence.
    full.keys = {{"Bob", "Ctrl+2"}, {"Ann", "Ctrl+1"}};
    full.pos = {{"Bob", {1, 2}}};
    full.hidden = {"client 12"};
    full.order = {"Bob", "Ann"};
    full.v = 1;
    const std::string text = settings_json_text(full);
    EXPECT_NE(text.find(R"("keys":{"Ann":"Ctrl+1","Bob":"Ctrl+2"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("pos":{"Bob":[1,2]})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("strip_pos":[-5,7],"v":4,)"), std::string::npos) << "a writer always writes 4: " << text;
    // The text says 4 whatever the struct held, so the struct must be set to 4 before the two can
    // compare equal.
    full.v = 4;
    EXPECT_EQ(read(text), full) << "read back whole";
}

TEST(PreviewSettings, ReadingRepairsWhatWasStoredFieldByField) {
    using Check = std::function<void(const Settings&)>;
    // Each row pairs a stored text with its own check, so a row can test just the fields it is
    // about.
    struct Case {
        std::string_view stored;
        Check check;
    };
    // Numbers follow two rules. A value that can't be read as a 32-bit integer gives the default,
    // so "wide", true and 10000000000 all give a width of 300. One that can be read but is out of
    // range is clamped, so 1000 gives 640. Number texts may have spaces around them and one plus
    // sign, so " +250 " is 250 but "+-250" is not a number.
    const Case cases[] = {
        {"[1,2]", [](const Settings& s) { EXPECT_EQ(s, Settings{}); }},
        {"42", [](const Settings& s) { EXPECT_EQ(s, Settings{}); }},
        {R"("previews")", [](const Settings& s) { EXPECT_EQ(s, Settings{}); }},
        {R"({"active_client":"last","only_with_eve":true,"active_colour":"lime"})",
         [](const Settings& s) {
             EXPECT_EQ(s.active_client, "stay") << "no v counts as version 1";
             EXPECT_FALSE(s.only_with_eve);
             EXPECT_EQ(s.active_colour, "blue");
         }},
        {R"({"v":3,"active_client":"last","active_colour":"lime","only_with_eve":true})",
         [](const Settings& s) {
             EXPECT_EQ(s.active_client, "last");
             // Version 3 already keeps the other two fields, but a stored colour counts only from
             // version 4, so "lime" is dropped here.
             EXPECT_EQ(s.active_colour, "blue");
             EXPECT_TRUE(s.only_with_eve);
         }},
        {R"({"v":4,"active_client":"last","active_colour":"lime"})",
         [](const Settings& s) {
             EXPECT_EQ(s.active_client, "last");
             EXPECT_EQ(s.active_colour, "lime");
         }},
        {R"({"v":4.0,"active_client":"hide"})", [](const Settings& s) { EXPECT_EQ(s.active_client, "stay") << "a fraction is version 1"; }},
        {R"({"v":18446744073709551615,"active_client":"hide"})", [](const Settings& s) { EXPECT_EQ(s.active_client, "stay"); }},
        {R"({"v":4,"width":"250"})", [](const Settings& s) { EXPECT_EQ(s.width, 250); }},
        {R"({"v":4,"width":" +250 "})", [](const Settings& s) { EXPECT_EQ(s.width, 250); }},
        {R"({"v":4,"width":"wide"})", [](const Settings& s) { EXPECT_EQ(s.width, 300); }},
        {R"({"v":4,"width":""})", [](const Settings& s) { EXPECT_EQ(s.width, 300); }},
        {R"({"v":4,"width":"+-250"})", [](const Settings& s) { EXPECT_EQ(s.width, 300); }},
        {R"({"v":4,"width":"99999999999999999999"})", [](const Settings& s) { EXPECT_EQ(s.width, 300); }},
        {R"({"v":4,"width":99.9})", [](const Settings& s) { EXPECT_EQ(s.width, 160) << "99, then clamped"; }},
        {R"({"v":4,"width":1000})", [](const Settings& s) { EXPECT_EQ(s.width, 640); }},
        {R"({"v":4,"width":10000000000})", [](const Settings& s) { EXPECT_EQ(s.width, 300) << "beyond 32 bits"; }},
        {R"({"v":4,"width":true})", [](const Settings& s) { EXPECT_EQ(s.width, 300); }},
        {R"({"v":4,"opacity":5,"lookout_pct":90})",
         [](const Settings& s) {
             EXPECT_EQ(s.opacity, 20);
             // Out of range is clamped to 75, but the fraction 30.5 in the next row falls back to
             // the default 40, although a fractional width is cut to a whole number.
             EXPECT_EQ(s.lookout_pct, 75);
         }},
        {R"({"v":4,"lookout_pct":30.5})", [](const Settings& s) { EXPECT_EQ(s.lookout_pct, 40); }},
        {R"({"v":4,"layout":"Strip","strip_dir":"up","active_client":"Last","active_colour":"pink"})",
         [](const Settings& s) {
             // Choices match by exact case, so "Strip" is no match and the result is the default,
             // which happens to be "strip". "up" and "pink" are unknown and fall back too.
             EXPECT_EQ(s.layout, "strip");
             EXPECT_EQ(s.strip_dir, "down");
             EXPECT_EQ(s.active_client, "stay");
             EXPECT_EQ(s.active_colour, "blue");
         }},
        {R"({"v":4,"layout":"free","enabled":"yes","width":200,"order":["Ann"]})",
         [](const Settings& s) {
             EXPECT_TRUE(s.enabled) << "the wrong type falls back alone";
             EXPECT_EQ(s.layout, "free");
             EXPECT_EQ(s.width, 200);
             EXPECT_EQ(s.order, std::vector<std::string>{"Ann"});
         }},
        {R"({"v":4,"keys":{"Ann":"Ctrl+1","Bob":5},"hidden":["a",1]})",
         [](const Settings& s) {
             // One bad entry discards the whole map or list: Ann's valid key goes because Bob's is
             // a number, and "a" goes because of the 1.
             EXPECT_TRUE(s.keys.empty());
             EXPECT_TRUE(s.hidden.empty());
         }},
        {R"({"v":4,"strip_pos":[1,2,3],"pos":{"Ann":[1,2],"Bob":[3]}})",
         [](const Settings& s) {
             // A position needs exactly two integers that fit 32 bits. Three values give none, and
             // Bob's short pair takes Ann's good one with it.
             EXPECT_EQ(s.strip_pos, std::nullopt);
             EXPECT_TRUE(s.pos.empty());
         }},
        {R"({"v":4,"strip_pos":[7]})", [](const Settings& s) { EXPECT_EQ(s.strip_pos, std::nullopt); }},
        {R"({"v":4,"strip_pos":null})", [](const Settings& s) { EXPECT_EQ(s.strip_pos, std::nullopt); }},
        {R"({"v":4,"strip_pos":[3000000000,1]})", [](const Settings& s) { EXPECT_EQ(s.strip_pos, std::nullopt); }},
        {R"({"v":4,"strip_pos":[-3,9]})", [](const Settings& s) { EXPECT_EQ(s.strip_pos, (ScreenPoint{-3, 9})); }},
    };
    for (const auto& c : cases) {
        // The checks are lambdas far from this loop, so the trace adds the stored text to a
        // failure and shows which row it came from.
        SCOPED_TRACE(c.stored);
        c.check(read(c.stored));
    }
}

TEST(PreviewSettings, UnknownAndObsoleteKeysAreNotWrittenBack) {
    // The valid width beside the two unknown keys shows that they are passed over without spoiling
    // the rest.
    const Settings s = read(R"({"v":4,"hide_active":true,"colour_of_sky":"blue","width":222})");
    EXPECT_EQ(s.width, 222);
    const std::string text = settings_json_text(s);
    EXPECT_EQ(text.find("hide_active"), std::string::npos);
    EXPECT_EQ(text.find("colour_of_sky"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::domain::previews
