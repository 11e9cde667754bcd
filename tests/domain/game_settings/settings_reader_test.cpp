/*
 * Feeds hand-built byte streams to the settings reader and compares the decoded tree, or the error
 * text, with a literal. A file is 0x7E, a four-byte little-endian count N, the opcode stream and
 * then N four-byte slot numbers; settings_file joins these from a stream and a table. The
 * recording test splits the container and drives a SettingsReader itself, to see the positions it
 * noted. The allocation test reaches its watch through a thread-local pointer. The last test
 * checks values_equal, on which the decoding tests rest.
 */
#include "domain/game_settings/settings_reader.hpp"

#include "tests/support/eve_settings_file.hpp"
#include "tests/support/replaced_allocation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <variant>

// This program's operator new notes the largest single request while a
// LargestAllocation watches on the calling thread, so a test can tell that a
// corrupt count made the reader reserve nothing out of proportion to the file.
namespace {
// Null while nobody watches. Being thread-local, it keeps the requests of other threads out of the
// figure.
thread_local size_t* t_largest_request = nullptr;
}

// Runs inside an allocation, so it must neither throw nor allocate, which would enter operator new
// again. It keeps a maximum, not a sum: requests of 100, 4000 and 200 bytes leave 4000.
void vantrel_note_allocation(std::size_t n) noexcept {
    if (t_largest_request && n > *t_largest_request) *t_largest_request = n;
}

