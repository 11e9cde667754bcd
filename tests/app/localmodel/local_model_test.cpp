// The new reader's worker with the network scripted (what it reads, what
// learning gives back) and both clocks standing still unless a test moves
// them; the model, exam and records are the real built-in and stored ones.
#include "app/localmodel/local_model.hpp"

#include "app/localmodel/lesson_files.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "base/shutdown.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

namespace lnet = domain::localnet;
using domain::localwatch::MarkKind;
using Kinds = std::vector<uint8_t>;

// Streaks and the spacing of lessons are kept per pilot, so a test starts a fresh run by switching
// to another id. kStart is the wall time every test opens at, in seconds since 1970.
constexpr uint64_t kAnn = 90000001, kBea = 90000002, kCyd = 90000003;
constexpr double kStart = 1'700'100'000;

// Rows sit 15 pixels apart from y = 8, so {4, 1} gives a row of kind 4 at y 8 and one of kind 1 at
// y 23. The position and strength are fixed, which leaves the kinds as what the tests compare.
lnet::ColumnReading read_as(const Kinds& kinds, uint32_t x = 12) {
    lnet::ColumnReading r;
    r.mark_x = x;
    r.strength = 2;
    for (size_t i = 0; i < kinds.size(); ++i) r.rows.push_back({static_cast<uint32_t>(8 + 15 * i), kinds[i]});
    return r;
}

// The cast keeps the number, so one Kinds list can stand for today's marks and for the network's
// reading, and equal lists mean that the two readers agree.
std::vector<MarkKind> marks(const Kinds& kinds) {
    std::vector<MarkKind> out;
    for (uint8_t k : kinds) out.push_back(static_cast<MarkKind>(k));
    return out;
}

class LocalModelTest : public ::testing::Test {
protected:
    // The setters hand back what was installed before; it is kept so that TearDown can restore it.
    // The installed functions capture this fixture, so they must not stay in place after it is
    // gone.
    void SetUp() override {
        previous_desk_ = set_watch_desk(WatchDesk{
            .wall_now = [this] { return wall.load(); },
            .mono_now = [this] { return mono.load(); },
        });
        // The first function reads a picture and the second one learns. Both answer from the
        // fixture's fields, so a test sets next, learning and keep_head beforehand and looks at
        // seen and learned_on afterwards.
        previous_network_ = set_local_model_network(LocalModelNetwork{
            [this](const lnet::LocalNet&, const Picture& p) {
                std::lock_guard lock(mutex);
                seen.emplace_back(p.width, p.height);
                return next;
            },
            [this](lnet::LocalNet&, std::span<const float> reference, std::span<const lnet::LessonSample> samples,
                   const lnet::ExamSet&) {
                std::lock_guard lock(mutex);
                learned_on.push_back(samples.size());
                lnet::LearnResult r = learning;
                // The kept head is a copy of the reference handed in, so a kept attempt can be
                // recognised by learned.head being equal to reference_head. With keep_head false
                // the result carries no head, which stands for an attempt that wasn't kept.
                if (keep_head) r.head = std::vector<float>(reference.begin(), reference.end());
                return r;
            },
        });
    }
    void TearDown() override {
        set_local_model_network(std::move(previous_network_));
        set_watch_desk(std::move(previous_desk_));
    }

