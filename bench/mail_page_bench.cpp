// The mail page's inbox tab over a full store, against its floor in the same
// run: 10,000 cached headers of three pilots (inbox, sent, corporation,
// alliance, list and custom-labelled mail, the corporation mail in every
// pilot's mailbox) rendered by render_mail_list_and_reader without an open
// mail (collect and sort, folder counts, grouping, 200 rows), against copying
// those 10,000 headers out of the store under its lock.
#include "app/mail/mail_inbox.hpp"
#include "app/mail/mail_store.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using domain::RecipientKind;

// Measures two benchmarks over the same generated mail store and prints how their times compare.
// Each one calls fill_store before its timed loop, so building the data is not measured and both
// read identical headers. fill_store collects the headers in local vectors, then moves them into
// the mailboxes under the store's lock. The page benchmark reaches them through the renderer and
// the pilots() list, while the floor reads the mailboxes directly. main then picks the two results
// by name.
constexpr std::array<int64_t, 3> kPilots = {90'000'001, 90'000'002, 90'000'003};
// Counts stored headers, not distinct mails: ten values of i give 3 + 9 = 12 headers, so the total
// is reached at i = 8,331.
constexpr int64_t kMails = 10'000;
constexpr int64_t kSenders = 40;
constexpr int64_t kSender = 95'000'001;

// Mail i lands in pilot i % 3's mailbox; every tenth is corporation mail that
// all three pilots hold.
void fill_store() {
    // The store is shared by the whole process and every benchmark run refills it, so each fill
    // has to start from nothing.
    app::reset_mail_store_for_tests();
    std::unordered_map<int64_t, std::string> names;
    for (int64_t s = 0; s < kSenders; ++s) names[kSender + s] = fmt::format("Sender {}", s + 1);
    for (size_t p = 0; p < kPilots.size(); ++p) names[kPilots[p]] = fmt::format("Pilot {}", p + 1);
    app::merge_mail_names(names);

    std::array<std::vector<app::MailHeader>, 3> boxes;
    size_t made = 0;
    for (int64_t i = 0; made < size_t(kMails); ++i) {
        app::MailHeader h;
        h.mail_id = 500'000 + i;
        h.from = kSender + i % kSenders;
        h.subject = fmt::format("Mail {}", h.mail_id);
        // Each mail is 300 seconds older than the one before, so ids rise while times fall: mail
        // 500,000 is the newest and the last is about 29 days older.
        h.timestamp = test::esi_time(1'700'000'000.0 - double(i) * 300);
        // Every fourth mail is unread. Sent mail (i % 10 == 1) has an odd i, so it is always read.
        h.is_read = i % 4 != 0;
        switch (i % 10) {
            case 0: h.labels = {1, 4}, h.recipients = {{98'000'001, RecipientKind::Corporation}}; break;
            case 1: h.labels = {2}, h.recipients = {{h.from, RecipientKind::Character}}; break;
            case 2: h.labels = {1, 8}, h.recipients = {{99'000'001, RecipientKind::Alliance}}; break;
            case 3: h.labels = {1}, h.recipients = {{145, RecipientKind::MailingList}}; break;
            case 4: h.labels = {1, 16}; break;
            default: h.labels = {1}; break;
        }
        const bool everyone = i % 10 == 0;
        // The limit is checked here as well as in the outer loop, because a corporation mail adds
        // up to three headers and could otherwise overshoot kMails.
        for (size_t p = 0; p < kPilots.size() && made < size_t(kMails); ++p) {
            if (!everyone && size_t(i) % kPilots.size() != p) continue;
            h.character_id = kPilots[p];
            // Cases 4 to 9 set no recipients, since the owner is known only here; the other cases
            // keep what the switch gave them.
            if (h.recipients.empty() || i % 10 >= 4) h.recipients = {{kPilots[p], RecipientKind::Character}};
            boxes[p].push_back(h);
            ++made;
        }
    }
    auto locked = app::lock_mailboxes();
    for (size_t p = 0; p < kPilots.size(); ++p) {
        app::PilotMailbox& box = (*locked)[kPilots[p]];
        upsert_mail_headers(box.headers, std::move(boxes[p]));
        box.labels = {{1, "Inbox", 0}, {2, "Sent", 0}, {4, "[Corp]", 0}, {8, "[Alliance]", 0}, {16, "Ops", 0}};
        box.lists = {{145, "Fleet Ops"}};
        box.older_done = true;
    }
}

std::vector<app::MailPilot> pilots() {
    std::vector<app::MailPilot> out;
    for (size_t p = 0; p < kPilots.size(); ++p) out.push_back({fmt::format("Pilot {}", p + 1), kPilots[p], true, true, true});
    return out;
}

void BM_InboxTab(benchmark::State& state) {
    fill_store();
    const std::vector<app::MailPilot> listed = pilots();
    for (auto _ : state) {
        const std::string html = app::render_mail_list_and_reader(listed, {});
        // Either kind of count will do; a page with neither is reported as an error instead of
        // being timed as a good render.
        if (html.find("<span class=\"n\">") == std::string::npos && html.find("<span class=\"u\">") == std::string::npos)
            state.SkipWithError("no folder counts");
        benchmark::DoNotOptimize(html.data());
    }
}

void BM_FloorCopyHeaders(benchmark::State& state) {
    fill_store();
    for (auto _ : state) {
        std::vector<app::MailHeader> out;
        {
            // The inner block ends the lock before the size check, so it covers only the counting
            // and copying.
            auto boxes = app::lock_mailboxes();
            size_t total = 0;
            // Summing first lets reserve allocate once, which keeps vector regrowth out of the
            // floor.
            for (int64_t id : kPilots) total += boxes->at(id).headers.size();
            out.reserve(total);
            for (int64_t id : kPilots) {
                const auto& headers = boxes->at(id).headers.headers();
                out.insert(out.end(), headers.begin(), headers.end());
            }
        }
        if (out.size() != size_t(kMails)) state.SkipWithError("headers lost");
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_InboxTab)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FloorCopyHeaders)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Google Benchmark appends the fixed iteration count to the name, so these strings must change
    // together with the Iterations(30) calls.
    test::print_ratio(rep, "the inbox tab over 10,000 headers", "BM_InboxTab/iterations:30",
                      "BM_FloorCopyHeaders/iterations:30");
    return 0;
}