namespace vantrel::domain::game_settings {
namespace {

// The constructor publishes the address of its own counter and the destructor withdraws it, so the
// hook can't write to a dead object. Use one at a time on a thread: an inner watch would leave the
// pointer null for the outer one.
class LargestAllocation {
public:
    LargestAllocation() { t_largest_request = &largest_; }
    ~LargestAllocation() { t_largest_request = nullptr; }
    size_t bytes() const { return largest_; }

private:
    size_t largest_ = 0;
};

using Bytes = std::vector<uint8_t>;
using V = SettingsValue;

// "~", the table's count, the stream, the table.
Bytes settings_file(const Bytes& stream, const std::vector<uint32_t>& table = {}) {
    return test::settings_file_bytes(stream, table);
}

// 0x27 opens a list of one item and 0x01 is none, so nested_lists(2) is 27 27 01, or [[none]]: one
// level deeper than the number of lists.
Bytes nested_lists(int lists) {
    Bytes s(static_cast<size_t>(lists), 0x27);
    s.push_back(0x01);
    return s;
}

// Builds from the inside out what nested_lists(lists) decodes to; 0 gives a plain none.
V nested_value(int lists) {
    V v = V::none();
    for (int i = 0; i < lists; ++i) v = V::list({v});
    return v;
}

// A dict that claims 1,000,000 entries, in a file of 40 bytes.
Bytes million_in_forty() {
    // A size byte of 0xFF puts the size in the next four bytes: 40 42 0F 00 is 0x000F4240, or
    // 1,000,000. The marker and table count add 5 bytes to these 35. The filler 0x09 is a valid
    // value, so decoding goes on until the data ends.
    Bytes stream = {0x16, 0xFF, 0x40, 0x42, 0x0F, 0x00};
    stream.resize(35, 0x09);
    return settings_file(stream);
}

// The head, filled up with 0x09 to the total length.
Bytes starting(Bytes head, size_t total) {
    head.resize(total, 0x09);
    return head;
}

// Success becomes "ok", so a broken file that is accepted shows up as a plain text mismatch.
std::string text_of(const Result<V>& r) {
    return r ? "ok" : r.error().text;
}

TEST(SettingsReader, DecodesEveryOpcodeOfTheTable) {
    struct Case {
        std::string what;
        Bytes stream;
        V want;
    };
    // Numbers are little-endian: 00 00 00 80 under 0x04 is 0x80000000, the smallest int32. 0x22
    // and 0x23 gather two runs, each closed by 0x2D, into one instance in stream order. The
    // nine-byte 0x2F stands in a pair to prove that its bytes are skipped: the 0x09 after them
    // must still be read as 1.
    const Case cases[] = {
        {"0x01 none", {0x01}, V::none()},
        {"0x02 Latin-1 text", {0x02, 2, 'h', 0xE9}, V::of_text("h\u00e9")},
        {"0x13 the same", {0x13, 1, 'a'}, V::of_text("a")},
        {"0x02 with a long size", {0x02, 0xFF, 1, 0, 0, 0, 'z'}, V::of_text("z")},
        {"0x03 eight bytes", {0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, V::of_int(-2)},
        {"0x04 four bytes", {0x04, 0x00, 0x00, 0x00, 0x80}, V::of_int(std::numeric_limits<int32_t>::min())},
        {"0x05 two bytes", {0x05, 0xFF, 0x7F}, V::of_int(32767)},
        {"0x06 one byte", {0x06, 0x80}, V::of_int(-128)},
        {"0x07", {0x07}, V::of_int(-1)},
        {"0x08", {0x08}, V::of_int(0)},
        {"0x09", {0x09}, V::of_int(1)},
        {"0x0A double", {0x0A, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, V::of_float(1.5)},
        {"0x0B", {0x0B}, V::of_float(0.0)},
        {"0x0D bytes as stored", {0x0D, 2, 0xE9, 0x00}, V::of_bytes(std::string("\xe9\0", 2))},
        {"0x0E", {0x0E}, V::of_text("")},
        {"0x0F one character", {0x0F, 0xE9}, V::of_text("\u00e9")},
        {"0x10 with 0xE9", {0x10, 1, 0xE9}, V::of_text("\u00e9")},
        {"0x11 string table index", {0x11, 7}, V::string_entry(7)},
        {"0x12 UTF-16 with a pair", {0x12, 3, 'h', 0, 0x3D, 0xD8, 0x00, 0xDE}, V::of_text("h\U0001F600")},
        {"0x12 a lone 0xD800", {0x12, 1, 0x00, 0xD8}, V::of_text("\uFFFD")},
        {"0x14 tuple", {0x14, 2, 0x09, 0x08}, V::tuple({V::of_int(1), V::of_int(0)})},
        {"0x15 list", {0x15, 1, 0x01}, V::list({V::none()})},
        {"0x16 dict, value before key", {0x16, 1, 0x09, 0x0F, 'k'},
         V::dict({{V::of_text("k"), V::of_int(1)}})},
        {"0x16 keys of any kind, duplicates kept", {0x16, 2, 0x09, 0x08, 0x08, 0x08},
         V::dict({{V::of_int(0), V::of_int(1)}, {V::of_int(0), V::of_int(0)}})},
        {"0x17 instance of two", {0x17, 0x01, 0x09}, V::instance({V::none(), V::of_int(1)})},
        {"0x1F", {0x1F}, V::of_bool(true)},
        {"0x20", {0x20}, V::of_bool(false)},
        {"0x22 runs", {0x22, 0x01, 0x09, 0x2D, 0x08, 0x2D}, V::instance({V::none(), V::of_int(1), V::of_int(0)})},
        {"0x23 empty runs", {0x23, 0x09, 0x2D, 0x2D}, V::instance({V::of_int(1)})},
        {"0x24", {0x24}, V::tuple({})},
        {"0x25", {0x25, 0x09}, V::tuple({V::of_int(1)})},
        {"0x26", {0x26}, V::list({})},
        {"0x27", {0x27, 0x09}, V::list({V::of_int(1)})},
        {"0x28", {0x28}, V::of_text("")},
        {"0x29 one unit", {0x29, 0xAC, 0x20}, V::of_text("\u20ac")},
        {"0x29 a surrogate", {0x29, 0x00, 0xDC}, V::of_text("\uFFFD")},
        {"0x2C pair", {0x2C, 0x09, 0x07}, V::tuple({V::of_int(1), V::of_int(-1)})},
        {"0x2E UTF-8", {0x2E, 2, 0xC3, 0xA9}, V::of_text("\u00e9")},
        {"0x2E with 0xE9", {0x2E, 1, 0xE9}, V::of_text("\uFFFD")},
        {"0x2F FF 7F", {0x2F, 2, 0xFF, 0x7F}, V::of_int(32767)},
        {"0x2F 00 80", {0x2F, 2, 0x00, 0x80}, V::of_int(-32768)},
        {"0x2F empty", {0x2F, 0}, V::of_int(0)},
        {"0x2F nine bytes read as 0", {0x2C, 0x2F, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x09},
         V::tuple({V::of_int(0), V::of_int(1)})},
        {"bit 0x80 means nothing", {0x89}, V::of_int(1)},
        {"bytes after the value are ignored", {0x09, 0x2D, 0xFF}, V::of_int(1)},
    };
    for (const auto& c : cases) {
        const auto got = parse_client_settings_blob(settings_file(c.stream));
        // Ends the test at the first stream that fails, because *got below needs a value.
        ASSERT_TRUE(got) << c.what << ": " << got.error().text;
        EXPECT_TRUE(values_equal(*got, c.want)) << c.what;
    }
}

// Bit 0x40 of an opcode marks a shared object, and 0x1B refers to one by slot number. The list
// 0x67 (0x27 with that bit) isn't stored until its items are read, so an item can't refer to it
// and no value contains itself. 0x81 has bit 0x80 instead, so slot 7 stays empty.
TEST(SettingsReader, RefusesBrokenFilesWithTheirTexts) {
    struct Case {
        std::string what;
        Bytes file;
        std::string want;
    };
    // N = 2 needs 5 + 8 = 13 bytes, so 12 are too few; N = 1 fits in 9 and leaves an empty stream.
    // In 32 bits 4 * 0x40000001 is 4, which would seem to fit in 20 bytes, and 0x80000000 units of
    // two bytes would come to 0. Offsets count from the start of the file: in 14 01 B0 the last
    // byte is at 7, and is named 0x30 without bit 0x80.
    const Case cases[] = {
        {"four bytes", {0x7E, 0, 0, 0}, "not an EVE settings file"},
        {"no marker", {0x7D, 0, 0, 0, 0, 0x01}, "not an EVE settings file"},
        {"exactly five bytes", settings_file({}), "unexpected end"},
        {"N = 2 in 12 bytes", {0x7E, 2, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0}, "bad shared count"},
        {"N = 1 in 9 bytes: empty stream", {0x7E, 1, 0, 0, 0, 1, 0, 0, 0}, "unexpected end"},
        {"N = 0x40000001 in 20 bytes: 4N doesn't wrap", starting({0x7E, 1, 0, 0, 0x40}, 20), "bad shared count"},
        {"a payload past the stream end", settings_file({0x03, 1, 2}), "unexpected end"},
        {"a text longer than the file", settings_file({0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), "unexpected end"},
        {"UTF-16 whose units don't fit", settings_file({0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), "unexpected end"},
        {"a run without its end", settings_file({0x22, 0x01, 0x09}), "unexpected end"},
        {"a dict of a million in 40 bytes", million_in_forty(), "unexpected end"},
        {"0x12 of 0x80000000 units", settings_file({0x12, 0xFF, 0x00, 0x00, 0x00, 0x80, 'a', 0}), "unexpected end"},
        {"0x0D of 0xFFFFFFFF bytes", settings_file({0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}), "unexpected end"},
        {"0x15 of 0xFFFFFFFF items", settings_file({0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x09}), "unexpected end"},
        {"0x2D at the top", settings_file({0x2D}), "unknown opcode 0x2d at 5"},
        {"an unknown type with bit 0x80", settings_file({0x14, 1, 0xB0}), "unknown opcode 0x30 at 7"},
        {"a shared flag with no table", settings_file({0x41}), "shared map too short"},
        {"a reference before its object", settings_file({0x2C, 0x1B, 0x01, 0x41}, {1}), "unknown shared ref 1"},
        {"a reference from inside its own object", settings_file({0x67, 0x1B, 0x01}, {1}), "unknown shared ref 1"},
        {"0x81 stores nothing", settings_file({0x2C, 0x81, 0x1B, 0x07}, {7}), "unknown shared ref 7"},
        {"200 nested lists", settings_file(nested_lists(200)), "nested too deep"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(parse_client_settings_blob(c.file)), c.want) << c.what;
    }
}

TEST(SettingsReader, ACorruptCountReservesNothingOutOfProportionToTheFile) {
    // A dict, a list, a tuple, bytes and UTF-16 text each claim far more than the file holds. The
    // error text alone proves little here: a reader that first reserved the whole count could end
    // with the same one.
    const Bytes cases[] = {
        million_in_forty(),
        settings_file({0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x09}),
        settings_file({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x09, 0x09}),
        settings_file({0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
        settings_file({0x12, 0xFF, 0x00, 0x00, 0x00, 0x80, 'a', 0}),
    };
    for (const Bytes& file : cases) {
        // Made anew for each file, after the file's own bytes were allocated, so the maximum
        // starts at 0 and covers the parse and the comparison of its text.
        LargestAllocation watch;
        EXPECT_EQ(text_of(parse_client_settings_blob(file)), "unexpected end");
        // A few dozen decoded values at most; a million entries would be hundreds of megabytes.
        EXPECT_LT(watch.bytes(), 64u * 1024) << "a file of " << file.size() << " bytes";
    }
}

TEST(SettingsReader, SharedObjectsAreCopiedIntoEveryReferenceAfterThem) {
    struct Case {
        std::string what;
        Bytes stream;
        std::vector<uint32_t> table;
        V want;
    };
    // Flagged opcodes take the table's slots in the order they turn up. In the second case the
    // list 0x55 takes slot 1 and the 0x49 inside it slot 2, so the references give 1 and then [1];
    // handing out slots as values are finished would swap them.
    const Case cases[] = {
        {"0x41 stores none under the first slot", {0x2C, 0x41, 0x1B, 0x07}, {7, 9}, V::tuple({V::none(), V::none()})},
        {"an outer value takes its slot before the values inside it",
         {0x14, 3, 0x55, 1, 0x49, 0x1B, 2, 0x1B, 1}, {1, 2},
         V::tuple({V::list({V::of_int(1)}), V::of_int(1), V::list({V::of_int(1)})})},
        {"the second object of a slot replaces the first", {0x14, 3, 0x49, 0x48, 0x1B, 5}, {5, 5},
         V::tuple({V::of_int(1), V::of_int(0), V::of_int(0)})},
        {"unused table entries are fine", {0x09}, {1, 2, 3}, V::of_int(1)},
    };
    for (const auto& c : cases) {
        const auto got = parse_client_settings_blob(settings_file(c.stream, c.table));
        ASSERT_TRUE(got) << c.what << ": " << got.error().text;
        EXPECT_TRUE(values_equal(*got, c.want)) << c.what;
    }
}

TEST(SettingsReader, TwoHundredLevelsAreRead) {
    // 199 lists and the none inside them make 200 levels, the deepest tree accepted; one list more
    // is refused above.
    const auto got = parse_client_settings_blob(settings_file(nested_lists(199)));
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(values_equal(*got, nested_value(199)));
}

TEST(SettingsReader, ARecordingPassNotesSlotsReferencesAndDictEntries) {
    // The worked example: {a: [1] shared under slot 1, b: a reference to slot 1}.
    const Bytes file = {0x7E, 0x01, 0x00, 0x00, 0x00, 0x16, 0x02, 0x67, 0x09, 0x0F,
                        0x61, 0x1B, 0x01, 0x0F, 0x62, 0x01, 0x00, 0x00, 0x00};
    auto container = split_settings_container(file);
    ASSERT_TRUE(container);
    // 19 bytes less one four-byte slot number leave 15. The container is checked here because it
    // is moved into the reader next.
    EXPECT_EQ(container->stream_end, 15u);
    EXPECT_EQ(container->shared_table, std::vector<uint32_t>{1});
    SettingsReader reader = SettingsReader::over(file, std::move(*container));
    reader.record_shared = true;
    reader.record_dict_entries = true;
    const auto got = read_value(reader);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(values_equal(*got, V::dict({{V::of_text("a"), V::list({V::of_int(1)})},
                                            {V::of_text("b"), V::list({V::of_int(1)})}})));
    EXPECT_EQ(reader.position, 15u);
    // Positions are file offsets and ranges are half-open: the reference 1B 01 fills bytes 11 and
    // 12, hence 11 to 13. A dict entry's range covers the value without its key, so "a" has 67 09,
    // from 7 to 9.
    EXPECT_EQ(reader.slot_positions, (std::vector<SharedSlotPos>{{7, 1}}));
    EXPECT_EQ(reader.reference_positions, (std::vector<ReferencePos>{{11, 13, 1}}));
    EXPECT_EQ(reader.dict_entry_positions, (std::vector<DictEntryPos>{{"a", 7, 9}, {"b", 11, 13}}));

    // An entry nested in another entry's value is recorded first; non-text keys not at all.
    const Bytes nested = settings_file({0x16, 0x02, 0x16, 0x01, 0x09, 0x0F, 'i', 0x0F, 'o', 0x09, 0x08});
    SettingsReader r2 = SettingsReader::over(nested, *split_settings_container(nested));
    r2.record_dict_entries = true;
    ASSERT_TRUE(read_value(r2));
    // A key follows its value in the stream, so the outer entry "o" gets its name only after the
    // inner dict, bytes 7 to 12, is read. The second outer key is the integer 0 and leaves no
    // record.
    EXPECT_EQ(r2.dict_entry_positions, (std::vector<DictEntryPos>{{"i", 9, 10}, {"o", 7, 12}}));
    EXPECT_TRUE(r2.slot_positions.empty());
}

TEST(SettingsValues, EqualityIsByKindAndContentAndNaNEqualsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const V dict_ab = V::dict({{V::of_text("a"), V::of_int(1)}, {V::of_text("b"), V::of_int(2)}});
    const V dict_ba = V::dict({{V::of_text("b"), V::of_int(2)}, {V::of_text("a"), V::of_int(1)}});
    struct Case {
        std::string what;
        V a, b;
        bool want;
    };
    // Dicts compare entry by entry, in keeping with a reader that preserves order and duplicate
    // keys. Because NaN differs from itself, a tree holding one wouldn't even equal its own clone.
    const Case cases[] = {
        {"text and bytes differ in kind", V::of_text("x"), V::of_bytes("x"), false},
        {"list and tuple too", V::list({}), V::tuple({}), false},
        {"int and float too", V::of_int(1), V::of_float(1.0), false},
        {"floats by number", V::of_float(0.0), V::of_float(-0.0), true},
        {"NaN is not itself", V::of_float(nan), V::of_float(nan), false},
        {"dicts in order", dict_ab, dict_ba, false},
        {"dicts equal", dict_ab, clone_value(dict_ab), true},
        {"lengths count", V::list({V::none()}), V::list({V::none(), V::none()}), false},
        {"string table by index", V::string_entry(3), V::string_entry(4), false},
        {"instances item by item", V::instance({V::of_int(1)}), V::instance({V::of_int(1)}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(values_equal(c.a, c.b), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain::game_settings
