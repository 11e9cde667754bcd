/*
 * Checks that pilot summaries are read on parallel worker threads and that one failing pilot
 * doesn't spoil the rest. The fixture tests go through the fake ESI: a Rendezvous proves that the
 * reads overlap, and request trackers show which page the replies count for. The SummaryFanOut
 * tests put lambdas in place of the read, and in one case the thread start, so that they can throw
 * or refuse a thread at a chosen point. Results are matched to ids by position.
 */
#include "app/character/parallel_summaries.hpp"

#include "tests/app/character/summary_fixture.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kNotStored = 12345;

// Holds every request until `expected` of them wait at once: the reads must be
// in flight together for any of them to be answered.
class Rendezvous {
public:
    explicit Rendezvous(size_t expected) : expected_(expected) {}
    bool arrive() {
        std::unique_lock lock(mu_);
        if (++arrived_ >= expected_) cv_.notify_all();
        // Waiting releases the mutex, which lets the others in. If the reads ran one by one, the
        // first would wait alone, give up after 20 seconds and return false instead of hanging the
        // test.
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= expected_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    size_t arrived_ = 0;
    const size_t expected_;
};

class ParallelSummariesTest : public SummaryFixture {};

TEST_F(ParallelSummariesTest, EveryPilotIsReadAtOnceUnderThePagesTrackerAndComesBackInIdOrder) {
    add_pilot(kAna, "Ana Pilot");
    add_pilot(kBea, "Bea Pilot");
    add_pilot(kCid, "Cid Pilot");
    save_pilots();
    auto meet = std::make_shared<Rendezvous>(3);
    for (int64_t id : {kAna, kBea, kCid}) {
        test::PilotReplies p = test::full_pilot(id, page.now());
        test::serve_pilot(esi, p);
        const FakeReply identity = p.routes.at("");
        // Set after serve_pilot() so that this handler answers the identity route. It holds `meet`
        // and the reply by value because it outlives the loop pass that made it.
        esi.on("GET", fmt::format("/characters/{}", id), [meet, identity](const test::FakeRequest&) {
            return meet->arrive() ? identity : test::esi_error(500, "the reads came one after the other");
        });
    }

    auto page_tracker = std::make_shared<core::RequestTracker>();
    const core::TrackContext tracker{{page_tracker, core::TrackMode::AllowStale}};
    // The unknown id must keep its own slot with a failure in it, and the others must come back at
    // the positions they were asked in.
    const std::vector<int64_t> ids = {kCid, kNotStored, kAna, kBea};
    const std::vector<SummaryResult> got = summaries_in_parallel(ids, tracker);

    ASSERT_EQ(got.size(), 4u);
    const char* names[] = {"Cid Pilot", nullptr, "Ana Pilot", "Bea Pilot"};
    for (size_t i = 0; i < got.size(); ++i) {
        if (!names[i]) {
            ASSERT_FALSE(got[i]) << ids[i];
            EXPECT_EQ(got[i].error().text, "That pilot is not logged in on this machine.");
            continue;
        }
        ASSERT_TRUE(got[i]) << ids[i] << ": " << got[i].error().text;
        EXPECT_EQ(got[i]->name, names[i]);
        EXPECT_TRUE(got[i]->errors.empty()) << got[i]->errors.front();
    }
    // Worker threads write to `seen`, so it is read under the tracker's own lock.
    std::lock_guard lock(page_tracker->lock);
    EXPECT_GE(page_tracker->seen.size(), 3 * test::kSummaryRoutes.size()) << "the workers' replies count for the page";
    EXPECT_EQ(core::track_current(), std::nullopt) << "the caller's own slot is left alone";
}

TEST_F(ParallelSummariesTest, TheTrackedReadPutsTheThreadsOwnTrackerBack) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    test::serve_pilot(esi, test::full_pilot(kAna, page.now()));
    auto own = std::make_shared<core::RequestTracker>();
    auto pages = std::make_shared<core::RequestTracker>();
    // The thread's own tracker demands fresh data while the page's allows stale, so both the
    // pointer and the mode show whether the right one was put back.
    core::TrackScope mine(core::TrackContext{{own, core::TrackMode::DemandFresh}});