    // An ASSERT can't be used in a function that returns a value, so a failed opening is recorded
    // with its error text and the test goes on with an empty model.
    LocalModel open() {
        auto opened = open_local_model();
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().text);
        return opened ? std::move(*opened) : LocalModel{};
    }
    // One offer of a 34 × 100 list: today's reader read `today`, the network reads `network`.
    void look(LocalModel& s, uint64_t pilot, std::optional<Kinds> today, std::optional<Kinds> network,
              double scale = 0.9) {
        {
            // The lock is held just for setting the answer. The scripted network takes the same
            // mutex inside local_model_look, so holding it across that call would deadlock.
            std::lock_guard lock(mutex);
            next = network ? std::optional(read_as(*network)) : std::nullopt;
        }
        LocalModelOffer o;
        o.pilot_id = pilot;
        o.picture = Picture{std::vector<uint8_t>(34 * 100 * 3, 90), 34, 100};
        o.scale = scale;
        // Marks left unset mean that today's reader couldn't read the list, which differs from an
        // empty list of marks.
        if (today) o.marks = marks(*today);
        local_model_look(s, o);
    }
    // Both clocks move together, because the worker uses the two of them: attempts at learning are
    // stamped with wall time, while last_save is on the monotonic clock.
    void advance(double seconds) {
        wall = wall + seconds;
        mono = mono + seconds;
    }
    std::vector<std::string> lessons(std::string_view kind) {
        std::vector<std::string> out;
        for (const auto& p : lessons_of_kind(list_lessons(local_lessons_dir()), kind)) out.push_back(p.filename());
        return out;
    }
    // Counts whatever is in the picture folder, so it holds for tests in which nothing else writes
    // there.
    size_t model_pictures() { return test::names_in(local_watch_dir()).size(); }

    test::TempHome home;
    test::LogCapture log;
    std::atomic<double> wall{kStart}, mono{500};
    std::mutex mutex;
    std::optional<lnet::ColumnReading> next;
    std::vector<std::pair<uint32_t, uint32_t>> seen;   // the sizes the network was shown
    std::vector<size_t> learned_on;                    // samples handed to each learning run
    lnet::LearnResult learning;
    bool keep_head = false;

private:
    WatchDesk previous_desk_;
    LocalModelNetwork previous_network_;
};

