/*
 * Takes send_eve_mail from the form's text to the JSON posted to EVE, against a fake ESI that logs
 * requests and plays back set replies. The form is checked first, then names that aren't the
 * pilot's mailing lists are looked up, and only then is the mail posted. The tests compare the
 * returned outcome, and several count requests too, since a stage that refuses must keep the later
 * ones from running. A mailing list is known only once the pilot's mail was refreshed, so tests
 * that send to one refresh first.
 */
#include "app/mail/mail_send.hpp"

#include "app/mail/mail_sync.hpp"
#include "tests/app/mail/mail_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using Outcome = MailSendOutcome;

class MailSendTest : public MailFixture {
protected:
    // The three pilots differ in whether they may send: kAnn may, kBob has the read scope alone,
    // and 90000003 has the scopes but needs a new login, which blocks sending just the same.
    // save() comes last so that the needs_relogin flag is part of what is stored.
    void SetUp() override {
        MailFixture::SetUp();
        pilots.add(kAnn, "Ann Pilot", kAllMailScopes);
        pilots.add(kBob, "Bob Pilot", {std::string(kReadMailScope)});
        pilots.add(90000003, "Cid Pilot", kAllMailScopes).needs_relogin = true;
        pilots.save();
        mail.set_mailbox(kAnn, test::sample_mailbox(kAnn, 5));
    }
    // The pilot's mailing lists as a refresh learns them.
    void refresh_ann() {
        // The log is emptied after the refresh, so request counts in a test start at zero.
        sync_mail(pilot(kAnn));
        esi.clear_log();
    }
    // Writes out just the recipients of each posted mail, which keeps their order visible and
    // leaves the other fields out of the comparison.
    std::vector<std::string> sent_recipients() const {
        std::vector<std::string> out;
        for (const std::string& body : mail.sent())
            out.push_back(json::serialize(json::parse(body).at("recipients")));
        return out;
    }
};

