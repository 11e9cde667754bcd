/*
 * Tests changing values inside a settings file without rewriting the rest. An edit names a path of
 * text keys; the value's byte span is found and replaced, and shared objects, the references to
 * them and the slot table at the end are brought back in line. The tests therefore cover the parts
 * as well as the whole: finding spans, setting a value in a tree, checking the slot table, and the
 * complete patch. Expected files are spelled out byte by byte, because an equal tree alone
 * wouldn't show that untouched bytes stayed as they were.
 */
#include "domain/game_settings/settings_patch.hpp"

#include "domain/game_settings/settings_encoder.hpp"
#include "tests/support/eve_settings_file.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>

namespace vantrel::domain::game_settings {
namespace {

using Bytes = std::vector<uint8_t>;
using Path = std::vector<std::string>;
using V = SettingsValue;
using test::settings_dict;
using test::settings_file_bytes;

// The worked example: {a: [1] shared as slot 1, b: a reference to slot 1}.
const Bytes kExample = {0x7E, 0x01, 0x00, 0x00, 0x00, 0x16, 0x02, 0x67, 0x09, 0x0F,
                        0x61, 0x1B, 0x01, 0x0F, 0x62, 0x01, 0x00, 0x00, 0x00};

// The header's shared count is zero because the encoder is given plain values, so files made here
// have no slot table. A failed encoding is recorded by the EXPECT but doesn't stop the caller.
Bytes file_of(const V& top) {
    Bytes out = {0x7E, 0, 0, 0, 0};
    EXPECT_TRUE(encode_value(top, out));
    return out;
}

// Success becomes "ok", so a table can state either outcome as one string.
std::string text_of(const Status& s) { return s ? "ok" : s.error().text; }

// Bytes, or the error text.
std::variant<Bytes, std::string> patched(const Bytes& file, std::vector<SettingsEdit> edits) {
    // Putting both outcomes in one variant lets a single comparison catch wrong bytes, a wrong
    // error, and success where an error was due.
    auto got = patch_settings(file, edits);
    if (!got) return got.error().text;
    return *got;
}

TEST(SettingsPatch, TheWorkedExamplesComeOutByteForByte) {
    // Adding 0x40 to a type byte marks an object as shared: 0x67 is the one-item list 0x27 with
    // that mark, and the last four bytes give it slot 1. Replacing a would remove the definition
    // that b refers to, so the bytes 0x67 0x09 take the place of b's reference 0x1B 0x01. One
    // object is still shared, so the count and the table stay.
    EXPECT_EQ(patched(kExample, {{{"a"}, V::of_int(5)}}),
              (std::variant<Bytes, std::string>{Bytes{0x7E, 0x01, 0x00, 0x00, 0x00, 0x16, 0x02, 0x06, 0x05, 0x0F,
                                                      0x61, 0x67, 0x09, 0x0F, 0x62, 0x01, 0x00, 0x00, 0x00}}))
        << "the list moves, shared, to b's reference";
    // The definition under a is outside the edit, so it keeps its mark and its table entry
    // although nothing refers to it any more.
    EXPECT_EQ(patched(kExample, {{{"b"}, V::of_int(5)}}),
              (std::variant<Bytes, std::string>{Bytes{0x7E, 0x01, 0x00, 0x00, 0x00, 0x16, 0x02, 0x67, 0x09, 0x0F,
                                                      0x61, 0x06, 0x05, 0x0F, 0x62, 0x01, 0x00, 0x00, 0x00}}))
        << "only the reference is replaced";
    // The edits come in the opposite order to their places in the file, so the result must not
    // depend on the order given. With no shared object left, the count drops to 0 and the four
    // table bytes disappear.
    EXPECT_EQ(patched(kExample, {{{"b"}, V::of_int(6)}, {{"a"}, V::of_int(5)}}),
              (std::variant<Bytes, std::string>{Bytes{0x7E, 0x00, 0x00, 0x00, 0x00, 0x16, 0x02, 0x06, 0x05, 0x0F,
                                                      0x61, 0x06, 0x06, 0x0F, 0x62}}))
        << "neighbouring edits: the object and its only reference go, and the table with them";
}

// Values are written before their keys, so the nested k entries come earlier in the file than the
// top-level one. A search that took the first k it met would return the wrong span.
TEST(SettingsPatch, LocatesOnlyDirectMembersOfEachLevel) {
    // {"x": {"k": 1, "in": {"k": 2}}, "k": 3, "l": [{"m": 4}], 7: {"n": 5}}, with a string-table key too.
    const V top = V::dict({
        {V::of_text("x"), settings_dict({{"k", V::of_int(1)}, {"in", settings_dict({{"k", V::of_int(2)}})}})},
        {V::of_text("k"), V::of_int(3)},
        {V::of_text("l"), V::list({settings_dict({{"m", V::of_int(4)}})})},
        {V::string_entry(9), V::of_int(6)},
    });
    const Bytes file = file_of(top);
    // Offsets: 7 x's dict (its k's value at 9, "in"'s dict at 12 with its k's value at 14), x's key at 22,
    // then k's value 0x06 0x03 at 24, l's list at 28 with m's value at 31.
    struct Case {
        std::string what;
        Path path;
        std::variant<SettingSpan, std::string> want;
    };
    // Spans are half-open: 24 to 26 covers the two bytes 0x06 0x03 and leaves out the key behind
    // them. The path l/m is found here even though a list lies in between; patching along such a
    // path is refused with "not a dict", as a later test shows.
    const Case cases[] = {
        {"the top-level k, not the ones nested before it", {"k"}, SettingSpan{24, 26}},
        {"x's own k", {"x", "k"}, SettingSpan{9, 10}},
        {"the k two levels down", {"x", "in", "k"}, SettingSpan{14, 16}},
        {"a key of a deeper level isn't a direct member", {"in"}, "no setting in"},
        {"nor of x from the top", {"x", "in", "in"}, "no setting x/in/in"},
        {"a missing last key", {"x", "zz"}, "no setting x/zz"},
        {"through a list of dicts the span is found", {"l", "m"}, SettingSpan{31, 33}},
        {"an empty path names no value", {}, "no setting "},
    };
    for (const auto& c : cases) {
        auto got = locate_setting(file, c.path);
        std::variant<SettingSpan, std::string> result;
        if (got) result = *got;
        else result = got.error().text;
        EXPECT_EQ(result, c.want) << c.what;
    }
    // Seven text keys over all levels: x, its k and in, the k inside in, the top-level k, l, and
    // the m inside the list.
    const auto entries = index_dict_entries(file);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 7u) << "the string-table key makes no record";
    // The body ends right after the dict's type byte, where its size should follow.
    const auto broken = index_dict_entries(Bytes{0x7E, 0, 0, 0, 0, 0x16});
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text, "unexpected end");
}