// Opening is tried with three stores: nothing saved, a head that fits the model, and a head that
// is one value short. The model's own head stays available as reference_head in each case,
// whichever head is in use.
TEST_F(LocalModelTest, OpensTheBuiltInModelWithFreshRecords) {
    LocalModel s = open();
    EXPECT_EQ(s.score, (Score{kStart}));
    EXPECT_EQ(s.learned.model.size(), 16u);
    EXPECT_EQ(s.learned.model.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(s.learned.head.empty());
    EXPECT_EQ(s.reference_head, lnet::local_net_head_parameters(s.model));
    EXPECT_FALSE(s.exam.labels.empty());
    EXPECT_EQ(s.lessons, local_lessons_dir());
    // The starting point for spacing the saves is the monotonic time at opening, not 0, so the
    // first save also has to wait.
    EXPECT_EQ(s.last_save, 500);
    EXPECT_FALSE(test::raw_setting(kLocalModelTrialKey)) << "nothing stored at opening";

    // A head learned for this model goes in; one it refuses is dropped.
    std::vector<float> head = s.reference_head;
    // One changed value is enough to tell the stored head from the reference, so finding it in the
    // opened model proves that it was put in.
    head[0] += 0.5f;
    store_local_model_records(Score{12, 3, 2}, Learned{s.learned.model, head, kStart - 10, 1, {}, 0});
    LocalModel again = open();
    EXPECT_EQ(again.score, (Score{12, 3, 2})) << "a stored since stays";
    EXPECT_EQ(lnet::local_net_head_parameters(again.model), head);
    EXPECT_EQ(again.reference_head, s.reference_head);
    EXPECT_EQ(again.learned.tried, kStart - 10);

    // The model name still matches here; the length alone makes the head unusable. Opening still
    // succeeds and falls back to the reference head.
    head.pop_back();
    store_local_model_records(Score{0, 3, 2}, Learned{s.learned.model, head, kStart - 10, 1, {}, 0});
    LocalModel refused = open();
    EXPECT_TRUE(refused.learned.head.empty());
    EXPECT_EQ(lnet::local_net_head_parameters(refused.model), s.reference_head);
    EXPECT_EQ(refused.score.since, kStart) << "since 0 starts now";
}

// The stored record names another model, so what was learned for that one can't be carried over.
// The list of improvements survives as history, while the head, the last attempt and the refused
// count are reset.
TEST_F(LocalModelTest, AnotherModelsHeadIsDroppedAndItsFixLessonsCountAgain) {
    const Picture p{std::vector<uint8_t>(34 * 100 * 3, 7), 34, 100};
    save_lesson_at(local_lessons_dir(), "fix", p, read_as({4, 1}), 1);
    save_lesson_at(local_lessons_dir(), "fix", p, read_as({4, 1}), 2);
    save_lesson_at(local_lessons_dir(), "calm", p, read_as({1, 1}), 3);
    const Learned other{"0123456789abcdef", {1, 2, 3}, kStart - 100, 0, {{kStart - 5000, 1, 2, 3}}, 4};
    store_local_model_records(Score{}, other);

    LocalModel s = open();
    EXPECT_NE(s.learned.model, other.model);
    // The stored count of fix lessons was 0; the 2 comes from counting the fix files in the
    // folder. The calm lesson isn't part of it.
    EXPECT_EQ(s.learned, (Learned{s.learned.model, {}, 0, 2, other.better, 0}));
    // Neither reader reads anything, so this offer adds no lesson of its own and the 3 samples are
    // the stored files. With tried at 0 the wait since the last attempt is long over.
    look(s, kAnn, std::nullopt, std::nullopt);
    EXPECT_EQ(learned_on, (std::vector<size_t>{3})) << "learning starts on the first offer, over every lesson";
    EXPECT_EQ(s.learned.tried, kStart);
    EXPECT_EQ(s.learned.fixes, 0u);
}

// A picture is resized by 0.9 / scale and rounded: at 0.88, 34 × 100 becomes 34.8 × 102.3 and so
// 35 × 102. Close to 0.9 it is left alone; 0.883 would otherwise give 35 × 102 as well. A scale of
// 0 or below gives nine times the size, as 0.1 would, instead of a division by zero.
TEST_F(LocalModelTest, TheNetworkSeesTheListAtNinetyPercent) {
    struct Case {
        double scale;
        std::pair<uint32_t, uint32_t> seen;
    };
    const Case cases[] = {{0.9, {34, 100}},  {0.883, {34, 100}}, {0.918, {34, 100}}, {0.88, {35, 102}},
                          {0.92, {33, 98}},  {1.8, {17, 50}},    {0, {306, 900}},    {-2, {306, 900}}};
    LocalModel s = open();
    for (const Case& c : cases) {
        seen.clear();
        look(s, kAnn, std::nullopt, std::nullopt, c.scale);
        // An ASSERT, because the next line indexes the first element.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.seen) << c.scale;
    }
    EXPECT_EQ(s.score.looks, 8u);
    EXPECT_EQ(s.score.same, 8u) << "neither reader read anything: the same";
    EXPECT_TRUE(list_lessons(local_lessons_dir()).empty());
}

// The run is counted in offers, not in seconds: Cyd's three offers below come at one and the same
// moment and still count. The counter goes up on the third offer and not again while the run goes
// on.
TEST_F(LocalModelTest, ADifferenceCountsOnceWhenItLastsThreeOffers) {
    LocalModel s = open();
    const Kinds blue{1, 1}, neutral{4, 1};
    for (int i = 1; i <= 4; ++i) {
        look(s, kAnn, blue, neutral);
        EXPECT_EQ(s.score.more, i >= 3 ? 1u : 0u) << "offer " << i;
        advance(1);
    }
    // take() also empties the capture, so the comparison at the end of the test sees just the
    // lines logged after this point.
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "INFO vantrel::local_model: local model: More: today [blue,blue], model [neutral,blue]"}));
    EXPECT_EQ(model_pictures(), 1u);
    EXPECT_EQ(s.streaks[kAnn].count, 4u);

    // One agreeing offer ends the run. Without it the next differences would prolong the run that
    // was already counted.
    look(s, kAnn, blue, blue);
    for (int i = 0; i < 3; ++i) {
        advance(1);
        look(s, kAnn, blue, neutral);
    }
    EXPECT_EQ(s.score.more, 2u) << "a new run after a Same counts again";

    // Another pilot's run of its own; one that ends before its third offer isn't counted.
    look(s, kBea, neutral, std::nullopt);
    look(s, kBea, neutral, std::nullopt);
    look(s, kBea, std::nullopt, blue);
    for (int i = 0; i < 3; ++i) look(s, kCyd, neutral, Kinds{5, 1});
    // The 14 looks are 4 + 1 + 3 for Ann, 3 for Bea and 3 for Cyd, and the one Same is Ann's
    // agreeing offer. The last value, the time one look takes, is 0 because the clock doesn't move
    // during a look.
    EXPECT_EQ(s.score, (Score{kStart, 14, 1, 1, 0, 2, 0, 0, 0})) << "Detail counted once, OnlyToday not at all";
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "INFO vantrel::local_model: local model: More: today [blue,blue], model [neutral,blue]",
                              "INFO vantrel::local_model: local model: Detail: today [neutral,blue], model [orange,blue]"}));
}