TEST_F(MailSendTest, TheFormIsCheckedBeforeAnythingIsAsked) {
    // 9,998 letters and a line break counted as 4 make 10,002, two over the limit. Counted as one
    // character the break would give 9,999 and the mail would pass.
    const std::string letters(9'998, 'a');
    const std::string split = letters.substr(0, 4'999) + "\n" + letters.substr(4'999);
    // Exactly at the limit, and accepted only if the white space at the end isn't counted.
    const std::string fits = std::string(10'000, 'b') + " \n\t\n";
    // Each two-byte pair is one character in UTF-8, so this is 999 + 2 = 1,001 characters in 1,003
    // bytes.
    const std::string subject_1000(1'000, 'e'), subject_1001 = std::string(999, 'e') + "\xC3\xA9\xC3\xA9";
    struct Case {
        const char* label;
        int64_t from;
        std::string to, subject, body;
        std::string want;
    };
    // The first failed check decides the answer, so each row is in order up to the check it is
    // about. The row with lengths at their limits leaves the recipients empty: being refused for
    // that shows that the lengths passed, and still nothing is sent.
    const Case cases[] = {
        {"a sender that isn't a pilot, whatever else is missing", 42, "", "", "", "Pick who sends it."},
        {"no send permission", kBob, "Sender 1", "Hi", "x",
         "Bob Pilot needs the EVE mail permission: EVE access, Update on EVE."},
        {"a pilot who must log in again", 90000003, "Sender 1", "Hi", "x",
         "Cid Pilot needs the EVE mail permission: EVE access, Update on EVE."},
        {"a subject of spaces", kAnn, "Sender 1", " \u3000 ", "x", "Write a subject."},
        {"1,001 characters of subject", kAnn, "Sender 1", subject_1001, "x", "The subject is too long."},
        {"1,000 characters pass, as do 10,000 of body with white space after", kAnn, "", subject_1000, fits,
         "Add at least one recipient."},
        {"a line break counts four", kAnn, "Sender 1", "Hi", split,
         "The message is too long for EVE mail (10002 of 10000 characters, line breaks count 4)."},
        {"no names", kAnn, " ,; \n", "Hi", "x", "Add at least one recipient."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send_eve_mail(c.from, c.to, c.subject, c.body, 0), Outcome::refused(c.want)) << c.label;
    }
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(MailSendTest, MailingListsGoWithoutALookUpAndSendingAsksForARefresh) {
    refresh_ann();
    // The list's name matches whatever its case. In the posted mail the subject is trimmed, the
    // ampersand is escaped, the \r\n pair becomes a single line break tag and the white space at
    // the end is gone.
    EXPECT_EQ(send_eve_mail(kAnn, "fleet OPS", " Hi ", "a & b\r\nc  \n", 0), Outcome::accepted("Sent from Ann Pilot."));
    EXPECT_EQ(esi.count("POST", "/universe/ids"), 0u);
    EXPECT_EQ(esi.count("POST", route(kAnn)), 1u);
    ASSERT_EQ(mail.sent().size(), 1u);
    EXPECT_EQ(mail.sent()[0], R"({"recipients":[{"recipient_id":145,"recipient_type":"mailing_list"}],)"
                              R"("subject":"Hi","body":"a &amp; b<br>c","approved_cost":0})");
    EXPECT_EQ(box(kAnn).synced_at, 0) << "the next view shows the mail in Sent";
}

TEST_F(MailSendTest, NamesAreLookedUpAfterTheListsInTypedOrder) {
    refresh_ann();
    // Commas and semicolons both separate names, and a repeat in another case is dropped, so ESI
    // is asked for two names in their first spelling. The list comes first although it was typed
    // second.
    EXPECT_EQ(send_eve_mail(kAnn, "ann holdings; Fleet Ops, sender 2, ANN HOLDINGS", "Hi", "x", 0),
              Outcome::accepted("Sent from Ann Pilot."));
    ASSERT_EQ(esi.count("POST", "/universe/ids"), 1u);
    EXPECT_EQ(esi.requests_to("POST", "/universe/ids")[0].body, R"(["ann holdings","sender 2"])");
    EXPECT_EQ(sent_recipients(), std::vector<std::string>{
                                     R"([{"recipient_id":145,"recipient_type":"mailing_list"},)"
                                     R"({"recipient_id":98000001,"recipient_type":"corporation"},)"
                                     R"({"recipient_id":95000002,"recipient_type":"character"}])"});
    EXPECT_EQ(mail_sender_name(test::kSampleCorp), "Ann Holdings");
}

TEST_F(MailSendTest, UnknownNamesAreRefusedTogether) {
    // Before the first refresh the pilot's lists aren't known: the list's name
    // is looked up like any other and ESI knows no such pilot.
    EXPECT_EQ(send_eve_mail(kAnn, "Fleet Ops, Sender 1, Nobody Here", "Hi", "x", 0),
              Outcome::refused("No pilot, corporation or alliance is called Fleet Ops, Nobody Here. Check the "
                               "spelling (the full name)."));
    // Sender 1 is a known name, but one unknown name holds back the whole mail.
    EXPECT_EQ(esi.count("POST", route(kAnn)), 0u);
}

TEST_F(MailSendTest, AFailedLookUpSaysSo) {
    mail.fail("POST", "/universe/ids", test::esi_error(403, "forbidden"));
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 1", "Hi", "x", 0),
              Outcome::refused("Couldn't look up the names: " +
                               core::esi_error_text(core::esi_failure_new(403, "/universe/ids", R"({"error":"forbidden"})"))));
}

TEST_F(MailSendTest, AMailWithoutAnAnswerIsNeverSentTwice) {
    refresh_ann();
    test::FakeReply dropped;
    dropped.close_without_reply = true;
    mail.fail("POST", route(kAnn), dropped);
    // The connection closes without a reply, so the mail may have been taken. A repeated POST
    // could deliver it twice, hence exactly one request and a message that leaves the decision to
    // the user.
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 1", "Hi", "x", 0),
              Outcome::refused("EVE didn't answer. Check Sent before sending again."));
    EXPECT_EQ(esi.count("POST", route(kAnn)), 1u);
    // Even this refusal marks the mailbox for a refresh, so that Sent can show whether the mail
    // went through.
    EXPECT_EQ(box(kAnn).synced_at, 0);

    mail.fail("POST", route(kAnn), test::esi_error(503, "down"));
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 1", "Hi", "x", 0),
              Outcome::refused("EVE didn't answer. Check Sent before sending again."));
    EXPECT_EQ(esi.count("POST", route(kAnn)), 2u);
}

TEST_F(MailSendTest, ACspaChargeIsAskedForAndThenPaid) {
    mail.charge(test::kFirstSender + 1, 5'000);
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 2", "Hi", "x", 0), Outcome::needs_cost(5'000));
    // An approval below the charge, even by 0.6 ISK, asks again instead of paying.
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 2", "Hi", "x", 4'999.4), Outcome::needs_cost(5'000));
    EXPECT_EQ(send_eve_mail(kAnn, "Sender 2", "Hi", "x", 5'000), Outcome::accepted("Sent from Ann Pilot."));
    ASSERT_EQ(mail.sent().size(), 1u);
    // The comparison is with a JSON integer: a cost written as a floating-point number would not
    // be equal.
    EXPECT_EQ(json::parse(mail.sent()[0]).at("approved_cost"), json::value(5'000));
}

TEST_F(MailSendTest, OtherRefusalsCarryEsisText) {
    struct Case {
        const char* label;
        int status;
        const char* error;
    };
    // Asking for a cost takes both the right status and an amount in the text. Each row lacks one
    // of them or names no charge, so it ends as a plain refusal.
    const Case cases[] = {
        {"a charge named with a status that isn't ESI's refusal", 403, "cost of 5,000 ISK"},
        {"CSPA without an amount", 400, "CSPA charge required"},
        {"another 520", 520, "something broke"},
    };
    for (const Case& c : cases) {
        mail.fail("POST", route(kAnn), test::esi_error(c.status, c.error));
        const std::string detail = json::serialize(json::object{{"error", c.error}});
        EXPECT_EQ(send_eve_mail(kAnn, "Sender 1", "Hi", "x", 0),
                  Outcome::refused("EVE didn't take the mail: " +
                                   core::esi_error_text(core::esi_failure_new(uint16_t(c.status), route(kAnn), detail))))
            << c.label;
    }
}

}  // namespace
}  // namespace vantrel::app
