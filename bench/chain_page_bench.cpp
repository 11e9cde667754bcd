// The Map page with 10 chains of 50 links, 20 tracked pilots online, a selected
// system with 40 signatures and EVE-Scout's list of 30 connections in the
// reply cache (ESI, zKillboard and EVE-Scout on a loopback fake, the clocks
// fixed). The body against the floor of the same html_escape and format calls
// appended to one string; and GET /map over a real socket (the page keeps
// nothing between requests: each is drawn afresh) against /health on the same
// connection.
#include "app/bin/wiring.hpp"
#include "app/pagekit/format.hpp"
#include "app/shell/players_online.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/chain_page.hpp"
#include "app/wormhole/evescout.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/panel_kills.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/kept_connection.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace wh = domain::wormhole;
namespace json = boost::json;

// Every time in the data is set relative to this instant, and both clocks are pinned to it, so
// ages and time left read the same on each run.
constexpr double kT = 1'750'000'000;
// The first fifteen pilots sit in holes, and the other five sit at entrances 0 to 4. kScoutRows
// must not fall below app::kEveScoutRows, since the floor indexes that many rows of the list.
constexpr int kChains = 10, kLinksPerChain = 50, kPilots = 20, kPilotsInHoles = 15, kSigs = 40, kScoutRows = 30;
constexpr int64_t kFirstRoot = 30000100;   // each chain's entrance, in a line of stargates
constexpr int64_t kFirstHole = 31000000;   // chain c's holes are kFirstHole + 100c + 1 ... + 50

// Chain 3's hole 4 is 31000305. The stride of 100 keeps the chains' ids apart only while
// kLinksPerChain is at most 100.
int64_t hole_of(int chain, int i) { return kFirstHole + 100 * chain + 1 + i; }
constexpr int64_t kSelected = kFirstHole + 1 + 20;

// Holds the data the page is drawn from, plus copies for the floor to format. Members are built in
// declaration order: services must come before env, which takes its address.
struct World {
    test::HttpFake services;
    test::EsiTempHome env{services.base_url()};
    std::shared_ptr<const wh::UniverseMap> map;
    std::vector<wh::Link> links;
    std::vector<std::string> pilot_names;
    std::vector<std::string> chain_texts;
    std::vector<json::object> scout;
    std::string body;

    // Empty until start_server fills it at the end of the constructor, once the stored data and
    // the first draw are done.
    std::optional<test::ServedRouter> server;

