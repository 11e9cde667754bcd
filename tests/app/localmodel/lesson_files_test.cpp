/*
 * Checks how a picture of a column and its reading are kept as a lesson file, read back, listed,
 * thinned out and turned into training samples. A lesson is a line of JSON with the sizes and
 * rows, a newline and the raw RGB bytes, and the whole is sealed on disk. Names carry a kind and a
 * stamp, which decide the order of the list and which files go when a kind has too many. The tests
 * work in the lessons folder of a temporary home and use both the saving and listing functions and
 * the bare header and parse functions.
 */
#include "app/localmodel/lesson_files.hpp"

#include "core/storage/seal.hpp"
#include "domain/localnet/model_files.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vantrel::app {
namespace {

namespace lnet = domain::localnet;

// A picture whose bytes count up, so a row cut in the wrong place shows.
Picture counting(uint32_t w, uint32_t h) {
    Picture p{std::vector<uint8_t>(size_t{w} * h * 3), w, h};
    // The bytes wrap from 255 to 0. A row of 34 pixels takes 102 bytes, so neighbouring rows start
    // with different values.
    std::iota(p.pixels.begin(), p.pixels.end(), uint8_t{0});
    return p;
}

// The 1.5 and the false differ from what a lesson gives back, so the round trip below can show
// that neither is stored.
lnet::ColumnReading reading(std::vector<lnet::ColumnReadingRow> rows, uint32_t x = 12) {
    return lnet::ColumnReading{std::move(rows), x, 1.5f, false};
}

class LessonFiles : public ::testing::Test {
protected:
    test::TempHome home;
    // Must stay below home: members are built in order, and the folder's path is worked out from
    // the temporary home.
    fs::path dir = local_lessons_dir();

