/*
 * Checks the step from submitted form fields to mail changes: what the fields parse to, which
 * answer the user gets, which job is recorded and which requests reach the fake ESI. The plain
 * tests call the parsers alone. The fixture tests write headers straight into the store with
 * put_box, call an action, join its workers and only then read the request log. The mail change
 * job is shared state behind a lock, so some tests set or clear it by hand to reach a given
 * situation.
 */
#include "app/mail/mail_actions.hpp"

#include "tests/app/mail/mail_view_fixture.hpp"

#include <fmt/format.h>

namespace vantrel::app {
namespace {

using domain::MailKind;

// Adds Cyd with the read scope alone, so that this pilot can list mail but a change to it is
// refused for want of permission.
class MailActionsTest : public MailViewFixture {
protected:
    void SetUp() override {
        MailViewFixture::SetUp();
        pilots.add(kCyd, "Cyd Pilot", {std::string(kReadMailScope)});
        pilots.save();
    }
    // Both helpers put a marker before the message when the outcome went the other way, so one
    // string comparison checks the flag and the text together. A refused action seen through
    // started() reads "(refused) No mail selected.", which the mark-read table uses as an expected
    // value.
    static std::string refusal(const ActionOutcome& o) { return o.ok ? "(started) " + o.message : o.message; }
    static std::string started(const ActionOutcome& o) { return o.ok ? o.message : "(refused) " + o.message; }
    // The first star goes through the lock, the second through the optional, and the copy is made
    // before the lock is let go. A job must have been recorded, since reading an empty optional is
    // undefined.
    static MailChangeJob job() { return **lock_mail_change_job(); }
};

TEST(MailCleanupRules, AreReadFromTheFormWithTheDefaultBeforeTheFirstSubmit) {
    MailCleanupRule by_default;
    by_default.older = 30;
    by_default.only_read = by_default.keep_labelled = by_default.keep_own = true;
    // Without a "set" field the form counts as not yet submitted, so the 5 days and the corp tick
    // are ignored and the default of 30 days comes back.
    EXPECT_EQ(read_cleanup_rules({{"older", "5"}, {"k_corp", "1"}}), by_default);
    // A browser leaves unticked boxes out of a form. Once "set" is there, a missing box therefore
    // means off, not the default.
    EXPECT_EQ(read_cleanup_rules({{"set", "1"}}), MailCleanupRule{}) << "nothing ticked";

    MailCleanupRule everything;
    everything.kinds = {MailKind::Personal, MailKind::Corp, MailKind::Alliance, MailKind::List};
    // The largest value a uint32_t holds; the table below shows that one more, 4294967296, is
    // refused and doesn't wrap to 0.
    everything.older = 4'294'967'295u;
    everything.only_read = everything.keep_labelled = everything.keep_own = true;
    // The sender text keeps its blanks when read. Blank text is dealt with later: the clean-up
    // action treats a sender of two spaces as no condition.
    everything.from = " Sender ";
    everything.subject = "Re:";
    EXPECT_EQ(read_cleanup_rules({{"set", "1"}, {"k_list", "1"}, {"k_alliance", "1"}, {"k_corp", "1"},
                                  {"k_personal", "on"}, {"use_older", "1"}, {"older", "4294967295"},
                                  {"only_read", "1"}, {"keep_labelled", "1"}, {"keep_own", "1"},
                                  {"from", " Sender "}, {"subject", "Re:"}}),
              everything);
    EXPECT_EQ(read_cleanup_rules({{"set", "1"}, {"k_corp", ""}, {"use_older", ""}, {"older", "x"}}), MailCleanupRule{})
        << "an empty value is not ticked, and older counts only with use_older";

    struct Case {
        std::string_view older;
        std::optional<uint32_t> days;   // none: refused
    };
    // Blanks around the number, one leading plus and leading zeros pass, so " +30 " gives 30 and
    // "007" gives 7. Zero, a minus, a lone sign, an inner blank, trailing text and an exponent are
    // refused, not cut down to the digits in front.
    const Case cases[] = {{" +30 ", 30}, {"1", 1}, {"007", 7}, {"", {}}, {"0", {}}, {"-5", {}}, {"+", {}},
                          {"30 days", {}}, {"3 0", {}}, {"4294967296", {}}, {"1e3", {}}};
    for (const Case& c : cases) {
        auto rule = read_cleanup_rules({{"set", "1"}, {"use_older", "1"}, {"older", std::string(c.older)}});
        if (c.days) {
            EXPECT_TRUE(rule && rule->older == c.days) << c.older;
        } else {
            EXPECT_EQ(rule, std::unexpected(std::string(kOlderDaysText))) << c.older;
        }
    }
}

TEST(MailReaders, ThePilotFieldPicksOneReaderOrEvery) {
    // The first of the three flags decides here. Bob has false there and drops out of the "every
    // reader" result too, which leaves 1 and 3.
    const std::vector<MailPilot> pilots = {{"Ann", 1, true, true, true}, {"Bob", 2, false, true, true},
                                           {"Cyd", 3, true, false, false}};
    auto ids = [&](QueryMap q) {
        std::vector<int64_t> out;
        for (const MailPilot& p : selected_mail_readers(pilots, q)) out.push_back(p.character_id);
        return out;
    };
    EXPECT_EQ(ids({}), (std::vector<int64_t>{1, 3}));
    // Text that doesn't give a number other than zero means every reader. Blanks aren't trimmed,
    // so " 3" falls in this group while "+3" below picks Cyd.
    for (std::string_view every : {"", "0", "abc", " 3", "+0"})
        EXPECT_EQ(ids({{"pilot", std::string(every)}}), (std::vector<int64_t>{1, 3})) << every;
    EXPECT_EQ(ids({{"pilot", "+3"}}), std::vector<int64_t>{3});
    // A number that names no reader gives an empty list and doesn't fall back to every reader;
    // otherwise a clean-up meant for one pilot would spread to all of them.
    EXPECT_EQ(ids({{"pilot", "2"}}), std::vector<int64_t>{}) << "Bob can't read";
    EXPECT_EQ(ids({{"pilot", "9"}}), std::vector<int64_t>{});
}

TEST(MailActionKeys, EveryMFieldIsCutAtCommas) {
    // Keys keep the order of the fields, "x" is skipped without losing its neighbours, "mm" isn't
    // taken for "m", and the repeated 1:2 stays in twice.
    const FormPairs fields = {{"m", "1:2,x,3:4"}, {"back", "/mail"}, {"m", "5:6"}, {"mm", "7:8"}, {"m", "1:2"}};
    EXPECT_EQ(parse_mail_keys(fields), (std::vector<MailKey>{{1, 2}, {3, 4}, {5, 6}, {1, 2}}));
}

TEST_F(MailActionsTest, TheMailActionsRefuseWhatTheyCantDo) {
    put_box(kCyd, {header(kCyd, 7)});
    struct Case {
        FormPairs fields;
        std::string refusal;
    };
    // The label case shows that the first "label" field counts even when it is empty. In "x, 1:2"
    // the blank after the comma spoils the second key, so nothing is selected. The last case mixes
    // Ann's mail with Cyd's: one pilot without permission refuses the whole request, and Ann's
    // mail isn't deleted either.
    const Case cases[] = {
        {{{"m", "90000001:1"}}, "Unknown action."},
        {{{"action", "archive"}, {"m", "90000001:1"}}, "Unknown action."},
        {{{"action", "label"}, {"m", "90000001:1"}}, "Pick a label first."},
        {{{"action", "label"}, {"label", ""}, {"label", "Ops"}, {"m", "90000001:1"}}, "Pick a label first."},
        {{{"action", "read"}}, "No mail selected."},
        {{{"action", "read"}, {"m", "x, 1:2"}}, "No mail selected."},
        {{{"action", "delete"}, {"m", "90000001:1,90000003:7"}},
         "Cyd Pilot needs the EVE mail permission: EVE access, Update on EVE."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(mail_action_from_form(c.fields)), c.refusal) << c.refusal;
    EXPECT_FALSE(*lock_mail_change_job()) << "a refusal records no job";
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(MailActionsTest, OneChangeRunsAtATimeAndTheNextReplacesItsFigures) {
    // The fake's mailbox answers the requests, while put_box fills the local store that the action
    // reads; the test needs both.
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 6));
    put_box(kAnn, {header(kAnn, 1001, {1}, false), header(kAnn, 1002, {1}, false)}, {{16, "Ops", 0}});

    // The first action counts; a pilot that is no longer a character passes the check.
    EXPECT_EQ(started(mail_action_from_form(
                  {{"action", "unread"}, {"action", "delete"}, {"m", "90000001:1001,90000001:1002"}, {"m", "1:5"}})),
              "Marking unread 3 mails.");
    join_workers();
    // done counts attempts, failures included: two of Ann's mails plus the one of pilot 1 give 3,
    // of which 1 failed.
    EXPECT_EQ(job().done, 3u);
    EXPECT_EQ(job().failed, 1u) << "pilot 1 has no login";
    EXPECT_EQ(esi.requests_to("PUT", item(kAnn, 1001)).at(0).body, R"({"read":false})");

    *lock_mail_change_job() = MailChangeJob{{MailChange::Delete{}}, 9, 1, 0, {}, true, 0};
    EXPECT_EQ(refusal(mail_action_from_form({{"action", "unread"}, {"m", "90000001:1001"}})),
              "Another mail change is still running. Wait for it to finish.");
    EXPECT_EQ(job().total, 9u) << "the running job is left alone";

    (*lock_mail_change_job())->running = false;
    EXPECT_EQ(started(mail_action_from_form({{"action", "label"}, {"label", "Ops"}, {"m", "90000001:1002"}})),
              "Labelling \"Ops\" 1 mails.");
    // Copied before the join, so the figures checked are those that don't change while this job
    // goes well. done is left out because the worker may have moved it on by now.
    const MailChangeJob replaced = job();
    EXPECT_EQ(replaced.change, (MailChange{MailChange::AddLabel{"Ops"}}));
    EXPECT_EQ(replaced.total, 1u);
    EXPECT_EQ(replaced.failed, 0u);
    join_workers();
    // The body carries the full label set: 1 from the stored header plus 16, the id Ann's mailbox
    // gives "Ops". back() is needed because mail 1002 already had a PUT from the unread change.
    EXPECT_EQ(esi.requests_to("PUT", item(kAnn, 1002)).back().body, R"({"labels":[1,16]})");
}

TEST_F(MailActionsTest, MarkReadSendsNothingForMailThatIsReadAlready) {
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 6));   // 1001 and 1004 unread, the rest read
    put_box(kAnn, {header(kAnn, 1001, {1}, false), header(kAnn, 1002, {1}, true), header(kAnn, 1003, {1}, true),
                   header(kAnn, 1004, {1}, false)});
    // Bob's copy of 1001 is read while Ann's isn't, so the read state has to be looked up per
    // pilot and mail, not per mail id.
    put_box(kBob, {header(kBob, 1001, {1, 4}, true)});
    struct Case {
        FormPairs fields;
        std::string outcome;
        std::vector<MailKey> put;   // the mails ESI is told of
    };
    // In the first case four keys are ticked, but Bob's 1001 and Ann's 1002 are read already,
    // which leaves 2 to send.
    const Case cases[] = {
        {{{"action", "read"}, {"m", "90000001:1001,90000002:1001"}, {"m", "90000001:1002,90000001:1004"}},
         "Marking read 2 mails.", {{kAnn, 1001}, {kAnn, 1004}}},
        // Every ticked mail read already (or gone from the list): said so, not refused.
        {{{"action", "read"}, {"m", "90000001:1002,90000001:1003"}, {"m", "90000001:77"}},
         "Every ticked mail is read already.", {}},
        {{{"action", "read"}, {"m", "90000002:1001"}}, "Every ticked mail is read already.", {}},
        {{{"action", "read"}, {"m", "x"}}, "(refused) No mail selected.", {}},
        {{{"action", "unread"}, {"m", "90000001:1002,90000001:1003"}}, "Marking unread 2 mails.",
         {{kAnn, 1002}, {kAnn, 1003}}},
    };
    for (const Case& c : cases) {
        // Clears the traces of the case before; its PUTs would otherwise join this case's list and
        // its job would break the "no change recorded" check.
        esi.clear_log();
        *lock_mail_change_job() = std::nullopt;
        EXPECT_EQ(started(mail_action_from_form(c.fields)), c.outcome);
        if (c.put.empty()) EXPECT_FALSE(*lock_mail_change_job()) << c.outcome << ": no change recorded";
        join_workers();
        // Turns request paths back into keys in the order they were logged. The comparison minds
        // order, so it also checks that the mails go out as ticked.
        std::vector<MailKey> put;
        for (const auto& r : esi.requests())
            if (r.method == "PUT")
                for (int64_t pilot : {kAnn, kBob})
                    for (int64_t id : {1001, 1002, 1003, 1004})
                        if (r.path == item(pilot, id)) put.push_back({pilot, id});
        EXPECT_EQ(put, c.put) << c.outcome;
    }
}