    ASSERT_TRUE(tracked_character_summary(core::TrackContext{{pages, core::TrackMode::AllowStale}}, kAna));
    ASSERT_TRUE(core::track_current());
    EXPECT_EQ(core::track_current()->first, own);
    EXPECT_EQ(core::track_mode(), core::TrackMode::DemandFresh);
    EXPECT_TRUE(own->seen.empty()) << "the replies went to the page's tracker";
    EXPECT_FALSE(pages->seen.empty());
    const size_t reads = summary_reads(kAna);

    // No tracker handed over: the read runs untracked, so the fresh cache entry serves.
    ASSERT_TRUE(tracked_character_summary(std::nullopt, kAna));
    // Had the thread's own DemandFresh tracker still applied, this call would have read again and
    // raised the count.
    EXPECT_EQ(summary_reads(kAna), reads);
    EXPECT_EQ(core::track_current()->first, own);
}

CharacterSummary named(std::string name) {
    CharacterSummary s;
    s.name = std::move(name);
    return s;
}

// What each id's slot holds: a summary's name, or the failure text.
std::vector<std::string> shown(const std::vector<SummaryResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r ? r->name : "failed: " + r.error().text);
    return out;
}

TEST(SummaryFanOut, AWorkerThatThrowsCostsOnlyItsOwnPilot) {
    SummaryFanOut parts;
    // Id 3 throws an int, which a handler for std::exception alone would miss, and an exception
    // that leaves a thread's function ends the program. Both throws become the general text, while
    // the failure returned for id 4 keeps its own.
    parts.read = [](const core::TrackContext&, int64_t id) -> SummaryResult {
        if (id == 2) throw std::runtime_error("boom");
        if (id == 3) throw 42;
        if (id == 4) return fail("EVE's servers can't be reached");
        return named(fmt::format("pilot {}", id));
    };
    EXPECT_EQ(shown(summaries_in_parallel_using({1, 2, 3, 4, 5}, std::nullopt, parts)),
              (std::vector<std::string>{"pilot 1", "failed: Loading this pilot failed.",
                                        "failed: Loading this pilot failed.", "failed: EVE's servers can't be reached",
                                        "pilot 5"}));
    EXPECT_TRUE(summaries_in_parallel_using({}, std::nullopt, parts).empty());
}

TEST(SummaryFanOut, ARefusedThreadFailsThePilotsLeftWithoutOneAfterTheStartedOnesEnd) {
    test::LogCapture log;
    struct Case {
        size_t allowed;   // threads the system starts before it refuses
        std::vector<std::string> want;
    };
    const std::string refused = "failed: Loading this pilot failed.";
    const Case cases[] = {
        {0, {refused, refused, refused}},
        {2, {"pilot 1", "pilot 2", refused}},
        {3, {"pilot 1", "pilot 2", "pilot 3"}},
    };
    for (const Case& c : cases) {
        // Workers count `finished` at the same time, so it is atomic; `started` is a plain number
        // and relies on threads being started one after another.
        std::atomic<size_t> finished{0};
        size_t started = 0;
        SummaryFanOut parts;
        parts.read = [&](const core::TrackContext&, int64_t id) -> SummaryResult {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));   // still running when the refusal comes
            ++finished;
            return named(fmt::format("pilot {}", id));
        };
        parts.start_thread = [&](std::function<void()> body) {
            // With 2 allowed, the first two calls start threads and the third throws the kind of
            // error std::thread gives when the system has none left.
            if (started == c.allowed)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        };
        EXPECT_EQ(shown(summaries_in_parallel_using({1, 2, 3}, std::nullopt, parts)), c.want) << c.allowed;
        // The lambdas refer to locals of this loop pass, so a worker still running after the
        // return would touch dead variables.
        EXPECT_EQ(finished.load(), c.allowed) << "every started worker has ended before the call returns";
    }
    size_t refusals = 0;
    for (const auto& line : log.lines())
        if (line.starts_with("ERROR vantrel::character: couldn't start a summary worker for ")) ++refusals;
    // Two of the three cases meet a refusal. With no thread allowed three pilots fail, but the
    // error isn't logged three times.
    EXPECT_EQ(refusals, 2u);
}

}  // namespace
}  // namespace vantrel::app
