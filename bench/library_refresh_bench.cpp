// The Library's forced refresh: update_library(true) listing 3,000 changed
// pages from a loopback wiki (no pauses), fetching them in batches of 50,
// storing them and rebuilding, against the floor of the same 3,000 inserts in
// transactions of 50 without the wiki.
#include "app/library/library_refresh.hpp"
#include "app/library/library_store.hpp"
#include "app/library/wiki_reader.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/readmodel/prices.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wiki_fake.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

// A multiple of 50, so the pages make exactly 60 full batches.
constexpr int kPages = 3'000;

struct Page {
    std::string title, text;
    int64_t rev;
};

// Wiki source of about 3 KB, as a site page is.
std::string page_text(int i) {
    // fmt writes a doubled brace as one, so four give the two that open a wiki template: page 7
    // starts with {{Infobox site|name=Angel Den 7|level=4}}.
    std::string text = fmt::format("{{{{Infobox site|name=Angel Den {}|level=4}}}}\n", i);
    for (int s = 0; s < 6; ++s) {
        text += fmt::format("== Pocket {} ==\n", s);
        for (int l = 0; l < 4; ++l)
            text += "Warp in at zero and hold position until the first group aggresses; pull the frigates in.\n";
    }
    return text;
}

// The scratch home, the loopback wiki and the pages that both benchmarks use. update_library is
// given no connection; `db` is this file's own, for clearing the table and for the floor's
// inserts.
struct Setting {
    test::TempHome home;
    test::WikiFake wiki;
    std::vector<Page> pages;
    core::DbConn db;

    Setting() {
        // Nothing leaves the machine: the other services point at a closed port.
        home.set_env("VANTREL_ESI_BASE", "http://127.0.0.1:9");
        home.set_env(std::string(app::kFuzzworkBaseVar), "http://127.0.0.1:9");
        home.set_env(std::string(app::kWikiBaseVar), wiki.base_url());
        // Replaces the reader's sleep with one that returns at once, so that its pauses between
        // requests do not count.
        app::set_page_clock({.sleep = [](double) {}});
        if (!core::open_universe_db(core::universe_db_path())) std::abort();
        std::vector<std::string> titles;
        for (int i = 0; i < kPages; ++i) {
            // Four digits keep the titles distinct and in numeric order when sorted, 0000 to 2999.
            // The same title, revision and text go to the wiki and to the floor's inserts.
            pages.push_back({fmt::format("Angel Den {:04}", i), page_text(i), 1'000 + i});
            wiki.page(pages.back().title, pages.back().rev, pages.back().text);
            titles.push_back(pages.back().title);
        }
        wiki.list("DED Complexes", titles);
        auto opened = app::open_library_db();
        if (!opened) std::abort();
        db = std::move(*opened);
    }
    // Empties the table so that each pass stores all 3,000 pages again. Without it a second pass
    // would meet the same revisions already stored. Both callers pause the timing around it.
    void forget_pages() {
        if (!db.exec("DELETE FROM pages")) std::abort();
    }
};

Setting& setting() {
    static Setting* s = new Setting;   // kept to the end of the run
    return *s;
}

void BM_UpdateLibrary(benchmark::State& state) {
    Setting& s = setting();
    for (auto _ : state) {
        state.PauseTiming();
        s.forget_pages();
        // Clears the record of requests, so that the check after the loop counts the last pass
        // only.
        s.wiki.clear_calls();
        state.ResumeTiming();
        if (!app::update_library(true)) std::abort();
    }
    // 3,000 pages in batches of 50 must take 60 content requests. Another number means that pages
    // were skipped or the batch size changed, and the floor's transactions would no longer match.
    if (s.wiki.content_calls().size() != kPages / 50) std::abort();
}

void BM_InsertsInBatches(benchmark::State& state) {
    Setting& s = setting();
    for (auto _ : state) {
        state.PauseTiming();
        s.forget_pages();
        state.ResumeTiming();
        // Starts at 0, 50 and so on to 2,950: 60 transactions, whose commits are part of the
        // floor.
        for (size_t start = 0; start < s.pages.size(); start += 50) {
            if (!s.db.exec(app::kLibraryBeginSql)) std::abort();
            auto put = s.db.prepare(app::kPagePutSql);
            if (!put) std::abort();
            // The min stops at the last page, should the count ever not divide by 50.
            for (size_t i = start; i < std::min(s.pages.size(), start + 50); ++i) {
                put->bind(1, s.pages[i].title).bind(2, s.pages[i].rev).bind(3, "2025-05-01").bind(4, s.pages[i].text);
                if (!put->run()) std::abort();
                // Needed before the next page can be bound to the same statement.
                put->reset();
            }
            if (!s.db.exec(app::kLibraryCommitSql)) std::abort();
        }
    }
}

// The floor runs first and leaves its rows behind; BM_UpdateLibrary clears them before its first
// timed pass.
BENCHMARK(BM_InsertsInBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The measured name comes first, then the floor's; both must match the registered functions.
    test::print_ratio(rep, "update_library(true)", "BM_UpdateLibrary", "BM_InsertsInBatches");
    benchmark::Shutdown();
    return 0;
}
