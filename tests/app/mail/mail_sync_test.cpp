/*
 * Runs the code that moves mail between ESI and the cached mailboxes: refreshes, loads of older
 * pages, reading bodies ahead, and sending read flags and bulk changes. Tests prepare the fake
 * ESI, run one of these and compare the cache, the fake's mails and the request log. What a start
 * function begins runs on a worker thread, so join_workers() has to come before the final results
 * are read. A fake clock lets the one-minute limits be tested to the second. MailChangeTest adds
 * two refreshed pilots, for changes that touch more than one mailbox.
 */
#include "app/mail/mail_sync.hpp"

#include "base/shutdown.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/reply_memory.hpp"
#include "domain/mail/mail_text.hpp"
#include "tests/app/mail/mail_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>

#include <map>
#include <memory>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// Each call makes a fresh tracker, so no requests are carried over from an earlier pass. The mode
// matters to the tests: DemandFresh is followed by reading ahead, AllowStale is not.
core::TrackContext tracker(core::TrackMode mode) {
    return core::TrackContext{{std::make_shared<core::RequestTracker>(), mode}};
}

// The labels as ESI counts them from the read flags of `box`.
std::vector<MailLabel> counted_labels(const test::FakeMailbox& box) {
    std::vector<MailLabel> out;
    for (const auto& [id, name] : box.labels) {
        // A mail counts once under each label it has, so the counts of several labels can add up
        // to more than the unread mails.
        int64_t unread = 0;
        for (const auto& m : box.mails)
            unread += !m.is_read && std::find(m.labels.begin(), m.labels.end(), id) != m.labels.end();
        out.push_back({id, name, unread});
    }
    return out;
}

// Both ends are included: ids_from(1060, 1011) gives 50 ids, newest first like the cached headers.
std::vector<int64_t> ids_from(int64_t newest, int64_t oldest) {
    std::vector<int64_t> ids;
    for (int64_t id = newest; id >= oldest; --id) ids.push_back(id);
    return ids;
}

// The queries in the order they were asked. The first page has an empty query, and later ones name
// the last id already read.
std::vector<std::string> queries(const test::HttpFake& esi, const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : esi.requests_to("GET", path)) out.push_back(r.query);
    return out;
}

class MailSyncTest : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        save_ann_and_bob();
    }
    // Builds the expected text with the application's own functions, so the tests don't fix its
    // wording. The detail differs by request: failed GETs are expected with the bare error text,
    // failed PUTs with the whole JSON body.
    std::string failure_text(int status, const std::string& path, std::string_view detail) const {
        return core::esi_error_text(core::esi_failure_new(uint16_t(status), path, std::string(detail)));
    }
};

