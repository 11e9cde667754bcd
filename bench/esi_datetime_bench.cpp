// parse_esi_datetime over a million ESI timestamps, against its floor in the
// same run: a parser that knows the fixed form "YYYY-MM-DDTHH:MM:SSZ" (digits at
// fixed places, nothing checked) with the same days-from-date sum.
#include "domain/trade/dates.hpp"
#include "tests/support/bench_ratio.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

// Built on the first call, which main makes for its check, so neither benchmark's time includes
// it.
const std::vector<std::string>& stamps() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(1'000'000);
        // The seed must not be zero, as xorshift would then yield zero for ever.
        uint64_t x = 88172645463325252ULL;   // xorshift: the same stamps every run
        for (int i = 0; i < 1'000'000; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // Each field is drawn from x shifted by a different amount. Days stop at 28, so every
            // date exists in every month, and the padding keeps each digit where fixed_form reads
            // it.
            out.push_back(fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", 2003 + x % 30, 1 + (x >> 8) % 12,
                                      1 + (x >> 16) % 28, (x >> 24) % 24, (x >> 32) % 60, (x >> 40) % 60));
        }
        return out;
    }();
    return all;
}

// The caller must make sure that s has n digits from at on.
int64_t digits(const std::string& s, size_t at, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
    return v;
}

double fixed_form(const std::string& s) {
    const int64_t month = digits(s, 5, 2), day = digits(s, 8, 2);
    // January and February count as the end of the year before, which puts a leap day last in its
    // year.
    const int64_t y = digits(s, 0, 4) - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080. 4 * 146097 + 135080 is
    // 719468, so days comes out as 0.
    const int64_t days = era * 146097 + doe - 719468;
    return static_cast<double>(days * 86400 + digits(s, 11, 2) * 3600 + digits(s, 14, 2) * 60 + digits(s, 17, 2));
}

void BM_FixedFormParser(benchmark::State& state) {
    const auto& all = stamps();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& s : all) sum += fixed_form(s);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ParseEsiDatetime(benchmark::State& state) {
    const auto& all = stamps();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& s : all) sum += domain::parse_esi_datetime(s).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_FixedFormParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEsiDatetime)->Unit(benchmark::kMillisecond);

}  // namespace

// A stamp that parse_esi_datetime rejects also fails the check, since an empty optional equals no
// number. The values are whole seconds, so exact comparison is sound.
int main(int argc, char** argv) {
    // Both parsers must agree before their times mean anything.
    for (const auto& s : stamps())
        if (domain::parse_esi_datetime(s) != fixed_form(s)) {
            fmt::print("the parsers disagree on {}\n", s);
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "parse_esi_datetime, a million stamps", "BM_ParseEsiDatetime", "BM_FixedFormParser");
    benchmark::Shutdown();
    return 0;
}
