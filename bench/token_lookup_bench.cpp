// The token lookup every ESI request for a pilot makes (access_token_for, whose
// token is still valid), with 20 pilots stored under the real per-user seal,
// against the floor of a bare map lookup plus one stat of the characters file:
// the lookup keeps the decoded pilots in memory and only checks that the file
// is still the one it read. For scale, the read and decrypt of the whole file
// that each lookup made before.
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::core;

constexpr int kPilots = 20;
constexpr std::int64_t kFirstId = 90000001;

struct BenchHome {
    test::TempHome home{test::TempHome::Sealing::UserKey};
    fs::path file = config()->characters_file;
    std::map<std::int64_t, std::string> tokens;   // the floor's map

    BenchHome() {

        CharacterMap pilots;
        for (int i = 0; i < kPilots; ++i) {
            Character c;
            c.character_id = kFirstId + i;
            c.name = fmt::format("Pilot Number {}", i);
            c.owner_hash = fmt::format("owner-hash-{:020}=", i);
            // About the sizes SSO gives: a JWT of a kilobyte or so, a short refresh token.
            c.access_token = fmt::format("eyJhbGciOiJSUzI1NiJ9.{}.{}", std::string(900, 'a' + i % 26), std::string(340, 's'));
            c.refresh_token = fmt::format("rt{:022}", i);
            c.expires_at = static_cast<double>(std::time(nullptr)) + 86400;
            for (int s = 0; s < 40; ++s) c.scopes.push_back(fmt::format("esi-scope-{}.read_something.v1", s));
            tokens[c.character_id] = c.access_token;
            pilots.emplace(c.character_id, std::move(c));
        }
        if (!write_character_records(file, pilots)) std::abort();
    }
};

BenchHome& home() {
    static BenchHome h;
    return h;
}

std::int64_t pilot_for(std::int64_t n) { return kFirstId + n % kPilots; }

void BM_TokenLookup(benchmark::State& state) {
    home();
    std::int64_t n = 0;
    for (auto _ : state) {
        auto token = access_token_for(pilot_for(n++));
        if (!token) state.SkipWithError(token.error().text.c_str());
        benchmark::DoNotOptimize(token);
    }
}

// The floor: one stat of the file and a lookup in a map of the tokens, copied out
// as the lookup's result is.
void BM_Floor_MapLookupAndStat(benchmark::State& state) {
    const auto& h = home();
    std::int64_t n = 0;
    for (auto _ : state) {
        struct stat st{};
        if (::stat(h.file.c_str(), &st) != 0) state.SkipWithError("no characters file");
        std::string token = h.tokens.find(pilot_for(n++))->second;
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(token);
    }
}

// What every lookup cost before: the whole file read, unsealed and decoded.
void BM_ReadAndDecodeTheWholeFile(benchmark::State& state) {
    const auto& h = home();
    std::int64_t n = 0;
    for (auto _ : state) {
        auto pilots = read_characters_file(h.file);
        if (!pilots) state.SkipWithError(pilots.error().text().c_str());
        std::string token = pilots->at(pilot_for(n++)).access_token;
        benchmark::DoNotOptimize(token);
    }
}

BENCHMARK(BM_TokenLookup);
BENCHMARK(BM_Floor_MapLookupAndStat);
BENCHMARK(BM_ReadAndDecodeTheWholeFile);

}  // namespace

BENCHMARK_MAIN();
