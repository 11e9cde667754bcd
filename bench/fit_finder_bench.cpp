// The fit finder's popular source over one hull with 100 cached losses (50 to
// NPCs, 50 to players) in 30 distinct fits, for a pilot with 400 trained skills
// whose skills are cached: the losses read back from the cache, grouped, and
// the twelve cards with their fit text, import, missing skills, figures and
// module lists. The floor is what no finder can skip: grouping the same losses
// and the figures of the twelve carded fits.
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/esi_fits.hpp"
#include "app/fittings/fit_finder.hpp"
#include "app/fittings/recent_losses.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/kill_fits.hpp"
#include "domain/gankwatch/killmail_rules.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

// The ids are spaced so that the ranges built on them never meet: plate 4000, modules 5000 to
// 5029, skills 100000 to 100399. The hull and pilot ids appear again as text in kRequest.
constexpr int64_t kHull = 587, kPilot = 90000001;
constexpr int64_t kFirstModule = 5000, kFirstSkill = 100000, kPlate = 4000;
// The loss-to-fit arithmetic in World is written for exactly 100 losses in 30 fits, so neither
// number can change alone.
constexpr int kFits = 30, kLosses = 100, kSkills = 400;

[[noreturn]] void die(std::string_view why) {
    fmt::print(stderr, "fit finder bench setup failed: {}\n", why);
    std::abort();
}

// Holds just the types that the made-up losses name, the ship, its modules and one plate, plus the
// skills. A killmail item outside this set would have no type data to resolve against.
std::shared_ptr<const domain::FittingData> bench_data() {
    using namespace test;
    FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0);
    b.type(kHull, {.name = "Bench hull", .group = 25, .category = kShipCategory, .group_name = "Frigate",
                   .attrs = {{48, 400}, {11, 900}, {14, 8}, {13, 5}, {12, 4}, {263, 1500}, {265, 1200}, {9, 1100},
                             {271, 1}, {274, 1}, {273, 1}, {272, 1}, {267, 1}, {270, 1}, {269, 1}, {268, 1},
                             {113, 1}, {110, 1}, {109, 1}, {111, 1}, {482, 900}, {55, 300000}, {37, 320},
                             {4, 1.4e6}, {70, 3}}});
    for (int s = 0; s < kSkills; ++s)
        b.type(kFirstSkill + s, {.name = fmt::format("Bench skill {}", s), .group = 255, .category = kSkillCategory,
                                 .attrs = {{275, 1}}});
    // Each module needs a skill of its own at III; the last ten, one the pilot has only at I.
    for (int m = 0; m < kFits; ++m)
        b.type(kFirstModule + m, {.name = fmt::format("Bench module {}", m), .group = 55, .category = kModuleCategory,
                                  .attrs = {{50, 10}, {30, 5}, {64, 2}, {182, double(kFirstSkill + m)}, {277, 3}},
                                  .effects = {12}});
    b.type(kPlate, {.name = "Bench plate", .group = 329, .category = kModuleCategory, .attrs = {{50, 1}},
                    .effects = {11}});
    return b.build();
}

// Members are built in the order declared, and that order matters: env needs the base URL of the
// running fake, and the constructor body needs both env and data.
struct World {
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    std::shared_ptr<const domain::FittingData> data = bench_data();
    std::vector<domain::KillFit> pve, pvp;
    std::vector<domain::EngineFit> carded;

