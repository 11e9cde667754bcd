// The game-settings codec on a generated character file of about 4 MiB (3,000
// window places with their stacks, 1,500 groups of nested settings, a shared
// object every 25 groups referenced by the groups after it):
// - the whole-file reader against the floor of one pass over the same bytes
//   that sums them;
// - patching 9 values (one of them holding a shared object that must move)
//   against the floor of the 12 whole-file decodes the patch is made of;
// - the checked write of the file against the synced write of the same bytes
//   and one read of them back.
#include "app/game_settings/checked_write.hpp"
#include "core/storage/file_io.hpp"
#include "domain/game_settings/settings_encoder.hpp"
#include "domain/game_settings/settings_patch.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <numeric>

namespace vantrel {
namespace {

using namespace domain::game_settings;
using Bytes = std::vector<uint8_t>;
using V = SettingsValue;
namespace fs = std::filesystem;

// With these counts the generator writes 3,000 positions, 1,000 stack entries and 60 shared
// objects (1,500 / 25). Several edits name fixed windows and groups, so smaller counts can leave
// them without a target.
constexpr int kWindows = 3000;
constexpr int kGroups = 1500;
constexpr int kSharedEvery = 25;

// Appends the encoded value to what is already in the buffer. A value that can't be encoded
// aborts, since the sizes written ahead of it would no longer match the contents.
void put(Bytes& out, const V& v) {
    if (!encode_value(v, out)) std::abort();
}
void put_key(Bytes& out, const std::string& key) { put(out, V::of_text(key)); }

V numbers(std::initializer_list<int64_t> ns) {
    std::vector<V> items;
    for (int64_t n : ns) items.push_back(V::of_int(n));
    return V::list(std::move(items));
}

// Takes the pairs by value so that each value can be moved into the dict. The order given is the
// order stored.
V entries(std::vector<std::pair<std::string, V>> kv) {
    std::vector<SettingsEntry> out;
    for (auto& [k, v] : kv) out.push_back({V::of_text(k), std::move(v)});
    return V::dict(std::move(out));
}

// One group of settings: numbers, texts, floats, flags and two nested levels.
V group_settings(int g) { return test::bulk_settings_group(g); }

struct Generated {
    Bytes file;
    std::vector<SettingsEdit> edits;
};

// {"windows": {"windowSizesAndPositions_1": {...}, "stacksWindows": {...}},
//  "group_0": {"shared": <defined or referenced>, "settings": {...}}, ...}
Generated generate() {
    // The outer levels are written by hand, because the shared objects and references need bytes
    // placed directly. Each 0x16 is followed by an entry count and then by that many pairs, the
    // value before its key.
    Bytes s;
    s.push_back(0x16);
    // One entry for "windows" and one per group, 1,501 in all. The count comes first, so it must
    // agree with what the loops below append.
    encode_size(1 + kGroups, s);

    Bytes windows;
    windows.push_back(0x16);
    encode_size(2, windows);
    windows.push_back(0x16);
    encode_size(kWindows, windows);
    for (int w = 0; w < kWindows; ++w) {
        // Window 2900 gets {1000, 900, 300, 430, 2560, 1440}. The remainders keep the numbers in a
        // screen-like range while varying them from one window to the next.
        put(windows, numbers({w % 1900, w % 1000, 300 + w % 50, 400 + w % 70, 2560, 1440}));
        put_key(windows, fmt::format("window_{}", w));
    }
    // The key closes the entry whose value was just written. Moving it above the loop would break
    // the value-then-key order.
    put_key(windows, "windowSizesAndPositions_1");
    windows.push_back(0x16);
    // The loop below visits 0, 3, ... 2997, exactly 1,000 windows. This holds because kWindows
    // divides by 3: with 3,001 the loop would write 1,001 entries under a count of 1,000.
    encode_size(kWindows / 3, windows);
    for (int w = 0; w < kWindows; w += 3) {
        // Even windows get "InventoryStack". Window 300 is one of them, so the edit that sets it
        // to "ChatWindowStack" really changes the value.
        put(windows, V::of_text(w % 2 ? "ChatWindowStack" : "InventoryStack"));
        put_key(windows, fmt::format("window_{}", w));
    }
    put_key(windows, "stacksWindows");
    s.insert(s.end(), windows.begin(), windows.end());
    put_key(s, "windows");

    std::vector<uint32_t> table;
    for (int g = 0; g < kGroups; ++g) {
        s.push_back(0x16);
        encode_size(2, s);
        // Group 0 defines the first object and groups 1 to 24 refer to it. Group 100 defines the
        // fifth, so groups 101 to 124 write reference 5.
        if (g % kSharedEvery == 0) {
            const size_t at = s.size();
            put(s, entries({{"name", V::of_text(fmt::format("shared preset {}", g))}, {"ids", numbers({1, 2, 3, g})}}));
            // The flag goes on the first byte of the object just encoded, which is why its offset
            // is taken before put() appends anything.
            s[at] |= 0x40;
            table.push_back(static_cast<uint32_t>(table.size() + 1));
        } else {
            // The number of definitions so far is also the number of the latest one. Group 0
            // always defines, so a reference is never 0.
            s.push_back(0x1B);
            encode_size(static_cast<uint32_t>(table.size()), s);
        }
        put_key(s, "shared");
        put(s, group_settings(g));
        put_key(s, "settings");
        put_key(s, fmt::format("group_{}", g));
    }

    Generated out;
    // The finished file is the 0x7E byte, the number of shared objects in four bytes, low byte
    // first, the value stream, and then one four-byte slot per object. For 60 objects the count is
    // 3C 00 00 00.
    out.file = {0x7E};
    for (int i = 0; i < 4; ++i) out.file.push_back(static_cast<uint8_t>(table.size() >> (8 * i)));
    out.file.insert(out.file.end(), s.begin(), s.end());
    for (uint32_t slot : table)
        for (int i = 0; i < 4; ++i) out.file.push_back(static_cast<uint8_t>(slot >> (8 * i)));

    // Each edit names the keys from the outer dict inwards, then the new value. They range from
    // one flag to the whole settings of a group, so the patch meets values that shrink, grow or
    // keep their place at different depths.
    out.edits = {
        {{"windows", "windowSizesAndPositions_1", "window_17"}, numbers({10, 20, 300, 400, 1920, 1080})},
        {{"windows", "windowSizesAndPositions_1", "window_2900"}, numbers({0, 0, 10, 10, 1920, 1080})},
        {{"windows", "stacksWindows", "window_300"}, V::of_text("ChatWindowStack")},
        {{"group_100", "shared"}, V::none()},   // a definition: moves to group 101's reference
        {{"group_7", "settings", "option_3"}, entries({{"enabled", V::of_bool(false)}})},
        {{"group_700", "settings", "option_0", "setting_1", "value"}, V::of_int(123456789)},
        {{"group_1200", "settings", "option_8", "enabled"}, V::of_bool(true)},
        {{"group_1499", "settings", "option_5", "setting_3", "label"}, V::of_text("\u2665 changed")},
        {{"group_1", "settings"}, group_settings(9999)},
    };
    return out;
}

// Made once and kept until the process ends, so references to it stay valid in every benchmark.
// The trial patch stops the program if an edit no longer fits the generated file, instead of
// timing an error path.
const Generated& generated() {
    static const Generated* g = [] {
        auto* made = new Generated(generate());
        if (auto patched = patch_settings(made->file, made->edits); !patched) {
            std::fprintf(stderr, "the generated file doesn't patch: %s\n", patched.error().text.c_str());
            std::abort();
        }
        return made;
    }();
    return *g;
}

void BM_SumTheBytes(benchmark::State& state) {
    const Bytes& file = generated().file;
    for (auto _ : state) benchmark::DoNotOptimize(std::accumulate(file.begin(), file.end(), uint64_t{0}));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_ParseSettingsFile(benchmark::State& state) {
    const Bytes& file = generated().file;
    // The result is a temporary, so destroying it is part of each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(parse_client_settings_blob(file));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// Twelve decodes make one iteration, so its time can be set directly against one whole patch.
void BM_TwelveParses(benchmark::State& state) {
    const Bytes& file = generated().file;
    for (auto _ : state)
        for (int i = 0; i < 12; ++i) benchmark::DoNotOptimize(parse_client_settings_blob(file));
}

void BM_PatchNineValues(benchmark::State& state) {
    const Generated& g = generated();
    // The file and edits are const here, so each iteration patches the same original and not the
    // previous result.
    for (auto _ : state) benchmark::DoNotOptimize(patch_settings(g.file, g.edits));
}

// Each benchmark run gets its own folder. The target is built from dir, so dir must stay declared
// first.
struct WriteFolder {
    fs::path dir = test::make_temp_dir("vantrel-codec-bench");
    fs::path target = dir / "core_char_90000001.dat";
    ~WriteFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_SyncedWriteAndReadBack(benchmark::State& state) {
    WriteFolder at;
    const Bytes& file = generated().file;
    // A view of the same bytes as characters. It copies nothing and relies on the generated file
    // staying in place.
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    for (auto _ : state) {
        if (!core::write_file_synced(at.target, bytes)) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(core::read_whole_file(at.target));
    }
}

void BM_CheckedWrite(benchmark::State& state) {
    WriteFolder at;
    const Bytes& file = generated().file;
    for (auto _ : state) {
        // The lock is taken anew in each iteration and handed to the write, so taking and
        // releasing it counts towards the measured time.
        const auto held = app::game_settings_change_lock();
        if (!app::write_settings_file_checked(held, at.target, file)) state.SkipWithError("checked write failed");
    }
}

BENCHMARK(BM_SumTheBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSettingsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveParses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchNineValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncedWriteAndReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Asking for the size builds and checks the file here, before any benchmark starts.
    std::printf("generated settings file: %zu bytes\n", vantrel::generated().file.size());
    vantrel::test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Each line names the measured benchmark first and its floor second.
    vantrel::test::print_ratio(rep, "Whole-file read of the 4 MiB file", "BM_ParseSettingsFile", "BM_SumTheBytes");
    vantrel::test::print_ratio(rep, "Patching 9 values", "BM_PatchNineValues", "BM_TwelveParses");
    vantrel::test::print_ratio(rep, "Checked write", "BM_CheckedWrite", "BM_SyncedWriteAndReadBack");
    benchmark::Shutdown();
    return 0;
}