// A fix lesson needs agreement on both sides: the readers agree, the network strays for a moment
// while today's reader holds on, then they agree again on the same kinds. That return shows who
// was wrong, so the lessons are written on the closing offer.
TEST_F(LocalModelTest, TheNetworksShortMistakesBecomeFixLessons) {
    LocalModel s = open();
    s.learned.tried = kStart;   // no learning in the way
    const Kinds agreed{4, 1}, missed{1, 1};
    look(s, kAnn, agreed, agreed);
    for (int i = 0; i < 2; ++i) {
        advance(1);
        look(s, kAnn, agreed, missed);
    }
    advance(1);
    log.clear();
    look(s, kAnn, agreed, agreed);
    // Had tried stayed at 0, a fix lesson could have started learning at once, and an attempt sets
    // this count back to 0.
    EXPECT_EQ(s.learned.fixes, 2u);
    EXPECT_EQ(log.take(), (std::vector<std::string>(2, "INFO vantrel::local_model: local model: learned from a "
                                                       "mistake: neutral,blue")));
    // The stamp comes from the closing offer, 3 s after the start, and not from the offers that
    // were misread. Two lessons at one moment would share a file name, so the second takes the
    // next millisecond.
    const uint64_t stamp = lesson_stamp(kStart + 3);
    EXPECT_EQ(lessons("fix"), (std::vector<std::string>{fmt::format("fix-{}.lesson", stamp),
                                                        fmt::format("fix-{}.lesson", stamp + 1)}))
        << "each lesson of the offer its own millisecond";
    for (const auto& path : list_lessons(local_lessons_dir())) {
        const auto lesson = read_lesson(path);
        ASSERT_TRUE(lesson);
        // The label is what both readers agreed on, not what the network read from that picture.
        EXPECT_EQ(lnet::reading_labels(lesson->second), agreed);
    }

    // Today's reader was the one wrong: nothing to learn.
    for (const auto& t : {missed, missed}) {
        advance(1);
        look(s, kAnn, t, agreed);
    }
    advance(1);
    look(s, kAnn, agreed, agreed);
    EXPECT_EQ(s.learned.fixes, 2u);
    EXPECT_EQ(lessons("fix").size(), 2u);
}

// The third agreeing offer gives the first lesson. After that the same pilot has to wait more than
// 60 s if the kinds have changed and more than 900 s if they haven't. Calm and hostile lessons
// share that wait.
TEST_F(LocalModelTest, CalmAndHostileLessonsAreSpacedOut) {
    LocalModel s = open();
    // The clock moves after each offer, so offers are 1 s apart and a run ends 1 s after its last
    // one. The lesson of the third offer falls at 2 s, and the 57 offers that follow reach 59 s.
    const auto run = [&](uint64_t pilot, const Kinds& kinds, int offers) {
        for (int i = 0; i < offers; ++i) {
            look(s, pilot, kinds, kinds);
            advance(1);
        }
    };
    run(kAnn, {1, 1}, 2);
    EXPECT_TRUE(lessons("calm").empty()) << "two offers agree: not yet";
    run(kAnn, {1, 1}, 1);
    EXPECT_EQ(lessons("calm").size(), 1u) << "the third";
    run(kAnn, {1, 1}, 57);
    EXPECT_EQ(lessons("calm").size(), 1u) << "within 60 s";
    advance(2.5);   // 60.5 s after the lesson
    run(kAnn, {1, 1}, 1);
    EXPECT_EQ(lessons("calm").size(), 1u) << "kinds unchanged: 900 s";
    // One offer with the new kinds is enough: the three agreeing offers are about the readers
    // agreeing, not about the kinds staying the same.
    run(kAnn, {1, 6}, 1);
    EXPECT_EQ(lessons("hostile").size(), 1u) << "other kinds: 60 s";
    advance(899);
    run(kAnn, {1, 6}, 1);
    EXPECT_EQ(lessons("hostile").size(), 1u) << "exactly 900 s: still within";
    advance(1);
    run(kAnn, {1, 6}, 1);
    EXPECT_EQ(lessons("hostile").size(), 2u);
    // The last lesson was the hostile one 1 s earlier, and it holds back a calm one too, although
    // the last calm lesson is some 16 minutes old.
    run(kAnn, {1, 1}, 1);
    EXPECT_EQ(lessons("calm").size(), 1u) << "other kinds, but within 60 s";

    // These offers come within 10 s of Ann's last lesson and one still gives a lesson, so the wait
    // is kept for each pilot separately.
    run(kBea, {7, 1}, 4);
    run(kCyd, {0, 1}, 3);
    EXPECT_EQ(lessons("calm").size(), 2u) << "no standing alone is calm; a row without a mark gives none";
    // The sixty-first offer comes 61 s after Cyd's third one above, the first to be more than 60 s
    // away from it.
    run(kCyd, {0, 6}, 61);
    EXPECT_EQ(lessons("hostile").size(), 3u);
}

