// Around the mail page tests: the mail fixture with Ann and Bob saved (every
// mail scope), headers made to order and put straight into the store for the
// views that only read it, and small readers of the rendered HTML.
#pragma once
#include "app/mail/mail_store.hpp"
#include "domain/mail/mail_list.hpp"
#include "tests/app/mail/mail_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr int64_t kCyd = 90000003;
inline constexpr double kMailNow = 1'700'000'000.0;   // the fixture's ESI clock

class MailViewFixture : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        save_ann_and_bob();
        merge_mail_names({{kAnn, "Ann Pilot"}, {kBob, "Bob Pilot"}, {test::kFirstSender, "Sender 1"},
                          {test::kSampleCorp, "Ann Holdings"}});
    }

    static MailPilot full(int64_t id, std::string name) { return {std::move(name), id, true, true, true}; }

    // A mail `minutes` old (mail ids are given newest-highest by the tests).
    static MailHeader header(int64_t pilot, int64_t id, std::vector<int64_t> labels = {1}, bool read = true,
                             double minutes = 10) {
        MailHeader h;
        h.character_id = pilot;
        h.mail_id = id;
        h.from = test::kFirstSender;
        h.subject = "Mail " + std::to_string(id);
        h.timestamp = test::esi_time(kMailNow - minutes * 60);
        h.is_read = read;
        h.labels = std::move(labels);
        h.recipients = {{pilot, domain::RecipientKind::Character}};
        return h;
    }

    // ESI's mailbox holding one mail to read: 77, from Sender 1 at 2024-05-01 18:04.
    static test::FakeMailbox mail_77(std::string subject, std::string body, std::vector<int64_t> labels,
                                     std::vector<domain::MailRecipient> recipients) {
        test::FakeMail m;
        m.mail_id = 77;
        m.from = test::kFirstSender;
        m.subject = std::move(subject);
        m.timestamp = "2024-05-01T18:04:00Z";
        m.labels = std::move(labels);
        m.recipients = std::move(recipients);
        m.body = std::move(body);
        test::FakeMailbox box;
        box.mails.push_back(std::move(m));
        return box;
    }

    static void put_box(int64_t pilot, std::vector<MailHeader> headers, std::vector<MailLabel> labels = {},
                        std::vector<MailingList> lists = {}, bool older_done = true) {
        auto boxes = lock_mailboxes();
        PilotMailbox& b = (*boxes)[pilot];
        upsert_mail_headers(b.headers, std::move(headers));
        b.labels = std::move(labels);
        b.lists = std::move(lists);
        b.older_done = older_done;
        b.synced_at = kMailNow;   // a refresh within the minute leaves the box alone
    }

    static size_t count(std::string_view text, std::string_view part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }
    static bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
};

}  // namespace vantrel::app
