// The Map page's system panel for one system with 40 signatures in a chain of
// 300 links, ten saved d-scans of 300 objects each and a cached kill list of
// 200 killmails (no pilot tracked, so no ship is asked for), against the floor
// in the same run: the same html_escape and number-format calls the panel makes
// for its rows, scans and kill groups, appended to one string. And the d-scan
// section alone against one prepared static-data lookup per distinct type.
#include "app/pagekit/format.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/panel_dscans.hpp"
#include "app/wormhole/panel_kills.hpp"
#include "app/wormhole/system_panel.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace wh = domain::wormhole;
namespace json = boost::json;

// The exit and its neighbour are the two high-security systems; the gate between them is the
// fixture's only one.
constexpr int64_t kExit = 30000144, kJita = 30000142;
constexpr int64_t kFirst = 31000001;
constexpr int kLinks = 300;
// A leaf of the tree built below: its children would be numbers 301 and 302, past the last of the
// 300 systems. Halving the number upwards gives 150, 74, 36, 17, 8, 3, 1, 0, so it lies eight
// links from the exit.
constexpr int64_t kSystem = kFirst + 150;
constexpr int kSigs = 40, kScans = 10, kObjects = 300, kKillmails = 200;

// One static-data type, written to type_info and used again by name in the scan texts.
struct TypeRow {
    int64_t id;
    std::string name, group, category;
};

// Returns 30 types: 24 hulls spread over six groups, and six others. The names go unescaped into a
// quoted SQL string, so none may hold a single quote. The kill list uses ids 1000 and 2004 from
// here.
std::vector<TypeRow> scan_types() {
    std::vector<TypeRow> out;
    const char* groups[] = {"Frigate", "Destroyer", "Cruiser", "Battlecruiser", "Battleship", "Strategic Cruiser"};
    for (int i = 0; i < 24; ++i) out.push_back({1000 + i, fmt::format("Hull {:02}", i), groups[i % 6], "Ship"});
    out.push_back({2000, "Moon", "Moon", "Celestial"});
    out.push_back({2001, "Planet (Barren)", "Planet", "Celestial"});
    out.push_back({2002, "Hobgoblin I", "Combat Drone", "Drone"});
    out.push_back({2003, "Frigate Wreck", "Wreck", "Celestial"});
    out.push_back({2004, "Astrahus", "Citadel", "Structure"});
    out.push_back({2005, "Mobile Depot", "Mobile Depot", "Deployable"});
    return out;
}