    // The steps depend on their order: addresses and clocks first, then the star map, links,
    // pilots, signatures and replies, then one checked draw, and the server last. A failed check
    // ends the program, so no benchmark runs on partial data.
    World() {
        // Set before the config is reset and before anything here asks a service, so that requests
        // go to the loopback fake.
        env.home().set_env("VANTREL_ZKILL_BASE", services.base_url() + "/zkb");
        env.home().set_env(std::string(app::kEveScoutBaseVar), services.base_url());
        core::reset_config_for_tests();
        env.clock.set_now(kT);
        app::set_chain_clock([] { return kT; });

        test::MapFixture fixture;
        std::vector<int64_t> roots;
        for (int c = 0; c < kChains; ++c) {
            roots.push_back(kFirstRoot + c);
            fixture.high_sec(kFirstRoot + c, fmt::format("Entrance {}", c));
            for (int i = 0; i < kLinksPerChain; ++i) fixture.wormhole(hole_of(c, i), 1 + (i % 6), fmt::format("J{}", hole_of(c, i)));
        }
        // The gate line joins the entrances in chain order. "B274" is the one code that the links
        // and signatures below use.
        fixture.gate_line(roots).wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8});
        // The universe must be written before load_universe_map is called.
        test::write_installed_universe(fixture.sql());
        map = app::load_universe_map();
        if (!map) die("no star map");

        // Each chain a tree under its entrance: hole i hangs under hole (i - 1) / 2.
        for (int c = 0; c < kChains; ++c)
            for (int i = 0; i < kLinksPerChain; ++i) {
                // Hole 0 hangs under the entrance, holes 1 and 2 under hole 0, and hole 5 under
                // hole (5 - 1) / 2 = 2. The times run from 10 minutes before kT at i = 0 to 59
                // minutes before it at i = 49.
                wh::Link l = test::hole(i == 0 ? kFirstRoot + c : hole_of(c, (i - 1) / 2), hole_of(c, i), kT - 600 - 60 * i);
                l.kind = "wormhole";
                l.sig_a = fmt::format("A{:02}-{:03}", c, i);
                l.sig_b = fmt::format("B{:02}-{:03}", c, i);
                // In each chain 13 of the 50 links carry a code (i = 0, 4 ... 48), and seven get
                // an eol_at five minutes in the past (i = 3, 10 ... 45).
                l.code = i % 4 == 0 ? "B274" : "";
                if (i % 7 == 3) l.eol_at = kT - 300;
                // The page reads the stored link, while the copy in links feeds chain_texts and
                // the floor. The move has to follow the save.
                if (!app::save_link(core::db_path(), l)) die("a link wasn't stored");
                links.push_back(std::move(l));
            }

        core::CharacterMap characters;
        {
            // The inner braces end the guard before the characters file is written and the page is
            // first drawn.
            app::LiveStateGuard live;
            app::LiveState& s = live.create({});
            for (int p = 0; p < kPilots; ++p) {
                const int64_t id = 2112000000 + p;
                std::string name = fmt::format("Pilot {:02}", p);
                // Fifteen in the holes, five at entrances, where EVE-Scout's exits are near.
                const int64_t at = p < kPilotsInHoles ? hole_of(p % kChains, p) : kFirstRoot + (p - kPilotsInHoles);
                // Pilot 12 lands in hole_of(2, 12) = 31000213 and pilot 15 at entrance 30000100.
                // The same id keys the live state and the character record, and name is moved away
                // only after both have their copy.
                s.pilots[id] = app::PilotLive{name, "", wh::PilotLocation{kT - 5, at, 0, false}, true};
                core::Character c;
                c.character_id = id;
                c.name = name;
                c.owner_hash = fmt::format("h{}", id);
                characters[id] = c;
                pilot_names.push_back(std::move(name));
            }
        }
        if (!core::write_character_records(core::config()->characters_file, characters)) die("no characters file");

        auto db = core::open_db(core::db_path());
        if (!db) die(db.error().text);
        const char* groups[] = {"Wormhole", "Data Site", "Relic Site", "Combat Site", ""};
        for (int i = 0; i < kSigs; ++i) {
            // Parameter 6 fills the last two columns, so both get the same time.
            auto st = db->prepare("INSERT INTO signatures VALUES (?1,?2,?3,?4,40,?5,'',?6,?6)");
            if (!st) die(st.error().text);
            // The angle brackets give html_escape something to replace. Every fifth row (i % 5 ==
            // 4) has neither group nor name, and only the "Wormhole" rows get a code, which makes
            // eight rows of each kind.
            st->bind(1, kSelected).bind(2, fmt::format("S{:02}-{:03}", i, i * 7)).bind(3, groups[i % 5]);
            st->bind(4, i % 5 == 4 ? std::string() : fmt::format("Site <{}>", i)).bind(5, i % 5 == 0 ? "B274" : "");
            st->bind(6, kT - 600);
            if (!st->run()) die("a signature wasn't stored");
        }

        json::array list;
        for (int i = 0; i < kScoutRows; ++i) {
            // Three rows fall on each of the ten entrances. The floor reads these keys back with
            // at(), which throws if one is missing, so a renamed key must change in both places.
            json::object s{{"signature_type", "wormhole"},
                           {"in_system_id", kFirstRoot + i % kChains},
                           {"in_system_class", "hs"},
                           {"remaining_hours", 4 + i % 12},
                           {"out_system_name", i % 2 ? "Thera" : "Turnur"},
                           {"out_signature", fmt::format("THE-{:03}", i)},
                           {"in_system_name", fmt::format("Entrance {}", i % kChains)},
                           {"in_region_name", "The Forge"},
                           {"in_signature", fmt::format("KSP-{:03}", i)},
                           {"max_ship_size", "large"}};
            // One copy stays for the floor, and the original then moves into the list that the
            // fake serves.
            scout.push_back(s);
            list.push_back(std::move(s));
        }
        services.reply("GET", std::string(app::kEveScoutSignaturesPath), test::FakeReply::json(200, json::serialize(list)));
        // An hour's kill list of the selected system, kept; EVE-Scout's list comes on the first draw.
        (void)core::ttl_put(core::open_static_cache(), app::system_kills_key(kSelected), json::array(), 86400);

        // The lookup is dereferenced unchecked, which holds because every system in links was
        // added to the fixture above.
        for (const wh::Chain& c : wh::build_chains(links, kT, {}))
            chain_texts.push_back(wh::chain_text(c.links, [&](int64_t id) { return map->system(id)->name; }));

        // This untimed draw fetches EVE-Scout's list before the timed ones. The three texts looked
        // for show that the pilots, the star map and EVE-Scout's rows each reached the page.
        app::render_wormhole_chain(body, kSelected);
        if (body.find("Pilot 00") == std::string::npos || body.find("Entrance 3") == std::string::npos ||
            body.find("<td><b>Thera</b></td>") == std::string::npos)
            die("the page lacks what the bench sets up:\n" + body);
        if (services.count("GET", app::kEveScoutSignaturesPath) != 1) die("EVE-Scout wasn't asked once");

        start_server();
    }

    void start_server() {
        // The replacement starter never runs the function it is handed, so no status thread works
        // beside the measurements. It has to be in place before the router is built.
        app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        auto built = app::build_router();
        if (!built) die(built.error().text);
        server.emplace(std::move(*built));
        if (!server->listening()) die("the server never listened");
    }

    // Being noreturn, it lets callers use a result straight after the check, with no else branch.
    [[noreturn]] static void die(std::string_view why) {
        fmt::print(stderr, "chain_page_bench: {}\n", why);
        std::exit(1);
    }
};

// Built on the first call, which main makes before the benchmarks run, so the setup falls outside
// the timings.
World& world() {
    static auto* w = new World;   // kept to the end of the run
    return *w;
}

