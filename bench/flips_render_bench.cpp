// The Flips tab over a scan of 7,000 candidates with the default filters (both
// filter passes, the marks and wallet reads, 400 rows written). Against its
// floor in the same run: the same 400 sized rows written by plain appends, whose
// bytes are checked against the tab's table body before timing. After the
// table: the ratio.
#include "app/market/flips_screen.hpp"
#include "app/market/market_numbers.hpp"
#include "app/pagekit/format.hpp"
#include "domain/trade/flip_filters.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace vantrel;

constexpr int64_t kCandidates = 7000;

// Gives the same numbers on each run, so the generated scan is repeatable. Zero maps to zero,
// which is why big_scan passes i + 1.
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

std::shared_ptr<const app::MarketScan> big_scan() {
    auto scan = std::make_shared<app::MarketScan>();
    scan->trader_name = "Trader Joe";
    scan->hub = domain::kDefaultTradeHub;
    const char* cats[] = {"Module", "Charge", "Drone", "SKINs", "Ship", "Implant"};
    for (int64_t i = 0; i < kCandidates; ++i) {
        const uint64_t h = mix(uint64_t(i) + 1);
        domain::FlipCandidate c;
        c.type_id = 1000 + i;
        c.name = fmt::format("Item & Part {}", i);
        c.category = cats[h % 6];
        c.buy_at = 100 + double(h % 10'000'000) / 10;
        c.sell_at = c.buy_at * 1.2;
        c.profit_per_unit = c.buy_at * 0.12;
        c.margin_pct = 2 + double(h % 50);
        c.volume_per_day = double(h % 5000);
        // The cast comes before the subtraction, because an unsigned 3 - 20 would wrap to a huge
        // number. The trend runs from -20 to 19, which covers both sides of the limits in
        // plain_rows.
        c.trend_pct = double(int64_t(h % 40) - 20);
        c.buy_fraction = 0.2 + double(h % 60) / 100;
        c.buy_orders = uint32_t(h % 30);
        c.sell_orders = uint32_t((h >> 8) % 30);
        c.bait = h % 17 == 0;
        if (h % 11 == 0) scan->my_buy_types.insert(c.type_id);
        scan->candidates.push_back(std::move(c));
    }
    scan->region_orders = 300'000;
    scan->candidate_count = scan->candidates.size();
    return scan;
}

struct Fixture {
    test::TempHome home;
    std::shared_ptr<const app::MarketScan> scan = big_scan();
    std::vector<domain::FlipRow> rows;
    // Filtering happens once, ahead of the timing, which leaves plain_rows with nothing but
    // writing. The arguments have to select the same rows in the same order as render_flips_tab
    // does with its default filters, or main stops.
    Fixture() {
        rows = domain::filter_flip_rows(scan->candidates, domain::FlipFilters{}, false, 0, scan->my_buy_types, "");
        if (rows.size() > 400) rows.resize(400);
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// The attribute gets the text of format_copy_number, the label two decimals. title goes in
// unescaped, so it has to be plain text, as the literals passed by plain_rows are.
std::string price_button(double price, std::string_view title) {
    std::string out = R"(<button type="button" class="mini" data-copy=")";
    out += app::format_copy_number(price);
    out += R"(" title=")";
    out += title;
    out += R"(">)";
    out += app::format_decimal(price, 2);
    out += "</button>";
    return out;
}