// Everything the benchmarks draw from, built once. Members are built in the order declared: the
// fake server must come before the home, which takes its address. The panel gets the map as a bare
// pointer, so the shared_ptr here has to outlive each draw.
struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    std::shared_ptr<const wh::UniverseMap> map;
    std::vector<wh::Link> links;
    wh::LinkMasses masses;
    std::vector<wh::Sig> sigs;
    std::vector<std::vector<std::string>> scan_names;   // distinct type names of each scan
    std::vector<std::string> types;

    World() {
        // The address goes into the environment before the config is reset, so that a config read
        // afterwards can pick it up.
        env.home().set_env("VANTREL_ZKILL_BASE", esi.base_url() + "/zkb");
        core::reset_config_for_tests();
        // Names each posted id "Group <id>" and calls it an alliance, even when it is a
        // corporation's. The check at the end of the constructor looks for one of these names.
        esi.on("POST", "/universe/names", [](const test::FakeRequest& r) {
            json::array out;
            const json::value ids = json::parse(r.body);
            for (const auto& v : ids.as_array())
                out.push_back(json::object{{"category", "alliance"}, {"id", v}, {"name", fmt::format("Group {}", v.as_int64())}});
            return test::FakeReply::json(200, json::serialize(out));
        });

        test::MapFixture fixture;
        fixture.high_sec(kExit, "Perimeter").high_sec(kJita, "Jita").gate(kExit, kJita);
        fixture.wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8});
        for (int i = 0; i < kLinks; ++i) fixture.wormhole(kFirst + i, 3);
        // The map's rows and the type rows are joined into one script, because the universe is
        // installed by a single call, before the map is loaded.
        std::string rows = fixture.sql();
        for (const TypeRow& t : scan_types()) {
            rows += fmt::format(
                "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, "
                "market) VALUES ({}, '{}', 1, '{}', 1, '{}', 1, 1, 1);",
                t.id, t.name, t.group, t.category);
            types.push_back(t.name);
        }
        test::write_installed_universe(rows);
        map = app::load_universe_map();
        if (!map) std::abort();

        // A tree of holes under the first system, whose parent is the exit.
        const double now = app::chain_now();
        links.push_back(test::hole(kExit, kFirst, now - 3600));
        // System i hangs under system (i - 1) / 2, so each has at most two children. With the exit
        // link that makes 300 links, and link i is 60 * i seconds old: 299 gives just under five
        // hours.
        for (int i = 1; i < kLinks; ++i) {
            wh::Link l = test::hole(kFirst + (i - 1) / 2, kFirst + i, now - 60 * i);
            l.sig_a = fmt::format("P{:02}-{:03}", i % 100, i);
            l.sig_b = fmt::format("C{:02}-{:03}", i % 100, i);
            // Every third link carries a type code, among them link 150, which leads to the drawn
            // system.
            l.code = i % 3 == 0 ? "B274" : "";
            links.push_back(std::move(l));
        }
        // Keyed by the ends in the link's own order. No two links share a second end, so emplace
        // drops none.
        for (const wh::Link& l : links) masses.emplace(wh::LinkPair{l.a, l.b}, wh::LinkMass{3, 4.5e7, 2e9, 3e8});

        const char* groups[] = {"Wormhole", "Data Site", "Relic Site", "Gas Site", ""};
        // Every fifth signature has neither group nor name, and the other names hold angle
        // brackets to give the escaping work. The ids start with S, so none equals a link's P or C
        // id.
        for (int i = 0; i < kSigs; ++i)
            sigs.push_back({fmt::format("S{:02}-{:03}", i, i * 7), groups[i % 5], i % 5 == 4 ? "" : fmt::format("Site <{}>", i),
                            40, i % 5 == 0 ? "B274" : "", "", i % 9 == 0});

        auto db = core::pooled_db(core::db_path());
        if (!db) std::abort();
        const std::vector<TypeRow> t = scan_types();
        for (int s = 0; s < kScans; ++s) {
            std::string text;
            std::vector<std::string> names;
            for (int o = 0; o < kObjects; ++o) {
                // 7 and 30 share no factor, so the step visits all 30 types before repeating: scan
                // 0 takes rows 0, 7, 14, 21, 28, 5. Each scan thus holds every type ten times; a
                // table whose size is a multiple of 7 would leave types out.
                const TypeRow& row = t[static_cast<size_t>((o * 7 + s) % static_cast<int>(t.size()))];
                text += fmt::format("Object {}\t{}\t{} km\n", o, row.name, (o * 1337) % 40000);
                // Keeps the first appearance of each name, which the floor later escapes once per
                // scan.
                if (std::ranges::find(names, row.name) == names.end()) names.push_back(row.name);
            }
            scan_names.push_back(std::move(names));
            if (!app::dscan_insert(**db, kSystem, text, now - 60 * s)) std::abort();
        }

        json::array kills;
        // Kills lie an hour apart, reaching back 199 hours. The remainders give 12 alliances and
        // 30 corporations as attackers and 8 other corporations as victims; every tenth victim
        // lost type 2004, the rest type 1000.
        for (int k = 0; k < kKillmails; ++k) {
            json::object mail;
            mail["killmail_time"] = app::format_utc_datetime(now - 3600.0 * k);
            json::array attackers;
            attackers.push_back(json::object{{"alliance_id", int64_t{99000000} + k % 12}});
            attackers.push_back(json::object{{"corporation_id", int64_t{98000000} + k % 30}});
            mail["attackers"] = std::move(attackers);
            mail["victim"] = json::object{{"corporation_id", int64_t{98000100} + k % 8},
                                          {"ship_type_id", k % 10 == 0 ? int64_t{2004} : int64_t{1000}}};
            kills.push_back(std::move(mail));
        }
        // Stored under the drawn system's own key, and before the first draw, which has to find
        // the list there.
        if (!core::ttl_put(core::open_static_cache(), app::system_kills_key(kSystem), kills, 86400)) std::abort();
        // The first draw names the groups into the static cache; the rest read them there.
        std::string warm;
        app::render_system_panel(warm, kSystem, "J-150", sigs, map.get(), links, now, masses);
        // Corporation 98000100 is the victim of kill 0. If its name is absent, the kills were not
        // drawn with their names and the timings would be of a shorter page, so the page is
        // printed and the run stops.
        if (warm.find("Group 98000100") == std::string::npos) { fmt::print(stderr, "{}\n", warm); std::abort(); }
    }
};

