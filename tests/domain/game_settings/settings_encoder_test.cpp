/*
 * Encodes single values and checks the exact bytes, then reads those bytes back through the
 * parser, so writer and reader are held to the same format. Each expected body gets a five-byte
 * header, 0x7E and a zero count of shared objects, before it is parsed. The second test covers the
 * failure path: a tree with an instance in it gives an error and leaves the output buffer
 * untouched.
 */
#include "domain/game_settings/settings_encoder.hpp"

#include "domain/game_settings/settings_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain::game_settings {
namespace {

using Bytes = std::vector<uint8_t>;
using V = SettingsValue;

// Each item encodes to the single byte 0x09, so a list of n items has a body of exactly n bytes
// after its size.
V ints(size_t n) {
    std::vector<V> items(n, V::of_int(1));
    return V::list(std::move(items));
}

// total counts the head as well: starting({0x15, 0xFE}, 2 + 254) is the two head bytes followed by
// 254 encoded ones. A total below the head's length would cut the head.
Bytes starting(const Bytes& head, size_t total) {
    Bytes b = head;
    b.resize(total, 0x09);
    return b;
}

TEST(SettingsEncoder, WritesEachValueInItsSmallestFormAndReadsBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string what;
        V value;
        Bytes want;
    };
    // Numbers are little-endian: 300 is 0x012C, so 0x2C comes before 0x01. A size byte of 0xFF
    // announces a four-byte size, which is why 254 is the last count that fits the short form and
    // a list of 255 starts with six bytes instead of two.
    const Case cases[] = {
        {"none", V::none(), {0x01}},
        {"true", V::of_bool(true), {0x1F}},
        {"false", V::of_bool(false), {0x20}},
        {"-1", V::of_int(-1), {0x07}},
        {"0", V::of_int(0), {0x08}},
        {"1", V::of_int(1), {0x09}},
        {"127", V::of_int(127), {0x06, 0x7F}},
        {"-128", V::of_int(-128), {0x06, 0x80}},
        {"128 takes two bytes", V::of_int(128), {0x05, 0x80, 0x00}},
        {"300", V::of_int(300), {0x05, 0x2C, 0x01}},
        {"-32768", V::of_int(-32768), {0x05, 0x00, 0x80}},
        {"32768 takes four", V::of_int(32768), {0x04, 0x00, 0x80, 0x00, 0x00}},
        {"-2^31", V::of_int(std::numeric_limits<int32_t>::min()), {0x04, 0x00, 0x00, 0x00, 0x80}},
        {"2^31 takes eight, never 0x03", V::of_int(int64_t{1} << 31),
         {0x2F, 0x08, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
        {"2^40", V::of_int(int64_t{1} << 40), {0x2F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}},
        {"int64 min", V::of_int(std::numeric_limits<int64_t>::min()),
         {0x2F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
        {"0.0", V::of_float(0.0), {0x0B}},
        {"-0.0 as 0.0", V::of_float(-0.0), {0x0B}},
        {"1.5", V::of_float(1.5), {0x0A, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"empty text", V::of_text(""), {0x0E}},
        {"one ASCII byte", V::of_text("a"), {0x0F, 'a'}},
        {"ASCII text", V::of_text("abc"), {0x13, 0x03, 'a', 'b', 'c'}},
        {"U+00E9 alone is UTF-8", V::of_text("\u00e9"), {0x2E, 0x02, 0xC3, 0xA9}},
        {"bytes", V::of_bytes(std::string("\xff\0", 2)), {0x0D, 0x02, 0xFF, 0x00}},
        {"empty list", V::list({}), {0x26}},
        {"list of one", V::list({V::none()}), {0x27, 0x01}},
        {"list of two", V::list({V::none(), V::of_int(0)}), {0x15, 0x02, 0x01, 0x08}},
        {"empty tuple", V::tuple({}), {0x24}},
        {"tuple of one", V::tuple({V::of_int(1)}), {0x25, 0x09}},
        {"pair", V::tuple({V::of_int(1), V::of_int(0)}), {0x2C, 0x09, 0x08}},
        {"tuple of three", V::tuple({V::none(), V::none(), V::none()}), {0x14, 0x03, 0x01, 0x01, 0x01}},
        {"dict: value, then key", V::dict({{V::of_text("k"), V::of_int(1)}, {V::of_int(0), V::none()}}),
         {0x16, 0x02, 0x09, 0x0F, 'k', 0x01, 0x08}},
        {"string table entry", V::string_entry(7), {0x11, 0x07}},
        {"254 items keep the short size", ints(254), starting({0x15, 0xFE}, 2 + 254)},
        {"255 items take the long size", ints(255), starting({0x15, 0xFF, 0xFF, 0x00, 0x00, 0x00}, 6 + 255)},
    };
    for (const auto& c : cases) {
        Bytes out = {0xAA};   // appended to what is there
        ASSERT_TRUE(encode_value(c.value, out)) << c.what;
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.want) << c.what;

        // The expected bytes are parsed, not the encoder's output, so the reader is still tested
        // when the comparison above fails.
        Bytes file = {0x7E, 0, 0, 0, 0};
        file.insert(file.end(), c.want.begin(), c.want.end());
        const auto back = parse_client_settings_blob(file);
        ASSERT_TRUE(back) << c.what << ": " << back.error().text;
        EXPECT_TRUE(values_equal(*back, c.value)) << c.what;
    }

    // NaN stays out of the table because it is unequal to itself, which defeats the read-back
    // comparison. Size and first byte are checked instead: one type byte plus eight for the
    // double.
    Bytes out;
    ASSERT_TRUE(encode_value(V::of_float(nan), out));
    EXPECT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], 0x0A) << "a NaN is written as the double it is";
}

TEST(SettingsEncoder, AnInstanceAnywhereFailsAndLeavesTheBufferAsItWas) {
    // The instance comes after items that can be written, so bytes appended on the way to it would
    // show up in the buffer check.
    const V deep = V::dict({{V::of_text("a"), V::of_int(5)},
                            {V::of_text("b"), V::list({V::none(), V::instance({V::none(), V::none()})})}});
    for (const V& v : {V::instance({}), deep}) {
        // Starting with two bytes catches both leftovers of a half-written value and a cleanup
        // that clears more than was added.
        Bytes out = {0x01, 0x02};
        const Status done = encode_value(v, out);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().text, "can't write an instance");
        EXPECT_EQ(out, (Bytes{0x01, 0x02}));
    }
}

}  // namespace
}  // namespace vantrel::domain::game_settings
