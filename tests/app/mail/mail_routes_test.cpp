#include "app/mail/mail_routes.hpp"

#include "app/mail/mail_actions.hpp"
#include "tests/app/mail/mail_view_fixture.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json.hpp>

#include <memory>
#include <stdexcept>

namespace vantrel::app {
namespace {

namespace json = boost::json;
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

// Cyd can read mail but not change or send it, which gives both kinds of route a pilot to refuse.
class MailRoutesTest : public MailViewFixture {
protected:
    void SetUp() override {
        MailViewFixture::SetUp();
        pilots.add(kCyd, "Cyd Pilot", {std::string(kReadMailScope)});
        pilots.save();
    }
    // The ASSERT leaves only this helper, not the test that called it.
    void serve(const MailRouteWork& work = mail_route_work()) {
        Router router;
        ScreenTable screens;
        add_mail_routes(router, screens, work);
        server = std::make_unique<test::ServedRouter>(std::move(router));
        ASSERT_TRUE(server->listening());
    }
    // The Location of a 303, or what came instead.
    std::string posted(std::string_view path, std::string_view body) {
        // Anything other than a redirect comes back as text in brackets, so a failed comparison
        // shows the status and the body instead of an empty Location.
        auto r = server->post(path, kForm, body);
        if (!r) return "(no answer)";
        if (r->status != 303) return "(status " + std::to_string(r->status) + ") " + r->body;
        return r->header("location").value_or("(no location)");
    }
    // Gives JSON null when there is no answer or when a status other than 200 is expected, so the
    // body of a refusal is not parsed.
    json::value sent(std::string_view body, int status = 200) {
        auto r = server->post("/mail/send", kForm, body);
        EXPECT_TRUE(r && r->status == status) << (r ? r->body : "(no answer)");
        if (!r || status != 200) return nullptr;
        EXPECT_EQ(r->header("content-type"), "application/json");
        return json::parse(r->body);
    }

