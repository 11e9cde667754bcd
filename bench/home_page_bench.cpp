// The home page's body for 40 pilots (each with a status, a system on the star
// map and a wallet), 300 notifier items in a sealed state file and every summary
// present (an industry idea with free slots, two flips, a haul, an LP offer and
// colonies to restart), with 30 days of net worth and earnings. Each iteration
// reads the state file as the page does and renders; the other sources come
// prepared, as their readers copy what the scans and caches hold. The floor in
// the same run: load_notify_state and the html_escape of every item's title and
// body appended to one string.
#include "app/notices/home_page.hpp"
#include "app/notices/notify_state.hpp"
#include "app/pagekit/format.hpp"
#include "base/json_text.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <cstdlib>

namespace {

using namespace vantrel;

// Fixed ids and a fixed time give each run the same page, whatever the clock says.
constexpr int kPilots = 40;
constexpr int kItems = 300;
constexpr double kNow = 1'750'000'000;
constexpr int64_t kFirstPilot = 90000001;
constexpr int64_t kJita = 30000142;

app::SummaryLine line(double value, std::string title, std::string group, bool per_day) {
    return {.value = value, .title = std::move(title), .detail = "Buy 1.00K → sell 2.00K · 120/day", .place = "Jita",
            .link = "/flips", .group = std::move(group), .flag = per_day};
}

// home comes first so that the temporary home exists before the constructor writes the state file,
// and it lasts as long as the sources do.
struct World {
    test::TempHome home;
    app::HomeSources sources;

    World() {
        boost::json::object items;
        for (int i = 0; i < kItems; ++i) {
            const int64_t pilot = kFirstPilot + i % kPilots;
            // The three kinds of key take turns, and each key contains i, directly or as 1000 × i,
            // so no two are equal. A repeated key would overwrite an item and fail the count check
            // at the end of the constructor. Item 2 belongs to pilot 90000003 and gets
            // "queue-empty:90002003", an id outside the 40 pilots.
            const std::string key = i % 3 == 0 ? fmt::format("order:{}:{}", pilot, i)
                                    : i % 3 == 1 ? fmt::format("loss:{}:{}", pilot, i)
                                                 : fmt::format("queue-empty:{}", pilot + 1000 * i);
            // The angle brackets and the ampersand give html_escape something to replace in both
            // texts. The times step back 37.5 seconds per item, so the last one is 11,212.5
            // seconds, about three hours, before kNow.
            items[key] = boost::json::array{boost::json::value(fmt::format("Pilot {} <{}>: ship lost", pilot, i)),
                                            boost::json::value("Check the Alerts tab & see."),
                                            boost::json::value(kNow - 37.5 * i)};
        }
        boost::json::object doc;
        doc["items"] = std::move(items);
        if (!core::write_sealed_file(app::notify_state_path(), app::notify_state_text(doc))) std::abort();

        app::HomeSources& s = sources;
        // characters must hold a vector, even an empty one, before the loop can push into it
        // through the arrow.
        s.characters = std::vector<core::Character>{};
        std::vector<domain::wormhole::MapSystem> systems;
        for (int i = 0; i < kPilots; ++i) {
            const int64_t id = kFirstPilot + i;
            core::Character c;
            c.character_id = id;
            c.name = fmt::format("Pilot {}", i);
            // Three pilots share an account, which makes 14 accounts for 40 pilots, the last with
            // one pilot.
            c.account = fmt::format("Account {}", i / 3);
            c.main = i == 0;
            s.characters->push_back(c);
            // The system id is the one the map entry below gets for the same i, so each pilot's
            // place can be found on the map.
            s.briefs[id] = app::PilotBrief{.wallet = 1.5e9 + i, .system = "Jita", .ship = "Rifter",
                                           .training = "Gunnery 4", .solar_system_id = kJita + i,
                                           .queue_minutes_left = 60.0 * i, .online = i % 2 == 0};
            systems.push_back({.id = kJita + i, .name = fmt::format("S{}", i), .security = 0.9 - i * 0.05});
            // Every fourth pilot, ten in all, is entered by name.
            if (i % 4 == 0) s.clients.insert(c.name);
        }
        s.map = std::make_shared<const domain::wormhole::UniverseMap>(domain::wormhole::build_universe_map(systems, {}, {}));
        domain::FinanceSummary f;
        // Day 30 of the loop is 2025-06-30, the date set as today below, so the figures run right
        // up to it.
        for (int d = 0; d < 30; ++d) {
            const std::string day = fmt::format("2025-06-{:02}", d + 1);
            f.net_worth.push_back({day, 5e10 + 1e8 * d});
            f.days.insert(f.days.begin(), {day, domain::FlowTotals{.missions = 1e6 * d, .trading_gross = 2e7}});
        }
        // Runs after the character loop because it copies their names, accounts and ids, and
        // before f is moved into the sources.
        for (const auto& c : *s.characters)
            f.pilots.push_back({c.name, c.account, {.wallet = 1e9, .assets = 2e9, .sell_orders = 3e8}, c.character_id});
        s.finance = std::move(f);
        s.today = "2025-06-30";
        // 30 of 44 slots are busy, which leaves 14 free.
        s.industry = app::IndustrySummary{.best = line(4e7, "Build Hammerhead II", "Industry", true),
                                          .has_slots = true, .busy = 30, .slots = 44};
        s.flips = {.scanned_at = kNow, .lines = {line(9e7, "Flip Tritanium", "Trading", true),
                                                 line(3e7, "Flip Pyerite", "Trading", true)}};
        s.haul = {.scanned_at = kNow, .line = line(2e8, "Haul Mexallon", "Trading", false)};
        s.lp = app::LpBestOffer{.scanned_at = kNow,
                                .line = app::LpHomeLine{.title = "Spend 90,000 LP on X", .detail = "1,200 ISK/LP", .profit = 1.1e8}};
        // Two colonies due and one stopped make the three in the notice.
        s.pi = {.colonies = 12, .due = 2, .stopped = 1, .notice = app::PiNotice{"Restart 3 colonies", "1 stopped · Pilot 1"}};
        // The first mark is the key of item 0, so one stored notice counts as read; the second
        // matches none of the stored keys.
        s.read_marks = {"order:90000001:0", "slots:3"};
        s.steps = {{"Save a contact email or URL", true, "x"}, {"Star map", true, "y"}, {"Add your characters", true, "z"}};
        s.now = kNow;
        // Reads the file back once, so a state file that lost or merged items ends the program
        // before anything is timed.
        if (app::load_notify_state().size() != kItems) std::abort();
    }
};

World& world() {
    static auto* w = new World;   // kept to the end of the run
    return *w;
}

void BM_HomePage(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Reloaded inside the timed loop because the floor reads the same file too; only the
        // rendering sets the two apart. This assignment is why world() returns a non-const
        // reference.
        w.sources.notices = app::load_notify_state();
        benchmark::DoNotOptimize(app::render_home_page(w.sources, "30"));
    }
}

// The call to world() is needed although its result is dropped: it writes the state file that
// load_notify_state reads, and does so outside the timed loop.
void BM_StateAndEscapes(benchmark::State& state) {
    (void)world();
    for (auto _ : state) {
        std::string out;
        for (const app::NotifyItem& item : app::load_notify_state()) {
            out += app::html_escape(item.title);
            out += app::html_escape(item.body);
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_StateAndEscapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomePage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Takes the two results by their registered function names.
    test::print_ratio(rep, "home page, 40 pilots and 300 notices", "BM_HomePage", "BM_StateAndEscapes");
    benchmark::Shutdown();
    return 0;
}
