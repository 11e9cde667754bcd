/*
 * Renders the mail page to a string, compares its HTML with exact fragments, and then looks at
 * what the render left in the mailboxes and asked of the fake ESI. Mail reaches the page in two
 * ways: put_box fills the app's own store directly, while mail.set_mailbox fills the fake server,
 * which a render then reads. Some renders start worker threads, so a test calls join_workers()
 * before it reads their results. The TrackScope around a render decides whether it counts as a
 * page request or as a background refresh. The clean-up tab has its own fixture on top of the
 * page's, with tests for its rules, its preview and its actions.
 */
#include "app/mail/mail_page.hpp"

#include "app/mail/mail_actions.hpp"
#include "app/mail/mail_inbox.hpp"
#include "app/pagekit/page_cache.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/app/mail/mail_view_fixture.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

namespace vantrel::app {
namespace {

// Ann and Bob come from the base fixture; this one adds Cyd, who holds the read scope alone. His
// mail is listed and counted, but he can't mark it read or send any, so he is the pilot for the
// permission cases.
class MailPageTest : public MailViewFixture {
protected:
    void SetUp() override {
        MailViewFixture::SetUp();
        pilots.add(kCyd, "Cyd Pilot", {std::string(kReadMailScope)});
        pilots.save();
    }
    // Without a query this is the inbox of all pilots together.
    static std::string page(QueryMap query = {}) { return render_mail_page(query); }
    // The bar: everything before the job line or the permission note.
    static std::string bar(const std::string& html) { return html.substr(0, html.find("</form>") + 7); }
};

// The totals are set by hand and differ from the single read mail in each box, so the expected 6
// unread (Ann 4, Bob 0, Cyd 2) can only come from unread_total and not from counting rows.
TEST_F(MailPageTest, TheBarKeepsThePilotAndTheTabAndCountsTheChosenPilotsUnread) {
    put_box(kAnn, {header(kAnn, 1)});
    put_box(kBob, {header(kBob, 2)});
    put_box(kCyd, {header(kCyd, 3)});
    lock_mailboxes()->at(kAnn).unread_total = 4;
    lock_mailboxes()->at(kCyd).unread_total = 2;

    // An unknown tab falls back to the inbox, which is why the hidden tab field is empty below.
    // The quote in the folder and the angle brackets in the search must come back escaped, because
    // both are written into attribute values.
    const std::string all = page({{"tab", "archive"}, {"folder", "sent\""}, {"q", "<x>"}});
    EXPECT_EQ(bar(all),
              "<form class=\"mail-bar\" method=\"get\" action=\"/mail\"><span class=\"seg\"><a class=\"on\" "
              "href=\"/mail\">Inbox</a><a class=\"\" href=\"/mail?tab=compose\">Compose</a><a class=\"\" "
              "href=\"/mail?tab=clean\">Clean up</a></span><input type=\"hidden\" name=\"tab\" value=\"\"><span "
              "class=\"muted\">Pilot</span><select name=\"pilot\" onchange=\"this.form.submit()\"><option value=\"\">All "
              "pilots (3)</option><option value=\"90000001\">Ann Pilot</option><option value=\"90000002\">Bob "
              "Pilot</option><option value=\"90000003\">Cyd Pilot</option></select><input type=\"hidden\" "
              "name=\"folder\" value=\"sent&quot;\"><input type=\"text\" name=\"q\" value=\"&lt;x&gt;\" "
              "placeholder=\"Search sender or subject\" style=\"width:220px\"><span class=\"muted\">6 unread</span></form>");
    EXPECT_TRUE(all.ends_with(kMailSureScript));
    // The loading marker belongs to a page that will reload itself. Nothing is running here, so it
    // must be absent.
    EXPECT_FALSE(has(all, "<!--loading-->"));

    // With one pilot chosen, the tab links carry the pilot along, and the hidden tab field keeps
    // Compose open when the pilot list submits the form.
    const std::string cyd = page({{"pilot", "90000003"}, {"tab", "compose"}});
    EXPECT_TRUE(has(bar(cyd), "<a class=\"\" href=\"/mail?pilot=90000003\">Inbox</a><a class=\"on\" "
                              "href=\"/mail?tab=compose&amp;pilot=90000003\">Compose</a>"));
    EXPECT_TRUE(has(bar(cyd), "<input type=\"hidden\" name=\"tab\" value=\"compose\">"));
    EXPECT_TRUE(has(bar(cyd), "<option value=\"90000003\" selected>Cyd Pilot</option>"));
    EXPECT_FALSE(has(bar(cyd), "name=\"q\"")) << "the search is the inbox's";
    EXPECT_TRUE(has(bar(cyd), "2 unread"));

    // Both a zero and a text that is no number mean all pilots, so the sum stays 6.
    for (std::string_view every : {"0", "abc"}) EXPECT_TRUE(has(page({{"pilot", std::string(every)}}), "6 unread")) << every;
    // A well-formed id that belongs to no pilot is not taken as "all": it chooses nobody, which
    // gives 0 unread, an empty list and no selected option.
    const std::string nobody = page({{"pilot", "90000009"}});
    EXPECT_TRUE(has(nobody, "<span class=\"muted\">0 unread</span>"));
    EXPECT_TRUE(has(nobody, "No mail here."));
    EXPECT_FALSE(has(nobody, " selected>"));
}

// Two separate lines are expected: the permission note, which follows from the scopes and names
// Cyd alone, and the error line, which follows from each mailbox's error text.
TEST_F(MailPageTest, NotesNameThePilotsWithoutFullPermissionAndTheirErrors) {
    put_box(kAnn, {header(kAnn, 1)});
    put_box(kBob, {});
    put_box(kCyd, {});
    lock_mailboxes()->at(kAnn).error = "EVE's servers can't be reached";
    lock_mailboxes()->at(kCyd).error = std::string(500, 'e');

    const std::string html = page();
    const std::string note =
        "<div class=\"muted small mail-miss\">Without the full EVE mail permission: Cyd Pilot. <a href=\"/access\">EVE "
        "access</a>, Update on EVE.</div>";
    // The joined error text is cut at 400 characters, counted before escaping. "Ann Pilot: EVE's
    // servers can't be reached · Cyd Pilot: " takes 55 of them, with the middle dot as one, which
    // leaves 345 of Cyd's 500 letters.
    const std::string errors = "<div class=\"bad small\">Ann Pilot: EVE&#39;s servers can&#39;t be reached · Cyd Pilot: " +
                               std::string(400 - 55, 'e') + "</div>";
    EXPECT_TRUE(has(html, "</form>" + note + errors + "<div class=\"mail\">")) << html;
    EXPECT_FALSE(has(page({{"pilot", "90000002"}}), "bad small")) << "only the chosen pilots' errors";
}

TEST_F(MailPageTest, OpenedMailIsMarkedReadOnlyForOrganizersAndNotInTheBackground) {
    // The mailboxes sit on the fake server here, because the test needs the PUT to reach it and
    // the first render to fetch the mails.
    mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 10, 1001));
    mail.set_mailbox(kBob, test::sample_mailbox(kBob, 10, 2001));
    mail.set_mailbox(kCyd, test::sample_mailbox(kCyd, 10, 3001));
    const std::string ann_open = fmt::format("{}:1001", kAnn);
    const std::string cyd_open = fmt::format("{}:3001", kCyd);