TEST_F(MailSyncTest, ARefreshFillsTheMailboxAndNamesEachIdOnce) {
    test::FakeMailbox sample = test::sample_mailbox(kAnn, 60);
    sample.mails.back().from = 95999999;   // the newest mail, from a sender ESI can't name
    mail.set_mailbox(kAnn, sample);
    sync_mail(pilot(kAnn));

    const PilotMailbox b = box(kAnn);
    // Ids 1001 to 1060 exist, and one page brings 1060 down to 1011.
    EXPECT_EQ(cached_ids(kAnn), ids_from(1060, 1011)) << "the newest 50, the elements without an id skipped";
    EXPECT_EQ(b.labels, counted_labels(sample));
    // Counted over all 60 mails: the total is ESI's for the whole mailbox and includes unread mail
    // below 1011 that isn't cached.
    int64_t unread = 0;
    for (const auto& m : sample.mails) unread += !m.is_read;
    EXPECT_EQ(b.unread_total, unread);
    EXPECT_EQ(b.lists, (std::vector<MailingList>{{test::kSampleList, "Fleet Ops"}}));
    EXPECT_EQ(b.error, std::nullopt);
    EXPECT_EQ(b.synced_at, env.clock.now());

    MailHeader newest;
    newest.character_id = kAnn, newest.mail_id = 1060, newest.from = 95999999, newest.subject = "Mail 1060";
    newest.timestamp = test::esi_time(1'700'000'000.0), newest.is_read = true, newest.labels = {1};
    newest.recipients = {{test::kSampleList, domain::RecipientKind::MailingList}};
    // Comparing the whole header also catches a field that was filled although ESI sent nothing
    // for it.
    EXPECT_EQ(*b.headers.find(kAnn, 1060), newest);
    EXPECT_EQ(b.headers.find(kAnn, 1014)->from, 0) << "a header without a sender";

    EXPECT_EQ(mail_sender_name(test::kFirstSender), "Sender 1");
    EXPECT_EQ(mail_sender_name(test::kSampleCorp), "Ann Holdings");
    EXPECT_EQ(mail_sender_name(test::kSampleAlliance), "Ann Alliance");
    EXPECT_EQ(mail_sender_name(test::kSampleList), "Fleet Ops");
    EXPECT_EQ(mail_sender_name(95999999), "Unknown sender");

    // Under a tracker every pass asks ESI again, but no name is asked twice.
    const size_t name_asks = esi.count("POST", "/universe/names");
    // The clock hasn't moved since the first pass, so without the tracker the one-minute limit
    // would have stopped this one.
    sync_mail_task(pilot(kAnn), tracker(core::TrackMode::AllowStale));
    EXPECT_EQ(esi.count("GET", route(kAnn)), 2u);
    EXPECT_EQ(esi.count("POST", "/universe/names"), name_asks);
    EXPECT_FALSE(core::track_current()) << "the thread's own context is back";
    EXPECT_EQ(esi.count("GET", item(kAnn, 1060)), 0u) << "no read-ahead for a page the user waits for";
}

TEST_F(MailSyncTest, WithoutATrackerAPilotIsRefreshedOnceAMinute) {
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 5));
    sync_mail(pilot(kAnn));
    // At 59 seconds the pass is skipped, at 60 it runs.
    env.clock.advance(59);
    sync_mail(pilot(kAnn));
    EXPECT_EQ(esi.count("GET", route(kAnn)), 1u);
    env.clock.advance(1);
    sync_mail(pilot(kAnn));
    EXPECT_EQ(esi.count("GET", route(kAnn)), 2u);
    // Asking for a refresh lifts the limit, so the third request comes with no time passed.
    request_mail_refresh(kAnn);
    sync_mail(pilot(kAnn));
    EXPECT_EQ(esi.count("GET", route(kAnn)), 3u);

    // Without the read permission a pass asks nothing and doesn't even create an empty mailbox.
    MailPilot cannot_read = pilot(kBob);
    cannot_read.can_read = false;
    sync_mail(cannot_read);
    EXPECT_EQ(esi.count("GET", route(kBob)), 0u);
    EXPECT_FALSE(has_box(kBob));
}

