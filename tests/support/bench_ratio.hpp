// For the benchmark programs: a console reporter that keeps each benchmark's
// time per iteration, the line that prints a benchmark against its floor, and
// the whole main of a program that only prints such lines.
#pragma once
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace vantrel::test {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) time[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // In each benchmark's own time unit: a subject and its floor share one.
    std::map<std::string, double> time;
};

inline void print_ratio(const RatioReporter& rep, const std::string& what, const std::string& subject,
                        const std::string& floor) {
    auto s = rep.time.find(subject), f = rep.time.find(floor);
    if (s == rep.time.end() || f == rep.time.end() || f->second <= 0) return;
    fmt::print("{}: {:.2f}x ({} against the floor {})\n", what, s->second / f->second, subject, floor);
}

struct RatioLine {
    std::string what, subject, floor;
};

// The whole main of a benchmark program that prints its subjects against their floors.
inline int run_with_ratios(int argc, char** argv, std::initializer_list<RatioLine> lines) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const auto& l : lines) print_ratio(rep, l.what, l.subject, l.floor);
    benchmark::Shutdown();
    return 0;
}

}  // namespace vantrel::test