using app::html_escape;

// The string starts empty in each iteration, as in the floor, so both pay for its growth.
void BM_MapBody(benchmark::State& state) {
    (void)world();
    for (auto _ : state) {
        std::string out;
        app::render_wormhole_chain(out, kSelected);
        benchmark::DoNotOptimize(out);
    }
}

// Per system line its label, name, tag and pilots escaped and the line formatted;
// per chain its tools and way out; the panel's signature rows; EVE-Scout's rows
// for each origin.
void BM_MapBodyFloor(benchmark::State& state) {
    // Labels and tags are fixed literals where the page has to work them out, so the floor pays
    // for little beyond escaping and formatting.
    World& w = world();
    for (auto _ : state) {
        std::string out;
        for (const std::string& text : w.chain_texts) {
            fmt::format_to(std::back_inserter(out), "<span class=\"{}\">{}</span>{}{}{}", html_escape("muted warnc"),
                           html_escape("just now, 3.5h left"), html_escape(text), kFirstRoot, kSelected);
            fmt::format_to(std::back_inserter(out), "{}{}{}", html_escape("*3 HS"), html_escape("*3 HS"),
                           html_escape("*3 HS → *2 HS → *1 HS"));
        }
        auto line = [&](int64_t system, std::string_view label, std::string_view tag) {
            // The test on 25 spreads pilot names thinly: of the 510 entrances and holes it picks
            // 30000100 and two holes per chain (i = 24 and 49), 21 in all, close to the 20 real
            // pilots.
            fmt::format_to(std::back_inserter(out),
                           "<a class=\"node {}{}\" href=\"/map?sys={}\" title=\"{}\"><b>{}</b><span>{}</span>{}</a>",
                           "wh", "", system, html_escape(label), html_escape(w.map->system(system)->name),
                           html_escape(tag), html_escape(system % 25 == 0 ? w.pilot_names[0] : std::string()));
        };
        for (int c = 0; c < kChains; ++c) line(kFirstRoot + c, "High-sec", "0.9");
        for (const wh::Link& l : w.links) line(l.b, "C3", "C3");
        for (int i = 0; i < kSigs; ++i) {
            const std::string id = fmt::format("S{:02}-{:03}", i, i * 7), name = fmt::format("Site <{}>", i);
            // Eight escapes for each signature row, six of the id and two of the name.
            for (const std::string* text : {&id, &id, &name, &name, &id, &id, &id, &id}) out += html_escape(*text);
            fmt::format_to(std::back_inserter(out), "{}{}", kSelected, kSelected);
        }
        for (int origin = 0; origin < kPilots; ++origin) {
            out += html_escape(w.pilot_names[static_cast<size_t>(origin)]);
            if (origin < kPilotsInHoles) continue;   // nothing within reach of a hole
            for (size_t r = 0; r < app::kEveScoutRows; ++r) {
                const json::object& s = w.scout[r];
                fmt::format_to(std::back_inserter(out), "{}{}{}{}{}{}{}{}{}", html_escape(s.at("out_system_name").as_string()),
                               html_escape(s.at("in_system_name").as_string()), html_escape(s.at("in_region_name").as_string()),
                               html_escape("HS"), r, html_escape(s.at("in_signature").as_string()),
                               html_escape(s.at("out_signature").as_string()), html_escape("battleships"), r);
            }
        }
        benchmark::DoNotOptimize(out);
    }
}

// Both targets go through this same client code, so /health gives the cost of a bare round trip to
// set the page against.
void http_bench(benchmark::State& state, const std::string& target) {
    World& w = world();
    test::KeptConnection c(w.server->port());
    // The connection and three warm-up requests come before the timed loop. If one fails,
    // SkipWithError makes the loop run no iterations.
    for (int i = 0; i < 3; ++i)
        if (!c.get(target)) state.SkipWithError("the warm-up request failed");
    for (auto _ : state) {
        auto answer = c.get(target);
        if (!answer || answer->first != 200) {
            state.SkipWithError("a request failed");
            // SkipWithError doesn't leave a loop that is already running, so the break is needed.
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}

void BM_Health(benchmark::State& state) { http_bench(state, "/health"); }
void BM_MapOverSocket(benchmark::State& state) { http_bench(state, fmt::format("/map?sys={}", kSelected)); }

BENCHMARK(BM_MapBodyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapBody)->Unit(benchmark::kMicrosecond);
// The thread mostly waits for the reply, which its CPU time would leave out, so wall time is
// measured. This also adds "/real_time" to the benchmark's name.
BENCHMARK(BM_Health)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MapOverSocket)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    (void)world();
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The names must match the registered ones exactly, including the "/real_time" suffix on the
    // socket pair, and the reporter has results only after the run.
    test::print_ratio(rep, "Map body, 10 chains of 50 links, 20 pilots, 40 signatures", "BM_MapBody", "BM_MapBodyFloor");
    test::print_ratio(rep, "GET /map over a socket", "BM_MapOverSocket/real_time", "BM_Health/real_time");
    benchmark::Shutdown();
    return 0;
}