TEST_F(MailSyncTest, AFailedRefreshKeepsWhatIsCachedAndAFailedListOnlyEmptiesTheLists) {
    struct Case {
        const char* label;
        std::string suffix;
        int status;
        bool fails_the_pass;
    };
    // Headers and labels are needed for a pass to count, so either failing discards all of it. The
    // lists only supply names, so the pass goes on without them.
    const Case cases[] = {
        {"headers", "", 503, true},
        {"labels", "/labels", 403, true},
        {"lists", "/lists", 503, false},
    };
    for (const Case& c : cases) {
        reset_mail_store_for_tests();
        esi.clear_log();
        env.clear_log();
        test::FakeMailbox sample = test::sample_mailbox(kAnn, 60);
        mail.set_mailbox(kAnn, sample);
        sync_mail(pilot(kAnn));
        const PilotMailbox before = box(kAnn);

        // The new mail is a copy of 1060, which is read, so the label counts stay the same and
        // only the header shows whether the pass was taken in.
        sample.mails.push_back(sample.mails.back());
        sample.mails.back().mail_id = 1061;
        mail.set_mailbox(kAnn, sample);
        const std::string path = route(kAnn) + c.suffix;
        mail.fail("GET", path, test::esi_error(c.status, "boom"));
        // A full minute, or the limit would skip the pass and the failure would never be met.
        env.clock.advance(60);
        sync_mail(pilot(kAnn));
        mail.heal("GET", path);

        const PilotMailbox after = box(kAnn);
        // A failed pass is stamped too, so it isn't tried again before the minute is over.
        EXPECT_EQ(after.synced_at, env.clock.now()) << c.label;
        if (c.fails_the_pass) {
            const std::string text = failure_text(c.status, path, "boom");
            EXPECT_EQ(after.error, text) << c.label;
            // When only the labels fail, the page with 1061 did arrive, yet it must not show:
            // headers without matching counts would leave the mailbox half updated.
            EXPECT_EQ(after.headers.headers(), before.headers.headers()) << c.label;
            EXPECT_EQ(after.labels, before.labels) << c.label;
            EXPECT_EQ(after.lists, before.lists) << c.label;
            EXPECT_EQ(after.unread_total, before.unread_total) << c.label;
            EXPECT_EQ(env.log_lines(), std::vector<std::string>{"WARN vantrel::mail: mail: refresh 90000001 failed: " + text})
                << c.label;
        } else {
            EXPECT_EQ(after.error, std::nullopt) << c.label;
            EXPECT_NE(after.headers.find(kAnn, 1061), nullptr) << c.label;
            // The old lists are dropped rather than kept.
            EXPECT_TRUE(after.lists.empty()) << c.label;
            EXPECT_EQ(after.labels, before.labels) << c.label;
        }
    }
}

TEST_F(MailSyncTest, OnlyAShortNewestPageRemovesTheOlderCachedMail) {
    struct Case {
        const char* label;
        size_t mails;
        bool junk;
        bool older_kept;
    };
    // A page with fewer than 50 elements reaches the end of the mailbox, so cached mail it doesn't
    // list is gone from EVE. After a full page there may be more, and older mail must stay.
    // Fullness goes by the elements received: 49 + 3 = 52 counts as full, although only 49 became
    // headers.
    const Case cases[] = {
        {"a full page", 50, false, true},
        {"49 headers", 49, false, false},
        // A page of 52 elements of which 49 read is still a full page: the oldest wasn't reached.
        {"49 headers and 3 elements that don't read", 49, true, true},
    };
    for (const Case& c : cases) {
        reset_mail_store_for_tests();
        test::FakeMailbox sample = test::sample_mailbox(kAnn, c.mails);
        if (!c.junk) sample.junk.clear();
        mail.set_mailbox(kAnn, sample);
        // Mail 900 lies below the ids of the sample, which start at 1001, so the refresh itself
        // never lists it.
        MailHeader older;
        older.character_id = kAnn, older.mail_id = 900, older.timestamp = "2023-01-01T00:00:00Z";
        merge_older_page(kAnn, {older});
        sync_mail(pilot(kAnn));
        EXPECT_EQ(box(kAnn).headers.find(kAnn, 900) != nullptr, c.older_kept) << c.label;
        EXPECT_EQ(box(kAnn).headers.size(), c.mails + (c.older_kept ? 1 : 0)) << c.label;
    }
}

