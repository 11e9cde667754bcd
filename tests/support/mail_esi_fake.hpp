// A loopback ESI for the mail tests, over HttpFake's unmatched requests: per
// pilot a mailbox that ESI's mail routes page through (the newest 50 by mail id
// descending, and with last_mail_id=N the 50 below N), read, relabel, delete
// and send to, with the label counts following the read flags; the names
// routes for senders and recipients; and CSPA charges that refuse a mail with
// ESI's 520 until its approved cost covers them. A failure (a 503, a dropped
// connection, a 403), a delay or a gate can be put on any route and taken off
// again, and a route's replies can carry ESI's cache headers.
#pragma once
#include "domain/mail/mail_records.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/reply_gate.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

struct FakeMail {
    int64_t mail_id = 0;
    std::optional<int64_t> from;   // none: the header has no "from"
    std::string subject;
    std::string timestamp;
    bool is_read = false;
    std::vector<int64_t> labels;
    std::vector<domain::MailRecipient> recipients;
    std::string body;
};

struct FakeMailbox {
    std::vector<FakeMail> mails;                        // any order: served by mail id, newest first
    std::vector<std::pair<int64_t, std::string>> labels;   // label id and name; unread counts follow the mails
    std::vector<domain::MailingList> lists;
    // Elements ESI may send that are no header, added to the newest page only.
    std::vector<std::string> junk;
};

// Ids and names of the sample mailboxes' senders and recipients.
inline constexpr int64_t kSampleCorp = 98000001;
inline constexpr int64_t kSampleAlliance = 99000001;
inline constexpr int64_t kSampleList = 145;
inline constexpr int64_t kCustomLabel = 16;   // "Ops"
inline constexpr int64_t kFirstSender = 95000001;
inline constexpr int64_t kSenders = 5;

// A body with the markup EVE mail carries, and its text once read.
inline constexpr std::string_view kRichBody =
    "Hi<br><font size=\"12\">Fleet at <a href=\"showinfo:5//30000142\">Jita</a></font><br>"
    "&lt;script&gt; stays text <script>x</script> &#65;";
inline constexpr std::string_view kRichBodyText = "Hi\nFleet at Jita\n<script> stays text x A";

// `count` mails with ids first_id .. first_id + count - 1, an hour apart and the
// newest at `newest`: with and without a sender, read and unread, in the inbox,
// with the custom label 16 "Ops", sent by the pilot to the corporation, corp
// and alliance mail, and mail to the mailing list 145 "Fleet Ops". The newest
// page also carries three elements to skip ("mail_id" 1.5, "12", missing).
FakeMailbox sample_mailbox(int64_t pilot, size_t count, int64_t first_id = 1001, double newest = 1'700'000'000.0);

class MailEsiFake {
public:
    // Names the sample senders, corporation and alliance at once.
    explicit MailEsiFake(HttpFake& fake);
    MailEsiFake(const MailEsiFake&) = delete;
    MailEsiFake& operator=(const MailEsiFake&) = delete;

    void set_mailbox(int64_t pilot, FakeMailbox box);
    // The mailbox as the requests so far left it; an empty one for a pilot without.
    FakeMailbox mailbox(int64_t pilot) const;
    std::optional<FakeMail> mail(int64_t pilot, int64_t mail_id) const;

    // A name /universe/ids resolves (ignoring ASCII case) and /universe/names gives.
    void name(int64_t id, std::string name, domain::RecipientKind kind = domain::RecipientKind::Character);
    // The recipient refuses mail until approved_cost is at least `isk`.
    void charge(int64_t recipient_id, int64_t isk);
    // The bodies of the mails ESI took, in order.
    std::vector<std::string> sent() const;

    // Every request of the method to the path gets `reply` until heal().
    void fail(std::string method, std::string path, FakeReply reply);
    // Every request of the method to the path is taken in `before` after it
    // came (what it changes changes then) and answered `after` later, until heal().
    void slow(std::string method, std::string path, std::chrono::milliseconds before, std::chrono::milliseconds after);
    // Every request of the method to the path is taken only once the gate is
    // open, until heal(). The gate outlives the program that asks.
    void hold(std::string method, std::string path, ReplyGate& gate);
    void heal(const std::string& method, const std::string& path);

    // GET replies to the path carry Date (the ESI clock's now, whole seconds),
    // Expires `lifetime` seconds after it and Last-Modified `age` seconds before
    // it, as ESI answers from its own cache; the client keeps them that long.
    void cache(std::string path, double lifetime, double age = 0);

private:
    FakeReply answer(const FakeRequest& req);
    FakeReply answer_now(const FakeRequest& req);
    FakeReply with_cache_headers(const FakeRequest& req, FakeReply reply) const;
    FakeReply mail_route(int64_t pilot, std::string_view rest, const FakeRequest& req);

    struct Named {
        std::string name;
        domain::RecipientKind kind;
    };
    mutable std::mutex mu_;
    std::map<int64_t, FakeMailbox> boxes_;
    std::map<int64_t, Named> names_;
    std::map<int64_t, int64_t> charges_;
    std::vector<std::string> sent_;
    std::map<std::pair<std::string, std::string>, FakeReply> failures_;
    std::map<std::pair<std::string, std::string>, std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> slow_;
    std::map<std::pair<std::string, std::string>, ReplyGate*> gates_;
    std::map<std::string, std::pair<double, double>> cached_;   // path: lifetime, age
};

}  // namespace vantrel::test
