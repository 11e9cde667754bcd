// The invent tab with 100 profitable and 40 training rows (every name needing
// escapes) against its floor in the same run: appending the same escaped names
// and formatted amounts to one string.
#include "app/industry/invention_tab.hpp"
#include "app/pagekit/format.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

using namespace vantrel;

// Rows 0 to 99 get an inventor and rows 100 to 139 get two missing entries instead, so a row never
// has both. Each product name holds <, > and &, and the others add quotes or angle brackets, which
// makes html_escape do real replacement work on every row. Multiples of 5 are "T3", 28 of the 140.
app::InventionStateFields state_of_140_rows() {
    domain::InventionReport r;
    r.trade_hub = "Jita";
    r.materials_hub = "Amarr";
    r.costed_at = 1'767'225'600;
    for (int i = 0; i < 140; ++i) {
        domain::InventionRow row;
        row.product = fmt::format("Heavy <Ion> Blaster & Co {} II", i);
        row.tech = i % 5 ? "T2" : "T3";
        if (i >= 100) {
            row.missing = {"Amarr Encryption Methods 3", "Mechanical <Engineering> 4"};
        } else {
            row.inventor = fmt::format("Pilot \"{}\"", i % 20);
        }
        row.option = {.decryptor = "Attainment Decryptor", .chance = 0.42, .runs = 14, .invention_cost = 2'000'000,
                      .units = 14, .profit_per_unit = 150'000.0 + i, .cost_per_unit = 900'000, .me = 1, .te = 8};
        row.sell_price = 1'100'000;
        row.units_per_day = 12.5;
        // Falls by one a row while the unit profit rises by one: row 0 has 1,000,000 a day and row
        // 139 has 999,861. The rows are therefore built already in descending order of this
        // figure.
        row.isk_per_day = 1'000'000.0 - i;
        r.rows.push_back(std::move(row));
    }
    return {.report = std::move(r)};
}

void BM_InventTab140Rows(benchmark::State& state) {
    // Built before the loop, so formatting the fixture's names is not timed.
    const auto s = state_of_140_rows();
    for (auto _ : state) {
        auto html = app::invention_tab_html(s);
        benchmark::DoNotOptimize(html);
    }
}

void BM_SameEscapedPiecesAppended(benchmark::State& state) {
    const auto s = state_of_140_rows();
    for (auto _ : state) {
        std::string html;
        // The report can be dereferenced unchecked because state_of_140_rows always sets it; the
        // same goes for the decryptor below.
        for (const auto& row : s.report->rows) {
            html += app::html_escape(row.product);
            html += app::html_escape(row.inventor);
            for (const auto& m : row.missing) html += app::html_escape(m);
            html += app::html_escape(*row.option.decryptor);
            // The 14 repeats the units given to each row, making about 142,857 per unit. Change
            // both together.
            html += app::format_short_amount(row.option.invention_cost / 14);
            html += app::format_short_amount(row.option.cost_per_unit);
            html += app::format_short_amount(row.sell_price);
            html += app::format_short_amount(row.option.profit_per_unit);
            html += app::format_short_amount(row.isk_per_day);
            html += app::format_decimal(row.units_per_day, 0);
            html += app::format_decimal(row.option.chance * 100, 0);
        }
        benchmark::DoNotOptimize(html);
    }
}

BENCHMARK(BM_InventTab140Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameEscapedPiecesAppended)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two strings must equal the registered function names, by which the results are found.
    vantrel::test::print_ratio(reporter, "invent tab of 140 rows", "BM_InventTab140Rows", "BM_SameEscapedPiecesAppended");
    benchmark::Shutdown();
    return 0;
}