TEST_F(MailSyncTest, OlderMailLoadsToTheEndPageByPage) {
    struct Case {
        size_t mails;
        std::vector<std::string> queries;
    };
    // With 137 mails the pages run from 1137 to 1088, 1087 to 1038 and 1037 to 1001; the last has
    // only 37 and ends the load. Exactly 50 mails fill a page, so a second request is needed to
    // learn that nothing follows. An empty mailbox ends at once.
    const Case cases[] = {
        {137, {"", "last_mail_id=1088", "last_mail_id=1038"}},
        {50, {"", "last_mail_id=1001"}},
        {0, {""}},
    };
    for (const Case& c : cases) {
        reset_mail_store_for_tests();
        esi.clear_log();
        mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, c.mails));
        ASSERT_TRUE(start_older_mail_load(pilot(kAnn)));
        // The worker may already have finished here, so either state is right.
        EXPECT_TRUE(box(kAnn).older_busy || box(kAnn).older_done) << c.mails;
        join_workers();
        EXPECT_EQ(queries(esi, route(kAnn)), c.queries) << c.mails;
        const PilotMailbox b = box(kAnn);
        EXPECT_EQ(b.headers.size(), c.mails);
        EXPECT_TRUE(b.older_done) << c.mails;
        EXPECT_FALSE(b.older_busy) << c.mails;
        if (c.mails) {
            EXPECT_EQ(mail_sender_name(test::kFirstSender), "Sender 1");
        }

        ASSERT_TRUE(start_older_mail_load(pilot(kAnn)));   // done is final
        join_workers();
        EXPECT_EQ(queries(esi, route(kAnn)).size(), c.queries.size()) << c.mails;
    }
}

TEST_F(MailSyncTest, AReplyStartingAgainAtTheSameSmallestIdEndsTheLoad) {
    // The fake gives this full page to every request and ignores last_mail_id. Going by the page
    // size alone, the load would never end.
    json::array page;
    for (int64_t id = 1050; id > 1000; --id) page.push_back(json::object{{"mail_id", id}, {"subject", "again"}});
    esi.reply("GET", route(kAnn), FakeReply::json(200, json::serialize(page)));
    // Called directly, the load runs on this thread and needs no join.
    load_older_mail(kAnn);
    // The second page's smallest id is 1001 again, not below the one asked from, and that stops
    // the load.
    EXPECT_EQ(queries(esi, route(kAnn)), (std::vector<std::string>{"", "last_mail_id=1001"}));
    EXPECT_TRUE(box(kAnn).older_done);
    // Headers are kept by id, so the repeated page adds nothing.
    EXPECT_EQ(box(kAnn).headers.size(), 50u);
}

TEST_F(MailSyncTest, AFailedLoadWaitsAMinuteBeforeTheNext) {
    mail.fail("GET", route(kAnn), test::esi_error(503, "down"));
    ASSERT_TRUE(start_older_mail_load(pilot(kAnn)));
    join_workers();
    const PilotMailbox failed = box(kAnn);
    EXPECT_FALSE(failed.older_busy);
    EXPECT_FALSE(failed.older_done);
    EXPECT_EQ(failed.older_failed_at, env.clock.now());
    EXPECT_EQ(failed.error, failure_text(503, route(kAnn), "down"));
    // The number of requests is noted rather than assumed, so the test doesn't depend on whether a
    // failed request is repeated.
    const size_t asked = esi.count("GET", route(kAnn));

    env.clock.advance(59);
    // True here doesn't mean that a load runs: during the wait the call starts nothing and reports
    // no error.
    EXPECT_TRUE(start_older_mail_load(pilot(kAnn)));
    EXPECT_FALSE(box(kAnn).older_busy);
    join_workers();
    EXPECT_EQ(esi.count("GET", route(kAnn)), asked);

    // Now 60 seconds have passed. The 10 mails fit in one short page, so a single request
    // completes the load.
    env.clock.advance(1);
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 10));
    mail.heal("GET", route(kAnn));
    EXPECT_TRUE(start_older_mail_load(pilot(kAnn)));
    join_workers();
    EXPECT_EQ(esi.count("GET", route(kAnn)), asked + 1);
    EXPECT_TRUE(box(kAnn).older_done);
}

TEST_F(MailSyncTest, ALoaderThatCannotStartLeavesTheMailboxIdle) {
    request_shutdown();   // no thread starts once the program stops
    EXPECT_FALSE(start_older_mail_load(pilot(kAnn)));
    reset_shutdown_for_tests();
    // The busy flag must not stay set when no thread runs, because nothing would be left to clear
    // it.
    EXPECT_FALSE(box(kAnn).older_busy);

    MailPilot cannot_read = pilot(kBob);
    cannot_read.can_read = false;
    // A pilot who can't read mail isn't a failed start: the call returns true, does nothing and
    // leaves no mailbox behind.
    EXPECT_TRUE(start_older_mail_load(cannot_read));
    EXPECT_FALSE(has_box(kBob));
}