TEST_F(MailActionsTest, TheCleanUpTakesWhatTheRuleMatchesOnceAllOlderMailIsIn) {
    // The header helper takes an age in minutes, so this is one day's worth and 40 * kDays is
    // 57600.
    constexpr double kDays = 24 * 60;
    // Each of the next four differs from old_read in one point that the default rule spares:
    // unread, only 10 days old, carrying label 16, or sent by one of the user's own pilots.
    MailHeader old_read = header(kAnn, 10, {1}, true, 40 * kDays);
    MailHeader old_unread = header(kAnn, 11, {1}, false, 40 * kDays);
    MailHeader recent = header(kAnn, 12, {1}, true, 10 * kDays);
    MailHeader labelled = header(kAnn, 13, {1, 16}, true, 40 * kDays);
    MailHeader own = header(kAnn, 14, {1}, true, 40 * kDays);
    own.from = kBob;
    MailHeader bob_copy = header(kBob, 10, {1, 4}, true, 40 * kDays);
    put_box(kAnn, {old_read, old_unread, recent, labelled, own});
    put_box(kBob, {bob_copy});
    put_box(kCyd, {header(kCyd, 15, {1}, true, 40 * kDays)}, {}, {}, false);

    const std::vector<MailPilot> all = mail_pilots();
    // Relies on mail_pilots listing Ann and Bob first.
    const std::vector<MailPilot> ann_and_bob = {all[0], all[1]};
    auto ids = [](const std::vector<MailHeader>& headers) {
        std::vector<std::string> out;
        for (const MailHeader& h : headers) out.push_back(fmt::format("{}:{}", h.character_id, h.mail_id));
        return out;
    };
    const MailCleanupRule by_default = *read_cleanup_rules({});
    // Of six headers two match. Bob's copy carries labels 1 and 4 and is still taken, so those
    // don't count as labelled, while 16 on Ann's mail 13 does.
    EXPECT_EQ(ids(collect_cleanup_matches(all, ann_and_bob, by_default)),
              (std::vector<std::string>{"90000001:10", "90000002:10"}));

    struct Case {
        FormPairs fields;
        std::string outcome;
    };
    // With no pilot field every reader is meant, and Cyd's unfinished mailbox then blocks the
    // action. Most later cases name Ann to get past that check and reach the one they are about.
    const Case refused[] = {
        {{{"set", "1"}, {"from", "  "}, {"action", "delete"}}, "Tick at least one condition, or Clean up would take every mail."},
        {{{"set", "1"}, {"use_older", "1"}, {"older", "0"}, {"action", "delete"}},
         "Older than needs a whole number of days, such as 30."},
        {{{"set", "1"}, {"k_corp", "1"}, {"action", "delete"}},
         "Older mail is still loading. Wait until the count stops changing."},   // Cyd's isn't in
        {{{"pilot", "90000001"}, {"action", "read"}}, "No mail selected."},          // every match is read
        {{{"pilot", "90000001"}, {"action", "archive"}}, "Unknown action."},
        {{{"pilot", "90000009"}, {"action", "delete"}}, "No mail selected."},
        {{{"pilot", "90000001"}, {"action", "delete"}, {"pilot", "90000003"}},
         "Older mail is still loading. Wait until the count stops changing."},    // the last pilot counts
    };
    for (const Case& c : refused) EXPECT_EQ(refusal(mail_cleanup_action(c.fields)), c.outcome) << c.outcome;
    EXPECT_FALSE(*lock_mail_change_job());

    // A missing mailbox must count as not loaded, not as empty, or the clean-up would run on part
    // of the mail.
    lock_mailboxes()->erase(kCyd);
    EXPECT_EQ(refusal(mail_cleanup_action({{"action", "delete"}})),
              "Older mail is still loading. Wait until the count stops changing.")
        << "a reader without a mailbox yet";

    // This rule has no age or keep conditions, so all five of Ann's mails match; four are read
    // already and only 11 is sent.
    EXPECT_EQ(started(mail_cleanup_action({{"set", "1"}, {"k_personal", "1"}, {"pilot", "90000001"}, {"action", "read"}})),
              "Marking read 1 mails.");
    join_workers();
    EXPECT_EQ(esi.count("PUT", item(kAnn, 11)), 1u);

    // The last "pilot" field wins: "0" alone would mean every reader and so take Bob's mail 10 as
    // well.
    EXPECT_EQ(started(mail_cleanup_action({{"pilot", "0"}, {"action", "delete"}, {"pilot", "90000001"}})),
              "Deleting 1 mails.");
    join_workers();
    EXPECT_EQ(esi.count("DELETE", item(kAnn, 10)), 1u);
    EXPECT_EQ(esi.count("DELETE", item(kBob, 10)), 0u) << "only the chosen pilot";
}

}  // namespace
}  // namespace vantrel::app