    std::string names() {
        std::string out;
        // The space after each name lets the checks match whole names at the start and end of the
        // text.
        for (const auto& p : list_lessons(dir)) out += p.filename().string() + " ";
        return out;
    }
};

TEST_F(LessonFiles, ALessonKeepsItsRowsAndEightyBelowTheLast) {
    EXPECT_EQ(dir, home.data() / "local lessons");
    // Kinds are stored one higher, as channels: kind 4 becomes 5 and kind 1 becomes 2. The height
    // is the last row's y plus 80, here 23 + 80 = 103, but never more than the picture has, so a
    // height of 60 stays 60. Without rows it is 80 under the same cap.
    const auto two = reading({{8, 4}, {23, 1}});
    EXPECT_EQ(lesson_header(counting(34, 400), two), R"({"h":103,"rows":[[8,5],[23,2]],"w":34,"x":12})");
    EXPECT_EQ(lesson_header(counting(34, 60), two), R"({"h":60,"rows":[[8,5],[23,2]],"w":34,"x":12})");
    EXPECT_EQ(lesson_header(counting(34, 400), reading({})), R"({"h":80,"rows":[],"w":34,"x":12})");
    EXPECT_EQ(lesson_header(counting(5, 40), reading({})), R"({"h":40,"rows":[],"w":5,"x":12})");
    // The row of kind 7 is left out of the header, though it still lay in the reading.
    EXPECT_EQ(lesson_header(counting(34, 400), reading({{8, 4}, {15, 7}, {23, 1}})),
              R"({"h":103,"rows":[[8,5],[23,2]],"w":34,"x":12})")
        << "a row without a mark has no channel";

    // The time is in seconds and the stamp in whole milliseconds, rounded: 1700000000.0006 gives
    // 1700000000001, where cutting off would end in 000.
    save_lesson(dir, "fix", counting(34, 400), reading({{8, 4}, {15, 7}, {23, 1}}), 1700000000.0006);
    const fs::path file = dir / "fix-1700000000001.lesson";
    ASSERT_TRUE(fs::exists(file)) << names();
    EXPECT_TRUE(core::is_sealed_file(test::read_file(file)));
    EXPECT_EQ(test::mode_of(dir), 0700);
    const std::string plain = core::read_sealed_file_strict(file).value();
    const std::string header = R"({"h":103,"rows":[[8,5],[23,2]],"w":34,"x":12})";
    // The header, one newline and 34 * 103 * 3 = 10506 bytes of pixels, with nothing after them.
    ASSERT_EQ(plain.size(), header.size() + 1 + 34 * 103 * 3);
    EXPECT_EQ(plain.substr(0, header.size() + 1), header + "\n");

    const auto back = read_lesson(file);
    ASSERT_TRUE(back);
    const Picture whole = counting(34, 400);
    EXPECT_EQ(back->first, (Picture{{whole.pixels.begin(), whole.pixels.begin() + 34 * 103 * 3}, 34, 103}));
    EXPECT_EQ(back->second, (lnet::ColumnReading{{{8, 4}, {23, 1}}, 12, 0, true}))
        << "one row shorter, no strength, anchored";
}

TEST_F(LessonFiles, OnlyAWellFormedLessonReadsBack) {
    // Exactly the bytes of a picture 2 wide and 3 high with 3 bytes per pixel, 18 in all; the
    // cases below take one away or add one.
    const std::string pixels(2 * 3 * 3, 'p');
    struct Case {
        std::string header, pixels;
        bool reads;
    };
    // The sizes must be whole numbers that aren't negative, x must be present, and a row must be a
    // pair of numbers that fit. The pixel count must match exactly in both directions, and a
    // height of 0 is refused even with matching empty pixels.
    const Case cases[] = {
        {R"({"h":3,"rows":[[1,5],[2,9]],"w":2,"x":1})", pixels, true},
        {R"({"h":3,"rows":[],"w":2,"x":1})", pixels.substr(1), false},
        {R"({"h":3,"rows":[],"w":2,"x":1})", pixels + "p", false},
        {R"({"h":3,"rows":[],"w":2.0,"x":1})", pixels, false},
        {R"({"h":3,"rows":[],"w":-1,"x":1})", pixels, false},
        {R"({"h":3,"rows":[],"w":2})", pixels, false},
        {R"({"h":3,"rows":[[1]],"w":2,"x":1})", pixels, false},
        {R"({"h":3,"rows":[[1,2,3]],"w":2,"x":1})", pixels, false},
        {R"({"h":3,"rows":[[4294967296,2]],"w":2,"x":1})", pixels, false},
        {R"({"h":3,"rows":[[1,-2]],"w":2,"x":1})", pixels, false},
        {R"({"h":3,"rows":{},"w":2,"x":1})", pixels, false},
        {R"({"h":0,"rows":[],"w":2,"x":1})", "", false},
        {R"([3,[],2,1])", pixels, false},
        // Sizes that multiply past 64 bits claim far more than the bytes hold.
        {R"({"h":4294967295,"rows":[],"w":4294967295,"x":1})", pixels, false},
        {R"({"h":4294967299,"rows":[],"w":4294967298,"x":1})", std::string(2 * 3 * 3, 'q'), true},
    };
    for (const Case& c : cases) {
        const auto got = parse_lesson(c.header + "\n" + c.pixels);
        EXPECT_EQ(got.has_value(), c.reads) << c.header;
        // Picks out the first case, the only one with height 3 that reads. The last case also
        // reads but has no rows to compare.
        if (got && c.header.starts_with(R"({"h":3)")) {
            EXPECT_EQ(got->second.rows, (std::vector<lnet::ColumnReadingRow>{{1, 4}, {2, 7}})) << "channel 9 is kind 7";
        }
    }
    EXPECT_FALSE(parse_lesson(R"({"h":1,"rows":[],"w":1,"x":1})")) << "no newline";
    // 4294967298 is 2^32 + 2, so the width becomes 2 and the 18 bytes fit.
    EXPECT_EQ(parse_lesson(R"({"h":3,"rows":[],"w":4294967298,"x":7})" "\n" + pixels)->first.width, 2u)
        << "the low 32 bits";

    fs::create_directories(dir);
    test::write_file(dir / "fix-5.lesson", R"({"h":3,"rows":[],"w":2,"x":1})" "\n" + pixels);
    EXPECT_FALSE(read_lesson(dir / "fix-5.lesson")) << "a file that isn't sealed";
    EXPECT_FALSE(read_lesson(dir / "fix-6.lesson")) << "no file";
}

TEST_F(LessonFiles, ListedByTheirStampWithSixtyKeptOfEachKind) {
    fs::create_directories(dir);
    // Stamps are compared as numbers, not as text: 3, +9, 0012 and 17 come in that order whatever
    // the kind. A name that isn't a lesson is left out of the list.
    for (std::string_view name : {"fix-17.lesson", "hostile-3.lesson", "calm-x.lesson", "notes.txt", "fix-+9.lesson",
                                  "calm-18446744073709551616.lesson", "fix-0012.lesson"})
        test::write_file(dir / name, "");
    const std::string listed = names();
    // The two without a stamp (one past 64 bits) come first, in the folder's own order.
    EXPECT_TRUE(listed.starts_with("calm-x.lesson calm-18446744073709551616.lesson ") ||
                listed.starts_with("calm-18446744073709551616.lesson calm-x.lesson "))
        << listed;
    EXPECT_TRUE(listed.ends_with(" hostile-3.lesson fix-+9.lesson fix-0012.lesson fix-17.lesson ")) << listed;
    EXPECT_EQ(lessons_of_kind(list_lessons(dir), "fix").size(), 3u);
    // The kind must match in full; "fi" doesn't pick up the "fix" files.
    EXPECT_EQ(lessons_of_kind(list_lessons(dir), "fi").size(), 0u);
    // Empties the folder, since the hand-made names would count towards the limits checked next.
    for (const auto& p : list_lessons(dir)) fs::remove(p);

    const Picture p = counting(4, 4);
    // Fills the kind exactly to its limit of 60 with the stamps 1000 to 1059, so nothing is
    // removed yet.
    for (int i = 0; i < 60; ++i) save_lesson_at(dir, "calm", p, reading({}), 1000 + i);
    save_lesson_at(dir, "fix", p, reading({}), 5);
    save_lesson_at(dir, "hostile", p, reading({}), 6);
    EXPECT_EQ(list_lessons(dir).size(), 62u);
    // The 61st calm lesson pushes out stamp 1000. The fix and hostile lessons have far lower
    // stamps, so their survival shows that the limit is applied per kind and not over the whole
    // folder.
    save_lesson_at(dir, "calm", p, reading({}), 2000);
    const auto calm = lessons_of_kind(list_lessons(dir), "calm");
    ASSERT_EQ(calm.size(), 60u);
    EXPECT_EQ(calm.front().filename(), "calm-1001.lesson") << "the oldest calm lesson went";
    EXPECT_EQ(calm.back().filename(), "calm-2000.lesson");
    EXPECT_TRUE(fs::exists(dir / "fix-5.lesson"));
    EXPECT_TRUE(fs::exists(dir / "hostile-6.lesson"));
}

TEST_F(LessonFiles, SamplesLeaveOutWhatCantBeRead) {
    const auto bytes = lnet::builtin_model_bytes(lnet::kBuiltinLocalModel);
    const lnet::LocalNet model = lnet::parse_local_model(bytes).value();
    save_lesson_at(dir, "fix", counting(40, 100), reading({{20, 4}}, 10), 1);
    fs::create_directories(dir);
    // Right name, but not sealed. It lies between two good lessons, so the samples must skip it
    // and carry on to the next.
    test::write_file(dir / "fix-2.lesson", "plain");
    save_lesson_at(dir, "calm", counting(40, 100), reading({{20, 1}, {35, 1}}, 10), 3);
    const auto samples = lesson_samples(list_lessons(dir), model);
    ASSERT_EQ(samples.size(), 2u);
    // Samples keep the order of the list, stamp 1 before stamp 3, and give back the kinds, not the
    // channels stored in the file.
    EXPECT_EQ(samples[0].row_kinds, (std::vector<uint8_t>{4}));
    EXPECT_EQ(samples[1].row_kinds, (std::vector<uint8_t>{1, 1}));
}

}  // namespace
}  // namespace vantrel::app