TEST(SettingsPatch, SetsAValueInTheTreeOrSaysWhyNot) {
    // Key a occurs twice and only the first holds a dict, so a/b can be set only by going into the
    // first. Taking the second would end in "not a dict".
    const V base = V::dict({{V::of_text("a"), settings_dict({{"b", V::of_int(1)}})},
                            {V::of_text("a"), V::of_int(2)},
                            {V::of_text("l"), V::list({})}});
    struct Case {
        std::string what;
        Path path;
        std::optional<V> want;   // nothing: the error
        std::string error;
    };
    // Only existing members can be set: a missing last key is an error and isn't added. An empty
    // path replaces the whole tree, unlike in locate_setting, where it names nothing.
    const Case cases[] = {
        {"the first of two equal keys", {"a", "b"},
         V::dict({{V::of_text("a"), settings_dict({{"b", V::of_int(9)}})},
                  {V::of_text("a"), V::of_int(2)},
                  {V::of_text("l"), V::list({})}}),
         ""},
        {"the whole tree", {}, V::of_int(9), ""},
        {"missing key", {"a", "zz"}, std::nullopt, "missing key"},
        {"not a dict", {"l", "x"}, std::nullopt, "not a dict"},
    };
    for (const auto& c : cases) {
        // Every case edits its own clone, so a change made by one can't leak into the next.
        V tree = clone_value(base);
        const Status done = set_in_tree(tree, c.path, V::of_int(9));
        if (c.want) {
            ASSERT_TRUE(done) << c.what << ": " << done.error().text;
            EXPECT_TRUE(values_equal(tree, *c.want)) << c.what;
        } else {
            EXPECT_EQ(text_of(done), c.error) << c.what;
        }
    }
}

