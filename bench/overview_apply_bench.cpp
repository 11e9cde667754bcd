// The overview install and the window layouts page on generated files of
// about 4 MiB each (a player's overview with all nine settings the install
// writes, beside 1,600 groups of nested settings):
// - applying the program's overview over five account files (listing, reading,
//   patching, sealed backups, checked writes, the record of what was written)
//   against the floor of the same five files' patch with the nine updates
//   and checked write, done bare;
// - the /layouts content for ten pilots against the floor of ten whole-file
//   decodes of their files.
#include "app/game_settings/checked_write.hpp"
#include "app/game_settings/layouts_page.hpp"
#include "app/game_settings/overview_install.hpp"
#include "app/game_settings/settings_backups.hpp"
#include "domain/game_settings/layout_comparison.hpp"
#include "domain/game_settings/overview_settings.hpp"
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/game_settings/settings_patch.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/saved_pilots.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <memory>

namespace vantrel {
namespace {

namespace gs = domain::game_settings;
using V = gs::SettingsValue;
namespace fs = std::filesystem;

constexpr int kFillerGroups = 1600;
constexpr int kAccounts = 5;
constexpr int kPilots = 10;

// Only for dicts whose keys are all plain text, since it takes std::string keys. Dicts with number
// or string_entry keys, such as tab in player_overview, are built with V::dict directly.
V entries(std::vector<std::pair<std::string, V>> kv) { return test::settings_dict(std::move(kv)); }

// The bulk of a real file: groups of numbers, texts, floats and flags, two levels deep.
V filler() {
    std::vector<std::pair<std::string, V>> groups;
    for (int g = 0; g < kFillerGroups; ++g) groups.push_back({fmt::format("group_{}", g), test::bulk_settings_group(g)});
    return entries(std::move(groups));
}

// Wraps a value as the second element of a two-element tuple behind a fixed integer. Every setting
// in player_overview goes through here, so all nine carry the same first element.
V stamped(V value) { return V::tuple({V::of_int(133'000'000'000'000'000), std::move(value)}); }

// A player's overview holding every setting the install writes, so each is patched in place.
V player_overview() {
    std::vector<V> groups;
    for (int i = 0; i < 300; ++i) groups.push_back(V::of_int(i));
    const V tab = V::dict({{V::string_entry(52), V::of_text("Mine")}, {V::of_text("overview"), V::of_text("My preset")}});
    return entries({
        {"overviewProfilePresets", stamped(entries({{"My preset", entries({{"groups", V::list(std::move(groups))}})}}))},
        {"overviewProfilePresets_notSaved", stamped(V::dict({}))},
        {"tabsettings_new", stamped(V::dict({{V::of_int(0), tab}}))},
        {"activeOverviewPreset", stamped(V::of_text("My preset"))},
        {"stateColors", stamped(V::dict({}))},
        {"flagOrder2", stamped(test::settings_numbers({1, 2, 3}))},
        {"backgroundOrder2", stamped(test::settings_numbers({1, 2, 3}))},
        {"stateBlinks", stamped(V::dict({}))},
        {"backgroundStates2", stamped(test::settings_numbers({1, 2, 3}))},
    });
}

// Gives every window in kKeyWindows the same six numbers, with shift added to the first one alone:
// shift 80 turns 100 into 180 and leaves the rest as they are.
V key_windows(int shift) {
    std::vector<std::pair<std::string, V>> places;
    for (const gs::KeyWindow& w : gs::kKeyWindows)
        places.push_back({std::string(w.id), test::settings_numbers({100 + shift, 200, 300, 400, 1920, 1080})});
    return entries({{"windowSizesAndPositions_1", entries(std::move(places))}});
}

// The state all four benchmarks share. env is declared first, so it exists before the constructor
// body writes pilot and account files through it, and it is destroyed last.
struct World {
    test::GameSettingsHome env;
    // Encoded bytes kept in memory. reset_accounts writes account_file out again for each round,
    // and the two floor benchmarks work from these strings directly.
    std::string account_file, char_file;
    std::vector<gs::GroupRecord> groups;
    std::vector<std::vector<gs::SettingsEdit>> bare_edits;   // per account, the nine updates as edits
    test::SavedPilots pilots;

    World() {
        const V bulk = filler();
        account_file = test::encode_settings_file(
            entries({{"windows", key_windows(0)}, {"overview", player_overview()}, {"filler", gs::clone_value(bulk)}}));
        char_file = test::encode_settings_file(entries({{"windows", key_windows(0)}, {"filler", gs::clone_value(bulk)}}));

        // Each group goes both into the SQL rows and into the groups vector, so the bare edits are
        // built from the same groups the installed universe holds. For g = 9 the id is 10, the
        // category is 8 (9 % 7 picks index 2) and the name is "Wreck 9", because 9 divides by 3.
        std::string rows = "INSERT INTO inv_groups VALUES ";
        for (int g = 0; g < 1500; ++g) {
            const int category = std::array{2, 6, 8, 11, 22, 25, 65}[g % 7];
            const std::string name = g % 3 ? fmt::format("Group {}", g) : fmt::format("Wreck {}", g);
            rows += fmt::format("{}({}, '{}', {}, 'Category', 1)", g ? ", " : "", g + 1, name, category);
            groups.push_back({name, g + 1, category});
        }
        test::write_installed_universe(rows + ";");

        // The floor's edits are worked out once here, so building them is not part of its timing.
        // section refers into top, which has to stay alive until the loop below is done.
        const auto top = gs::parse_client_settings_blob(gs::settings_bytes(account_file));
        const V& section = *gs::settings_dict_get(*top, "overview");
        std::vector<gs::SettingsEdit> edits;
        for (auto& u : gs::build_overview_settings(section, groups, 134'000'000'000'000'000))
            edits.push_back({{"overview", u.key}, std::move(u.value)});
        // All accounts start from the same bytes, so one set of edits fits each of them.
        bare_edits.assign(kAccounts, edits);

        // Odd pilots share char_file with shift 0, while even ones get shift p * 40: 0, 80, 160,
        // 240 and 320. Pilot 0 therefore matches the odd ones, which makes five different layouts
        // among the ten pilots.
        for (int p = 0; p < kPilots; ++p) {
            pilots.add(90000001 + p, fmt::format("Pilot {}", p), {});
            test::write_char_settings(env.local, 90000001 + p,
                                      p % 2 ? char_file
                                            : test::encode_settings_file(entries(
                                                  {{"windows", key_windows(p * 40)}, {"filler", gs::clone_value(bulk)}})),
                                      "settings_Default", "x_tranquility");
        }
        // Set before save(), so the flag is already there when the pilots are saved.
        pilots.pilots.begin()->second.main = true;
        pilots.save();
        reset_accounts();
    }

    // Puts accounts 1000 to 1004 back to the unpatched bytes and drops the backups. Without it,
    // later rounds would patch files that already hold the new values, with backups piling up. A
    // backup folder that does not exist yet is no error for remove_all, and other failures are
    // ignored through ec.
    void reset_accounts() {
        for (int a = 0; a < kAccounts; ++a) env.write_account(1000 + a, account_file);
        std::error_code ec;
        fs::remove_all(app::settings_backup_dir(), ec);
    }
};

// Made at first use and removed at the end of main: its home holds some 100 MiB.
std::unique_ptr<World> the_world;
// Has no lock: main makes the first call before the benchmarks run. A call after main's reset()
// would build the whole world again.
World& world() {
    if (!the_world) the_world = std::make_unique<World>();
    return *the_world;
}

void BM_ApplyOverFiveAccounts(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset_accounts();
        state.ResumeTiming();
        const auto run = app::apply_overview();
        if (!run.ok) state.SkipWithError(run.message.c_str());
    }
}

void BM_BarePatchAndCheckedWrite(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset_accounts();
        state.ResumeTiming();
        // Taken inside the timed part and held for all five writes, each of which is handed it. It
        // is released at the end of the round, before the next reset_accounts.
        const auto held = app::game_settings_change_lock();
        for (int a = 0; a < kAccounts; ++a) {
            // The bytes come from memory, so the floor does not read the account file before
            // patching. If patching yields nothing, the || stops before *patched is used.
            auto patched = gs::patch_settings(gs::settings_bytes(w.account_file), w.bare_edits[a]);
            if (!patched || !app::write_settings_file_checked(held, w.env.account_path(1000 + a), *patched))
                state.SkipWithError("bare write failed");
        }
    }
}

void BM_LayoutsPageForTenPilots(benchmark::State& state) {
    // Called only so that the home and pilots exist; the page renderer takes no arguments.
    world();
    for (auto _ : state) benchmark::DoNotOptimize(app::render_window_layouts());
}

void BM_TenParses(benchmark::State& state) {
    World& w = world();
    // Decodes one file ten times. The pilots' own files differ from it in at most the first number
    // of each window, so the work is close to that of ten separate files.
    for (auto _ : state)
        for (int p = 0; p < kPilots; ++p) benchmark::DoNotOptimize(gs::parse_client_settings_blob(gs::settings_bytes(w.char_file)));
}

// main looks the results up by these names. Adding UseRealTime would append "/real_time" to a
// name, and the print_ratio calls would have to follow.
BENCHMARK(BM_ApplyOverFiveAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePatchAndCheckedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutsPageForTenPilots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenParses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Printing the sizes also builds the world, which keeps that cost out of the first benchmark.
    std::printf("account file: %zu bytes, pilot file: %zu bytes\n", vantrel::world().account_file.size(),
                vantrel::world().char_file.size());
    vantrel::test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    vantrel::test::print_ratio(rep, "Overview apply over five accounts", "BM_ApplyOverFiveAccounts",
                               "BM_BarePatchAndCheckedWrite");
    vantrel::test::print_ratio(rep, "Layouts page for ten pilots", "BM_LayoutsPageForTenPilots", "BM_TenParses");
    vantrel::the_world.reset();
    benchmark::Shutdown();
    return 0;
}