TEST_F(MailSyncTest, ABackgroundRefreshReadsBodiesAheadOnceAndPaced) {
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 60));
    // Reading ahead follows the refresh on a worker of its own, hence the join before the bodies
    // are counted.
    sync_mail_task(pilot(kAnn), tracker(core::TrackMode::DemandFresh));
    join_workers();
    size_t bodies = 0;
    for (int64_t id : ids_from(1060, 1011)) bodies += esi.count("GET", item(kAnn, id));
    EXPECT_EQ(bodies, 50u);
    // The pauses fall between requests: 50 bodies take 49 of them, 12.25 seconds on the fake
    // clock.
    EXPECT_EQ(env.clock.sleeps(), std::vector<double>(49, 0.25));
    // The oldest cached mail comes last, so its stored body shows that the run got to the end.
    EXPECT_TRUE(core::esi_has_stored_reply(*esi_client_for(kAnn), item(kAnn, 1011)));
    // Opening a mail then needs no request: its body is in the reply store.
    auto stored = core::esi_get_prefer_stored(*esi_client_for(kAnn), item(kAnn, 1055));
    ASSERT_TRUE(stored);
    EXPECT_EQ(domain::mail_body_to_text(stored->at("body").as_string()), test::kRichBodyText);

    // Every body is stored now: the next read-ahead asks nothing and doesn't wait.
    esi.clear_log();
    env.clock.clear_sleeps();
    // An hour makes the next refresh due, and shows that bodies stored that long ago still aren't
    // asked for again.
    env.clock.advance(3600);
    sync_mail_task(pilot(kAnn), tracker(core::TrackMode::DemandFresh));
    join_workers();
    EXPECT_EQ(esi.count("GET", route(kAnn)), 1u);
    EXPECT_EQ(esi.requests().size(), 3u) << "the mail, its labels and lists, and no body";
    EXPECT_TRUE(env.clock.sleeps().empty());
    EXPECT_TRUE(begin_reading_ahead(kAnn)) << "the pilot left the read-ahead set";
}

TEST_F(MailSyncTest, AFailingBodyEndsTheReadAhead) {
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 10));
    mail.fail("GET", item(kAnn, 1009), test::esi_error(404, "Mail not found"));
    // The ids are read in the order given. 1010 is stored, 1009 fails and 1008 is never asked, so
    // one error stops a run that might otherwise fail on mail after mail.
    read_ahead_mail(kAnn, {1010, 1009, 1008});
    EXPECT_EQ(esi.count("GET", item(kAnn, 1010)), 1u);
    EXPECT_EQ(esi.count("GET", item(kAnn, 1008)), 0u);
    EXPECT_EQ(env.log_lines(), std::vector<std::string>{"INFO vantrel::mail: mail: reading ahead stopped: " +
                                                        failure_text(404, item(kAnn, 1009), "Mail not found")});
}

TEST_F(MailSyncTest, AReadFlagEveRefusesShowsTheMailUnreadAgain) {
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 60));
    sync_mail(pilot(kAnn));
    const int64_t total = box(kAnn).unread_total;
    // The mails are shown as read before EVE is told, which takes two off the total at once.
    ASSERT_TRUE(mark_read_locally(kAnn, 1055, true));
    ASSERT_TRUE(mark_read_locally(kAnn, 1058, true));
    EXPECT_EQ(box(kAnn).unread_total, total - 2);
    mail.fail("PUT", item(kAnn, 1058), test::esi_error(403, "nope"));

    // Each flag is sent on its own. The refused one is undone in the cache and gives its 1 back,
    // so the total ends one below the start instead of two.
    ASSERT_TRUE(start_send_read_flags({{kAnn, 1055}, {kAnn, 1058}}));
    join_workers();
    EXPECT_TRUE(mail.mail(kAnn, 1055)->is_read);
    EXPECT_TRUE(box(kAnn).headers.find(kAnn, 1055)->is_read);
    EXPECT_FALSE(box(kAnn).headers.find(kAnn, 1058)->is_read);
    EXPECT_EQ(box(kAnn).unread_total, total - 1);
    EXPECT_EQ(env.log_lines(), std::vector<std::string>{"WARN vantrel::mail: mail: couldn't mark 1058 read for "
                                                        "90000001: " + failure_text(403, item(kAnn, 1058),
                                                                                     R"({"error":"nope"})")});
}