// The table has one slot number for each marked object, in the order the objects appear in the
// file. The numbers must be 1 to count, each used once, but in any order.
TEST(SettingsPatch, ChecksTheSharedTableAgainstTheObjects) {
    struct Case {
        std::string what;
        Bytes file;
        std::string want;
    };
    // 0x49 and 0x48 are the integers 1 and 0 with the shared mark, so the pair 0x2C 0x49 0x48
    // needs two table entries. The slots {1, 3} fail because 3 is above the count of 2; in the
    // unused case 0x08 has no mark, which leaves two entries for one object.
    const Case cases[] = {
        {"nothing shared", settings_file_bytes({0x09}), "ok"},
        {"1..2 in any order", settings_file_bytes({0x2C, 0x49, 0x48}, {2, 1}), "ok"},
        {"a gap", settings_file_bytes({0x2C, 0x49, 0x48}, {1, 3}), "shared slots aren't numbered 1..count"},
        {"a number twice", settings_file_bytes({0x2C, 0x49, 0x48}, {1, 1}), "shared slots aren't numbered 1..count"},
        {"an unused entry", settings_file_bytes({0x2C, 0x49, 0x08}, {1, 2}), "shared table doesn't match the objects"},
        {"not a settings file", {0x7F, 0, 0, 0, 0, 0x09}, "not an EVE settings file"},
        {"a decoding error", settings_file_bytes({0x2C, 0x09}), "unexpected end"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(check_shared_structure(c.file)), c.want) << c.what;
}

// Each file stresses one effect of a splice on sharing: a definition that has to move, one that
// vanishes with its references, slots that must keep their numbers, and an object that can't be
// written again.
TEST(SettingsPatch, KeepsSharedObjectsAndReferencesValidAroundTheSplice) {
    // {x: 1 shared as slot 5, a: [[1] shared as slot 2], b: ref 2, c: ref 2, d: ref 5} and two stray bytes.
    const Bytes moved = settings_file_bytes({0x16, 0x05, 0x49, 0x0F, 'x', 0x27, 0x67, 0x09, 0x0F, 'a', 0x1B, 0x02,
                                             0x0F, 'b', 0x1B, 0x02, 0x0F, 'c', 0x1B, 0x05, 0x0F, 'd', 0xEE, 0xEF},
                                            {5, 2});
    // {a: (1 shared as slot 1, ref 1), b: 0 shared as slot 2, c: ref 2}.
    const Bytes dropped = settings_file_bytes(
        {0x16, 0x03, 0x2C, 0x49, 0x1B, 0x01, 0x0F, 'a', 0x48, 0x0F, 'b', 0x1B, 0x02, 0x0F, 'c'}, {1, 2});
    // {w: 5, x: 1 shared as slot 2, y: ref 2, z: 0 shared as slot 1}: numbered 1..2, every entry used.
    const Bytes numbered = settings_file_bytes(
        {0x16, 0x04, 0x06, 0x05, 0x0F, 'w', 0x49, 0x0F, 'x', 0x1B, 0x02, 0x0F, 'y', 0x48, 0x0F, 'z'}, {2, 1});
    // {a: [instance shared as slot 1], b: ref 1}.
    const Bytes instance = settings_file_bytes({0x16, 0x02, 0x27, 0x57, 0x09, 0x08, 0x0F, 'a', 0x1B, 0x01, 0x0F, 'b'}, {1});

    // The expected file is made by hand from the original. The value of w is at offset 7, after
    // the five header bytes and the dict's type and size; its two bytes 0x06 0x05 give way to the
    // three bytes of 300, and everything behind moves up by one.
    Bytes numbered_300 = numbered;
    numbered_300.erase(numbered_300.begin() + 7, numbered_300.begin() + 9);
    numbered_300.insert(numbered_300.begin() + 7, {0x05, 0x2C, 0x01});

    struct Case {
        std::string what;
        Bytes file;
        std::vector<SettingsEdit> edits;
        std::variant<Bytes, std::string> want;
    };
    // In the first case a held the definition of slot 2, so b becomes the definition and c stays a
    // reference. Slots 2 and 5 are renumbered 1 and 2 in that order, so c now says 1, d says 2,
    // and the table {5, 2} turns into {2, 1}. The two stray bytes before the table survive. In the
    // second case the object and its inner reference both go with a, and slot 2 becomes 1. The
    // shared instance fails because b still needs it, and moving it means encoding it.
    const Case cases[] = {
        {"a re-homed object referenced twice: defined at the first, the second renumbered", moved,
         {{{"a"}, V::of_int(7)}},
         settings_file_bytes({0x16, 0x05, 0x49, 0x0F, 'x', 0x06, 0x07, 0x0F, 'a', 0x67, 0x09, 0x0F, 'b', 0x1B, 0x01,
                              0x0F, 'c', 0x1B, 0x02, 0x0F, 'd', 0xEE, 0xEF},
                             {2, 1})},
        {"a dropped object: the slot above moves down and its reference follows", dropped,
         {{{"a"}, V::none()}},
         settings_file_bytes({0x16, 0x03, 0x01, 0x0F, 'a', 0x48, 0x0F, 'b', 0x1B, 0x01, 0x0F, 'c'}, {1})},
        {"the same bytes again give the file unchanged", numbered, {{{"w"}, V::of_int(5)}}, numbered},
        {"a new value changes only its own bytes", numbered, {{{"w"}, V::of_int(300)}}, numbered_300},
        {"two edits of one key", numbered, {{{"w"}, V::of_int(1)}, {{"w"}, V::of_int(2)}}, "overlapping settings"},
        {"a key and a key inside it", file_of(settings_dict({{"p", settings_dict({{"q", V::none()}})}})),
         {{{"p", "q"}, V::of_int(1)}, {{"p"}, V::of_int(2)}}, "overlapping settings"},
        {"a missing key", numbered, {{{"w", "q"}, V::of_int(1)}}, "no setting w/q"},
        {"a path through a list of dicts", file_of(settings_dict({{"l", V::list({settings_dict({{"m", V::none()}})})}})),
         {{{"l", "m"}, V::of_int(1)}}, "not a dict"},
        {"a string-table key can't be named",
         settings_file_bytes({0x16, 0x01, 0x09, 0x11, 0x03}), {{{"3"}, V::of_int(2)}}, "no setting 3"},
        {"a new instance", numbered, {{{"w"}, V::instance({V::none()})}}, "can't write an instance"},
        {"a shared instance that must move", instance, {{{"a"}, V::none()}}, "can't write an instance"},
        {"not a settings file", {0x7F, 0, 0, 0, 0, 0x09}, {{{"a"}, V::none()}}, "not an EVE settings file"},
    };
    for (const auto& c : cases) {
        const auto got = patched(c.file, c.edits);
        EXPECT_EQ(got, c.want) << c.what;
        // Every successful result must also pass the table check, even if its input didn't: moved
        // has slots 5 and 2 for two objects, which aren't numbered 1 to 2.
        if (const Bytes* bytes = std::get_if<Bytes>(&got)) {
            EXPECT_TRUE(check_shared_structure(*bytes)) << c.what;
        }
    }
}

// The patch reads its result back and compares it with the expected tree. NaN is unequal to
// itself, so that comparison fails even though the edit touches only a and the NaN lies elsewhere;
// the caller gets an error and no bytes.
TEST(SettingsPatch, AFileHoldingANaNNeverReadsBackAsExpected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Bytes file = file_of(settings_dict({{"a", V::of_int(1)}, {"deep", settings_dict({{"f", V::of_float(nan)}})}}));
    EXPECT_EQ(patched(file, {{{"a"}, V::of_int(2)}}),
              (std::variant<Bytes, std::string>{"the changed file didn't read back as expected"}));
}

}  // namespace
}  // namespace vantrel::domain::game_settings
