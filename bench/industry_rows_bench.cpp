// The Make tab's ranked rows: 250 ideas, each with several reasons, the stock
// covering some of them. Against its floor in the same run: the same rows
// appended by hand from cells worked out once beforehand (reasons joined, the
// figures formatted), escaping the name and the reasons on every pass; the bytes
// are checked against the rows before timing. After the table: the ratio.
#include "app/industry/idea_rows.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/small_charts.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

constexpr int64_t kIdeas = 250;

// The name and both reason strings are stored raw, because the floor escapes them on each pass.
// The other cells are finished text that is appended as it stands.
struct Cells {
    std::string name, first, all, key, flags, runs, margin, daily, isk, meter, icon;
};

struct Fixture {
    std::vector<app::MakeIdea> ideas;
    domain::StockMap stock;
    std::vector<Cells> cells;
    // Works in two passes: all ideas first, then the cells, because the cells need the finished
    // stock and the first idea's isk_per_day.
    Fixture() {
        for (int64_t i = 0; i < kIdeas; ++i) {
            app::MakeIdea idea;
            idea.product_type_id = 1000 + i;
            // The angle brackets, ampersand and quotes give html_escape something to replace in
            // every name.
            idea.name = fmt::format("Widget <{}> & \"Co\" {}", i % 7, i);
            idea.units_per_run = 1 + i % 20;
            idea.units_per_day = 40.0 + double(i % 300);
            idea.batch_units = idea.units_per_run;
            idea.materials = {{34, 100 + i, 5}, {35, 40, 9}};
            // Two ideas in three get a third material. No idea reaches four, so data-simple is 1
            // on every row.
            if (i % 3) idea.materials.push_back({36, 7, 20});
            // Every fourth idea has an owned blueprint and the rest a price. Idea 4 gets 10 runs,
            // idea 8 gets -1, and idea 9 has a price of 0 because 9 % 9 is 0.
            if (i % 4 == 0) idea.owned_blueprints = {{.owner = fmt::format("Pilot '{}'", i % 5), .runs = i % 8 ? 10 : -1}};
            else idea.bp_price = 1e6 * double(i % 9);
            idea.own_ore_share = double(i % 10) / 10;
            idea.revenue = 1e6;
            idea.material_cost = 5e5 + 1000.0 * double(i);
            idea.job_fee = 2e4, idea.haul_cost = 1e4, idea.courier_cost = 5e3, idea.sales_fees = 4e4;
            idea.hub_daily_units = double(50 + (i * 37) % 900);
            // Falls steadily, from 9e8 for the first idea to 4.5e8 for the second, so front()
            // holds the largest value and can serve as the meter's full scale.
            idea.isk_per_day = 9e8 / double(i + 1);
            ideas.push_back(std::move(idea));
        }
        // The keys are the three material ids used above, so each material an idea needs has an
        // entry here.
        stock = {{34, 5000}, {35, 900}, {36, 30}};
        for (const auto& idea : ideas) {
            const auto reasons = app::make_reasons(idea, stock);
            Cells c;
            c.name = idea.name;
            c.first = reasons.empty() ? "" : reasons.front();
            for (const auto& r : reasons) c.all += (c.all.empty() ? "" : " · ") + r;
            c.key = std::to_string(idea.product_type_id);
            // Starts with the quote that closes data-key and ends by closing the tr tag. The :d
            // format prints the booleans as 0 or 1. With shares in steps of 0.1, the 0.75 limit
            // lets through 0.8 and 0.9.
            c.flags = fmt::format(R"(" data-ready="{:d}" data-ore="{:d}" data-simple="{:d}">)",
                                  app::idea_on_hand_runs(idea, stock) > 0,
                                  idea.all_own_ore || idea.own_ore_share >= 0.75, idea.materials.size() < 4);
            c.runs = app::format_int_grouped(app::idea_runs(idea));
            c.margin = app::format_decimal(app::idea_margin(idea) * 100, 1);
            c.daily = app::format_decimal(idea.hub_daily_units, 0);
            c.isk = app::format_short_amount(idea.isk_per_day);
            c.meter = app::render_meter(idea.isk_per_day, ideas.front().isk_per_day);
            c.icon = app::type_icon_html(idea.product_type_id);
            cells.push_back(std::move(c));
        }
    }
};

Fixture& fixture() {
    // Allocated once and kept until the process ends, so the benchmarks and the check in main
    // share one set of ideas and cells.
    static Fixture* f = new Fixture;
    return *f;
}

// The floor: the rows by plain appends, escaping as the rows do.
std::string plain_rows(const std::vector<Cells>& cells) {
    std::string out;
    // Sets aside 300,000 bytes for 250 rows up front, to spare the floor repeated regrowth of the
    // string.
    out.reserve(cells.size() * 1200);
    int64_t n = 0;
    for (const Cells& c : cells) {
        // These fragments copy the markup of render_make_rows byte for byte. A change to the
        // markup there needs the same change here, or main stops before timing anything.
        out += R"(<tr class="" data-key=")";
        out += c.key;
        out += c.flags;
        out += R"(<td class="num muted">)";
        // Incremented before printing, so ranks start at 1.
        out += std::to_string(++n);
        out += "</td><td>";
        out += c.icon;
        out += R"( <a href="/industry?tab=make&amp;type_id=)";
        out += c.key;
        out += R"(">)";
        out += app::html_escape(c.name);
        out += R"(</a></td><td><span class="chip" title=")";
        out += app::html_escape(c.all);
        out += R"(">)";
        out += app::html_escape(c.first);
        out += R"(</span></td><td class="num">)";
        out += c.runs;
        out += R"(</td><td class="num">)";
        out += c.margin;
        out += R"(%</td><td class="num">)";
        out += c.daily;
        out += R"(</td><td class="num"><b>)";
        out += c.isk;
        out += "</b>";
        out += c.meter;
        out += "</td></tr>";
    }
    return out;
}

std::string subject_rows(const Fixture& f) {
    std::string out;
    // The last argument is the same scale the stored meter cells were drawn with; a different one
    // would make the meters, and so the bytes, differ.
    app::render_make_rows(out, f.ideas, 0, std::nullopt, f.stock, f.ideas.front().isk_per_day);
    return out;
}

void BM_MakeRows250Ideas(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = subject_rows(f);
        benchmark::DoNotOptimize(html);
    }
}

void BM_PlainAppendsOfTheSameCells(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = plain_rows(f.cells);
        benchmark::DoNotOptimize(html);
    }
}

BENCHMARK(BM_MakeRows250Ideas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAppendsOfTheSameCells)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto& f = fixture();
    // Runs ahead of Initialize, so a mismatch ends the program with status 1 whatever flags were
    // given. It also builds the fixture before any timing starts.
    if (subject_rows(f) != plain_rows(f.cells)) {
        fmt::print(stderr, "the floor's rows differ from render_make_rows'\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The subject comes first and its floor second, both under their registered names.
    vantrel::test::print_ratio(reporter, "the Make tab's rows of 250 ideas", "BM_MakeRows250Ideas",
                               "BM_PlainAppendsOfTheSameCells");
    benchmark::Shutdown();
    return 0;
}