    std::unique_ptr<test::ServedRouter> server;
};

TEST_F(MailRoutesTest, BulkAndCleanGoBackWithTheOutcomeAsNote) {
    serve();
    put_box(kAnn, {header(kAnn, 1, {1}, false)}, {{16, "Ops", 0}});
    put_box(kBob, {header(kBob, 2)});
    put_box(kCyd, {header(kCyd, 3)}, {}, {}, false);
    struct Case {
        std::string_view path, body, location;
    };
    // Each refusal goes back with bad=1. The note is added with "?" to a bare /mail and with "&"
    // to a target that has a query. Clean-up keeps the rule's fields but not the action. The last
    // case sends no rule, so the default one applies, and it must wait because Cyd's older mail
    // isn't all loaded.
    const Case refused[] = {
        {"/mail/bulk", "m=90000001%3A1", "/mail?note=Unknown%20action.&bad=1"},
        {"/mail/bulk", "back=%2Fmail%3Ffolder%3Dsent&action=label&label=&m=90000001%3A1",
         "/mail?folder=sent&note=Pick%20a%20label%20first.&bad=1"},
        {"/mail/bulk", "action=read&m=x", "/mail?note=No%20mail%20selected.&bad=1"},
        {"/mail/bulk", "action=delete&m=90000003%3A3",
         "/mail?note=Cyd%20Pilot%20needs%20the%20EVE%20mail%20permission%3A%20EVE%20access%2C%20Update%20on%20EVE.&bad=1"},
        {"/mail/clean", "set=1&action=delete&tab=clean",
         "/mail?tab=clean&set=1&note=Tick%20at%20least%20one%20condition%2C%20or%20Clean%20up%20would%20take%20every%20"
         "mail.&bad=1"},
        {"/mail/clean", "set=1&use_older=1&older=soon&action=delete",
         "/mail?tab=clean&set=1&use_older=1&older=soon&note=Older%20than%20needs%20a%20whole%20number%20of%20days%2C%20"
         "such%20as%2030.&bad=1"},
        {"/mail/clean", "action=delete",
         "/mail?tab=clean&note=Older%20mail%20is%20still%20loading.%20Wait%20until%20the%20count%20stops%20changing.&bad=1"},
    };
    for (const Case& c : refused) EXPECT_EQ(posted(c.path, c.body), c.location) << c.body;
    // Bob's mail is read already: Mark read says so, as a plain note, and changes nothing.
    EXPECT_EQ(posted("/mail/bulk", "back=%2Fmail%3Ffolder%3Dsent&action=read&m=90000002%3A2"),
              "/mail?folder=sent&note=Every%20ticked%20mail%20is%20read%20already.");
    // Still no job: none of the posts so far may have started a change.
    EXPECT_FALSE(*lock_mail_change_job());

    *lock_mail_change_job() = MailChangeJob{{MailChange::Delete{}}, 1, 0, 0, {}, true, 0};
    // One change runs at a time. The job above is set to running by hand, so this post is refused;
    // once the flag is cleared, the next one is accepted.
    EXPECT_EQ(posted("/mail/bulk", "action=read&m=90000001%3A1"),
              "/mail?note=Another%20mail%20change%20is%20still%20running.%20Wait%20for%20it%20to%20finish.&bad=1");
    (*lock_mail_change_job())->running = false;
    EXPECT_EQ(posted("/mail/bulk", "back=%2Fmail%3Fpilot%3D90000001&action=read&m=90000001%3A1"),
              "/mail?pilot=90000001&note=Marking%20read%201%20mails.");
    join_workers();
    // Exactly one PUT for the whole test, so the refused posts for this mail sent nothing.
    EXPECT_EQ(esi.count("PUT", item(kAnn, 1)), 1u);
}

TEST_F(MailRoutesTest, BulkReturnsOnlyToTheMailScreenAndCleanToItsRules) {
    struct Case {
        FormPairs fields;
        std::string target;
    };
    // Only /mail itself or /mail with a query is accepted, made of plain printable ASCII; anything
    // else becomes /mail. With two back fields the first decides, even when the second would be
    // accepted.
    const Case cases[] = {
        {{}, "/mail"},
        {{{"back", "/mail?pilot=1&folder=sent"}}, "/mail?pilot=1&folder=sent"},
        {{{"back", "/mail"}}, "/mail"},
        {{{"back", "/mai"}}, "/mail"},
        {{{"back", " /mail"}}, "/mail"},
        {{{"back", "https://example.com/mail"}}, "/mail"},
        {{{"back", "//example.com/mail"}}, "/mail"},
        {{{"back", "/x"}, {"back", "/mail?folder=corp"}}, "/mail"},
        {{{"back", "/mail?folder=corp"}, {"back", "/x"}}, "/mail?folder=corp"},
        {{{"back", "/mail\r\nSet-Cookie: a=b"}}, "/mail"},
        {{{"back", "/mail\t"}}, "/mail"},
        {{{"back", "/mail\x7f"}}, "/mail"},
        {{{"back", "/mail\\..\\access"}}, "/mail"},
        {{{"back", "/mail?q=\xc3\xa9"}}, "/mail"},
    };
    for (const Case& c : cases) EXPECT_EQ(mail_bulk_target(c.fields), c.target) << c.target;

    // The action and both tab fields are dropped, tab=clean goes first, and the rest keep their
    // order. The ampersand in "A&B" must become %26, or it would split the value into two fields.
    EXPECT_EQ(mail_clean_target({{"action", "delete"}, {"k_corp", "1"}, {"tab", "inbox"}, {"from", "A&B"}, {"tab", "x"}}),
              "/mail?tab=clean&k_corp=1&from=A%26B");
    // The work always succeeds here, so the Location depends on the target alone. No test step
    // posts to the send route, so its function can be null.
    serve(MailRouteWork{[](const FormPairs&) { return ActionOutcome::success("Done."); },
                        [](const FormPairs&) { return ActionOutcome::success("Done."); }, nullptr});
    EXPECT_EQ(posted("/mail/bulk", "back=%2Fmail%0D%0ALocation%3A%20https%3A%2F%2Fexample.com"), "/mail?note=Done.");
    EXPECT_EQ(posted("/mail/clean", "tab=inbox&action=read&k_corp=1"), "/mail?tab=clean&k_corp=1&note=Done.");
}

TEST_F(MailRoutesTest, SendAnswersWithJsonAndAsksForACspaCharge) {
    serve();
    put_box(kAnn, {});
    mail.charge(test::kFirstSender, 5000);

    // The charge of 5,000 ISK isn't approved yet, so the answer names the cost and nothing is
    // sent. The second post approves that sum and goes through.
    EXPECT_EQ(sent("from=90000001&to=Sender%201&subject=Hi&body=Hello"),
              json::parse(R"({"cost":5000.0,"cost_text":"5,000 ISK","message":"A recipient charges 5,000 ISK to receive mail from you (CSPA).","ok":false})"));
    EXPECT_TRUE(mail.sent().empty());
    EXPECT_EQ(sent("from=90000001&to=Sender%201&subject=Hi&body=Hello&approved_cost=5000"),
              json::parse(R"({"message":"Sent from Ann Pilot.","ok":true})"));
    EXPECT_EQ(mail.sent().size(), 1u);
    // A mail that can't be sent is still answered with status 200, and ok tells the outcome.
    EXPECT_EQ(sent("from=90000001&to=&subject=Hi"), json::parse(R"({"message":"Add at least one recipient.","ok":false})"));
    EXPECT_EQ(sent("from=90000003&to=Ann%20Pilot&subject=Hi"),
              json::parse(R"({"message":"Cyd Pilot needs the EVE mail permission: EVE access, Update on EVE.","ok":false})"));

    // These forms can't be read at all: the sender is missing, no number or given twice, or the
    // cost is no number. They get 422 and never reach the sending.
    for (std::string_view bad : {"to=Ann&subject=Hi", "from=x&subject=Hi", "from=90000001&from=90000001",
                                 "from=90000001&approved_cost=lots"})
        (void)sent(bad, 422);
    EXPECT_EQ(mail.sent().size(), 1u);
}

TEST_F(MailRoutesTest, WorkThatThrowsIsAFailureInTheRoutesShape) {
    // The text "boom" must end up in the log only; the user gets a fixed sentence.
    auto fails = [](const FormPairs&) -> ActionOutcome { throw std::runtime_error("boom"); };
    serve(MailRouteWork{fails, fails,
                        [](int64_t, std::string_view, std::string_view, std::string_view, double) -> MailSendOutcome {
                            throw std::runtime_error("boom");
                        }});
    // The target comes from the form and not from the work, so the folder survives the failure.
    EXPECT_EQ(posted("/mail/bulk", "back=%2Fmail%3Ffolder%3Dcorp&action=read"),
              "/mail?folder=corp&note=The%20mail%20change%20failed.&bad=1");
    EXPECT_EQ(posted("/mail/clean", "action=read&set=1"), "/mail?tab=clean&set=1&note=The%20mail%20change%20failed.&bad=1");
    EXPECT_EQ(sent("from=1"), json::parse(R"({"message":"Sending the mail failed.","ok":false})"));
    // Reads the last log line, so the post to the send route has to be the last one before it.
    EXPECT_TRUE(has(env.log_lines().back(), "ERROR vantrel::mail: mail: /mail/send failed: boom"));
}

}  // namespace
}  // namespace vantrel::app
