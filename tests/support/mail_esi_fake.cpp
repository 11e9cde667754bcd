/*
 * Plays the mail part of ESI from memory: mailboxes per pilot, a table of names and a list of sent
 * mails, all behind one mutex. Each request enters through answer, which first waits at a gate or
 * sleeps without the lock, then has answer_now work on the state under the lock, and last adds
 * cache headers. Replies set for failures win over the routes; mail paths go on to mail_route,
 * which reads and changes the pilot's box. Tests set up and inspect the same state through the
 * other methods while requests run on their own threads.
 */
#include "tests/support/mail_esi_fake.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/number_text.hpp"
#include "core/esi/esi_clock.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <thread>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using domain::MailRecipient;
using domain::RecipientKind;

FakeReply ok(std::string body) { return FakeReply::json(200, std::move(body)); }

std::optional<int64_t> number(std::string_view text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "12a", an empty text and a value too large for 64 bits
    // all give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int64_t> query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The = right after the key rules out longer names that begin with it. The first match
        // decides, even when its value is no number; nothing is percent-decoded.
        if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=')
            return number(pair.substr(key.size() + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

json::array recipients_json(const std::vector<MailRecipient>& recipients) {
    json::array out;
    for (const MailRecipient& r : recipients)
        out.push_back(json::object{{"recipient_id", r.recipient_id},
                                   {"recipient_type", domain::recipient_kind_text(r.recipient_type)}});
    return out;
}

json::array labels_json(const std::vector<int64_t>& labels) {
    json::array out;
    for (int64_t l : labels) out.emplace_back(l);
    return out;
}

json::object header_json(const FakeMail& m) {
    json::object o;
    o["mail_id"] = m.mail_id;
    if (m.from) o["from"] = *m.from;
    o["subject"] = m.subject;
    o["timestamp"] = m.timestamp;
    o["is_read"] = m.is_read;
    o["labels"] = labels_json(m.labels);
    o["recipients"] = recipients_json(m.recipients);
    return o;
}

FakeReply no_content() { return FakeReply::text(204, ""); }

std::string http_date(double unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

}  // namespace

// Ids rise with time: the last one has the time newest, and each id before it is an hour older.
// With first_id 100 and a count of 3, mail 102 is at newest and mail 100 two hours earlier. A
// count of 0 gives no mails, but the labels, lists and junk are still there.
FakeMailbox sample_mailbox(int64_t pilot, size_t count, int64_t first_id, double newest) {
    FakeMailbox box;
    const int64_t last_id = first_id + int64_t(count) - 1;
    for (int64_t id = first_id; id <= last_id; ++id) {
        const int64_t i = id - first_id;
        FakeMail m;
        m.mail_id = id;
        // Indexes 3, 13, 23 and so on get no sender. They are odd while the pilot's own mails
        // below have even indexes, so case 2 never fills one in.
        if (i % 10 != 3) m.from = kFirstSender + i % kSenders;
        m.subject = fmt::format("Mail {}", id);
        m.timestamp = esi_time(newest - double(last_id - id) * 3600);
        m.is_read = i % 3 != 0;
        const MailRecipient to_pilot{pilot, RecipientKind::Character};
        switch (i % 6) {
            case 0: m.labels = {1}, m.recipients = {to_pilot}; break;
            case 1: m.labels = {1, kCustomLabel}, m.recipients = {to_pilot}; break;
            case 2:
                m.from = pilot, m.is_read = true, m.labels = {2};
                m.recipients = {{kSampleCorp, RecipientKind::Corporation}};
                break;
            case 3: m.labels = {1, 4}, m.recipients = {{kSampleCorp, RecipientKind::Corporation}}; break;
            case 4: m.labels = {1, 8}, m.recipients = {{kSampleAlliance, RecipientKind::Alliance}}; break;
            default: m.labels = {1}, m.recipients = {{kSampleList, RecipientKind::MailingList}}; break;
        }
        m.body = i % 6 == 0 ? std::string(kRichBody) : fmt::format("Body of {}", id);
        box.mails.push_back(std::move(m));
    }
    box.labels = {{1, "Inbox"}, {2, "Sent"}, {4, "[Corp]"}, {8, "[Alliance]"}, {kCustomLabel, "Ops"}};
    box.lists = {{kSampleList, "Fleet Ops"}};
    // Entries that aren't proper headers: a fractional id, an id as text and no id. mail_route
    // puts them on the first page as they stand.
    box.junk = {R"({"mail_id":1.5,"subject":"fraction"})", R"({"mail_id":"12","subject":"text"})",
                R"({"subject":"no id"})"};
    return box;
}

MailEsiFake::MailEsiFake(HttpFake& fake) {
    for (int64_t s = 0; s < kSenders; ++s) name(kFirstSender + s, fmt::format("Sender {}", s + 1));
    name(kSampleCorp, "Ann Holdings", RecipientKind::Corporation);
    name(kSampleAlliance, "Ann Alliance", RecipientKind::Alliance);
    // The handler keeps a pointer to this object, so the object has to outlive the requests that
    // fake passes on. It is set last, when the names are in place.
    fake.set_fallback([this](const FakeRequest& req) { return answer(req); });
}

void MailEsiFake::set_mailbox(int64_t pilot, FakeMailbox box) {
    std::scoped_lock lock(mu_);
    boxes_[pilot] = std::move(box);
}

FakeMailbox MailEsiFake::mailbox(int64_t pilot) const {
    std::scoped_lock lock(mu_);
    auto it = boxes_.find(pilot);
    return it == boxes_.end() ? FakeMailbox{} : it->second;
}

std::optional<FakeMail> MailEsiFake::mail(int64_t pilot, int64_t mail_id) const {
    // mailbox locks and returns a copy, so the loop needs no lock and the move empties only the
    // copy.
    for (FakeMail& m : mailbox(pilot).mails)
        if (m.mail_id == mail_id) return std::move(m);
    return std::nullopt;
}

void MailEsiFake::name(int64_t id, std::string name, RecipientKind kind) {
    std::scoped_lock lock(mu_);
    names_[id] = {std::move(name), kind};
}

void MailEsiFake::charge(int64_t recipient_id, int64_t isk) {
    std::scoped_lock lock(mu_);
    charges_[recipient_id] = isk;
}

std::vector<std::string> MailEsiFake::sent() const {
    std::scoped_lock lock(mu_);
    return sent_;
}

void MailEsiFake::fail(std::string method, std::string path, FakeReply reply) {
    std::scoped_lock lock(mu_);
    failures_.insert_or_assign({std::move(method), std::move(path)}, std::move(reply));
}

void MailEsiFake::slow(std::string method, std::string path, std::chrono::milliseconds before,
                       std::chrono::milliseconds after) {
    std::scoped_lock lock(mu_);
    slow_.insert_or_assign({std::move(method), std::move(path)}, std::pair{before, after});
}

void MailEsiFake::hold(std::string method, std::string path, ReplyGate& gate) {
    std::scoped_lock lock(mu_);
    // Only the address is kept, so the gate must live until heal and until requests already
    // waiting at it have passed.
    gates_.insert_or_assign({std::move(method), std::move(path)}, &gate);
}

void MailEsiFake::heal(const std::string& method, const std::string& path) {
    std::scoped_lock lock(mu_);
    failures_.erase({method, path});
    slow_.erase({method, path});
    gates_.erase({method, path});
}

void MailEsiFake::cache(std::string path, double lifetime, double age) {
    std::scoped_lock lock(mu_);
    cached_.insert_or_assign(std::move(path), std::pair{lifetime, age});
}

FakeReply MailEsiFake::answer(const FakeRequest& req) {
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> wait;
    ReplyGate* gate = nullptr;
    {
        std::scoped_lock lock(mu_);
        if (auto it = slow_.find({req.method, req.path}); it != slow_.end()) wait = it->second;
        if (auto it = gates_.find({req.method, req.path}); it != gates_.end()) gate = it->second;
    }
    // Each request has a thread of its own: the others are answered meanwhile.
    if (gate) gate->pass();
    if (!wait) return with_cache_headers(req, answer_now(req));
    std::this_thread::sleep_for(wait->first);
    // The first wait comes before the state is touched, the second is handed on as the reply's
    // delay: a slowed DELETE leaves the mail in place through the first, while during the second
    // the mail is already gone.
    FakeReply reply = with_cache_headers(req, answer_now(req));
    reply.delay = wait->second;
    return reply;
}

FakeReply MailEsiFake::with_cache_headers(const FakeRequest& req, FakeReply reply) const {
    std::optional<std::pair<double, double>> kept;
    {
        std::scoped_lock lock(mu_);
        if (auto it = cached_.find(req.path); it != cached_.end() && req.method == "GET") kept = it->second;
    }
    if (!kept) return reply;
    // HTTP dates have whole seconds, so the time is cut down first and the three headers share it.
    // At 1000.7, with a lifetime of 30 and an age of 10, Date is 1000, Expires 1030 and
    // Last-Modified 990.
    const double date = std::floor(core::esi_now());
    reply.with_header("Date", http_date(date))
        .with_header("Expires", http_date(date + kept->first))
        .with_header("Last-Modified", http_date(date - kept->second));
    return reply;
}

FakeReply MailEsiFake::answer_now(const FakeRequest& req) {
    std::scoped_lock lock(mu_);
    // Checked before the routes, so a request set to fail changes nothing in the mailbox.
    if (auto it = failures_.find({req.method, req.path}); it != failures_.end()) return it->second;
    boost::system::error_code ec;
    if (req.method == "POST" && req.path == "/universe/ids") {
        const json::value asked = json::parse(req.body, ec);
        if (ec || !asked.is_array()) return esi_error(400, "Invalid body");
        json::object out;
        for (const json::value& n : asked.as_array()) {
            if (!n.is_string()) continue;
            for (const auto& [id, named] : names_) {
                // Every entry with the name is listed, case ignored, so one text can give several
                // ids. A name nobody has is left out without an error.
                if (!ascii_iequals(named.name, n.get_string())) continue;
                const char* key = named.kind == RecipientKind::Character     ? "characters"
                                  : named.kind == RecipientKind::Corporation ? "corporations"
                                                                             : "alliances";
                if (!out.contains(key)) out[key] = json::array();
                out[key].as_array().push_back(json::object{{"id", id}, {"name", named.name}});
            }
        }
        return ok(json::serialize(out));
    }
    if (req.method == "POST" && req.path == "/universe/names") {
        const json::value ids = json::parse(req.body, ec);
        if (ec || !ids.is_array()) return esi_error(400, "Invalid body");
        json::array out;
        for (const json::value& v : ids.as_array()) {
            auto it = names_.find(json_opt_i64(v).value_or(0));
            // As ESI: one id it doesn't know refuses the whole list.
            if (it == names_.end()) return esi_error(404, "Ensure all IDs are valid before resolving.");
            out.push_back(json::object{{"category", "character"}, {"id", it->first}, {"name", it->second.name}});
        }
        return ok(json::serialize(out));
    }
    constexpr std::string_view kPrefix = "/characters/";
    std::string_view path = req.path;
    if (path.starts_with(kPrefix)) {
        path.remove_prefix(kPrefix.size());
        const size_t slash = path.find('/');
        auto pilot = number(path.substr(0, slash));
        // For /characters/90/mail/7 the path is by now 90/mail/7 and the pilot 90, and the 5 skips
        // "/mail" to leave /7. For the mail list itself nothing is left.
        if (pilot && slash != std::string_view::npos && path.substr(slash).starts_with("/mail"))
            return mail_route(*pilot, path.substr(slash + 5), req);
    }
    return esi_error(404, "no route");
}

// Runs under the lock that answer_now holds, so it takes none itself. A pilot not seen before gets
// an empty box here, not an error.
FakeReply MailEsiFake::mail_route(int64_t pilot, std::string_view rest, const FakeRequest& req) {
    FakeMailbox& box = boxes_[pilot];
    auto& mails = box.mails;
    // Highest id first: the paging below and the next id for a sent mail both rely on it. A sent
    // mail is added at the end, so the sort is repeated for each request.
    std::sort(mails.begin(), mails.end(), [](const FakeMail& a, const FakeMail& b) { return a.mail_id > b.mail_id; });

    if (rest.empty() && req.method == "GET") {
        const auto below = query_value(req.query, "last_mail_id");
        json::array page;
        for (const FakeMail& m : mails) {
            // last_mail_id itself is left out. With mails 1 to 120 the first page is 120 to 71,
            // then 71 as last_mail_id gives 70 to 21, and 21 gives the last 20.
            if (below && m.mail_id >= *below) continue;
            if (page.size() == 50) break;
            page.push_back(header_json(m));
        }
        // Junk comes on top of the 50 and only without last_mail_id, so the first page can hold
        // more than 50 entries.
        if (!below)
            for (const std::string& j : box.junk) page.push_back(json::parse(j));
        return ok(json::serialize(page));
    }
    if (rest.empty() && req.method == "POST") {
        boost::system::error_code ec;
        const json::value mail = json::parse(req.body, ec);
        if (ec || !mail.is_object()) return esi_error(400, "Invalid body");
        const int64_t approved = json_i64_or_zero(mail, "approved_cost");
        FakeMail sent;
        sent.recipients = domain::read_mail_recipients(json_member(mail, "recipients"));
        // Each charge is compared by itself, not as a sum, and before anything is stored: with a
        // charge of 5,000, an approved 4,999 is refused and 5,000 goes through.
        for (const MailRecipient& r : sent.recipients)
            if (auto c = charges_.find(r.recipient_id); c != charges_.end() && approved < c->second)
                return esi_error(520, fmt::format("ContactCostNotApproved: this mail has a cost of {} ISK that "
                                                  "wasn't approved",
                                                  format_int_grouped(c->second)));
        sent.mail_id = mails.empty() ? 1 : mails.front().mail_id + 1;
        sent.from = pilot;
        sent.subject = json_string_or_empty(mail, "subject");
        sent.body = json_string_or_empty(mail, "body");
        sent.is_read = true;
        sent.labels = {2};
        sent_.push_back(req.body);
        const int64_t id = sent.mail_id;
        mails.push_back(std::move(sent));
        return FakeReply::json(201, std::to_string(id));
    }
    if (rest == "/labels" && req.method == "GET") {
        json::array labels;
        int64_t total = 0;
        // Counted per mail and not summed from the labels, since a mail with two labels counts
        // under both. The first six sample mails have two unread, with labels {1} and {1, 4}:
        // label 1 shows 2, label 4 shows 1, and the total is 2.
        for (const FakeMail& m : mails) total += !m.is_read;
        for (const auto& [id, name] : box.labels) {
            int64_t unread = 0;
            for (const FakeMail& m : mails)
                unread += !m.is_read && std::find(m.labels.begin(), m.labels.end(), id) != m.labels.end();
            labels.push_back(json::object{{"label_id", id}, {"name", name}, {"unread_count", unread}});
        }
        return ok(json::serialize(json::object{{"labels", std::move(labels)}, {"total_unread_count", total}}));
    }
    if (rest == "/lists" && req.method == "GET") {
        json::array lists;
        for (const auto& l : box.lists) lists.push_back(json::object{{"mailing_list_id", l.mailing_list_id}, {"name", l.name}});
        return ok(json::serialize(lists));
    }
    auto id = rest.starts_with('/') ? number(rest.substr(1)) : std::nullopt;
    if (!id) return esi_error(404, "no route");
    auto it = std::find_if(mails.begin(), mails.end(), [&](const FakeMail& m) { return m.mail_id == *id; });
    if (it == mails.end()) return esi_error(404, "Mail not found");
    if (req.method == "GET") {
        json::object o = header_json(*it);
        o.erase("mail_id");
        o.erase("is_read");
        o["read"] = it->is_read;
        o["body"] = it->body;
        const std::string body = json::serialize(o);
        // An entity tag lets the client keep the body, as ESI's does.
        return ok(body).with_header("ETag", fmt::format("\"{}-{}\"", *id, std::hash<std::string>{}(body)));
    }
    if (req.method == "PUT") {
        boost::system::error_code ec;
        const json::value change = json::parse(req.body, ec);
        if (ec || !change.is_object()) return esi_error(400, "Invalid body");
        // Only members present in the body take effect, so marking a mail read keeps its labels;
        // given labels replace the whole list.
        if (const json::value* read = json_member(change, "read"); read && read->is_bool()) it->is_read = read->get_bool();
        if (const json::value* labels = json_member(change, "labels"))
            it->labels = domain::read_mail_label_ids(labels);
        return no_content();
    }
    if (req.method == "DELETE") {
        mails.erase(it);
        return no_content();
    }
    return esi_error(405, "Method not allowed");
}

}  // namespace vantrel::test