    // Seeds the on-disk caches first, then reads everything back through the app's own functions,
    // so the floor works on the same losses, fits and skills as the finder. Any shortfall aborts,
    // since a half-filled cache would still give plausible timings.
    World() {
        // Points the zKillboard base at a loopback port, so a lookup that missed the cache could
        // not reach the public site. It is set before the config is reset and before anything is
        // read.
        env.home().set_env(std::string(app::kZkillSiteBaseVar), "http://127.0.0.1:1/zkb");
        core::reset_config_for_tests();
        // The path comes from the config, so the record is written after the reset above;
        // otherwise it could land in a file the later reads don't use.
        if (!core::write_character_records(core::config()->characters_file,
                                           {{kPilot, test::pilot_record(kPilot, "Bench pilot")}}))
            die("no characters file");
        json::array skills;
        // Skills 0 to 19 are at level 1 and the rest at 5. Module m needs skill m at 3, so fits 0
        // to 19 fall short and fits 20 to 29 meet the need.
        for (int s = 0; s < kSkills; ++s)
            skills.push_back(json::object{{"skill_id", kFirstSkill + s}, {"trained_skill_level", s >= 20 ? 5 : 1}});
        esi.reply("GET", fmt::format("/characters/{}/skills", kPilot),
                  test::FakeReply::json(200, json::serialize(json::object{{"skills", skills}})));

        // Fit f: module f in the first high slot, plates below; fits 0 to 9
        // lost four times, the others three. Every other loss is to NPCs.
        json::array list;
        std::vector<std::pair<std::string, json::value>> killmails;
        for (int n = 0; n < kLosses; ++n) {
            // Losses 0 to 39 go four to a fit and the other 60 three to a fit: n = 39 gives fit 9,
            // n = 40 gives 10, and n = 99 gives 10 + 59 / 3 = 29.
            const int fit = n < 40 ? n / 4 : 10 + (n - 40) / 3;
            const int64_t id = 1000 + n;
            // Any distinct text will do as a hash, but the list entry and the killmail path must
            // carry the same one: id 1000 gives 78d598 in both.
            const std::string hash = fmt::format("{:x}", id * 7919);
            // Each fit has at least three losses in a row, so alternating puts all 30 fits in both
            // groups. Fit 10, losses 40 to 42, counts twice among the NPC losses and once among
            // the others.
            const bool npc = n % 2 == 0;
            list.push_back(json::object{{"killmail_id", id},
                                        {"zkb", json::object{{"hash", hash}, {"npc", npc}, {"totalValue", 1e6 * (n + 1)}}}});
            json::array items{json::object{{"item_type_id", kFirstModule + fit}, {"flag", 27}, {"quantity_destroyed", 1}},
                              json::object{{"item_type_id", kPlate}, {"flag", 11}, {"quantity_destroyed", 1}}};
            // The path made from id and hash is the cache key, so a loss is found again only if
            // both match its list entry.
            killmails.emplace_back(*domain::killmail_path(id, hash),
                                   json::object{{"killmail_id", id},
                                                {"killmail_time", fmt::format("2026-12-01T00:{:02}:{:02}Z", n / 60, n % 60)},
                                                {"victim", json::object{{"ship_type_id", kHull}, {"items", items}}}});
        }
        const core::StaticCache cache = core::open_static_cache();
        // The huge lifetime keeps the list from expiring during a run, and the key has to be the
        // one recent_losses looks up for this hull.
        if (!core::ttl_put(cache, fmt::format("zkill:losses:{}", kHull), list, 1e9)) die("no loss list");
        if (!core::static_put(cache.path, killmails)) die("no killmails");

        auto losses = app::recent_losses(*data, kHull, false);
        // Nothing pending and 100 losses in all shows that every list entry was matched to its
        // cached killmail.
        if (!losses || losses->pending != 0 || losses->pve.size() + losses->pvp.size() != kLosses) die("losses not cached");
        pve = losses->pve;
        pvp = losses->pvp;
        // Relies on the character record and the fake's skills reply, both of which are in place
        // by now.
        auto skills_read = app::cached_pilot_skills(fmt::format("{}", kPilot));
        if (!skills_read || skills_read->skills.size() != kSkills) die("no skills");
        // Takes up to six fits from each group and turns each into fit text and back, giving the
        // floor engine fits to compute. This work stays in the setup, so it isn't timed.
        for (const auto* group : {&pve, &pvp}) {
            const auto fits = domain::popular_fits(*group);
            for (size_t i = 0; i < 6 && i < fits.size(); ++i) {
                auto eft = app::fit_from_esi_items(*data, domain::esi_fitting_json(fits[i], "Popular fit"));
                if (!eft) die("a carded fit has no fit text");
                auto imported = domain::import_fit_text(*data, *eft);
                if (!imported) die("a carded fit can't be imported");
                // Fit text carries no skills, so the pilot's are added here; without them the
                // floor would compute different figures.
                imported->fit.skills = skills_read->skills;
                carded.push_back(imported->fit);
            }
        }
        if (carded.size() != 12) die("not twelve cards");
    }
};

// Built on the first call and then shared by both benchmarks. They call it before their timing
// loops, so the setup is never measured.
World& world() {
    static World w;
    return w;
}

// The hull and pilot must be the text forms of kHull and kPilot, or the request would ask for
// something World never cached.
const app::QueryMap kRequest{{"src", "popular"}, {"hull", "587"}, {"pilot", "90000001"}};

void BM_PopularSource(benchmark::State& state) {
    World& w = world();
    auto first = app::fit_finder(kRequest, w.data);
    // Checks one untimed result first: an error page or a short list would be quick to make and
    // would flatter the ratio.
    if (!first || first->html.find("Fit #6") == std::string::npos) die("the finder gave no cards");
    for (auto _ : state) benchmark::DoNotOptimize(app::fit_finder(kRequest, w.data));
}

// Groups both loss lists and computes all twelve fits in each iteration, to match one whole finder
// call.
void BM_GroupingAndFiguresFloor(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        benchmark::DoNotOptimize(domain::popular_fits(w.pve));
        benchmark::DoNotOptimize(domain::popular_fits(w.pvp));
        for (const domain::EngineFit& fit : w.carded) benchmark::DoNotOptimize(domain::compute_fit_stats(w.data, fit));
    }
}

BENCHMARK(BM_PopularSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupingAndFiguresFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter is kept as a local because print_ratio reads the finished timings back from it.
    // This is why main is written out here.
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two names must match the registered functions exactly, as the results are looked up by
    // them.
    vantrel::test::print_ratio(reporter, "the fit finder's popular source", "BM_PopularSource",
                               "BM_GroupingAndFiguresFloor");
    benchmark::Shutdown();
    return 0;
}
