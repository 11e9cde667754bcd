/*
 * Checks the store of cached mailboxes: which pilots have mail access, how pages of headers merge
 * in and how local changes are laid over them. The mailboxes are shared state behind
 * lock_mailboxes(), one for each pilot. A local read mark, label change or delete is noted with
 * its time and applied to later pages until it expires, so a page with ESI's old state doesn't
 * undo what the user did. The tests fill the store directly and move a fake clock instead of
 * waiting.
 */
#include "app/mail/mail_store.hpp"

#include "app/access/access_actions.hpp"
#include "core/storage/config.hpp"
#include "tests/app/mail/mail_fixture.hpp"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vantrel::app {
namespace {

// The id gives the minute, so id 5 is dated 10:05 and a higher id is the newer mail as long as the
// ids stay below 60. By default the mail is unread and has label 1.
MailHeader header(int64_t pilot, int64_t id, bool read = false, std::vector<int64_t> labels = {1}) {
    MailHeader h;
    h.character_id = pilot;
    h.mail_id = id;
    h.timestamp = fmt::format("2024-05-01T10:{:02}:00Z", id % 60);
    h.is_read = read;
    h.labels = std::move(labels);
    return h;
}

// A mailbox of headers 1 to 5 (1 and 2 read), labels "Ops" (16) and "ops" (32)
// and an unread total of 3.
void fill_ann() {
    merge_older_page(kAnn, {header(kAnn, 1, true), header(kAnn, 2, true), header(kAnn, 3), header(kAnn, 4),
                            header(kAnn, 5, false, {1, 16})});
    // A page brings headers only, so the labels and the total are set by hand. The total is a
    // stored number and isn't counted from the headers.
    auto boxes = lock_mailboxes();
    PilotMailbox& b = (*boxes)[kAnn];
    b.labels = {{16, "Ops", 1}, {32, "ops", 0}};
    b.unread_total = 3;
}

using MailStoreTest = MailFixture;

// Pilots with the same name follow by id. Scopes must match exactly: the blank at the end costs
// pilot 3 the send permission, and the capitals cost pilot 5 the read permission. A pilot who must
// log in again has none of the three, whatever scopes are stored.
TEST_F(MailStoreTest, PilotsComeMainFirstThenByNameWithTheirMailScopes) {
    pilots.add(4, "Cid", kAllMailScopes);
    pilots.add(3, "Ann", {std::string(kReadMailScope), "esi-mail.send_mail.v1 "});
    pilots.add(2, "Bea", kAllMailScopes).main = true;
    pilots.add(1, "Ann", kAllMailScopes).needs_relogin = true;
    pilots.add(5, "Ann", {"ESI-MAIL.READ_MAIL.V1", std::string(kOrganizeMailScope)});
    pilots.save();
    EXPECT_EQ(mail_pilots(), (std::vector<MailPilot>{{"Bea", 2, true, true, true},
                                                    {"Ann", 1, false, false, false},
                                                    {"Ann", 3, true, false, false},
                                                    {"Ann", 5, false, false, true},
                                                    {"Cid", 4, true, true, true}}));
}

TEST_F(MailStoreTest, AnUnreadableCharactersFileGivesNoPilots) {
    std::filesystem::create_directories(core::config()->characters_file.parent_path());
    {
        // The inner block closes the stream, so the text is in the file before mail_pilots reads
        // it.
        std::ofstream f(core::config()->characters_file);
        f << "not json";
    }
    EXPECT_TRUE(mail_pilots().empty());
}

TEST_F(MailStoreTest, MarkingReadLocallyMovesTheUnreadTotalAndNotesTheChange) {
    struct Case {
        const char* label;
        int64_t pilot, mail;
        bool read;
        int64_t total_before;
        bool changed;
        int64_t total_after;
    };
    // The total moves by one only if the cached flag really changes, and it never drops below 0. A
    // mail or mailbox that isn't cached gives false and notes nothing.
    const Case cases[] = {
        {"unread to read", kAnn, 3, true, 3, true, 2},
        {"read to unread", kAnn, 1, false, 3, true, 4},
        {"already read", kAnn, 1, true, 3, false, 3},
        {"read with a total of 0 stays at 0", kAnn, 4, true, 0, true, 0},
        {"a mail not cached", kAnn, 99, true, 3, false, 3},
        {"a pilot without a mailbox", kBob, 3, true, 3, false, 3},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store, or a change noted by the case before would still
        // apply to its page.
        reset_mail_store_for_tests();
        fill_ann();
        (*lock_mailboxes())[kAnn].unread_total = c.total_before;
        EXPECT_EQ(mark_read_locally(c.pilot, c.mail, c.read), c.changed) << c.label;
        EXPECT_EQ(box(kAnn).unread_total, c.total_after) << c.label;
        // A noted change shows in the next page taken in, whatever ESI says.
        merge_older_page(kAnn, {header(kAnn, c.mail, !c.read)});
        const PilotMailbox ann = box(kAnn);   // the copy the header pointer points into
        const MailHeader* h = ann.headers.find(kAnn, c.mail);
        ASSERT_NE(h, nullptr) << c.label;
        // The page carried the opposite flag. For mail 3 marked read it said unread, and the noted
        // change wins; where nothing was noted, the page's own flag stands.
        EXPECT_EQ(h->is_read, c.changed ? c.read : !c.read) << c.label;
    }
}

TEST_F(MailStoreTest, PendingChangesOverlayEveryPageFor900Seconds) {
    fill_ann();
    ASSERT_TRUE(mark_read_locally(kAnn, 3, true));
    // Noting a delete and taking the mail out of the cache are separate steps. Without the note,
    // the next page that still lists mail 4 would bring it back.
    note_deleted(kAnn, 4);
    note_labels(kAnn, 5, {1, 32});
    remove_cached_mail(kAnn, 4);
    // ESI still lists the old state.
    const std::vector<MailHeader> esi_page = {header(kAnn, 3), header(kAnn, 4), header(kAnn, 5, false, {1, 16})};

    // One second before the limit all three notes still apply: 3 stays read, 4 stays away and 5
    // keeps its new labels.
    env.clock.advance(899);
    merge_older_page(kAnn, esi_page);
    EXPECT_EQ(cached_ids(kAnn), (std::vector<int64_t>{5, 3, 2, 1}));
    EXPECT_TRUE(box(kAnn).headers.find(kAnn, 3)->is_read);
    EXPECT_EQ(box(kAnn).headers.find(kAnn, 5)->labels, (std::vector<int64_t>{1, 32}));

    env.clock.advance(1);   // 900 seconds: the changes are dropped first, and ESI's copy shows
    merge_older_page(kAnn, esi_page);
    EXPECT_EQ(cached_ids(kAnn), (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_FALSE(box(kAnn).headers.find(kAnn, 3)->is_read);
    EXPECT_EQ(box(kAnn).headers.find(kAnn, 5)->labels, (std::vector<int64_t>{1, 16}));
}

TEST_F(MailStoreTest, LabelLookupsAndUnreadPairsReadOnlyWhatIsCached) {
    fill_ann();
    // The labels come back with the id so that a caller can add to the list the mail already has.
    MailLabelLookup ops = find_label_for_mail(kAnn, "Ops", 5);
    EXPECT_EQ(ops.label_id, 16);
    EXPECT_TRUE(ops.mail_cached);
    EXPECT_EQ(ops.labels, (std::vector<int64_t>{1, 16}));
    EXPECT_EQ(find_label_for_mail(kAnn, "ops", 5).label_id, 32);     // case counts
    EXPECT_EQ(find_label_for_mail(kAnn, "OPS", 5).label_id, std::nullopt);
    // mail_cached tells a mail that isn't cached from one without labels, as the list is empty for
    // both.
    MailLabelLookup uncached = find_label_for_mail(kAnn, "Ops", 99);
    EXPECT_FALSE(uncached.mail_cached);
    EXPECT_TRUE(uncached.labels.empty());
    EXPECT_EQ(find_label_for_mail(kBob, "Ops", 5).label_id, std::nullopt);

    // Only 4 and 3 are cached and unread. Mail 1 is read, kBob has no mailbox and 99 isn't cached.
    // The order given is kept, not sorted.
    const std::vector<MailKey> pairs = {{kAnn, 4}, {kAnn, 1}, {kBob, 3}, {kAnn, 99}, {kAnn, 3}};
    EXPECT_EQ(keep_unread_pairs(pairs), (std::vector<MailKey>{{kAnn, 4}, {kAnn, 3}}));
}

TEST_F(MailStoreTest, FinishingAnOlderLoadRecordsDoneOrTheFailure) {
    // A text records a failure with its time and leaves the load open for another try, while
    // nullopt marks it as done for good.
    finish_older_load(kAnn, "EVE's servers can't be reached");
    PilotMailbox failed = box(kAnn);
    EXPECT_FALSE(failed.older_done);
    EXPECT_EQ(failed.error, "EVE's servers can't be reached");
    EXPECT_EQ(failed.older_failed_at, env.clock.now());
    EXPECT_EQ(env.log_lines(), (std::vector<std::string>{
                                   "WARN vantrel::mail: mail: loading older mail for 90000001 failed: EVE's servers "
                                   "can't be reached"}));

    (*lock_mailboxes())[kAnn].older_busy = true;
    // Success clears the busy flag and the time of the failure.
    finish_older_load(kAnn, std::nullopt);
    PilotMailbox done = box(kAnn);
    EXPECT_TRUE(done.older_done);
    EXPECT_FALSE(done.older_busy);
    EXPECT_EQ(done.older_failed_at, 0);
    EXPECT_EQ(done.error, "EVE's servers can't be reached") << "kept until a refresh succeeds";
}

TEST_F(MailStoreTest, NamesAreAskedOnceSkippingListsLowIdsAndTheSkipSet) {
    MailHeader h = header(kAnn, 1);
    h.from = test::kFirstSender;
    h.recipients = {{kAnn, domain::RecipientKind::Character},
                    {test::kSampleList, domain::RecipientKind::MailingList},
                    {0, domain::RecipientKind::Character},
                    {-3, domain::RecipientKind::Corporation},
                    {test::kSampleCorp, domain::RecipientKind::Corporation},
                    {95999999, domain::RecipientKind::Character}};   // ESI knows no such pilot
    // The skip set holds back the corporation for this call only; the calls below pass an empty
    // set and do ask for it.
    resolve_mail_names(std::vector{h}, {test::kSampleCorp});

    // The ids are gathered from all requests, sorted and made unique, so the check doesn't depend
    // on how they are split into batches.
    std::vector<int64_t> asked;
    for (const auto& r : esi.requests_to("POST", "/universe/names")) {
        const boost::json::value batch = boost::json::parse(r.body);
        for (const auto& v : batch.as_array()) asked.push_back(v.as_int64());
    }
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (std::vector<int64_t>{kAnn, test::kFirstSender, 95999999}));
    EXPECT_EQ(mail_sender_name(test::kFirstSender), "Sender 1");
    EXPECT_EQ(mail_sender_name(kAnn), "Ann Pilot");
    EXPECT_EQ(mail_sender_name(95999999), "Unknown sender");
    EXPECT_EQ(mail_sender_name(test::kSampleCorp), "Unknown sender");

    // The count is taken here because the first call may need more than one request. The second
    // adds exactly one for the corporation, and the third adds none.
    const size_t asks = esi.count("POST", "/universe/names");
    resolve_mail_names(std::vector{h}, {});   // only the corporation is new
    EXPECT_EQ(esi.count("POST", "/universe/names"), asks + 1);
    EXPECT_EQ(mail_sender_name(test::kSampleCorp), "Ann Holdings");
    resolve_mail_names(std::vector{h}, {});
    EXPECT_EQ(esi.count("POST", "/universe/names"), asks + 1) << "the unnamed id is not asked about again";
}

TEST_F(MailStoreTest, RemovingAPilotOnEveAccessDropsItsMailbox) {
    save_ann_and_bob();
    fill_ann();
    merge_older_page(kBob, {header(kBob, 7)});
    // The removal runs through a step registered for mail. The step is emptied again after the
    // action, so that it doesn't stay registered once this test is over.
    install_mail_state_removal();
    const ActionOutcome out = pilot_action(kAnn, "remove", "", "");
    (void)set_pilot_removal_step(PilotRemovalStep::Mail, {});
    EXPECT_EQ(out.message, "Ann Pilot removed from Vantrel.");
    EXPECT_FALSE(has_box(kAnn));
    // Only the removed pilot's mailbox goes; the other pilot's mail is untouched.
    EXPECT_EQ(cached_ids(kBob), (std::vector<int64_t>{7}));
}

// The text begins the log line of a failed change, followed by the mail's id, so it carries no id
// itself.
TEST_F(MailStoreTest, ChangesAreDescribedForTheLogAndThePage) {
    EXPECT_EQ(mail_change_description({MailChange::SetRead{true}}), "Marking read");
    EXPECT_EQ(mail_change_description({MailChange::SetRead{false}}), "Marking unread");
    EXPECT_EQ(mail_change_description({MailChange::Delete{}}), "Deleting");
    EXPECT_EQ(mail_change_description({MailChange::AddLabel{"Ops"}}), "Labelling \"Ops\"");
}

}  // namespace
}  // namespace vantrel::app
