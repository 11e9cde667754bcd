/*
 * Feeds series of paired readings, one from today's reader and one from the network, to the
 * tracker that turns passing disagreements into lessons. An agreement is remembered, moments that
 * differ are held back, and a later agreement that still fits releases them, labelled with its
 * reading. If too much time has passed or the list has changed, they are dropped. Each test
 * describes its series as offers with made-up times and runs them through one tracker.
 */
#include "app/localmodel/lesson_moments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace lnet = domain::localnet;
using Kinds = std::vector<uint8_t>;

// Rows 15 pixels apart from y 8, with an offset for the second row on.
lnet::ColumnReading read_as(const Kinds& kinds, uint32_t shift = 0) {
    lnet::ColumnReading r;
    r.mark_x = 12;
    // Rows lie at 8, 23, 38 and so on. A shift of 4 puts the second at 27 while the first stays,
    // so only part of the list moves.
    for (size_t i = 0; i < kinds.size(); ++i)
        r.rows.push_back({static_cast<uint32_t>(8 + 15 * i + (i > 0 ? shift : 0)), kinds[i]});
    return r;
}

// The tag fills the pixels, so the first byte of a released picture tells which offer it came
// from.
Picture marked(uint8_t tag, uint32_t height = 100) { return Picture{std::vector<uint8_t>(34 * height * 3, tag), 34, height}; }

// One offer: what today's reader and the network read, when, and the picture's height.
struct Offer {
    double at;
    std::optional<Kinds> today;
    std::optional<Kinds> network;
    uint32_t shift = 0;
    uint32_t height = 100;
};

// The items the last offer gave, as "tag:wrong" per item, and the tracker's state after it.
std::string run(const std::vector<Offer>& offers, LessonTracker& tracker) {
    // Cleared on every offer, so items released earlier than the last offer don't show in the
    // result.
    std::string last;
    for (size_t i = 0; i < offers.size(); ++i) {
        const Offer& o = offers[i];
        const auto network = o.network ? std::optional(read_as(*o.network, o.shift)) : std::nullopt;
        const auto items = track_lesson_moments(tracker, o.at, 34, o.height, o.today, network,
                                                marked(static_cast<uint8_t>(i), o.height));
        last.clear();
        for (const LessonItem& item : items) {
            // Lessons come out only at an agreement, so the network's reading is present here and
            // is the one both readers gave.
            EXPECT_EQ(lnet::reading_labels(item.reading), *o.network) << "labelled with the new agreement";
            last += std::to_string(item.picture.pixels[0]) + (item.model_wrong ? ":wrong " : ":right ");
        }
    }
    return last;
}

TEST(LessonMoments, ADifferenceBetweenTwoAgreementsBecomesLessons) {
    const Kinds agreed{4, 1}, missed{1, 1};
    struct Case {
        std::string what;
        std::vector<Offer> offers;
        std::string items;
    };
    // In the first case offer 0 sets the agreement, offers 1 and 2 are held, and offer 3 agrees
    // again and releases both. Its second row has moved by 4 pixels, which is still accepted; a
    // later case moves it by 5 and gets nothing. At most three moments are held, and the earliest
    // are the ones kept.
    const Case cases[] = {
        {"the network wrong twice",
         {{0, agreed, agreed}, {1, agreed, missed}, {2, agreed, missed}, {3, agreed, agreed, 4}},
         "1:wrong 2:wrong "},
        {"today's reader wrong: moments kept, the network was right",
         {{0, agreed, agreed}, {1, missed, agreed}, {2, missed, agreed}, {3, agreed, agreed}},
         "1:right 2:right "},
        {"a fourth moment isn't kept",
         {{0, agreed, agreed}, {1, agreed, missed}, {2, agreed, missed}, {3, agreed, missed}, {4, agreed, missed},
          {5, agreed, agreed}},
         "1:wrong 2:wrong 3:wrong "},
        {"the network can't read for a moment", {{0, agreed, agreed}, {1, agreed, std::nullopt}, {2, agreed, agreed}},
         "1:wrong "},
        {"a third row shows up: someone arrived",
         {{0, agreed, agreed}, {1, agreed, missed}, {2, Kinds{4, 1, 1}, missed}, {3, agreed, agreed}},
         ""},
        {"both readers see more hostiles",
         {{0, Kinds{1, 1}, Kinds{1, 1}}, {1, Kinds{4, 1}, Kinds{5, 1}}, {2, Kinds{1, 1}, Kinds{1, 1}}},
         ""},
        {"the agreement ends more than 10 s after the last one",
         {{0, agreed, agreed}, {4, agreed, missed}, {10.5, agreed, agreed}},
         ""},
        {"the difference starts more than 10 s after it",
         {{0, agreed, agreed}, {10.5, agreed, missed}, {11, agreed, agreed}},
         ""},
        {"the rows moved by more than 4 pixels", {{0, agreed, agreed}, {1, agreed, missed}, {2, agreed, agreed, 5}}, ""},
        {"the picture's size changed",
         {{0, agreed, agreed}, {1, agreed, missed}, {2, agreed, agreed, 0, 120}},
         ""},
        {"an empty agreement isn't one", {{0, Kinds{}, Kinds{}}, {1, agreed, missed}, {2, agreed, agreed}}, ""},
    };
    for (const Case& c : cases) {
        // A new tracker per case, since an agreement left over from the case before would change
        // the outcome.
        LessonTracker tracker;
        EXPECT_EQ(run(c.offers, tracker), c.items) << c.what;
        // The series end with an agreement, which empties the held moments whether they were
        // released or dropped.
        EXPECT_TRUE(tracker.pending.empty()) << c.what;
    }
}

TEST(LessonMoments, TheTrackerKeepsOrForgetsTheAgreement) {
    LessonTracker t;
    const Kinds agreed{4, 1};
    run({{0, agreed, agreed}, {1, agreed, Kinds{1, 1}}}, t);
    ASSERT_TRUE(t.agreed);
    // A differing offer doesn't renew the agreement: its time stays 0 although the last offer came
    // at 1, and the 10 second limit counts from there.
    EXPECT_EQ(t.agreed->at, 0);
    EXPECT_EQ(t.pending.size(), 1u);
    EXPECT_TRUE(t.pending[0].model_wrong);

    // At 12 the agreement from 0 is too old, so the held moment goes and this new difference isn't
    // held either.
    run({{12, agreed, Kinds{1, 1}}}, t);
    EXPECT_TRUE(t.pending.empty()) << "no recent agreement: the moments go";
    EXPECT_TRUE(t.agreed) << "the agreement stays, only no longer recent";

    // The agreement at 13 makes it recent again. At 14 today's reader sees three rows instead of
    // two, which is a change in the list and not a misread mark, so the agreement itself is
    // forgotten.
    run({{13, agreed, agreed}, {14, Kinds{4, 1, 1}, Kinds{1, 1}}}, t);
    EXPECT_FALSE(t.agreed) << "the list changed";
}

}  // namespace
}  // namespace vantrel::app