// An attempt depends on the number of new fix lessons and on the time since the last one: three
// are enough soon after, one is enough after a long time, and within 30 minutes no number is.
TEST_F(LocalModelTest, LearningWaitsForItsFixLessonsAndKeepsFiftyImprovements) {
    LocalModel s = open();
    s.learned.fixes = 2;
    s.learned.tried = kStart - 3600;
    look(s, kAnn, std::nullopt, std::nullopt);
    EXPECT_TRUE(learned_on.empty()) << "two fix lessons an hour after the last attempt";

    // Fills the list with 50 entries, from kStart - 50 to kStart - 1, so the next improvement has
    // to push one out.
    for (int i = 0; i < 50; ++i) s.learned.better.push_back({kStart - 50 + i, 1, 2, 3});
    keep_head = true;
    learning.before = {3, 6, 1, 0, 0};
    learning.after = {5, 6, 0, 0, 0};
    const Kinds agreed{4, 1};
    // Agreeing, straying and agreeing again yields one fix lesson, which brings the count from 2
    // to 3. It is also the one file in the folder, hence the single sample.
    look(s, kAnn, agreed, agreed);
    advance(1);
    look(s, kAnn, agreed, Kinds{1, 1});
    advance(1);
    log.clear();
    look(s, kAnn, agreed, agreed);
    EXPECT_EQ(learned_on, (std::vector<size_t>{1})) << "the third fix lesson starts it on the same offer";
    EXPECT_EQ(s.learned.tried, kStart + 2);
    EXPECT_EQ(s.learned.fixes, 0u);
    EXPECT_EQ(s.learned.head, s.reference_head);
    ASSERT_EQ(s.learned.better.size(), 50u);
    EXPECT_EQ(s.learned.better.front().when, kStart - 49) << "the oldest went";
    // An entry holds the time, the lessons right before, those right after and the number of
    // lessons: 3 to 5 of 6.
    EXPECT_EQ(s.learned.better.back(), (BetterEntry{kStart + 2, 3, 5, 6}));
    const auto lines = log.take();
    // The first line is the one about the mistake, written before learning starts. An ASSERT,
    // since the second line is indexed next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "INFO vantrel::local_model: local model: learning kept: Exam { right: 3, of: 6, missed: 1, "
                        "forgot: 0, forgot_hostile: 0 } -> Exam { right: 5, of: 6, missed: 0, forgot: 0, "
                        "forgot_hostile: 0 }, 0.0 s");
    // Just 2 s have passed since opening, so this save doesn't wait for the minute that otherwise
    // separates saves.
    EXPECT_EQ(load_learned(), s.learned) << "saved right after the attempt";

    // Not kept: refused only while some lesson was still read wrong.
    keep_head = false;
    struct Case {
        lnet::Exam before;
        uint32_t refused;
    };
    // With 6 of 6 right beforehand there was nothing to gain, so the attempt isn't counted as
    // refused; with 5 of 6 it is.
    for (const Case& c : {Case{{6, 6, 0, 0, 0}, 0}, Case{{5, 6, 0, 0, 0}, 1}}) {
        s.learned.refused = 0;
        s.learned.fixes = 1;
        s.learned.tried = 0;
        learning.before = c.before;
        look(s, kBea, std::nullopt, std::nullopt);
        EXPECT_EQ(s.learned.refused, c.refused) << c.before.right;
        EXPECT_EQ(s.learned.better.size(), 50u);
        EXPECT_EQ(s.learned.head, s.reference_head) << "the kept head stays";
    }
    EXPECT_EQ(learned_on.size(), 3u) << "one fix lesson and a day since the last try";

    s.learned.fixes = 9;
    // Exactly 1800 s is still too soon, even with nine fix lessons waiting.
    s.learned.tried = wall - 1800;
    look(s, kBea, std::nullopt, std::nullopt);
    EXPECT_EQ(learned_on.size(), 3u) << "at most once in 30 minutes";
}