// A mail read here 5 seconds after the first refresh, ESI not told: whether
// the next refresh takes ESI's total (one more) or keeps the moved one turns
// on when ESI counted the labels it gets, not on where they came from.
TEST_F(MailSyncTest, EsisUnreadTotalReplacesTheMovedOneOnlyWhenCountedSince) {
    // age sets how old ESI's own copy is: the time of counting is the reply's date less the age.
    // Only a count made after the change at 5 seconds can include it.
    struct Case {
        const char* label;
        double lifetime, age;   // the labels' Expires and Last-Modified, from their Date
        double refresh_at;      // seconds after the first refresh
        bool fetched, esi_counts;
    };
    // Asked at 10 with an age of 20, the labels were counted at -10, before the change, and the
    // moved total stays. With an age of 3 they were counted at 7 and ESI's total is taken. The
    // first row asks nothing at 10, as the reply from 0 is good for 30 seconds. In the last row
    // the change lies in the future of the clock, so it no longer holds back ESI's total.
    const Case cases[] = {
        {"kept by the reply memory from before", 30, 0, 10, false, false},
        {"asked again once the kept copy expired", 30, 0, 31, true, true},
        {"never kept", 0, 0, 6, true, true},
        {"asked again, ESI's own copy made before", 1, 20, 10, true, false},
        {"asked again, ESI's own copy made since", 1, 3, 10, true, true},
        {"the clock set back past the change", 30, 0, -60, false, true},
    };
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 60));
    const std::string labels = route(kAnn) + "/labels";
    for (const Case& c : cases) {
        reset_mail_store_for_tests();
        // The reply memory is separate from the mail store. Left filled, it could answer with the
        // labels of the case before.
        core::reply_memory().clear();
        mail.cache(labels, c.lifetime, c.age);
        sync_mail(pilot(kAnn));
        const int64_t esi_total = box(kAnn).unread_total;
        env.clock.advance(5);
        ASSERT_TRUE(mark_read_locally(kAnn, 1058, true)) << c.label;
        // 5 seconds have already gone by, so they come off: a refresh_at of 10 moves the clock on
        // by 5, and -60 moves it back by 65.
        env.clock.set_now(env.clock.now() + c.refresh_at - 5);
        // Lifts the one-minute limit, which would skip a refresh this soon after the first.
        request_mail_refresh(kAnn);
        const size_t asked = esi.count("GET", labels);
        sync_mail(pilot(kAnn));
        EXPECT_EQ(esi.count("GET", labels) - asked, c.fetched ? 1u : 0u) << c.label;
        // The fake was never told about the read mail, so its total is still the first one, and
        // the moved total is one less.
        EXPECT_EQ(box(kAnn).unread_total, c.esi_counts ? esi_total : esi_total - 1) << c.label;
        // Whichever total is taken, the mail itself stays read.
        EXPECT_TRUE(box(kAnn).headers.find(kAnn, 1058)->is_read) << c.label;
    }
}