// The library may call a benchmark function several times while it settles the iteration count;
// the static keeps the setup to one, outside the timed loops.
World& world() {
    static auto* w = new World;   // kept to the end of the run
    return *w;
}

using vantrel::app::format_decimal;
using vantrel::app::html_escape;

// The time is read once, before the loop, so every iteration draws the same ages. The string
// starts empty each time, as in the floor, so both pay for its growth.
void BM_SystemPanel(benchmark::State& state) {
    World& w = world();
    const double now = app::chain_now();
    for (auto _ : state) {
        std::string out;
        app::render_system_panel(out, kSystem, "J-150", w.sigs, w.map.get(), w.links, now, w.masses);
        benchmark::DoNotOptimize(out);
    }
}

void BM_PanelEscapesFloor(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        std::string out;
        for (const wh::Sig& s : w.sigs) {
            // Eight escapes a signature, four of them of its id: 320 for the 40 rows.
            for (const std::string* text : {&s.sig_id, &s.sig_id, &s.group, &s.name, &s.code, &s.note, &s.sig_id, &s.sig_id})
                out += html_escape(*text);
            fmt::format_to(std::back_inserter(out), "{}{}", kSystem, kSystem);
        }
        // Ten is the true count of each type in a scan, 300 objects over 30 types, which makes 300
        // lines in all.
        for (const auto& names : w.scan_names)
            for (const std::string& name : names) fmt::format_to(std::back_inserter(out), "{}x {}", 10, html_escape(name));
        for (int g = 0; g < 6; ++g)
            fmt::format_to(std::back_inserter(out), "{}{}{}{}", html_escape("Group 98000100"), g, g + 1, g + 2);
        for (int m = 0; m < 4; ++m) out += format_decimal(2e9 / 1e6, 0);
        benchmark::DoNotOptimize(out);
    }
}

// The section is given only the system id and reads the scans from the store, so the world is
// needed just for having filled it.
void BM_DscanSection(benchmark::State& state) {
    (void)world();
    for (auto _ : state) benchmark::DoNotOptimize(app::render_dscan_section(kSystem));
}

// Connecting and preparing are inside the timed loop, so each iteration pays for them once and
// then for 30 lookups.
void BM_DscanLookupFloor(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto db = core::universe_db_connect();
        if (!db) std::abort();
        auto st = db->prepare("SELECT group_name, category_name FROM type_info WHERE name = ?1");
        if (!st) std::abort();
        for (const std::string& name : w.types) {
            // The single step leaves the statement on its row, and SQLite refuses new bindings
            // until it is reset. On the first pass the reset does nothing.
            st->reset();
            st->bind(1, name);
            benchmark::DoNotOptimize(st->step());
        }
    }
}

// Benchmarks run in the order registered, so the first one here also builds the world.
BENCHMARK(BM_PanelEscapesFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DscanLookupFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DscanSection)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Results are found by the function names BENCHMARK registered, so a renamed function must be
    // renamed here too. The sizes in the label are plain text and do not follow the constants.
    test::print_ratio(rep, "system panel, 40 signatures, 300 links, 10 scans of 300", "BM_SystemPanel",
                      "BM_PanelEscapesFloor");
    test::print_ratio(rep, "d-scan section, 10 scans of 300", "BM_DscanSection", "BM_DscanLookupFloor");
    benchmark::Shutdown();
    return 0;
}