    {
        // A DemandFresh scope makes this render a background one. The braces end it before the
        // next render, which must count as the user's own.
        core::TrackScope background(
            core::TrackContext{{std::make_shared<core::RequestTracker>(), core::TrackMode::DemandFresh}});
        (void)page({{"open", ann_open}});
    }
    // Waiting first gives the check below its meaning: without it, a PUT still on its way would
    // look the same as no PUT at all.
    join_workers();
    EXPECT_FALSE(box(kAnn).headers.find(kAnn, 1001)->is_read) << "a background re-render marks nothing";
    EXPECT_EQ(esi.count("PUT", item(kAnn, 1001)), 0u);

    // The sample mailbox has its own unread total, so the test compares with the value before and
    // expects it to drop by exactly one.
    const int64_t unread_before = box(kAnn).unread_total;
    const std::string html = page({{"open", ann_open}});
    join_workers();
    EXPECT_TRUE(box(kAnn).headers.find(kAnn, 1001)->is_read);
    EXPECT_EQ(box(kAnn).unread_total, unread_before - 1);
    const auto puts = esi.requests_to("PUT", item(kAnn, 1001));
    // ASSERT and not EXPECT, since the next line reads puts[0] and would run past the end of an
    // empty list.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].body, R"({"read":true})");
    EXPECT_TRUE(has(html, "<tr class=\" sel\"><td><input type=\"checkbox\" name=\"m\" value=\"90000001:1001\">"))
        << "the list already shows it read";

    (void)page({{"open", cyd_open}});
    (void)page({{"open", ann_open}});
    // Two opens are checked after this one wait: Cyd's, which may send nothing for want of
    // permission, and Ann's second, which must leave her PUT count at 1.
    join_workers();
    EXPECT_FALSE(box(kCyd).headers.find(kCyd, 3001)->is_read) << "Cyd may read but not organize";
    EXPECT_EQ(esi.count("PUT", item(kCyd, 3001)), 0u);
    EXPECT_EQ(esi.count("PUT", item(kAnn, 1001)), 1u) << "already read: nothing more to tell";
}