class MailChangeTest : public MailSyncTest {
protected:
    void SetUp() override {
        MailSyncTest::SetUp();
        mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 60));
        // The second pilot's ids run from 2001 to 2060, so the two mailboxes share none. Taking
        // out the custom label gives the tests a pilot for whom adding it fails.
        test::FakeMailbox bob = test::sample_mailbox(kBob, 60, 2001);
        std::erase_if(bob.labels, [](const auto& l) { return l.first == test::kCustomLabel; });
        mail.set_mailbox(kBob, bob);
        sync_mail(pilot(kAnn));
        sync_mail(pilot(kBob));
        // Both logs are emptied after the refreshes, so a test sees only what its change caused.
        env.clear_log();
        esi.clear_log();
    }
    // What the mail actions record before they start the worker.
    void run(std::vector<MailKey> items, MailChange change) {
        *lock_mail_change_job() = MailChangeJob{change, items.size()};
        // The job is in place before the worker starts, and its total is taken before the items
        // are moved away. If the start fails, the assertion leaves only this helper, not the test
        // that called it.
        ASSERT_TRUE(start_apply_mail_change(std::move(items), std::move(change)));
        join_workers();
    }
    // Copies the job while the lock is held, so the checks read one consistent state. A job must
    // have been set, or there is nothing to dereference.
    static MailChangeJob job() { return **lock_mail_change_job(); }
};

TEST_F(MailChangeTest, ABulkDeleteOfTwoPilotsCountsEveryItemAndRefreshesAll) {
    // The pilots are mixed on purpose, as each item has to go to the mailbox of its own pilot.
    run({{kAnn, 1060}, {kBob, 2060}, {kAnn, 1059}}, {MailChange::Delete{}});
    const MailChangeJob j = job();
    EXPECT_EQ(j.total, 3u);
    EXPECT_EQ(j.done, 3u);
    EXPECT_EQ(j.failed, 0u);
    EXPECT_FALSE(j.running);
    EXPECT_EQ(j.finished_at, env.clock.now());
    // 0 marks both mailboxes for a refresh, so that ESI's own state replaces what was changed
    // here.
    EXPECT_EQ(box(kAnn).synced_at, 0);
    EXPECT_EQ(box(kBob).synced_at, 0);
    EXPECT_EQ(mail.mail(kAnn, 1060), std::nullopt);
    EXPECT_EQ(mail.mail(kBob, 2060), std::nullopt);
    EXPECT_EQ(box(kAnn).headers.find(kAnn, 1059), nullptr);
    // 50 were cached and two of this pilot's mails are gone.
    EXPECT_EQ(box(kAnn).headers.size(), 48u);
    EXPECT_EQ(esi.count("DELETE", item(kAnn, 1059)), 1u);
}

TEST_F(MailChangeTest, SettingReadFlagsChangesEsiAndTheCache) {
    const int64_t ann_unread = box(kAnn).unread_total, bob_unread = box(kBob).unread_total;
    // 1060 and 2060 are read; 1058 is unread already, so it moves no count.
    run({{kAnn, 1060}, {kBob, 2060}, {kAnn, 1058}}, {MailChange::SetRead{false}});
    // Checked on both sides: the fake shows that the request arrived, the cache that the list
    // follows.
    EXPECT_FALSE(mail.mail(kAnn, 1060)->is_read);
    EXPECT_FALSE(box(kAnn).headers.find(kAnn, 1060)->is_read);
    EXPECT_FALSE(box(kBob).headers.find(kBob, 2060)->is_read);
    EXPECT_EQ(job().done, 3u);
    EXPECT_EQ(job().failed, 0u);
    EXPECT_EQ(box(kAnn).unread_total, ann_unread + 1) << "the count follows the list until ESI's own comes";
    EXPECT_EQ(box(kBob).unread_total, bob_unread + 1);

    // Both mails are unread now, so this takes off two: one added above less two leaves one below
    // the start.
    run({{kAnn, 1060}, {kAnn, 1058}}, {MailChange::SetRead{true}});
    EXPECT_TRUE(box(kAnn).headers.find(kAnn, 1058)->is_read);
    EXPECT_EQ(box(kAnn).unread_total, ann_unread - 1);

    // A refused PUT changes neither the mail nor the count.
    mail.fail("PUT", item(kBob, 2060), test::esi_error(404, "Mail not found"));
    // The cache is changed only after EVE accepts, so the count keeps the one added by the first
    // run.
    run({{kBob, 2060}}, {MailChange::SetRead{true}});
    EXPECT_FALSE(box(kBob).headers.find(kBob, 2060)->is_read);
    EXPECT_EQ(box(kBob).unread_total, bob_unread + 1);
}