// The clock starts at 500, so the offer at 560 is exactly 60 s after opening and saves nothing,
// while the one at 560.5 does. The saved score already includes the offer that caused the save,
// hence 3 looks.
TEST_F(LocalModelTest, RecordsAreSavedAMinuteApart) {
    LocalModel s = open();
    look(s, kAnn, std::nullopt, std::nullopt);
    advance(60);
    look(s, kAnn, std::nullopt, std::nullopt);
    EXPECT_FALSE(test::raw_setting(kLocalModelTrialKey)) << "60 s is not more than 60 s";
    advance(0.5);
    look(s, kAnn, std::nullopt, std::nullopt);
    EXPECT_EQ(stored_score(), s.score);
    EXPECT_EQ(stored_score()->looks, 3u);
    EXPECT_EQ(load_learned(), s.learned);
}

// The second argument stands in for a reading that is absent. An empty list is a reading without
// rows and gives an empty text instead.
TEST_F(LocalModelTest, MarkNamesJoinWithCommas) {
    EXPECT_EQ(mark_names_text(Kinds{0, 1, 2, 3, 4, 5, 6, 7}, "x"), "no standing,blue,green,fleet,neutral,orange,red,other");
    EXPECT_EQ(mark_names_text(Kinds{}, "x"), "");
    EXPECT_EQ(mark_names_text(std::nullopt, "can't read"), "can't read");
}

// Goes through the installed worker and its own thread, unlike the other tests, which call
// local_model_look directly. The scripted network reports the name and priority of the thread it
// runs on.
TEST_F(LocalModelTest, TheFirstOfferStartsTheLowPriorityThread) {
    std::atomic<bool> looked{false};
    std::string name;
    int nice = 0;
    set_local_model_network(LocalModelNetwork{[&](const lnet::LocalNet&, const Picture&) {
                                                  // Linux thread names have at most 15 characters and
                                                  // a closing zero, so 16 bytes hold any of them.
                                                  char buffer[16] = {};
                                                  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                                                  name = buffer;
                                                  // On Linux the nice value belongs to a single
                                                  // thread, so asking with the thread's own id gives
                                                  // the worker's value and not that of the test's main
                                                  // thread.
                                                  nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                                                  // Set last, so that a test that sees it true finds
                                                  // the name and priority already written.
                                                  looked = true;
                                                  return std::optional<lnet::ColumnReading>{};
                                              },
                                              {}});
    // The offers are state shared by the whole process, so they are cleared before this test and
    // again after it.
    reset_local_model_offers_for_tests();
    install_local_model();
    const std::vector<MarkKind> none;
    offer_to_local_model(kAnn, Picture{std::vector<uint8_t>(34 * 100 * 3), 34, 100}, 0.9, &none, 0, {});
    // Waits up to 4 s in steps of 20 ms and stops as soon as the network has been called.
    for (int i = 0; i < 200 && !looked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(looked);
    // The thread's function refers to local variables of this test, so the thread has to end
    // before they go out of scope. The check above is an EXPECT so that a failure still gets here.
    test::join_owned_threads_now();
    EXPECT_EQ(name, "local-model");
    EXPECT_EQ(nice, 19);
    reset_local_model_offers_for_tests();
}

}  // namespace
}  // namespace vantrel::app