TEST_F(MailPageTest, AWorkerThatCantStartIsTheScreensError) {
    // Ann's box gives each query below a reason to start a worker: mail 1 is unread, so opening it
    // has to tell ESI, and the final false leaves her older mail not fully loaded, so the other
    // two queries want to fetch it.
    put_box(kAnn, {header(kAnn, 1, {1}, false)}, {}, {}, false);
    put_box(kBob, {});
    put_box(kCyd, {});
    request_shutdown();   // no worker thread starts once the program stops
    for (const QueryMap& query : {QueryMap{{"open", "90000001:1"}}, QueryMap{{"older", "1"}},
                                  QueryMap{{"tab", "clean"}}})
        EXPECT_EQ(page(query), "<p class=\"bad\">Couldn&#39;t start reading the mail. Try again in a moment.</p>")
            << query.begin()->first;
    // The stop applies to the whole program, so it is taken back here; otherwise the tests that
    // follow couldn't start a worker. The checks above are EXPECTs, so a failed one still lets the
    // test reach this line.
    reset_shutdown_for_tests();
    EXPECT_FALSE(box(kAnn).headers.find(kAnn, 1)->is_read) << "ESI won't hear of it, so the mail stays unread";
    // The busy flag must not stay set when the load never began, since a mailbox marked busy keeps
    // the page reloading.
    EXPECT_FALSE(box(kAnn).older_busy);
}

// The job is written straight into its slot, with no worker behind it, so the test can stop it at
// any state: first 3 of 5 done with 1 failed, then finished, then too old to show.
TEST_F(MailPageTest, TheBulkChangeShowsItsProgressAndKeepsThePageReloading) {
    put_box(kAnn, {header(kAnn, 1)});
    put_box(kBob, {});
    put_box(kCyd, {});
    *lock_mail_change_job() = MailChangeJob{{MailChange::AddLabel{"<Ops>"}}, 5, 3, 1, std::string(200, 'x'), true, 0};

    const std::string running = page();
    // The job's error is 200 characters long and the page shows the first 160.
    const std::string failures =
        " · <span class=\"bad\">1 failed</span> <span class=\"muted small\">(" + std::string(160, 'x') + ")</span>";
    EXPECT_TRUE(has(running, "</form><div class=\"mail-job\">Labelling &quot;&lt;Ops&gt;&quot; mails: 3 of 5" + failures +
                                 "</div><div class=\"muted small mail-miss\">"))
        << running;
    // The order of the two scripts matters to these checks: the reload script comes just before
    // the confirm script, which stays last on the page whether or not it reloads.
    EXPECT_TRUE(running.ends_with(std::string(kMailReloadScript) + std::string(kMailSureScript)));
    EXPECT_TRUE(has(running, "<!--loading--><script>setTimeout("));

    // The snapshot cache keeps a slow render, but never one still loading.
    reset_page_cache_for_tests();
    // The HTML still holds the loading marker, so the cache must refuse it. A kept copy would go
    // on showing 3 of 5 after the change had ended.
    save_page_snapshot("mail|0||", running, 1000);
    EXPECT_FALSE(snapshot_memory_has("mail|0||"));

    {
        // The block gives the lock back before page() is called, since the render has to read the
        // same job.
        auto job = lock_mail_change_job();
        (*job)->running = false;
        (*job)->done = 5;
        (*job)->finished_at = kMailNow - 120;
    }
    const std::string done = page();
    // Failed mails count as done but not as changed: 5 done less 1 failed gives "4 of 5".
    EXPECT_TRUE(has(done, "<div class=\"mail-job\">Done: labelling &quot;&lt;ops&gt;&quot; 4 of 5 mails" + failures +
                              "</div>"));
    EXPECT_FALSE(has(done, "<!--loading-->"));
    // The same key is accepted now, which shows that the marker caused the refusal above and not
    // the key or the number passed with it.
    save_page_snapshot("mail|0||", done, 1000);
    EXPECT_TRUE(snapshot_memory_has("mail|0||"));
    reset_page_cache_for_tests();

    (*lock_mail_change_job())->finished_at = kMailNow - 121;
    // The result stays on the page for two minutes: at 120 seconds it was still shown, at 121 it
    // is gone.
    EXPECT_FALSE(has(page(), "mail-job"));

    // Only the pilots on the page matter for reloading. Bob's load leaves Ann's page still, while
    // the page of all pilots reloads.
    lock_mailboxes()->at(kBob).older_busy = true;
    EXPECT_FALSE(page({{"pilot", "90000001"}}).ends_with(std::string(kMailReloadScript) + std::string(kMailSureScript)));
    EXPECT_TRUE(page().ends_with(std::string(kMailReloadScript) + std::string(kMailSureScript)))
        << "an older-mail load of a chosen pilot";
}

