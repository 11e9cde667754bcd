// A pilot's older mail coming into the mail store, each against its floor in
// the same run:
// - 10,000 older headers merged into one mailbox as 200 pages of 50 by
//   merge_older_page, with 50 pending changes laid over every page, against one
//   stable sort of the same headers plus their (pilot, mail id) hash set;
// - a full older-mail load of 10,000 headers from the loopback mailbox fake
//   (load_older_mail: 200 requests, names, merges), against 200 bare esi_get
//   calls of the same pages.
#include "app/mail/mail_store.hpp"
#include "app/mail/mail_sync.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/mail_esi_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace vantrel;

// Compares the mail store's merge and its full older-mail load with bare versions of the same
// work. The merge pair shares the headers from pages() and needs no server. The load pair shares
// world(), which holds a fake ESI server, a temporary home and one stored pilot. All four
// benchmarks use the same pilot and the same id range, so the merge benchmark empties the store
// when it finishes. Each one also counts its headers where a loss could occur, so that an
// incomplete run is reported as an error.
constexpr int64_t kPilot = 90'000'001;
constexpr size_t kPages = 200;
constexpr size_t kPerPage = 50;
constexpr int64_t kFirstId = 1'001;
constexpr int64_t kMails = int64_t(kPages * kPerPage);

// ---------------------------------------------------------------- merging

// 200 pages of 50 headers, newest page first, as ESI pages them.
std::vector<std::vector<app::MailHeader>> older_pages() {
    std::vector<std::vector<app::MailHeader>> pages(kPages);
    // Ids count down from 11,000, so page 0 holds 11,000 to 10,951 and page 199 ends at kFirstId,
    // 1,001.
    int64_t id = kFirstId + kMails - 1;
    for (auto& page : pages)
        for (size_t i = 0; i < kPerPage; ++i, --id) {
            app::MailHeader h;
            h.character_id = kPilot;
            h.mail_id = id;
            h.from = test::kFirstSender + id % test::kSenders;
            h.subject = fmt::format("Mail {}", id);
            // Age grows by 600 seconds for each id below the newest, so time order and id order
            // agree; the oldest header is about 69 days behind.
            h.timestamp = test::esi_time(1'700'000'000.0 - double(kFirstId + kMails - 1 - id) * 600);
            h.is_read = id % 3 != 0;
            h.labels = {1};
            h.recipients = {{kPilot, domain::RecipientKind::Character}};
            page.push_back(std::move(h));
        }
    return pages;
}

const std::vector<std::vector<app::MailHeader>>& pages() {
    // Built on the first call and then kept, so the merge and its floor work on the same headers.
    static const auto p = older_pages();
    return p;
}

void BM_MergeOlderPages(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        app::reset_mail_store_for_tests();
        // The noted ids lie 200 apart (1,001, 1,201, up to 10,801), which puts one on the last
        // header of every fourth page. They are noted after the reset and before any merge, so the
        // changes are already waiting when their headers arrive.
        for (int64_t i = 0; i < 50; ++i) app::note_read(kPilot, kFirstId + i * (kMails / 50), true);
        state.ResumeTiming();
        for (const auto& page : pages()) app::merge_older_page(kPilot, page);
        // The lock is a temporary that ends with this condition, so it is free again before the
        // next reset.
        if (app::lock_mailboxes()->at(kPilot).headers.size() != size_t(kMails)) state.SkipWithError("headers lost");
    }
    // The last round's mailbox and pending changes would otherwise stay behind for the load
    // benchmark, which uses the same pilot and ids.
    app::reset_mail_store_for_tests();
}

void BM_FloorSortAndKeySet(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<app::MailHeader> all;
        all.reserve(size_t(kMails));
        for (const auto& page : pages()) all.insert(all.end(), page.begin(), page.end());
        domain::sort_mail_headers(all);
        std::unordered_set<app::MailKey, domain::MailKeyHash> keys;
        keys.reserve(all.size());
        for (const auto& h : all) keys.insert({h.character_id, h.mail_id});
        benchmark::DoNotOptimize(keys);
    }
}

BENCHMARK(BM_MergeOlderPages)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FloorSortAndKeySet)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---------------------------------------------------------------- loading

struct World {
    // Member order matters: env takes the fake's address and mail keeps working with the fake, so
    // fake must be constructed first and destroyed last.
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    test::MailEsiFake mail{fake};

    // Runs after env is set up, so the pilot record goes to the characters file that the
    // configuration names at that point. The mailbox gets 10,000 mails starting at id 1,001.
    World() {
        core::CharacterMap pilots;
        auto& c = pilots[kPilot] = test::pilot_record(kPilot, "Ann Pilot");
        c.scopes = {std::string(app::kReadMailScope)};
        (void)core::write_character_records(core::config()->characters_file, pilots);
        mail.name(kPilot, "Ann Pilot");
        mail.set_mailbox(kPilot, test::sample_mailbox(kPilot, size_t(kMails), kFirstId));
    }
};

World& world() {
    // Created on first use, which is before the timed loop in both load benchmarks.
    static World w;
    return w;
}

void BM_OlderMailLoad(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // Without this, later rounds would find the mailbox already filled and would not repeat
        // the whole load.
        app::forget_pilot_mail_state(kPilot);   // the names stay known, as in a running program
        app::load_older_mail(kPilot);
        // Held until the end of the round, because box refers into the locked map; it is released
        // before the next round forgets the pilot.
        auto boxes = app::lock_mailboxes();
        const auto& box = boxes->at(kPilot);
        if (!box.older_done || box.headers.size() != size_t(kMails)) state.SkipWithError("the load is incomplete");
    }
    w.fake.clear_log();
}

void BM_BareEsiGets(benchmark::State& state) {
    auto& w = world();
    // Needs world() to have run first, since its constructor stores this pilot.
    const core::EsiClient client = *core::esi_client_for_character(kPilot);
    const std::string route = app::mail_route(kPilot);
    for (auto _ : state) {
        size_t got = 0;
        for (size_t p = 0; p < kPages; ++p) {
            core::QueryPairs query;
            // ESI returns mails with ids below last_mail_id. Page 1 therefore asks with 1,001 +
            // 10,000 - 50 = 10,951, the oldest id of page 0, and gets 10,950 down to 10,901. Page
            // 0 sends no limit.
            if (p) query.emplace_back("last_mail_id", std::to_string(kFirstId + kMails - int64_t(p * kPerPage)));
            auto reply = core::esi_get(client, route, query);
            // A failed or non-array reply adds nothing, so it shows up as a shortfall in the check
            // after the loop.
            if (reply && reply->is_array()) got += reply->get_array().size();
        }
        if (got < size_t(kMails)) state.SkipWithError("a page is missing");
    }
    w.fake.clear_log();
}

// Wall time is used because the work includes waiting for replies, which CPU time would leave out.
BENCHMARK(BM_OlderMailLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareEsiGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "merging 200 older pages", "BM_MergeOlderPages/iterations:20",
                      "BM_FloorSortAndKeySet/iterations:20");
    // UseRealTime adds the /real_time suffix here, which the merge pair does not have.
    test::print_ratio(rep, "loading 10,000 older headers", "BM_OlderMailLoad/iterations:5/real_time",
                      "BM_BareEsiGets/iterations:5/real_time");
    return 0;
}