TEST_F(MailChangeTest, AMissingLabelFailsItsItemAndTheChangeGoesOn) {
    // The pilot without the label comes first, so the second item shows that the run goes on after
    // a failure.
    run({{kBob, 2060}, {kAnn, 1060}}, {MailChange::AddLabel{"Ops"}});
    const MailChangeJob j = job();
    // done counts items dealt with, failed ones included, so a job with errors still reaches its
    // total.
    EXPECT_EQ(j.done, 2u);
    EXPECT_EQ(j.failed, 1u);
    EXPECT_EQ(j.last_error, "Bob Pilot has no label \"Ops\"");
    EXPECT_EQ(mail.mail(kAnn, 1060)->labels, (std::vector<int64_t>{1, test::kCustomLabel}));
    EXPECT_EQ(box(kAnn).headers.find(kAnn, 1060)->labels, (std::vector<int64_t>{1, test::kCustomLabel}));
    // The label is looked up before anything is sent, so no request is made for the failed item.
    EXPECT_EQ(esi.count("PUT", item(kBob, 2060)), 0u);
    EXPECT_EQ(env.log_lines(), std::vector<std::string>{
                                   "WARN vantrel::mail: mail: Labelling \"Ops\" 2060 failed: Bob Pilot has no label \"Ops\""});
}

TEST_F(MailChangeTest, ALabelOnAnUncachedMailKeepsItsOtherLabels) {
    mail.fail("GET", item(kAnn, 1003), test::esi_error(404, "Mail not found"));
    // 1005 (labels 1 and 8) and 1002 (already 16) are older than the newest 50;
    // 1056 is cached and carries 16 already; reading 1003 fails.
    run({{kAnn, 1005}, {kAnn, 1002}, {kAnn, 1056}, {kAnn, 1003}}, {MailChange::AddLabel{"Ops"}});
    // A PUT replaces the mail's whole label list, so an uncached mail has to be read first.
    // Sending 16 alone would take 1 and 8 away.
    EXPECT_EQ(mail.mail(kAnn, 1005)->labels, (std::vector<int64_t>{1, 8, test::kCustomLabel}));
    EXPECT_EQ(mail.mail(kAnn, 1002)->labels, (std::vector<int64_t>{1, test::kCustomLabel}));
    std::vector<std::string> puts;
    for (const auto& r : esi.requests())
        if (r.method == "PUT") puts.push_back(r.path + " " + r.body);
    // One PUT for four mails: 1002 and 1056 already have the label, and without the labels of 1003
    // nothing can be sent for it.
    EXPECT_EQ(puts, std::vector<std::string>{item(kAnn, 1005) + R"( {"labels":[1,8,16]})"});
    // The cached header already tells its labels, so this mail isn't read from ESI.
    EXPECT_EQ(esi.count("GET", item(kAnn, 1056)), 0u);
    const MailChangeJob j = job();
    EXPECT_EQ(j.done, 4u);
    EXPECT_EQ(j.failed, 1u);
    EXPECT_EQ(j.last_error, failure_text(404, item(kAnn, 1003), "Mail not found"));
}

TEST_F(MailChangeTest, AChangeThatCannotStartEndsItsJob) {
    *lock_mail_change_job() = MailChangeJob{{MailChange::Delete{}}, 1};
    request_shutdown();
    // No worker will ever finish this job, so the failed start has to end it. Otherwise it would
    // look as if it were running for good.
    EXPECT_FALSE(start_apply_mail_change({{kAnn, 1060}}, {MailChange::Delete{}}));
    // Undone before the checks, so that workers can start again in later tests.
    reset_shutdown_for_tests();
    EXPECT_FALSE(job().running);
    EXPECT_EQ(job().done, 0u);
}

}  // namespace
}  // namespace vantrel::app