// The mail change racing the page drawn after it: Bob's refresh reads ESI's
// labels before the change's last PUT is taken in, and their answer comes only
// after the change has ended.
TEST_F(MailPageTest, AfterABulkMarkReadThePageCountsWhatTheChangeLeft) {
    // The age is given in hours before kMailNow, so a smaller number makes a newer mail.
    auto mail_of = [](int64_t id, std::vector<int64_t> labels, bool read, double hours) {
        test::FakeMail m;
        m.mail_id = id;
        m.from = test::kFirstSender;
        m.subject = fmt::format("Mail {}", id);
        m.timestamp = test::esi_time(kMailNow - hours * 3600);
        m.is_read = read;
        m.labels = std::move(labels);
        return m;
    };
    auto mailbox = [](std::vector<test::FakeMail> mails) {
        test::FakeMailbox b;
        b.mails = std::move(mails);
        b.labels = {{1, "Inbox"}, {2, "Sent"}, {4, "[Corp]"}, {8, "[Alliance]"}};
        return b;
    };
    // Four mails in the inbox, three of them unread; the corp mail 5001 is in both mailboxes.
    mail.set_mailbox(kAnn, mailbox({mail_of(5001, {1, 4}, false, 4), mail_of(5002, {1}, false, 3),
                                    mail_of(5003, {1}, true, 2), mail_of(5005, {2}, true, 5)}));
    mail.set_mailbox(kBob, mailbox({mail_of(5001, {1, 4}, false, 4), mail_of(5004, {1}, false, 1)}));
    // As a page request renders: every refresh asks ESI.
    auto requested_page = [] {
        // Each call makes a new tracker, so each render counts as a page request of its own.
        core::TrackScope request(core::TrackContext{{std::make_shared<core::RequestTracker>(), core::TrackMode::AllowStale}});
        return page();
    };
    // Finds the folder's link by its name and returns the total behind it, passing over the unread
    // number when there is one: "1 / 1" for Corp gives the second 1. The 16 is the length of the
    // opening span tag before the number. A folder that isn't found gives "none", which still
    // compares equal between two pages.
    auto folder_count = [](const std::string& html, std::string_view folder) {
        const size_t link = html.find(fmt::format("\">{} <span>", folder));
        const size_t n = html.find("<span class=\"n\">", link);
        if (link == std::string::npos || n == std::string::npos) return std::string("none");
        return html.substr(n + 16, html.find('<', n + 16) - n - 16);
    };
    constexpr std::string_view kFolders[] = {"Inbox", "Sent", "Corp", "Alliance"};

    const std::string before = requested_page();
    // The bar adds up mailboxes, the folders count different mails. Unread copies are Ann's 5001
    // and 5002 and Bob's 5001 and 5004, so the bar says 4; the inbox counts 5001 once and says 3
    // unread of 4.
    EXPECT_TRUE(has(bar(before), "<span class=\"muted\">4 unread</span>")) << "two copies of 5001";
    EXPECT_TRUE(has(before, ">Inbox <span><span class=\"u\">3</span> / <span class=\"n\">4</span></span></a>")) << before;
    EXPECT_TRUE(has(before, ">Corp <span><span class=\"u\">1</span> / <span class=\"n\">1</span></span></a>"));
    EXPECT_TRUE(has(before, ">Sent <span><span class=\"n\">1</span></span></a>"));

    // The first time is waited before the fake server takes the request in, the second before it
    // answers. Bob's PUT takes effect after 400 ms, while his labels are counted at once and
    // handed over after 1200 ms, so they still count 5004 as unread. Both are set after the first
    // page, which must load normally.
    mail.slow("PUT", item(kBob, 5004), std::chrono::milliseconds(400), std::chrono::milliseconds(0));
    mail.slow("GET", route(kBob) + "/labels", std::chrono::milliseconds(0), std::chrono::milliseconds(1200));
    // The form sends one field per row, and a row shared by two pilots lists both copies, split by
    // a comma. That names five copies, but 5003 is read already, so the change has four to do.
    ASSERT_TRUE(mail_action_from_form({{"action", "read"},
                                       {"m", fmt::format("{0}:5001,{1}:5001", kAnn, kBob)},
                                       {"m", fmt::format("{}:5002", kAnn)},
                                       {"m", fmt::format("{}:5003", kAnn)},
                                       {"m", fmt::format("{}:5004", kBob)}})
                    .ok);
    // Waits up to a second (200 times 5 ms) for Ann's 5002 to be read on the server, the sign that
    // the change is under way. If the time runs out the test goes on, because the checks on the
    // racing page accept a change that is still running.
    for (int i = 0; i < 200 && !mail.mail(kAnn, 5002)->is_read; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string racing = requested_page();
    // The delays are lifted and the workers joined before the last render, so that page shows the
    // end state and not a second race.
    mail.heal("PUT", item(kBob, 5004));
    mail.heal("GET", route(kBob) + "/labels");
    join_workers();
    const std::string after = requested_page();

    // How far the change has come when the racing page is drawn depends on timing, so either state
    // is accepted, each with its own duty: a page that says Done must show 0 unread, and one that
    // doesn't must reload itself.
    for (const auto& [name, html] : {std::pair{"racing", racing}, std::pair{"after", after}}) {
        if (has(html, "Done: ")) EXPECT_TRUE(has(bar(html), "<span class=\"muted\">0 unread</span>")) << name << html;
        else EXPECT_TRUE(has(html, std::string(kMailReloadScript))) << name << ": a change shown running reloads the page";
    }
    EXPECT_TRUE(has(after, "<div class=\"mail-job\">Done: marking read 4 of 4 mails</div>")) << after;
    EXPECT_TRUE(has(bar(after), "<span class=\"muted\">0 unread</span>"));
    for (std::string_view folder : kFolders)
        EXPECT_EQ(folder_count(after, folder), folder_count(before, folder)) << folder << ": reading takes no mail away";
    EXPECT_FALSE(has(after, "class=\"u\"")) << after;
}

// ESI counts the labels once per 30 seconds and the reply memory keeps that
// count as long: the page drawn just after a change is handed the total from
// before it, while the mail list already shows the change.
TEST_F(MailPageTest, TheUnreadTotalBesideADoneChangeIsTheOneTheListShows) {
    // A higher id is a newer mail: 6001 is 9 hours old and 6004 is 6.
    auto mail_of = [](int64_t id, bool read) {
        test::FakeMail m;
        m.mail_id = id;
        m.from = test::kFirstSender;
        m.subject = fmt::format("Mail {}", id);
        m.timestamp = test::esi_time(kMailNow - double(6010 - id) * 3600);
        m.is_read = read;
        m.labels = {1};
        return m;
    };
    const std::string labels = route(kAnn) + "/labels";
    // Three unread mails of four, every one of them picked ("all shown").
    const FormPairs picked = {{"m", fmt::format("{}:6001", kAnn)}, {"m", fmt::format("{}:6002", kAnn)},
                              {"m", fmt::format("{}:6003", kAnn)}, {"m", fmt::format("{}:6004", kAnn)}};
    // AllowStale stands for the user's page request and may use the remembered labels; DemandFresh
    // stands for the page cache's re-render.
    auto page_in = [](core::TrackMode mode) {
        core::TrackScope render(core::TrackContext{{std::make_shared<core::RequestTracker>(), mode}});
        return page();
    };
    struct Case { const char* action; std::string done; };
    // The pick is the same, but the counts differ: deleting takes all 4 mails, while marking read
    // leaves out 6004, which is read already. "read" has to stay last, because the part after the
    // loop needs the mails still in the mailbox.
    const Case cases[] = {
        {"delete", "<div class=\"mail-job\">Done: deleting 4 of 4 mails</div>"},
        {"read", "<div class=\"mail-job\">Done: marking read 3 of 3 mails</div>"},
    };
    for (const Case& c : cases) {
        // Workers of the round before must end before the store is emptied, or they could still
        // write their results into the new round.
        join_workers();
        reset_mail_store_for_tests();
        core::purge_pilot_replies(kAnn);   // the labels kept in memory and on disk
        test::FakeMailbox ann;
        ann.mails = {mail_of(6001, false), mail_of(6002, false), mail_of(6003, false), mail_of(6004, true)};
        ann.labels = {{1, "Inbox"}};
        mail.set_mailbox(kAnn, ann);
        // The labels reply now counts as fresh for 30 seconds. With the clock moved by only 5, the
        // page after the change is still given the old total of 3.
        mail.cache(labels, 30);
        const size_t asked = esi.count("GET", labels);

        const std::string before = page_in(core::TrackMode::AllowStale);
        ASSERT_TRUE(has(bar(before), "<span class=\"muted\">3 unread</span>")) << c.action << before;
        env.clock.advance(5);   // the user picks the mails and presses the button
        FormPairs form = picked;
        form.insert(form.begin(), {"action", c.action});
        ASSERT_TRUE(mail_action_from_form(form).ok) << c.action;
        join_workers();

        const std::string done = page_in(core::TrackMode::AllowStale);
        // One more than at the start of the round, and that one came from the page before the
        // change.
        EXPECT_EQ(esi.count("GET", labels), asked + 1) << c.action << ": the labels are those from before the change";
        EXPECT_TRUE(has(done, c.done)) << c.action << done;
        EXPECT_FALSE(has(done, "class=\"u\"")) << c.action << ": no row and no folder is unread";
        EXPECT_TRUE(has(bar(done), "<span class=\"muted\">0 unread</span>")) << c.action << bar(done);
    }

    // 6004 marked unread in the game meanwhile: the first labels counted after
    // the change bring ESI's own total (the page cache's fresh re-render asks).
    test::FakeMailbox ann = mail.mailbox(kAnn);
    // Turns the state round: the three mails just marked read stay read and 6004 becomes unread.
    // The mailbox is a copy, so it has to be set again to take effect.
    for (test::FakeMail& m : ann.mails) m.is_read = m.mail_id != 6004;
    mail.set_mailbox(kAnn, ann);
    // Another 30 seconds take the remembered labels past their time, so the next render has to ask
    // ESI and gets a count made after the change.
    env.clock.advance(30);
    const size_t asked = esi.count("GET", labels);
    const std::string later = page_in(core::TrackMode::DemandFresh);
    EXPECT_EQ(esi.count("GET", labels), asked + 1);
    // ESI's total of 1 replaces the 0 worked out after the change. A correction that outlived the
    // new labels would hide this mail.
    EXPECT_TRUE(has(bar(later), "<span class=\"muted\">1 unread</span>")) << bar(later);
}

TEST_F(MailPageTest, ComposeAnswersOrForwardsTheMailInTheQuery) {
    // The mail is in Bob's mailbox on the server, so the reply must offer Bob as sender, although
    // Ann comes first in the list.
    const test::FakeMailbox box = mail_77(
        "Fleet <tonight>", "Bring <b>\"ammo\"</b>", {1},
        {{kAnn, domain::RecipientKind::Character}, {test::kSampleCorp, domain::RecipientKind::Corporation}});
    mail.set_mailbox(kBob, box);
    put_box(kAnn, {header(kAnn, 5)}, {}, {{145, "Fleet Ops"}});
    put_box(kBob, {});
    put_box(kCyd, {});
    // The quote is plain text: the bold tags of the mail are dropped, and what is left is escaped
    // for the textarea.
    const std::string quote = "\n\nSender 1 wrote on 2024-05-01 18:04 EVE:\n&gt; Bring &quot;ammo&quot;\n";

    const std::string reply = page({{"tab", "compose"}, {"reply", "90000002:77"}});
    EXPECT_TRUE(has(reply, "<select name=\"from\"><option value=\"90000001\">Ann Pilot</option><option value=\"90000002\" "
                           "selected>Bob Pilot</option></select>"))
        << reply;
    EXPECT_TRUE(has(reply, "name=\"to\" value=\"Sender 1\""));
    EXPECT_TRUE(has(reply, "name=\"subject\" value=\"Re: Fleet &lt;tonight&gt;\" maxlength=\"1000\""));
    EXPECT_TRUE(has(reply, "<textarea name=\"body\">\n" + quote + "</textarea>"));
    EXPECT_TRUE(has(reply, "<datalist id=\"mail-known\"><option value=\"Ann Pilot\"><option value=\"Bob Pilot\">"
                           "<option value=\"Cyd Pilot\"><option value=\"Fleet Ops\"><option value=\"Sender 1\"></datalist>"))
        << "pilots, lists and senders; no unknown names";
    // No charge is approved when the form opens, so the field starts at 0 and the cost box stays
    // hidden.
    EXPECT_TRUE(has(reply, "<input type=\"hidden\" name=\"approved_cost\" value=\"0\">"));
    EXPECT_TRUE(has(reply, "<div class=\"mail-cost\" hidden></div>"));
    // The answer's message is put in as text, so a name within it can't turn into markup.
    EXPECT_TRUE(has(reply, "box.textContent = a.message + ' ';") && !has(reply, "innerHTML"));

    EXPECT_TRUE(has(page({{"tab", "compose"}, {"reply", "90000002:77"}, {"all", "1"}}),
                    "name=\"to\" value=\"Sender 1, Ann Pilot, Ann Holdings\""));
    // Both queries must give a forward, with no recipient filled in. In the second, fwd names no
    // mail, so its presence makes the form a forward and the mail comes from reply.
    for (const QueryMap& forward : {QueryMap{{"tab", "compose"}, {"fwd", "90000002:77"}},
                                    QueryMap{{"tab", "compose"}, {"reply", "90000002:77"}, {"fwd", "junk"}}}) {
        const std::string html = page(forward);
        EXPECT_TRUE(has(html, "name=\"to\" value=\"\"") && has(html, "value=\"Fw: Fleet &lt;tonight&gt;\"") &&
                    has(html, quote))
            << html;
    }

    // The reply names a mail that Ann doesn't have, so the form is empty and the sender is the
    // chosen pilot, Bob.
    const std::string lost = page({{"tab", "compose"}, {"reply", "90000001:404"}, {"pilot", "90000002"}});
    EXPECT_TRUE(has(lost, "<option value=\"90000002\" selected>Bob Pilot</option>"));
    EXPECT_TRUE(has(lost, "name=\"subject\" value=\"\"") && has(lost, "<textarea name=\"body\">\n</textarea>"));
    EXPECT_FALSE(has(lost, "Couldn't")) << "a mail that can't be read gives an empty form";
    EXPECT_TRUE(has(page({{"tab", "compose"}, {"pilot", "90000003"}}), "<option value=\"90000001\" selected>"))
        << "Cyd can't send: the first sender";

    // This comes last because it takes the send permission from the two senders all the cases
    // above rely on.
    pilots.pilots.at(kAnn).scopes = pilots.pilots.at(kBob).scopes = {std::string(kReadMailScope)};
    pilots.save();
    EXPECT_TRUE(has(page({{"tab", "compose"}}),
                    "<div class=\"panel\">No pilot can send mail yet: open <a href=\"/access\">EVE access</a> and "
                    "press <b>Update on EVE</b> (the EVE mail permission).</div>"));
}

class MailCleanupTabTest : public MailPageTest {
protected:
    // The fixture's header() takes ages in minutes, so a day is 24 * 60 = 1440 of them, and 40 *
    // kDays is a mail the page shows as "40 days".
    static constexpr double kDays = 24 * 60;
    // Returns the page from the clean-up block on. If the block is missing, find gives npos and
    // substr throws, which fails the test at once.
    static std::string tab(QueryMap query) {
        query.emplace("tab", "clean");
        const std::string html = page(query);
        return html.substr(html.find("<div class=\"mail-clean\">"));
    }
};

TEST_F(MailCleanupTabTest, TheFirstVisitShowsTheDefaultRuleAndWhatItTakes) {
    // Mail 20 is one corp mail in two mailboxes. With mail 10 that makes 3 copies to delete but
    // only 2 different mails; mail 5 is left out because the default rule takes read mail only.
    MailHeader shared_a = header(kAnn, 20, {1, 4}, true, 40 * kDays);
    MailHeader shared_b = header(kBob, 20, {1, 4}, true, 40 * kDays);
    shared_a.subject = shared_b.subject = "Corp <news>";
    put_box(kAnn, {shared_a, header(kAnn, 10, {1}, true, 50 * kDays), header(kAnn, 5, {1}, false, 50 * kDays)});
    put_box(kBob, {shared_b});
    put_box(kCyd, {});

    // The query has no "set", so the default rule applies. The note is no part of the rule and
    // must not turn up among the form's fields.
    const std::string html = tab({{"pilot", "0"}, {"note", "x"}});
    EXPECT_TRUE(html.starts_with(
        "<div class=\"mail-clean\"><form class=\"mail-box mail-rules\" method=\"get\" action=\"/mail\"><input "
        "type=\"hidden\" name=\"tab\" value=\"clean\"><input type=\"hidden\" name=\"set\" value=\"1\"><input "
        "type=\"hidden\" name=\"pilot\" value=\"0\"><h4>Which mails</h4><label><input type=\"checkbox\" "
        "name=\"use_older\" value=\"1\" checked> Older than <input type=\"text\" name=\"older\" value=\"30\" "
        "style=\"width:44px\"> days</label><label><input type=\"checkbox\" name=\"only_read\" value=\"1\" checked> Only "
        "ones already read</label><h4>Kinds <span class=\"muted small\">(none ticked = every kind)</span></h4><label><input "
        "type=\"checkbox\" name=\"k_personal\" value=\"1\"> Personal mail</label>"))
        << html;
    EXPECT_TRUE(has(html, "name=\"keep_labelled\" value=\"1\" checked> Anything with a label you made"));
    EXPECT_TRUE(has(html, "name=\"keep_own\" value=\"1\" checked> Mail from my own pilots (includes all I sent)"));
    // The delete form repeats the default rule as hidden fields with set=1, so the post applies
    // the very rule whose matches are shown here.
    EXPECT_TRUE(has(html,
                    "<div class=\"big\">3 mails match</div><div class=\"muted small\">2 different mails; a corp or "
                    "alliance mail is in each pilot's mailbox and is deleted from each</div><div class=\"muted\" "
                    "style=\"margin-bottom:8px\">Ann Pilot 2 · Bob Pilot 1</div>"
                    "<form class=\"mail-clean-acts\" method=\"post\" action=\"/mail/clean\">"
                    "<input type=\"hidden\" name=\"pilot\" value=\"0\"><input type=\"hidden\" name=\"set\" value=\"1\">"
                    "<input type=\"hidden\" name=\"use_older\" value=\"1\"><input type=\"hidden\" name=\"older\" value=\"30\">"
                    "<input type=\"hidden\" name=\"only_read\" value=\"1\"><input type=\"hidden\" name=\"keep_labelled\" "
                    "value=\"1\"><input type=\"hidden\" name=\"keep_own\" value=\"1\"><button class=\"btn sm primary\" "
                    "name=\"action\" value=\"delete\" onclick=\"return mailSure(this)\">Delete 3 mails</button>"
                    "<span class=\"muted small\">EVE has no undelete.</span></form>"))
        << "no read button: every match is read";
    // The newest mail comes first, and the shared one takes a single row that names its pilots in
    // the title.
    EXPECT_TRUE(has(html, "<tbody><tr><td title=\"Ann Pilot, Bob Pilot\">2 pilots</td><td>Sender 1</td><td>Corp "
                          "&lt;news&gt;</td><td>40 days</td></tr><tr><td>Ann Pilot</td><td>Sender 1</td><td>Mail 10</td>"
                          "<td>50 days</td></tr></tbody>"));

    // With set=1 a missing field means unticked, so read and unread mail of any age match. Of
    // Ann's matches only mail 5 is unread, hence "Mark 1 read".
    const std::string unread = tab({{"set", "1"}, {"k_personal", "1"}, {"pilot", "90000001"}});
    EXPECT_TRUE(has(unread, "<input type=\"hidden\" name=\"k_personal\" value=\"1\"><input type=\"hidden\" "
                            "name=\"pilot\" value=\"90000001\"><input type=\"hidden\" name=\"set\" value=\"1\"><button"))
        << "the query's own fields, no defaults";
    EXPECT_TRUE(has(unread, "<button class=\"btn sm\" name=\"action\" value=\"read\">Mark 1 read</button>"));
    EXPECT_TRUE(has(unread, "name=\"k_personal\" value=\"1\" checked> Personal mail"));
    EXPECT_TRUE(has(unread, "name=\"use_older\" value=\"1\"> Older than <input type=\"text\" name=\"older\" value=\"30\""));
}

TEST_F(MailCleanupTabTest, RulesThatTakeNothingOrDontReadShowNoActions) {
    put_box(kAnn, {header(kAnn, 10, {1}, true, 50 * kDays)});
    put_box(kBob, {});
    put_box(kCyd, {});

    // The age can't be read as a number, so the rule takes nothing, and the text comes back as
    // typed for the user to correct.
    const std::string bad = tab({{"set", "1"}, {"use_older", "1"}, {"older", "30 <days>"}, {"k_corp", "1"}});
    EXPECT_TRUE(has(bad, "name=\"use_older\" value=\"1\" checked> Older than <input type=\"text\" name=\"older\" "
                         "value=\"30 &lt;days&gt;\""));
    EXPECT_TRUE(has(bad, "name=\"k_corp\" value=\"1\" checked>"));
    EXPECT_TRUE(has(bad, "<div class=\"big\">0 mails match</div>"));
    EXPECT_TRUE(has(bad, "<p class=\"warnc\">Older than needs a whole number of days, such as 30.</p><div "
                         "class=\"scroll\" hidden>"));

    // The set field alone tells a form with every box cleared from a first visit, which would get
    // the default rule instead.
    const std::string empty = tab({{"set", "1"}});
    EXPECT_TRUE(has(empty, "<div class=\"big\">0 mails match</div>")) << "a rule of nothing takes nothing";
    EXPECT_TRUE(has(empty, "<p class=\"warnc\">Tick at least one condition.</p><div class=\"scroll\" hidden>"));
    EXPECT_FALSE(has(empty, "mail-clean-acts"));
}

TEST_F(MailCleanupTabTest, OlderMailStillLoadingOrFailedHoldsTheActionsBack) {
    put_box(kAnn, {header(kAnn, 10, {1}, true, 50 * kDays)});
    put_box(kBob, {header(kBob, 11, {1}, true, 50 * kDays)}, {}, {}, false);
    put_box(kCyd, {});
    {
        auto boxes = lock_mailboxes();
        // The load failed 30 seconds ago, and a new try is due only after a minute. Until then the
        // count may be too low, so the tab warns and offers no actions.
        boxes->at(kBob).older_failed_at = kMailNow - 30;
    }
    const std::string failed = tab({});
    EXPECT_TRUE(has(failed, "<p class=\"warnc\">Couldn't load all the older mail for Bob Pilot. Wait a minute, then "
                            "press Show matches to try again.</p>"))
        << failed;
    EXPECT_FALSE(has(failed, "mail-clean-acts"));
    EXPECT_EQ(esi.count("GET", route(kBob)), 0u) << "no new load within the minute";

    // A slow ESI, so the load is still running when the page is made.
    test::FakeReply slow = test::FakeReply::json(200, "[]");
    slow.delay = std::chrono::milliseconds(500);
    mail.fail("GET", route(kBob), slow);
    // 30 seconds more make exactly 60 since the failure, which is enough for the render to start a
    // new load.
    env.clock.advance(30);
    const std::string loading = page({{"tab", "clean"}});
    EXPECT_TRUE(has(loading, "<p class=\"muted\">Loading older mail for Bob Pilot… the count grows until it's all in.</p>"))
        << loading;
    EXPECT_TRUE(loading.ends_with(std::string(kMailReloadScript) + std::string(kMailSureScript)));
    join_workers();
    // The empty list from ESI means there is nothing older, so the load ends as complete.
    EXPECT_TRUE(box(kBob).older_done);
}

TEST_F(MailCleanupTabTest, APreviewListsAHundredMailsAndCountsTheRest) {
    std::vector<MailHeader> many;
    // Each mail is a minute older than the one before, which gives every row a different age to
    // sort by.
    for (int64_t id = 1; id <= 101; ++id) many.push_back(header(kAnn, id, {1}, true, 50 * kDays + double(id)));
    put_box(kAnn, many);
    put_box(kBob, {});
    put_box(kCyd, {});
    const std::string html = tab({});
    // The preview stops at 100 rows and sums up the other 101 - 100 = 1 in a last line. The button
    // still names all 101, because the limit is for the list and not for the deletion.
    EXPECT_EQ(count(html, "<tr><td>Ann Pilot</td>"), 100u);
    EXPECT_TRUE(has(html, "<tr><td class=\"muted\" colspan=\"4\">… 1 more</td></tr></tbody>"));
    EXPECT_TRUE(has(html, "Delete 101 mails"));
}

}  // namespace
}  // namespace vantrel::app