// The floor: the same rows, each cell appended by hand.
std::string plain_rows(const std::vector<domain::FlipRow>& rows) {
    std::string out;
    // 400 rows reserve 600,000 bytes at once, so the buffer needn't be moved again and again as it
    // grows.
    out.reserve(rows.size() * 1500);
    char buf[64];
    for (const auto& r : rows) {
        const auto& c = r.candidate;
        const std::string id = std::to_string(c.type_id);
        // Formatted once for three uses: the row's own copy value and the data-price of both
        // action buttons.
        const std::string buy = app::format_copy_number(c.buy_at);
        out += R"(<tr data-key=")" + id + R"(" data-copyv=")" + buy + R"("><td><a href="/flips?type_id=)" + id +
               R"(">)" + app::html_escape(c.name) + R"(</a> <span class="muted small">)" +
               app::html_escape(c.category.value_or("")) + "</span>";
        if (c.bait)
            out += R"( <span class="badge warn" title="Live spread is much wider than what it trades at: likely a bait order. The margin shown is the realistic one.">check</span>)";
        out += R"(</td><td class="num">)" + price_button(c.buy_at, "Copy buy price") + R"(</td><td class="num">)" +
               price_button(c.sell_at, "Copy sell price") + R"(</td><td class="num good">)" +
               app::format_short_amount(c.profit_per_unit) + R"(</td><td class="num">)";
        std::snprintf(buf, sizeof buf, "%.1f", c.margin_pct);
        out += buf;
        out += R"(%</td><td class="num">)" + app::format_decimal(c.volume_per_day, 0) + R"(</td><td class="num">)";
        std::snprintf(buf, sizeof buf, "%.1f", r.your_per_day);
        out += buf;
        out += R"(</td><td class="num good"><b>)" + app::format_short_amount(r.isk_per_day) + "</b></td>";
        // Both branches write three cells, so the columns after them stay in line.
        if (r.units >= 1) {
            out += R"(<td class="num"><button type="button" class="mini" data-copy=")" + std::to_string(r.units) +
                   R"(" title="Copy quantity">)" + app::format_int_grouped(r.units) +
                   R"(</button></td><td class="num muted">)" + app::format_short_amount(r.capital) +
                   R"(</td><td class="num good">)" + app::format_short_amount(r.profit_total) + "</td>";
        } else {
            // The ~ delimiter is needed because the text has a closing bracket followed by a
            // quote, after Cap, which would end a plain raw string there.
            out += R"~(<td class="num"><span class="muted small" title="One unit is more than the per-item budget (Cap)">over</span></td><td class="num muted">-</td><td class="num good">-</td>)~";
        }
        out += R"(<td class="num muted">)" + std::to_string(c.buy_orders) + " / " + std::to_string(c.sell_orders) +
               "</td>";
        // The limits are exclusive: a trend of 5 or -5 stays muted, while 6 is good and -6 is bad.
        // The + flag below writes a rise of 6 as +6 and no change as +0.
        const char* cls = c.trend_pct < -5 ? "num bad" : c.trend_pct > 5 ? "num good" : "num muted";
        std::snprintf(buf, sizeof buf, "%+.0f", c.trend_pct);
        out += std::string(R"(<td class=")") + cls + R"(">)" + buf + "%</td>";
        // The trader name is written out here and must stay equal to the trader_name set in
        // big_scan.
        out += R"~(<td class="acts"><span class="a"><button type="button" class="mini ghost" data-open-type=")~" + id +
               R"(" data-open-char="Trader Joe" data-price=")" + buy +
               R"~(" title="Open the market in game and copy the buy price (Enter)">Open</button><button type="button" class="mini ghost" data-mark="/flips/placed" data-type=")~" +
               id + R"(" data-price=")" + buy +
               R"(" title="I've placed the buy order: hide this until my orders update">✓ Ordered</button></span></td></tr>)";
    }
    return out;
}

// Takes the first table body of the page. When either tag is absent the result is empty, which
// can't equal the 400 written rows, so main reports a difference. The 7 is the length of the
// opening tag.
std::string table_body(const std::string& html) {
    const size_t from = html.find("<tbody>");
    const size_t to = html.find("</tbody>");
    if (from == std::string::npos || to == std::string::npos) return {};
    return html.substr(from + 7, to - from - 7);
}

// Times the whole tab, filtering included, and not just the table body that main compares.
void BM_FlipsTab7000Candidates(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = app::render_flips_tab(f.scan, {});
        benchmark::DoNotOptimize(html);
    }
}

void BM_PlainAppendsOfTheSameRows(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = plain_rows(f.rows);
        benchmark::DoNotOptimize(html);
    }
}

BENCHMARK(BM_FlipsTab7000Candidates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAppendsOfTheSameRows)->Unit(benchmark::kMicrosecond);

}  // namespace

// A difference ends the run with exit code 1 before anything is timed, so a change to the tab's
// row markup has to be made in plain_rows as well. The names given to print_ratio carry no suffix,
// since neither benchmark fixes its iteration count.
int main(int argc, char** argv) {
    auto& f = fixture();
    if (f.rows.size() != 400 || table_body(app::render_flips_tab(f.scan, {})) != plain_rows(f.rows)) {
        fmt::print(stderr, "the floor's rows differ from the tab's ({} rows)\n", f.rows.size());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "the Flips tab over 7,000 candidates", "BM_FlipsTab7000Candidates",
                               "BM_PlainAppendsOfTheSameRows");
    benchmark::Shutdown();
    return 0;
}
